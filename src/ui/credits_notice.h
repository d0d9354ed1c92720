#pragma once
// CreditsNotice: the one-line data attribution of the loading screen ("© OpenStreetMap ...
// (ODbL) · Crédits : menu Échap"). Placed as a child of the loading screen; one step after it
// enters the scene it moves into the screen's root control, along the top edge across the whole
// width, and shows itself. Without a notice in the credits file, or without a root to join, it
// stays hidden.

#include <string_view>

#include "engine/ui/label.h"

namespace game {

class CreditsNotice : public engine::ui::Label {
public:
    static constexpr std::string_view SUFFIX = " · Crédits : menu Échap";
    static constexpr int FONT_SIZE = 22;
    static constexpr float MARGIN = 28.0f;  // px

    CreditsNotice();

    // The notice of the sections with the suffix, "" when they have none.
    [[nodiscard]] static std::string text_for(const engine::io::Json& sections);

    void _enter_tree() override;

private:
    void join_root();
};

}  // namespace game
