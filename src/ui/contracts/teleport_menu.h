#pragma once
// TeleportMenu: what the respawn asks of the pause menu (node "PauseMenu", or the first node of
// group "pause_menu"): to take the player to a destination, and whether it still holds the body
// above unbuilt ground.

#include "engine/io/json_file.h"

namespace game {

class TeleportMenu {
public:
    static constexpr const char* NODE_NAME = "PauseMenu";
    static constexpr const char* GROUP = "pause_menu";

    virtual ~TeleportMenu() = default;

    // Takes the player to a teleport destination ({"id", "name", "lon", "lat", ...}).
    virtual void teleport_to(const engine::io::Json& destination) = 0;
    // True while a teleport holds the body above unbuilt ground.
    [[nodiscard]] virtual bool landing() const = 0;
};

}  // namespace game
