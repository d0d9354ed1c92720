#pragma once
// DeathNotice: what the respawn asks of the death screen (node "DeathScreen"): to show the
// death's message over the game, and to hide it again.

#include <string_view>

namespace game {

class DeathNotice {
public:
    static constexpr const char* NODE_NAME = "DeathScreen";
    static constexpr const char* DEFAULT_MESSAGE = "Tu es hors jeu…";

    virtual ~DeathNotice() = default;

    // Shows the screen with the audience's title and `message`.
    virtual void show_death(std::string_view message = DEFAULT_MESSAGE) = 0;
    virtual void hide() = 0;
};

}  // namespace game
