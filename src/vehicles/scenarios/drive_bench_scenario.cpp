#include "src/vehicles/scenarios/drive_bench_scenario.h"

#include <cstdio>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/vehicles/scenarios/drive_bench_run.h"
#include "src/vehicles/scenarios/drive_plan.h"

namespace game {

engine::Task<void> DriveBenchScenario::run(ScenarioLauncher& runner) {
    const std::string kind = ScenarioLauncher::_user_arg(KIND_OPTION, "citadine");
    // A camera over the bench while it runs: cars shoved that far from the player's camera
    // would leave the world at once, before anything of them is measured.
    const engine::ObjectRef<engine::Camera3D> previous(engine::Camera3D::current());
    engine::ObjectRef<engine::Camera3D> eye;
    if (engine::Node* scene = runner.tree()->current_scene()) {
        eye = engine::ObjectRef<engine::Camera3D>(scene->add(std::make_unique<engine::Camera3D>(CAMERA_NAME)));
        eye->set_position({0.0f, HEIGHT + CAMERA_HEIGHT, 0.0f});
        eye->make_current();
    }
    auto* bench = runner.add(std::make_unique<DriveBenchRun>(
        kind, glm::vec3(0.0f, HEIGHT, 0.0f), [&runner](const std::string& step, const DriveMeasures& m) {
            std::printf("Scenario: banc %s : %s\n", step.c_str(), DrivePlan::line(m).c_str());
            std::fflush(stdout);
            // The whole plan outlasts the stall monitor's patience: each step tells it the
            // bench still drives.
            runner._progress("banc " + step);
        }));
    const engine::ObjectRef<DriveBenchRun> held(bench);
    const std::vector<std::string> failed = co_await bench->run_plan();
    for (const std::string& f : failed) runner._check(false, f);
    runner._check(failed.empty(), "banc de conduite : chiffres sensés");
    if (DriveBenchRun* b = held.get()) b->queue_free();
    if (eye) eye->queue_free();
    if (previous) previous->make_current();
}

}  // namespace game
