// The motion scenario's measuring: one probe sample of a walking body, and the crowd watch's own
// work per physics tick with 60 demo pedestrians strolling within 45 m of its camera (the bodies'
// own tick is left out of the measured time; obstacle tests are spread over six ticks by id).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_motion_probe.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/scenarios/npc_crowd_watch.h"
#include "src/npc/sidewalk_network.h"
#include "tests/support/allocation_counter.h"

namespace {

// One benchmark feeds a single probe a synthetic walk; the other runs a real crowd past a camera
// and times only the watch that observes it. In the second, the tree advances first in each
// iteration, off the clock, and the watch then ticks on the new positions. Its results are read
// from the `Watch` record after `end`.
constexpr double TICK = 1.0 / 60.0;
constexpr int CROWD = 60;

void BM_ProbeSample(benchmark::State& state) {
    game::NpcMotionProbe probe;
    double t = 0.0;
    int k = 0;
    for (auto _ : state) {
        // A walk at 1.3 m/s along x, the feet taking turns every 0.5 s.
        const float x = static_cast<float>(1.3 * t);
        // 30 samples at 60 per second are half a second: the left foot is down for k = 0 to 29,
        // the right for 30 to 59. Only the heights alternate, 0 against 0.06 m; both feet advance
        // with the body.
        const bool left_down = (k / 30) % 2 == 0;
        probe.sample(t, {x, 0.0f, 0.0f}, -1.5707963, {x - 0.1f, left_down ? 0.0f : 0.06f, 0.1f},
                     {x + 0.1f, left_down ? 0.06f : 0.0f, -0.1f}, true);
        // `t` and `k` advance together and are never reset, so the probe sees one continuous walk
        // however many iterations run.
        t += TICK;
        ++k;
    }
    benchmark::DoNotOptimize(probe.slide);
}
BENCHMARK(BM_ProbeSample);

void BM_CrowdWatchTick(benchmark::State& state) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    game::PedestrianScenes::register_scenes();
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        std::vector<glm::vec3> line;
        // 101 points 1 m apart, from x = -50 to 50.
        for (int i = -50; i <= 50; ++i) line.emplace_back(static_cast<float>(i), 0.15f, 0.0f);
        game::SidewalkNetwork::clear();
        game::SidewalkNetwork::register_lines(1, {line});
        auto* cam = tree.root()->emplace_child<engine::Camera3D>("Camera");
        cam->set_global_transform(engine::Transform3D::looking_at({0.0f, 1.7f, 8.0f}, {0.0f, 1.7f, 0.0f}));
        cam->make_current();
        int placed = 0;
        for (int i = 0; i < CROWD; ++i) {
            // The crowd spans x = -39 to 37.7, and the camera stands 8 m to the side, so the
            // farthest pedestrian starts about 40 m away.
            const glm::vec3 at(-39.0f + 1.3f * static_cast<float>(i), 0.15f, 0.0f);
            game::NPCBase* npc = game::PedestrianScenes::spawn_facing(tree, at, at + glm::vec3(1.0f, 0.0f, 0.0f),
                                                                      game::PedestrianScenes::DEFAULT_SCENE, static_cast<uint64_t>(i));
            if (!npc) continue;
            // Adding 50 turns x into an index along the line, whose first point is at -50: x =
            // 37.7 gives 87.
            npc->start_route(line, static_cast<int>(at.x) + 50, i % 2 == 0 ? 1 : -1);
            ++placed;
        }
        // A smaller crowd would give a lower cost that cannot be compared with other runs, so the
        // benchmark stops with an error instead.
        if (placed < CROWD) return state.SkipWithError("demo pedestrian scenes not found");
        for (int k = 0; k < 60; ++k) tree.iteration(TICK);
        // Declared before the watch and read after it has ended, since the probes counted below
        // are taken from this record.
        game::NpcCrowdWatch::Watch w;
        w.site = "rue";
        game::NpcCrowdWatch watch(tree, *cam, w);
        watch.begin();
        long allocations = 0;
        for (auto _ : state) {
            tree.iteration(TICK);
            // The allocation counter is read outside the two clock readings, so counting adds
            // nothing to the measured time.
            const long before = test_support::allocation_count();
            const auto start = std::chrono::steady_clock::now();
            watch.tick();
            const auto end = std::chrono::steady_clock::now();
            allocations += test_support::allocation_count() - before;
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        }
        watch.end();
        state.counters["sampled"] = static_cast<double>(w.probes.size() + w.crossing_probes.size());
        state.counters["allocs_per_tick"] =
            static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    }
}
// The fixed count gives every run the same 20 seconds of strolling (1200 / 60), or 200 full rounds
// of the six-tick obstacle spread.
BENCHMARK(BM_CrowdWatchTick)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
