#pragma once
// What the world reset between two scenarios asks of the groups that later areas bring. Each
// area's node implements the contract it offers; the reset skips nodes that do not. The
// well-known nodes it resets (the clock, the pedestrians, the traffic) have their own contracts
// in their areas.

#include "src/profiles/contracts/save_section.h"  // WorldJumpListener: groups "rides" and "missions"

namespace game {

// Group "vehicles": back to the spawn place and heading.
class SpawnResettable {
public:
    virtual ~SpawnResettable() = default;
    virtual void reset_to_spawn() = 0;
};

// Group "helico_medical": back to its scripted duty.
class ScriptedDuty {
public:
    virtual ~ScriptedDuty() = default;
    virtual void reset_to_auto() = 0;
};

}  // namespace game
