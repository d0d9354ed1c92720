#pragma once
// StartRespawn: the main scene's way back to the start of the game: the player leaves a
// driven vehicle and a ride, then stands 3 m east of the place's start point, 2 m above the
// walkable surface, with no velocity. Asked by the transfer after a death when no place fits.

namespace game {

class StartRespawn {
public:
    virtual ~StartRespawn() = default;
    virtual void respawn_at_start() = 0;
};

}  // namespace game
