#pragma once
// TrafficScenario: the scenario "traffic". Near a signal-controlled junction of a main axis at
// the morning peak, the traffic fills up around the player; it checks that cars come, never
// cross one another, never appear in view, that none drives a route nobody ordered, and that
// cars pass the junctions. Also the footprint test it judges overlaps with.

#include <array>

#include <glm/vec2.hpp>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;
class TrafficCars;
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
};

}  // namespace game
