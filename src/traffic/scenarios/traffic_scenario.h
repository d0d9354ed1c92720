#pragma once
// TrafficScenario: the scenario "traffic". Near a signal-controlled junction of a main axis at
// the morning peak, the traffic fills up around the player; it checks that cars come, never
// cross one another, never appear in view, that none drives a route nobody ordered, and that
// cars pass the junctions. Then the player takes a car standing at a red light, and its driver
// must get out and run off clear of the car. Also the footprint test it judges overlaps with.

#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace game {

class Player;
class ScenarioLauncher;
class TrafficCars;
class TrafficSim;
struct TrafficCar;

class TrafficScenario {
public:
    static constexpr const char* NAME = "traffic";
    static constexpr double WATCH = 60.0;        // s of game time watched first
    static constexpr double FILL_EXTRA = 120.0;  // s more at most while the streets fill
    static constexpr float SEARCH = 400.0F;      // m around the player for the junction
    static constexpr float SHRINK = 0.15F;       // m taken off each side of a footprint
    static constexpr float GRAZE_AREA = 1.0F;    // m², oncoming cars may touch this much
    static constexpr double MORNING = 8.25;      // h
    static constexpr float FILL_SHARE = 0.6F;    // of the budget
    static constexpr int MIN_COMMITS = 20;

    static engine::Task<void> run(ScenarioLauncher& r);

    // A car's footprint: centre, forward axis (sin yaw, cos yaw), half-length and half-width.
    struct Rect {
        glm::vec2 centre{0.0F};
        glm::vec2 forward{0.0F, 1.0F};
        float half_length = 0.0F;
        float half_width = 0.0F;
    };
    [[nodiscard]] static Rect rect(const TrafficCar& car, float shrink);
    // Two cars' footprints meet; oncoming ones only when they meet over more than GRAZE_AREA.
    [[nodiscard]] static bool overlap(const TrafficCar& a, const TrafficCar& b, float shrink);
    // m², the area common to two footprints.
    [[nodiscard]] static float common_area(const Rect& a, const Rect& b);
    [[nodiscard]] static int routed_count(const TrafficCars& traffic);

    static constexpr float RED_SPEED = 0.3F;     // m/s, a car standing at its light
    static constexpr float RED_NEAR = 250.0F;    // m from the player
    static constexpr float RED_LINE = 4.0F;      // m before the stop line
    static constexpr double RED_LEFT = 8.0;      // s the light must stay red
    static constexpr double RED_SEARCH = 90.0;   // s of game time
    static constexpr float DOOR_BEYOND = 0.4F;   // m beyond the driver door where the player stands
    static constexpr float DRIVER_NEAR = 15.0F;  // m, the driver found near the door
    static constexpr double DRIVER_WATCH = 4.0;  // s the fleeing driver is watched
    // The first car standing at a red light that stays red for a while, near `player`; nullptr
    // when none.
    [[nodiscard]] static const TrafficCar* red_light_car(const TrafficSim& sim, glm::vec3 player);
    // Takes a car standing at a red light and watches its driver run off.
    static engine::Task<void> steal_at_red_light(ScenarioLauncher& r, engine::ObjectRef<TrafficCars> traffic,
                                                 engine::ObjectRef<Player> player);
};

}  // namespace game
