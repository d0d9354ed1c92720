#pragma once
// BridgeCrossingRun: one crossing of a road deck by the driven car, from finding its line to
// its checks (see BridgeCrossing). Lives for one crossing, inside the awaiting scenario.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "src/essais/scenarios/bridge_crossing.h"

namespace engine {
class Node3D;
}

namespace game {

class BridgeCrossingRun {
public:
    BridgeCrossingRun(ScenarioLauncher& runner, VehicleBase& car, std::string qid, std::string name);

    [[nodiscard]] engine::Task<void> play();

    // Whether a car-sized box can run along a→b on the deck without meeting a world collider.
    [[nodiscard]] bool clear_deck_line(const DeckRecord& deck, glm::dvec2 a, glm::dvec2 b) const;
    // Whether nothing stands between a and b, 0.5 m and 1.2 m above the walkable surface, and a
    // car-sized box can run along it on that surface.
    [[nodiscard]] bool clear_path(glm::dvec2 a, glm::dvec2 b) const;

private:
    // Whether a car-sized box can run along a→b at `height`, or on the first collider found
    // within SURFACE_PROBE of it when `onto_collider`.
    [[nodiscard]] bool clear_line(glm::dvec2 a, glm::dvec2 b, const std::function<double(glm::dvec2)>& height,
                                  bool onto_collider) const;

    struct Start {
        glm::dvec2 start{0.0};
        glm::dvec2 entry{0.0};
        glm::dvec2 dir{0.0};
    };
    struct Flight {
        double top_speed = 0.0;       // m/s
        double flight = 0.0;          // s in the air now
        double longest = 0.0;         // s
        int takeoffs = 0;
        double worst_angle = 0.0;     // degrees
        bool hit = false;
        bool crossed = false;
        std::optional<double> lowest_over_water;   // m
        std::vector<std::string> trace;
    };

    [[nodiscard]] std::optional<Start> find_start(const DeckRecord& deck, const std::vector<double>& offsets) const;
    void place_car(const Start& s);
    void spawn_pedestrian(const Start& s);
    // One physics tick of the run; false once the car has crossed.
    bool tick(const DeckRecord& deck, const Start& s, double t, double delta);
    void judge(const Start& s);
    [[nodiscard]] std::string touching() const;
    [[nodiscard]] bool flying() const;
    [[nodiscard]] bool over_water(glm::dvec2 p, double y) const;

    ScenarioLauncher& runner_;
    engine::ObjectRef<engine::Node3D> car_;
    std::string qid_;
    std::string name_;
    engine::ObjectRef<engine::Node3D> npc_;
    Flight f_;
    double next_trace_ = 0.0;
};

}  // namespace game
