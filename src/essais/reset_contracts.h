#pragma once
// What the world reset between two scenarios asks of the services that later areas bring.
// Each area's node implements the contract it offers; the reset skips nodes that do not.

#include "src/profiles/save_section.h"  // WorldJumpListener: groups "rides" and "missions"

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

// Group "day_night": the world clock.
class WorldClock {
public:
    virtual ~WorldClock() = default;
    [[nodiscard]] virtual double current_time() const = 0;  // hours
    [[nodiscard]] virtual double time_speed() const = 0;    // game seconds per real second
    virtual void set_time_speed(double speed) = 0;
    virtual void set_time(double hour) = 0;
};

// "NPCSpawner": the street population.
class PedestrianPopulation {
public:
    virtual ~PedestrianPopulation() = default;
    virtual void despawn_all() = 0;
    virtual void set_auto_spawn(bool on) = 0;
};

// The road-traffic node.
class TrafficSwitch {
public:
    virtual ~TrafficSwitch() = default;
    virtual void set_enabled(bool on) = 0;
};

}  // namespace game
