// The visible pedestrians walking after their walking points, on the demo city's scenes:
// - the follow of a near walker and of a resting one, per pedestrian;
// - an animated crowd of 300 strolling pedestrians (state, follower, clips, cadence, skeleton
//   pose), one frame of the scene tree per iteration, against the engine's crowd animation
//   reference measured in the same run, per character;
// - the follower's tick at the default preset's pedestrian cap;
// - one stride measurement of the demo rig's walk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <variant>
#include <vector>

#include "bench/anim/crowd_rig.h"
#include "bench/headless_world.h"
#include "engine/anim/animation_player.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_gait.h"
#include "src/npc/npc_stride.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/sidewalk_network.h"
#include "src/services/graphics_quality.h"
#include "tests/support/allocation_counter.h"

namespace {

// Each benchmark builds its own scene tree, lets a crowd settle where it needs one, and then times
// whole ticks, the follow alone or the stride measurement. The strolling runs share `strollers`,
// which fills the static sidewalk network, so they clear it once their counters are read. The
// follower's cost comes from `NpcBodyView`'s static `measure` and `cost_usec`, switched on only
// after settling. The demo runs call `use_demo_data` first and create the headless world before
// the tree, so the tree is destroyed first.
constexpr double TICK = 1.0 / 60.0;
constexpr int CROWD = 300;

// The arguments are set before the folders are reset and the scenes registered, so both steps run
// with the benchmark's data directory in place.
void use_demo_data() {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    game::PedestrianScenes::register_scenes();
}

// `count` demo pedestrians strolling a 2 km sidewalk of 10 m segments on both lanes, 6 m apart,
// settled for a second; no camera, so every one is near.
std::vector<game::NPCBase*> strollers(engine::SceneTree& tree, int count) {
    std::vector<glm::vec3> line;
    // 201 points from x = 0 to 2000 m make 200 segments, so the last valid segment index is 199.
    for (int i = 0; i <= 200; ++i) line.emplace_back(static_cast<float>(i) * 10.0f, 0.15f, 0.0f);
    // The network is static and may still hold another run's lines, so it is emptied before this
    // one is registered.
    game::SidewalkNetwork::clear();
    game::SidewalkNetwork::register_lines(1, {line});
    std::vector<game::NPCBase*> crowd;
    for (int i = 0; i < count; ++i) {
        // With 300 pedestrians the last one stands at 299 * 6 + 3 = 1797 m, still on the 2000 m
        // line.
        const glm::vec3 at(static_cast<float>(i) * 6.0f + 3.0f, 0.15f, 0.0f);
        game::NPCBase* npc = game::PedestrianScenes::spawn_facing(tree, at, at + glm::vec3(1.0f, 0.0f, 0.0f),
                                                                 game::PedestrianScenes::DEFAULT_SCENE, static_cast<uint64_t>(i));
        // A failed spawn leaves the crowd shorter than `count`, which is why the counters divide
        // by `crowd.size()` and not by the number asked for.
        if (!npc) continue;
        // The start index is the 6 m spacing over the 10 m segment length in whole numbers: i =
        // 299 gives 1794 / 10 = 179. The limit of 199 first changes the result at i = 334, so it
        // matters only for crowds larger than `CROWD`.
        npc->start_route(line, i * 6 / 10 + 1 < 200 ? i * 6 / 10 : 199, i % 2 == 0 ? 1 : -1);
        crowd.push_back(npc);
    }
    for (int k = 0; k < 60; ++k) tree.iteration(TICK);
    return crowd;
}

void BM_CrowdAnimationReference(benchmark::State& state) {
    engine::SceneTree tree;
    constexpr int characters = 200;
    (void)bench::crowd::build(tree, characters);
    for (auto _ : state) tree.iteration(TICK);
    // A rate divides the characters handled by the measured time, and the inversion turns that
    // into seconds per character: 1 ms per iteration for 200 characters gives 5e-6.
    state.counters["us_per_character"] = benchmark::Counter(static_cast<double>(state.iterations()) * characters,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AnimatedPedestrianCrowd(benchmark::State& state) {
    use_demo_data();
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        const std::vector<game::NPCBase*> crowd = strollers(tree, CROWD);
        // Switched on only after `strollers` has returned, and the total zeroed, so the settling
        // second is not part of the follower's cost.
        game::NpcBodyView::measure = true;
        game::NpcBodyView::cost_usec = 0.0;
        long allocations = 0;
        for (auto _ : state) {
            const long before = test_support::allocation_count();
            tree.iteration(TICK);
            allocations += test_support::allocation_count() - before;
        }
        game::NpcBodyView::measure = false;
        int walking = 0;
        // Counted after the timed loop as a check on the load: a value well below `pedestrians`
        // means that much of the crowd was not playing the walk at the end.
        for (const game::NPCBase* npc : crowd) walking += npc->anim_player->current_animation() == "npc/walking" ? 1 : 0;
        const double n = static_cast<double>(state.iterations()) * static_cast<double>(crowd.size());
        state.counters["pedestrians"] = static_cast<double>(crowd.size());
        state.counters["walking_clip"] = walking;
        state.counters["us_per_character"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        // `cost_usec` is a total over the whole loop, so 60000 us over 100 frames of 300
        // pedestrians is 2 us each. The test avoids dividing by zero when nobody could be spawned.
        state.counters["follow_us"] = n > 0 ? game::NpcBodyView::cost_usec / n : 0.0;
        state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        game::SidewalkNetwork::clear();
    }
}

// The follower's share of a tick at the cap: the follows of every strolling pedestrian.
void BM_FollowAtTheCap(benchmark::State& state) {
    use_demo_data();
    const game::QualityValue v = game::GraphicsQuality::value(game::GraphicsQuality::DEFAULT, "pnj");
    // The preset's value is a variant; 30 stands in when it does not hold an int.
    const int cap = std::holds_alternative<int>(v) ? std::get<int>(v) : 30;
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        const std::vector<game::NPCBase*> crowd = strollers(tree, cap);
        game::NpcBodyView::measure = true;
        for (auto _ : state) {
            // Zeroed every iteration so that the value read after the tick belongs to that tick
            // alone.
            game::NpcBodyView::cost_usec = 0.0;
            tree.iteration(TICK);
            // Google Benchmark expects seconds here, hence the division: 90 us becomes 9e-5. The
            // rest of the tick runs but is not reported.
            state.SetIterationTime(game::NpcBodyView::cost_usec / 1e6);
        }
        game::NpcBodyView::measure = false;
        state.counters["pedestrians"] = static_cast<double>(crowd.size());
        state.counters["us_per_pedestrian"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(crowd.size()),
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        game::SidewalkNetwork::clear();
    }
}

// A resting pedestrian's follow: standing still on its point, facing its way.
void BM_FollowResting(benchmark::State& state) {
    use_demo_data();
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        std::vector<game::NPCBase*> crowd;
        for (int i = 0; i < CROWD; ++i) {
            // Rows of 20, 3 m apart both ways: i = 45 stands at x = 15, z = 6.
            const glm::vec3 at(static_cast<float>(i % 20) * 3.0f, 0.0f, static_cast<float>(i / 20) * 3.0f);
            game::NPCBase* npc = game::PedestrianScenes::spawn_facing(tree, at, at + glm::vec3(0.0f, 0.0f, 1.0f),
                                                                     game::PedestrianScenes::DEFAULT_SCENE, static_cast<uint64_t>(i));
            if (!npc) continue;
            // An idle time this long outlasts the settling second, so nobody sets off before the
            // measurement.
            npc->set_idle_time(1e6, 1e6);
            crowd.push_back(npc);
        }
        for (int k = 0; k < 60; ++k) tree.iteration(TICK);
        // Taken before the timed loop, so it tells how many follows start from rest; the others
        // would cost a different amount.
        int resting = 0;
        for (const game::NPCBase* npc : crowd) resting += npc->visual->is_resting() ? 1 : 0;
        for (auto _ : state) {
            // Only the follow is called and the tree is not iterated, so the physics, clips and
            // states of the bodies stay out of the time.
            for (game::NPCBase* npc : crowd) npc->visual->follow(TICK);
        }
        state.counters["resting"] = resting;
        state.counters["us_per_pedestrian"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(crowd.size()),
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

void BM_StrideMeasure(benchmark::State& state) {
    use_demo_data();
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        game::NPCBase* npc = game::PedestrianScenes::spawn_facing(tree, glm::vec3(0.0f), {0.0f, 0.0f, 1.0f});
        double speed = 0.0;
        for (auto _ : state) {
            speed = game::NpcStride::measure(npc->anim_player, npc->skeleton, "npc/walking", 1.0);
            // Keeps the compiler from dropping a measurement whose result is otherwise read only
            // after the last iteration.
            benchmark::DoNotOptimize(speed);
        }
        state.counters["m_per_s"] = speed;
    }
}

}  // namespace

BENCHMARK(BM_CrowdAnimationReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedPedestrianCrowd)->Unit(benchmark::kMillisecond);
// Manual time makes the report, and the per-pedestrian rate, use the values given to
// `SetIterationTime` instead of the whole tick.
BENCHMARK(BM_FollowAtTheCap)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FollowResting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrideMeasure)->Unit(benchmark::kMillisecond);
