#pragma once
// AbMeasure: the A/B frame-cost measure the areas share, and the scenario "perf_ab" that runs
// the measures named in "--ab=". A measure places a camera at each of its views, alternates a
// toggle on (A) and off (B) over eight samples, A first; each sample waits a second after the
// switch, then sums the viewport's measured render time of every frame drawn in 1.5 s of wall
// clock and divides the frames the engine drew by that window's real length. It prints one
// "PERF_AB" line per view and a total line over every sample, and captures each view with the
// toggle on. Printed, never judged: the checks of a scenario read what is drawn, not how fast.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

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

    // A view from `eye` toward `target`, the world's up kept up.
    [[nodiscard]] static AbView looking(std::string name, glm::vec3 eye, glm::vec3 target) {
        return {std::move(name), engine::Transform3D::looking_at(eye, target)};
    }
};

// What the samples of one state (A or B) add up to, for one view or over all of them.
struct AbSums {
    double gpu = 0.0;  // ms: the samples' mean render times per drawn frame, summed
    double fps = 0.0;  // the samples' drawn frames per second, summed
    int samples = 0;

    void add_sample(double sample_gpu, double sample_fps) {
        gpu += sample_gpu;
        fps += sample_fps;
        ++samples;
    }
    void add(const AbSums& other) {
        gpu += other.gpu;
        fps += other.fps;
        samples += other.samples;
    }
    [[nodiscard]] double mean_gpu() const { return samples > 0 ? gpu / samples : 0.0; }
    [[nodiscard]] double mean_fps() const { return samples > 0 ? fps / samples : 0.0; }
};

// "A gpu=%.2fms fps=%.1f | B gpu=%.2fms fps=%.1f | écart fps %+.1f %%", the gap taken from the
// frame-rate sums; "écart fps n/d" when B drew no frame (a headless run draws none).
[[nodiscard]] std::string ab_comparison(const AbSums& a, const AbSums& b);

// A sample window: the mean render time of the `measured` frames whose times add up to
// `gpu_sum` (0 when none was drawn), and the frames the engine drew per second of `seconds`.
struct AbSample {
    double gpu = 0.0;  // ms
    double fps = 0.0;
};
[[nodiscard]] AbSample ab_sample(double gpu_sum, int measured, uint64_t drawn, double seconds);

// An area's measure: it receives the runner, a free camera and the measured viewport.
using AbFunction = std::function<engine::Task<void>(ScenarioLauncher&, engine::Camera3D&, engine::render::ViewportId)>;

class AbMeasure {
public:
    static constexpr const char* SCENARIO = "perf_ab";
    static constexpr const char* OPTION = "--ab=";
    static constexpr double SETTLE = 3.0;        // s of game time at a view before the samples
    static constexpr int SAMPLES = 8;            // A in the even ones, B in the odd ones
    static constexpr double SWITCH_WAIT = 1.0;   // s of game time after a switch
    static constexpr double WINDOW = 1.5;        // s of wall clock measured per sample
    static constexpr float CAMERA_NEAR = 0.05f;  // m
    static constexpr float CAMERA_FAR = 4000.0f; // m

    [[nodiscard]] static engine::Task<void> measure(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport,
                                                    std::vector<AbView> views, std::string label, std::function<void(bool)> toggle);
    // The measures "--ab=" may name.
    static void add(std::string name, AbFunction fn);
    // The scenario "perf_ab": each name of "--ab=" in order; an unknown name fails its check.
    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
