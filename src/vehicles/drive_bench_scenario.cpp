/*
 * Runs the driving bench as a scenario on the car kind taken from a user argument, printing each
 * step's measures as they arrive, then reporting every failure by name before one overall check.
 */
#include "src/vehicles/drive_bench_scenario.h"

#include <cstdio>

#include "src/essais/scenario_launcher.h"
#include "src/vehicles/drive_bench_run.h"
#include "src/vehicles/drive_plan.h"

namespace game {

engine::Task<void> DriveBenchScenario::run(ScenarioLauncher& runner) {
    const std::string kind = ScenarioLauncher::_user_arg(KIND_OPTION, "citadine");
    auto* bench = runner.add(std::make_unique<DriveBenchRun>(
        kind, glm::vec3(0.0f, HEIGHT, 0.0f), [](const std::string& step, const DriveMeasures& m) {
            std::printf("Scenario: banc %s : %s\n", step.c_str(), DrivePlan::line(m).c_str());
            std::fflush(stdout);
        }));
    // The plan runs across suspensions, during which the bench may be freed, so it is looked up
    // again before the final queue_free.
    const engine::ObjectRef<DriveBenchRun> held(bench);
    const std::vector<std::string> failed = co_await bench->run_plan();
    for (const std::string& f : failed) runner._check(false, f);
    runner._check(failed.empty(), "banc de conduite : chiffres sensés");
    if (DriveBenchRun* b = held.get()) b->queue_free();
}

}  // namespace game
