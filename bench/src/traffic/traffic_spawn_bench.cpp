// Road traffic on the demo city: the cost of keeping the "ultra" budget around a camera that
// drives across the centre. The traffic node calls the spawning pass every 0.1 s and the
// despawning pass (untangling included) every 0.5 s; the time reported is that of the two passes
// only, averaged over every physics tick, with the cost of each call and the heap allocations of
// the timed passes beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include <glm/geometric.hpp>

#include "bench/src/traffic/allocation_count.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/road_network_build.h"
#include "src/traffic/traffic_sim.h"
#include "src/world/lieu.h"

namespace {

using namespace game;
using Clock = std::chrono::steady_clock;

const RoadNetworkBuild::Result* spawn_network() {
    static const RoadNetworkBuild::Result* result = []() -> const RoadNetworkBuild::Result* {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        const glm::dvec2 repere = Lieu::repere_gps();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
        if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/roads/traffic.json")) return nullptr;
        static const RoadNetworkBuild::Result built = RoadNetworkBuild::build_now(PlayZone::gps_rect());
        return built.graph->edge_count() > 0 ? &built : nullptr;
    }();
    return result;
}

struct Passes {
    TrafficSim& sim;
    TrafficSim::SpawnTests tests;
    glm::vec3 cam{0.0F};
    glm::vec2 look{0.0F, -1.0F};
    double angle = 0.0;  // rad, of the camera on its circle round the centre
    int ticks = 0;
    double spawn_s = 0.0, despawn_s = 0.0;
    long spawn_calls = 0, despawn_calls = 0;

    explicit Passes(TrafficSim& s) : sim(s) {
        // In sight: ahead of the camera within a 100° cone.
        tests.hidden = [this](glm::vec3 p) {
            const glm::vec2 d{p.x - cam.x, p.z - cam.z};
            const float l = glm::length(d);
            return l < 1e-3F || glm::dot(d / l, look) < 0.64F;
        };
    }
    // One physics tick: the step untimed, then the passes that fall in it, timed.
    void tick() {
        constexpr double TICK = 1.0 / 60.0;
        // 12 m/s on a 250 m circle, looking where it goes.
        constexpr double RADIUS = 250.0, SPEED = 12.0;
        angle += SPEED / RADIUS * TICK;
        cam = {static_cast<float>(RADIUS * std::cos(angle)), 0.0F, static_cast<float>(RADIUS * std::sin(angle))};
        look = {static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle))};
        sim.step(TICK, cam);
        ++ticks;
        if (ticks % 6 == 0) {
            const int budget = TrafficSim::budget(sim.preset(), sim.hour(), sim.weekday());
            const auto t0 = Clock::now();
            (void)sim.spawn_around(cam, std::max(budget - static_cast<int>(sim.cars().size()), 0), tests);
            spawn_s += std::chrono::duration<double>(Clock::now() - t0).count();
            ++spawn_calls;
        }
        if (ticks % 30 == 0) {
            const auto t0 = Clock::now();
            (void)sim.despawn_far(cam, tests.hidden);
            despawn_s += std::chrono::duration<double>(Clock::now() - t0).count();
            ++despawn_calls;
        }
    }
};

void BM_TrafficSpawnDespawn(benchmark::State& state) {
    const RoadNetworkBuild::Result* net = spawn_network();
    if (!net) return state.SkipWithError("demo city not generated");
    TrafficSim sim(net->graph, net->signals, 42);
    sim.set_clock(8.25F, 1);
    sim.set_preset("ultra");
    Passes passes(sim);
    for (int i = 0; i < 1800; ++i) passes.tick();  // 30 s to fill the budget and settle
    passes.spawn_s = passes.despawn_s = 0.0;
    passes.spawn_calls = passes.despawn_calls = 0;
    long timed_ticks = 0;
    long allocs = 0;
    for (auto _ : state) {
        const long before = bench::allocation_count();
        const double spent = passes.spawn_s + passes.despawn_s;
        passes.tick();
        allocs += bench::allocation_count() - before;
        state.SetIterationTime(passes.spawn_s + passes.despawn_s - spent);
        ++timed_ticks;
    }
    const auto per = [](double s, long n) { return n > 0 ? s / static_cast<double>(n) * 1e6 : 0.0; };
    state.counters["cars"] = static_cast<double>(sim.cars().size());
    state.counters["spawn_us_per_call"] = per(passes.spawn_s, passes.spawn_calls);
    state.counters["despawn_us_per_call"] = per(passes.despawn_s, passes.despawn_calls);
    state.counters["allocs_per_tick"] = static_cast<double>(allocs) / static_cast<double>(std::max(timed_ticks, 1L));
}
BENCHMARK(BM_TrafficSpawnDespawn)->UseManualTime()->Iterations(18000)->Unit(benchmark::kMicrosecond);

}  // namespace
