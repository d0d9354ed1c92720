#pragma once
// The A/B measure "bus_interieur" of the scenario "perf_ab": what the bus interiors, then one
// bus's seated passengers, cost to draw, seen from the pavement, from across the street and
// from aboard a C4 standing at Pirmil, doors open.

#include <array>

#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/render/render_handles.h"

namespace engine {
class Camera3D;
}

namespace game {

class ScenarioLauncher;

class BusInteriorAb {
public:
    static constexpr const char* AB_NAME = "bus_interieur";
    static constexpr const char* PASSENGERS_LABEL = "bus_voyageurs";
    static constexpr const char* VIEWPOINT = "perf_bus_interieur";
    static constexpr const char* REF = "C4";
    static constexpr const char* STOP = "Pirmil";
    static constexpr double READY_WAIT = 120.0;  // s
    static constexpr double SETTLE = 6.0;        // s once the bus stands
    static constexpr glm::vec3 PLAYER_AWAY{6.0f, 1.0f, 0.0f};  // m from the front section: out of the views

    // A view in the frame of the bus's front section: x toward the door side, y up from the road,
    // z toward the rear.
    struct View {
        const char* name;
        glm::vec3 eye;
        glm::vec3 target;
    };
    static constexpr std::array<View, 3> VIEWS{{{"trottoir", {5.0f, 1.8f, -6.0f}, {0.0f, 1.5f, 2.0f}},
                                                {"rue_25m", {-14.0f, 2.0f, -20.0f}, {0.0f, 1.5f, 3.0f}},
                                                {"a_bord", {-0.25f, 1.95f, -3.2f}, {0.0f, 1.3f, 14.0f}}}};

    [[nodiscard]] static engine::Task<void> perf_ab(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport);
};

}  // namespace game
