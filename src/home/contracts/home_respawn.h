#pragma once
// HomeRespawn: what the player's transfer after a death asks of the home (the first node of
// group "logement"): where to bring the player back, when the audience respawns at home and
// the rent is not closed.

#include "engine/io/json_file.h"

namespace game {

class HomeRespawn {
public:
    static constexpr const char* GROUP = "logement";

    virtual ~HomeRespawn() = default;
    // A teleport destination ({"id", "name", "lon", "lat", ...}), or an empty object.
    [[nodiscard]] virtual engine::io::Json respawn_location() const = 0;
};

}  // namespace game
