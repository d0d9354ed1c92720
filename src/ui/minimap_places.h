#pragma once
// MinimapPlaces: the lettered discs of the city's public places of chosen types and of the
// player's own places that carry a map icon, drawn on the minimap under its route and markers,
// the one nearest to the player named. The list is built once and rebuilt when the world's
// reference tile changes; each draw only walks it.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/canvas.h"
#include "src/ui/minimap_layers.h"

namespace game {

struct MinimapPlaceItem {
    glm::dvec2 xz{0.0};  // m, world
    std::string letter;
    engine::ui::Color colour;
    std::string nom;
};

class MinimapPlaces {
public:
    struct Icon {
        std::string_view type;
        std::string_view letter;
        engine::ui::Color colour;
    };
    // The public place types shown, and how (white letter on a disc of the colour).
    static const std::array<Icon, 15> ICONS;
    static constexpr double NAME_RADIUS = 120.0;  // m: nearer than this to the centre, a place is named
    static constexpr double VIEW_SHARE = 0.95;    // of the view radius, beyond which nothing is drawn
    static constexpr engine::ui::Color RING{1.0f, 1.0f, 1.0f, 0.9f};
    static constexpr engine::ui::Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::ui::Color NAME_OUTLINE{0.0f, 0.0f, 0.0f, 0.8f};

    // The discs about the disk's centre c (px) of radius r, then the nearest one's name.
    static void draw(const MinimapView& view, engine::ui::Canvas& canvas, glm::vec2 c, float r,
                     const engine::ui::Font& font);

    // The icon of a public place type; nullptr for a type not shown.
    [[nodiscard]] static const Icon* icon_of(std::string_view type);
    // The items for the current world reference: the public places of ICONS' types at their
    // facade points, then the player's places with an icon.
    [[nodiscard]] static const std::vector<MinimapPlaceItem>& items();
    // The item to name in this view: among those drawn, the nearest to the centre strictly within
    // NAME_RADIUS, the earlier of equally near ones; nullopt when none.
    [[nodiscard]] static std::optional<size_t> named(const std::vector<MinimapPlaceItem>& items, const MinimapView& view);
    // Whether an item at `xz` is drawn in the view.
    [[nodiscard]] static bool in_view(glm::dvec2 xz, const MinimapView& view);
    // Where a world point (m) appears, in px on the screen, for a disk centred at c of radius r.
    [[nodiscard]] static glm::vec2 screen_point(const MinimapView& view, glm::dvec2 xz, glm::vec2 c, float r);
    // A disc of the colour with a white ring on its edge.
    static void draw_disc(engine::ui::Canvas& canvas, glm::vec2 p, float rad, engine::ui::Color colour, float ring_width);
    // A name over a disc of radius `rad` at p, kept inside the disk: outlined black, then white.
    static void draw_name(engine::ui::Canvas& canvas, const engine::ui::Font& font, std::string_view name,
                          glm::vec2 p, float rad, glm::vec2 c, float r);
    // Forgets the list (tests, a new data folder).
    static void clear();
};

}  // namespace game
