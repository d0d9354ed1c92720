/*
 * Runs the bench plan in a main loop of its own and turns the result into a process exit code.
 * run() adds the bench node to the root, starts run_and_quit() on it, then steps frames until that
 * coroutine asks the tree to quit.
 */
#include "src/vehicles/scenarios/drive_bench_host.h"

#include <chrono>
#include <cstdio>

#include "engine/app/main_loop.h"
#include "engine/core/format.h"
#include "src/services/project_actions.h"
#include "src/vehicles/scenarios/drive_bench_run.h"
#include "src/vehicles/scenarios/drive_plan.h"

namespace game {

namespace {

engine::Task<void> run_and_quit(DriveBenchRun& run, std::string kind, int steps) {
    const std::vector<std::string> failed = co_await run.run_plan();
    for (const std::string& f : failed) std::printf("Banc %s : contrôle manqué : %s\n", kind.c_str(), f.c_str());
    if (failed.empty()) std::printf("Banc %s : %d étapes, contrôles réussis\n", kind.c_str(), steps);
    std::fflush(stdout);
    // This request is what ends the frame loop in run(), so it must come after the last output.
    run.tree()->quit(failed.empty() ? 0 : 1);
}

}  // namespace

std::optional<std::string> DriveBenchHost::kind_of(const engine::os::UserArgs& args) {
    // The bare flag is tested first and wins when both forms are given; "--banc-conduite=" with
    // nothing after it also gives "citadine".
    if (args.has_flag(OPTION)) return std::string("citadine");
    if (auto v = args.value_of(std::string(OPTION) + "=")) return v->empty() ? std::string("citadine") : *v;
    return std::nullopt;
}

int DriveBenchHost::run(const std::string& kind) {
    engine::MainLoop loop({.max_fps = 0.0, .window_title = "Brumaline", .platform = false});
    ProjectActions::declare();
    auto* run = loop.tree().root()->add(std::make_unique<DriveBenchRun>(
        kind, glm::vec3(0.0f), [kind](const std::string& step, const DriveMeasures& m) {
            std::printf("Banc %s %s : %s\n", kind.c_str(), step.c_str(), DrivePlan::line(m).c_str());
            // Flushed at each step so that progress shows during the run even when the output goes
            // to a pipe.
            std::fflush(stdout);
        }));
    run->start(run_and_quit(*run, kind, static_cast<int>(DrivePlan::steps().size())));
    // Fixed ticks, as fast as they compute: the bench measures simulated time only.
    while (!loop.tree().quit_requested()) loop.frame(1.0 / 60.0);
    return loop.tree().exit_code();
}

}  // namespace game
