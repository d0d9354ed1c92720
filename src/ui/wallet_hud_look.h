#pragma once
// The wallet panel's look: what its drawing needs, worked out again only when its text, flash,
// pulse, coin turn, size or night factor change; each frame then records it as it stands.

#include <array>

#include <glm/vec2.hpp>

#include "engine/ui/canvas_types.h"
#include "src/ui/wallet_hud.h"

namespace game {

struct WalletHud::Look {
    std::array<glm::vec2, 4> plate{};   // px in the panel, its left edge slanting
    std::array<glm::vec2, 4> stripe{};  // the accent along the slant
    std::array<glm::vec2, 8> arc{};     // the coin's highlight, about its centre
    engine::ui::Color plate_color{};
    engine::ui::Color ink{};
    float raster = 1.0f;     // px, the one size texts are rasterised at
    float outline = 1.0f;    // px at the raster size
    glm::vec2 shadow{0.0f};  // px, offset of the texts' shadow
    float x_euros = 0.0f, x_cents = 0.0f, x_euro_sign = 0.0f;
    float baseline = 0.0f, cents_baseline = 0.0f;
    glm::vec2 coin{0.0f};   // centre
    float coin_r = 0.0f;    // px
    float squeeze = 1.0f;   // horizontal, by the coin's turn
    float highlight_width = 1.0f;
    glm::vec2 coin_sign{0.0f};  // the coin's "€", its pen on the baseline
    float coin_sign_size = 0.0f;
    engine::ui::Transform2D pulse{};  // about the texts' middle
};

}  // namespace game
