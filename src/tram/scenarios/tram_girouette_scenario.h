#pragma once
// The scenario "tram_girouette": two trams of line 1, one each way, stand at a quiet stop the
// two directions share; their front signs show their own destinations, the rear signs the
// number alone, five pictures are taken by day and night, and a tram's sign changes when it
// starts on the return direction. `perf_ab` measures what the signs cost a frame.

#include <string>

#include "engine/core/task.h"
#include "engine/render/render_handles.h"

namespace engine {
class Camera3D;
}

namespace game {

class ScenarioLauncher;

class TramGirouetteScenario {
public:
    static constexpr const char* NAME = "tram_girouette";
    static constexpr const char* AB_NAME = "girouettes";
    static constexpr float CLOSE_FOV = 28.0f;  // degrees
    static constexpr double AHEAD = 16.0;      // m before the head of the camera
    static constexpr double FAR_AHEAD = 40.0;  // m, the second view of the measure
    static constexpr double EYE = 1.7;         // m up
    static constexpr double SIGN_LOOK = 2.6;   // m above the head looked at
    static constexpr double SHOT_WAIT = 1.5;   // s of game time before each shot
    static constexpr double RESTART_HEAD = 60.0;  // m along the return line

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // The destination signs' A/B frame measure; the caller froze the clock, measures the render
    // time of `viewport` and made `camera`.
    [[nodiscard]] static engine::Task<void> perf_ab(ScenarioLauncher& r, engine::Camera3D& camera,
                                                    engine::render::ViewportId viewport);
};

}  // namespace game
