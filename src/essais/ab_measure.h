#pragma once
// AbMeasure: the A/B frame-cost measure the areas share, and the scenario "perf_ab" that runs
// the measures named in "--ab=". A measure places a camera at each of its views, alternates a
// toggle on (A) and off (B) over eight rounds, sums the viewport's measured render time and the
// drawn frames of each round, prints one "PERF_AB" line per view and a total line, and captures
// each view with the toggle on. Printed, never judged: the checks of a scenario read what is
// drawn, not how fast.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Camera3D;
}

namespace game {

class ScenarioLauncher;

struct AbView {
    std::string name;
    engine::Transform3D camera;  // where the camera stands and looks
};

// An area's measure: it receives the runner, a free camera and the measured viewport.
using AbFunction = std::function<engine::Task<void>(ScenarioLauncher&, engine::Camera3D&, engine::render::ViewportId)>;

class AbMeasure {
public:
    static constexpr const char* SCENARIO = "perf_ab";
    static constexpr const char* OPTION = "--ab=";
    static constexpr double SETTLE = 3.0;     // s at a view before the rounds
    static constexpr int ROUNDS = 8;
    static constexpr double ROUND_WAIT = 1.0;  // s after a switch
    static constexpr double SAMPLE = 1.5;      // s summed per round
    static constexpr float CAMERA_NEAR = 0.05f;  // m
    static constexpr float CAMERA_FAR = 4000.0f;  // m

    [[nodiscard]] static engine::Task<void> measure(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport,
                                                    std::vector<AbView> views, std::string label, std::function<void(bool)> toggle);
    // The measures "--ab=" may name.
    static void add(std::string name, AbFunction fn);
    // The scenario "perf_ab": each name of "--ab=" in order; an unknown name fails its check.
    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
