#pragma once
// DeathScreen: the screen shown when the player is out of the game, the node "DeathScreen" of
// the main scene's HUD (group "death_screen"). A dark veil with the audience's title and the
// death's message; the respawn shows it and hides it again after its fade to black.

#include <string>
#include <string_view>

#include "engine/scene2d/canvas_item.h"
#include "src/ui/contracts/death_notice.h"

namespace game {

class DeathScreen : public engine::CanvasItem, public DeathNotice {
public:
    static constexpr const char* GROUP = "death_screen";
    static constexpr int LAYER = 15;  // above the HUD, under the respawn's black overlay

    DeathScreen();

    // Sets the title from the audience (ContentPolicy.death_title) and the message, and shows it.
    void show_death(std::string_view message = DEFAULT_MESSAGE) override;
    void hide() override { set_visible(false); }
    [[nodiscard]] const std::string& title() const { return title_; }
    [[nodiscard]] const std::string& message() const { return message_; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;

private:
    std::string title_;
    std::string message_;
};

}  // namespace game
