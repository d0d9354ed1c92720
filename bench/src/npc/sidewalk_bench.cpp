// The sidewalk network on the demo city: laying out and registering one tile's lines, and the
// three queries the walkers and the spawner make, on the 5 × 5 tiles around the reference place.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/src/demo_city.h"
#include "bench/src/npc/demo_sidewalks.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_reader.h"
#include "src/npc/sidewalk_hooks.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/startup_check.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/allocation_counter.h"

namespace {

using bench::DemoTile;
using bench::demo_tiles;
using bench::register_demo_network;

// Ranks tiles by their road count, not by the lines they end up giving. The strict comparison
// keeps the first of equal tiles and passes over a tile without roads, so the result is null when
// no tile has one; callers must test it and skip.
const DemoTile* busiest_tile() {
    const DemoTile* best = nullptr;
    size_t most = 0;
    for (const DemoTile& t : demo_tiles()) {
        if (t.data.roads.size() > most) {
            most = t.data.roads.size();
            best = &t;
        }
    }
    return best;
}

void BM_LayOutOneDemoTile(benchmark::State& state) {
    const DemoTile* t = busiest_tile();
    if (!t) return state.SkipWithError("demo city not generated");
    size_t lines = 0;
    for (auto _ : state) {
        // The result lives inside the loop body, so freeing the previous layout is part of the
        // measured time as well.
        game::TileSidewalks walks = game::SidewalkHooks::lay_out(t->data, t->origin);
        lines = walks.lines.size();
        benchmark::DoNotOptimize(walks);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LayOutOneDemoTile)->Unit(benchmark::kMicrosecond);

// The main thread's part: the tile's lines replace what it had registered.
void BM_RegisterOneDemoTile(benchmark::State& state) {
    const DemoTile* t = busiest_tile();
    if (!t) return state.SkipWithError("demo city not generated");
    register_demo_network();
    // Laid out once before the loop, so that only the registration is timed.
    const game::TileSidewalks walks = game::SidewalkHooks::lay_out(t->data, t->origin);
    const int owner = game::SidewalkHooks::owner_id(t->x, t->y);
    for (auto _ : state) {
        state.PauseTiming();
        // Registration is handed the lines by move, so each iteration needs a fresh copy; it is
        // made with the timer paused to keep its cost out of the result.
        std::vector<std::vector<glm::vec3>> lines = walks.lines;
        state.ResumeTiming();
        game::SidewalkNetwork::register_lines(owner, std::move(lines), walks.widths);
    }
    state.counters["lines"] = static_cast<double>(walks.lines.size());
    // The network is static and shared by the benchmarks of this process: emptying it keeps these
    // lines out of the next one.
    game::SidewalkNetwork::clear();
}
BENCHMARK(BM_RegisterOneDemoTile)->Unit(benchmark::kMicrosecond);

// Query points spread over the busiest tile, on its sidewalks.
std::vector<glm::vec3> query_points(glm::vec3 centre) {
    std::vector<glm::vec3> out;
    engine::Rng rng(17);
    // Stops at 256 points; the cap on tries ends the loop even when the draws keep coming back
    // empty.
    for (int i = 0; out.size() < 256 && i < 100000; ++i) {
        const game::SidewalkSpot s = game::SidewalkNetwork::random_point(rng, centre, 0.0f, 200.0f);
        // Shifts the point about 1.12 off the drawn spot (the root of 1² + 0.5²), so queries don't
        // start exactly on a line yet stay well within the radius of 5 that the nearest query
        // uses.
        if (!s.empty()) out.push_back(s.point + glm::vec3(1.0f, 0.0f, 0.5f));
    }
    return out;
}

// The query returns whether it found something. It runs once before the count starts, so what a
// first call sets up is not charged to the loop.
template <typename Query>
void run_queries(benchmark::State& state, Query&& query) {
    const glm::vec3 centre = register_demo_network();
    if (game::SidewalkNetwork::is_empty()) return state.SkipWithError("demo city not generated");
    const std::vector<glm::vec3> points = query_points(centre);
    engine::Rng rng(5);
    size_t i = 0;
    int found = 0;
    (void)query(rng, points[0]);
    const long before = test_support::allocation_count();
    for (auto _ : state) {
        // Cycles through the points: with 256 of them, iteration 256 takes point 0 again.
        found += query(rng, points[i++ % points.size()]) ? 1 : 0;
    }
    // A total over the whole run, while "found" is a share of the iterations: 192 hits in 256 give
    // 0.75.
    state.counters["allocations"] = static_cast<double>(test_support::allocation_count() - before);
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["lines"] = static_cast<double>(game::SidewalkNetwork::lines().size());
    game::SidewalkNetwork::clear();
}

void BM_Nearest(benchmark::State& state) {
    run_queries(state, [](engine::Rng&, glm::vec3 p) { return !game::SidewalkNetwork::nearest(p, 5.0f).empty(); });
}
BENCHMARK(BM_Nearest)->Unit(benchmark::kMicrosecond);

void BM_RandomPoint(benchmark::State& state) {
    run_queries(state, [](engine::Rng& rng, glm::vec3 p) {
        return !game::SidewalkNetwork::random_point(rng, p, 20.0f, 60.0f).empty();
    });
}
BENCHMARK(BM_RandomPoint)->Unit(benchmark::kMicrosecond);

// At the end of lines near the query points, as a walker asks.
void BM_Continuation(benchmark::State& state) {
    const glm::vec3 centre = register_demo_network();
    if (game::SidewalkNetwork::is_empty()) return state.SkipWithError("demo city not generated");
    std::vector<game::SidewalkSpot> ends;
    // The spots are looked up before timing, so the loop measures the continuation alone.
    for (const glm::vec3 p : query_points(centre)) {
        game::SidewalkSpot s = game::SidewalkNetwork::nearest(p, 5.0f);
        if (!s.empty()) ends.push_back(std::move(s));
    }
    engine::Rng rng(5);
    size_t i = 0;
    int found = 0;
    (void)game::SidewalkNetwork::continuation(rng, ends[0].pts(), ends[0].pts().back());
    const long before = test_support::allocation_count();
    for (auto _ : state) {
        const game::SidewalkSpot& s = ends[i++ % ends.size()];
        // Passes the line's own last point, as a walker that has reached its end.
        found += game::SidewalkNetwork::continuation(rng, s.pts(), s.pts().back()).empty() ? 0 : 1;
    }
    state.counters["allocations"] = static_cast<double>(test_support::allocation_count() - before);
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    game::SidewalkNetwork::clear();
}
BENCHMARK(BM_Continuation)->Unit(benchmark::kMicrosecond);

}  // namespace
