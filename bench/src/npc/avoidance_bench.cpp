// Crowd avoidance at the population's caps: 300 and 1,000 bare pedestrians strolling the demo
// city's sidewalks around the start place, walkable surface loaded so that the sidewalk bands
// are probed across the kerbs; one scene-tree tick of every body (body, state and avoidance
// together), the avoidance's own share measured by its counters, and what the ticks allocate
// once warm. Then the squares' loops: one refresh that builds two squares near the start place.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/headless_world.h"
#include "bench/src/npc/demo_sidewalks.h"
#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/plaza_walks.h"
#include "src/systems/surface_height.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr double TICK = 1.0 / 60.0;
constexpr float REACH = 150.0f;  // m around the start place

// The demo tiles' walkable surface, as the map hands it over.
void load_surface() {
    engine::jobs::claim_main_thread_if_unset();
    game::SurfaceHeight::clear();
    game::SurfaceHeight::set_index_unloaded(false);
    for (const bench::DemoTile& t : bench::demo_tiles()) {
        auto data = std::make_shared<engine::map::TileData>(t.data);
        const glm::dvec2 corner(t.origin.x, t.origin.z);
        game::SurfaceHeight::prepare(data, corner, true);
        game::SurfaceHeight::begin_worker(*data, corner);
        game::SurfaceHeight::adopt(corner, game::SurfaceHeight::end_worker());
    }
}

void BM_CrowdStroll(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    const int crowd_size = static_cast<int>(state.range(0));
    game::NpcAvoidance::enabled = state.range(1) != 0;
    const bench::HeadlessWorld world;
    bench::register_demo_network();
    load_surface();
    game::NpcAvoidance::clear();
    {
        engine::SceneTree tree;
        engine::Rng rng(17);
        int placed = 0;
        for (int i = 0; i < crowd_size * 4 && placed < crowd_size; ++i) {
            const game::SidewalkSpot spot = game::SidewalkNetwork::random_point(rng, glm::vec3(0.0f), 0.0f, REACH);
            if (spot.empty()) continue;
            auto body = std::make_unique<game::NPCBase>();
            body->set_position(spot.point);
            body->rng.seed(static_cast<uint64_t>(i));
            game::NPCBase* npc = tree.root()->add(std::move(body));
            npc->start_route(std::vector<glm::vec3>(spot.pts().begin(), spot.pts().end()), spot.index);
            ++placed;
        }
        // Warm: agents filed, bands cached, work lists grown.
        for (int k = 0; k < 600; ++k) tree.iteration(TICK);
        long allocations = 0;
        game::NpcAvoidance::measure = true;
        game::NpcAvoidance::cost_usec = 0;
        game::NpcAvoidance::calls = 0;
        for (auto _ : state) {
            const long before = test_support::allocation_count();
            tree.iteration(TICK);
            allocations += test_support::allocation_count() - before;
        }
        game::NpcAvoidance::measure = false;
        const double ticks = static_cast<double>(state.iterations());
        state.counters["pedestrians"] = placed;
        state.counters["agents"] = game::NpcAvoidance::count();
        state.counters["us_per_pedestrian"] = benchmark::Counter(ticks * placed, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["avoidance_us_per_tick"] = static_cast<double>(game::NpcAvoidance::cost_usec) / ticks;
        state.counters["steers_per_tick"] = static_cast<double>(game::NpcAvoidance::calls) / ticks;
        state.counters["allocations_per_tick"] = static_cast<double>(allocations) / ticks;
    }
    game::NpcAvoidance::clear();
    game::NpcAvoidance::enabled = true;
    game::SidewalkNetwork::clear();
    game::SurfaceHeight::clear();
}
// Second argument: avoidance on (1) or switched off (0), for its share of the same ticks.
BENCHMARK(BM_CrowdStroll)->Args({300, 1})->Args({300, 0})->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A refresh near the start place that builds two squares (no physics world: the loops' own
// cost, ground heights included).
void BM_PlazaRefreshTwoSquares(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    load_surface();
    const std::vector<game::PlazaSquare>& squares = game::PlazaWalks::plazas();
    if (squares.empty()) return state.SkipWithError("no square in places.json");
    // The square nearest the start place.
    glm::dvec2 near = squares.front().center;
    for (const game::PlazaSquare& sq : squares) {
        if (glm::length(sq.center) < glm::length(near)) near = sq.center;
    }
    double built_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        game::PlazaWalks::clear();
        state.ResumeTiming();
        game::PlazaWalks::update_around(glm::vec3(static_cast<float>(near.x), 0.0f, static_cast<float>(near.y)));
        built_ms += game::PlazaWalks::last_update_ms();
    }
    state.counters["last_update_ms"] = built_ms / static_cast<double>(state.iterations());
    game::PlazaWalks::clear();
    game::SurfaceHeight::clear();
}
BENCHMARK(BM_PlazaRefreshTwoSquares)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
