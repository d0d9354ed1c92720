// 300 pedestrians of the demo city's scenes standing on a floor, half idling and half waiting,
// seen by a camera among them: what one physics tick and one frame of their bodies cost
// (without crowd avoidance and the body view), and that neither allocates; and 300 strolling
// along a sidewalk.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr double TICK = 1.0 / 60.0;
constexpr int CROWD = 300;

// With `water`, the demo city's water is known and the crowd stands on the dry ground by
// the start place, so each tick asks the water map too.
void crowd_tick_and_frame(benchmark::State& state, bool water) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    const bench::HeadlessWorld world;
    {
        engine::physics::BodySettings floor;
        floor.pose.position = glm::vec3(0.0f, -0.5f, 0.0f);
        floor.shapes.push_back({engine::physics::Shape::box(glm::vec3(500.0f, 0.5f, 500.0f)), {}, "sol", false});
        (void)world.physics->create_body(floor);
        engine::SceneTree tree;
        if (water) {
            game::TerrainManager::clear();
            game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.5536, 47.2184));
            tree.root()->emplace_child<game::WaterZones>();
        }
        auto* camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->set_global_position({0.0f, 1.7f, 60.0f});
        camera->make_current();
        game::PedestrianScenes::register_scenes();
        std::vector<game::NPCBase*> crowd;
        for (int i = 0; i < CROWD; ++i) {
            const glm::vec3 at(static_cast<float>(i % 20) * 3.0f - 30.0f, 0.0f, static_cast<float>(i / 20) * 3.0f);
            game::NPCBase* npc = game::PedestrianScenes::spawn_facing(tree, at, at + glm::vec3(0.0f, 0.0f, 1.0f),
                                                                     game::PedestrianScenes::DEFAULT_SCENE, static_cast<uint64_t>(i));
            if (!npc) continue;
            if (i % 2 == 0) {
                npc->set_idle_time(1e6, 1e6);
            } else {
                npc->hold("ride");
            }
            crowd.push_back(npc);
        }
        // Settled: every body on the floor, its tier known.
        for (int k = 0; k < 120; ++k) {
            for (game::NPCBase* npc : crowd) {
                npc->physics_tick(TICK);
                npc->frame(TICK);
            }
        }
        long allocations = 0;
        for (auto _ : state) {
            const long before = test_support::allocation_count();
            for (game::NPCBase* npc : crowd) {
                npc->physics_tick(TICK);
                npc->frame(TICK);
            }
            allocations += test_support::allocation_count() - before;
        }
        state.counters["bodies"] = static_cast<double>(crowd.size());
        state.counters["us_per_body"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(crowd.size()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["allocations"] = static_cast<double>(allocations);
        int wet = 0;
        for (const game::NPCBase* npc : crowd) wet += npc->in_water() || npc->is_in_state("Dead") ? 1 : 0;
        state.counters["in_water"] = wet;
    }
    game::TerrainManager::clear();
}

// 300 bare bodies strolling a 2 km sidewalk of 10 m segments, on both lanes: one physics tick
// of each, crowd avoidance included (its own measure is in avoidance_bench.cpp).
void BM_StrollTick(benchmark::State& state) {
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        std::vector<glm::vec3> line;
        for (int i = 0; i <= 200; ++i) line.emplace_back(static_cast<float>(i) * 10.0f, 0.15f, 0.0f);
        game::SidewalkNetwork::clear();
        game::SidewalkNetwork::register_lines(1, {line});
        std::vector<game::NPCBase*> crowd;
        for (int i = 0; i < CROWD; ++i) {
            auto body = std::make_unique<game::NPCBase>();
            body->set_position({static_cast<float>(i) * 6.0f + 3.0f, 0.15f, 0.0f});
            body->rng.seed(static_cast<uint64_t>(i));
            game::NPCBase* npc = tree.root()->add(std::move(body));
            npc->start_route(line, i * 6 / 10 + 1 < 200 ? i * 6 / 10 : 199, i % 2 == 0 ? 1 : -1);
            crowd.push_back(npc);
        }
        for (int k = 0; k < 60; ++k) {
            for (game::NPCBase* npc : crowd) npc->physics_tick(TICK);
        }
        long allocations = 0;
        for (auto _ : state) {
            const long before = test_support::allocation_count();
            for (game::NPCBase* npc : crowd) npc->physics_tick(TICK);
            allocations += test_support::allocation_count() - before;
        }
        int strolling = 0;
        for (const game::NPCBase* npc : crowd) strolling += npc->is_in_state("Stroll") ? 1 : 0;
        state.counters["strolling"] = strolling;
        state.counters["us_per_body"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(crowd.size()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["allocations"] = static_cast<double>(allocations);
        game::SidewalkNetwork::clear();
    }
}
BENCHMARK(BM_StrollTick)->Unit(benchmark::kMicrosecond);

void BM_IdleAndWaitingCrowdTickAndFrame(benchmark::State& state) { crowd_tick_and_frame(state, false); }
BENCHMARK(BM_IdleAndWaitingCrowdTickAndFrame)->Unit(benchmark::kMicrosecond);

void BM_IdleAndWaitingCrowdWithTheCitysWater(benchmark::State& state) { crowd_tick_and_frame(state, true); }
BENCHMARK(BM_IdleAndWaitingCrowdWithTheCitysWater)->Unit(benchmark::kMicrosecond);

}  // namespace
