#pragma once
// WaterScenario: the scenario "eau_perf". It measures what the water costs on the graphics
// card from a few river views (water hidden, the previous look, the game's look), printing
// "EAU" lines, then measures a walk on a quay, the jump into the water and the swim at a few
// sites ("EAU_NAGE" lines), checking that the player swims.
// "--eau-sans-ab" skips the cost measure, "--eau-sans-nage" the swim measure.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/task.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class SceneTree;
}

namespace game {

class ScenarioLauncher;

struct WaterPerfView {
    std::string_view id;
    double lon = 0.0;     // degrees
    double lat = 0.0;     // degrees
    double height = 0.0;  // m above the water
    double yaw = 0.0;     // compass bearing, degrees
    double pitch = 0.0;   // degrees, negative looks down
};

struct WaterSwimSite {
    std::string_view id;
    double lon = 0.0;          // degrees
    double lat = 0.0;          // degrees
    bool northward = false;    // the quay is looked for to the north only
};

struct WaterMeasurement {
    double fps = 0.0;
    double gpu = 0.0;    // ms per drawn frame on the graphics card
    double worst = 0.0;  // ms, longest interval between two drawn frames
    uint32_t calls = 0;  // draw calls of the last frame
    uint64_t prims = 0;  // triangles of the last frame
};

// What one frame of a state draws, the world standing still.
struct WaterStillFrame {
    uint32_t calls = 0;
    uint64_t prims = 0;
};

class WaterScenario {
public:
    static constexpr std::array<WaterPerfView, 4> VIEWS{{
        {"loire_pont_anne", -1.566, 47.208, 14.0, 245.0, -9.0},
        {"erdre_versailles", -1.5545, 47.227, 3.0, 15.0, -8.0},
        {"sevre_pont_rousseau", -1.54432, 47.19512, 8.0, 130.0, -9.0},
        {"aerien_loire", -1.5676, 47.2066, 60.0, 45.0, -25.0},
    }};
    static constexpr std::array<WaterSwimSite, 3> SWIM_SITES{{
        {"loire_fosse", -1.565, 47.2089, true},
        {"erdre_versailles", -1.5545, 47.227, false},
        {"sevre_pont_rousseau", -1.544, 47.1945, false},
    }};
    static constexpr double QUAY_SEARCH = 80.0;    // m
    static constexpr double WALK_S = 3.0;          // s of the walk measure
    static constexpr double ENTRY_S = 3.5;         // s of the entry measure
    static constexpr double SWIM_S = 3.0;          // s of the swim measure
    static constexpr std::array<std::string_view, 3> STATES{"cachee", "avant", "jeu"};
    static constexpr double MEASURE_S = 1.5;     // s of each measure
    static constexpr double STATE_WAIT = 0.6;    // s after a state change
    static constexpr int PASSES = 3;
    static constexpr double VIEW_RADIUS = 300.0;   // m built around a view
    static constexpr double SETTLE_LIMIT = 20.0;   // s
    static constexpr int64_t SETTLE_DEADLINE_MS = 180000;  // wall clock, for the world to come to rest
    static constexpr double SETTLE_AFTER = 2.0;    // s
    static constexpr double CAMERA_REACH = 4000.0; // m
    static constexpr std::string_view NO_AB_ARG = "--eau-sans-ab";
    static constexpr std::string_view NO_SWIM_ARG = "--eau-sans-nage";

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& runner);

    // Hides every mesh under "Nantes" drawn with the water material for "cachee" (shows it
    // otherwise); the previous look only for "avant".
    static void set_state(engine::SceneTree& tree, std::string_view state);
    // Counts drawn frames for `seconds` of game time (the world moves the same whatever the
    // frame rate); the frame rate and the worst frame are of the wall clock.
    [[nodiscard]] static engine::Task<WaterMeasurement> measure(ScenarioLauncher& runner,
                                                                engine::render::ViewportId viewport, double seconds);
    // Pauses the world and draws each state in turn from the current camera, so that what
    // the frames differ by is the water alone, not the traffic moving between the measures.
    [[nodiscard]] static engine::Task<std::array<WaterStillFrame, STATES.size()>> still_frames(
        engine::SceneTree& tree, engine::render::ViewportId viewport);
    // Eye at `eye`, looking along a compass bearing and a pitch (degrees).
    [[nodiscard]] static engine::Transform3D view_transform(glm::vec3 eye, double yaw, double pitch);

private:
    static void show_water_below(engine::Node& node, bool shown);
    [[nodiscard]] static engine::Task<void> cost_measure(ScenarioLauncher& runner);
    [[nodiscard]] static engine::Task<void> settle(ScenarioLauncher& runner);
    [[nodiscard]] static engine::Task<void> swim_measure(ScenarioLauncher& runner);
    [[nodiscard]] static engine::Task<void> swim_site(ScenarioLauncher& runner, const WaterSwimSite& site);
};

}  // namespace game
