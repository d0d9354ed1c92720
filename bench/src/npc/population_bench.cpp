// The street population on the demo city: the model's lookups for each placement (district,
// affluence, nearest shop), drawing and dressing one pedestrian (pick, make and its look), and
// the spawner's warm-up after a jump onto the busiest tile: how much of the target stands after
// the three seconds, and what the spawner's frames cost, instancing included; filling a view at
// once (dense, as the crowd checks do) and lending one client.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_reader.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_look.h"
#include "src/npc/npc_population.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/sidewalk_hooks.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/startup_check.h"
#include "src/systems/terrain_manager.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;

// Points spread over the centre, around the reference place.
std::vector<glm::vec3> centre_points() {
    std::vector<glm::vec3> out;
    engine::Rng rng(3);
    for (int i = 0; i < 256; ++i) {
        out.emplace_back(static_cast<float>(rng.range(-800.0, 800.0)), 0.0f, static_cast<float>(rng.range(-800.0, 800.0)));
    }
    return out;
}

template <typename Query>
void lookups(benchmark::State& state, Query&& query) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    const std::vector<glm::vec3> points = centre_points();
    (void)query(points[0]);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(query(points[i++ % points.size()]));
}

void BM_QuartierAt(benchmark::State& state) {
    lookups(state, [](glm::vec3 p) { return game::NpcPopulation::quartier_at(p).id.size(); });
}
BENCHMARK(BM_QuartierAt);

void BM_AffluenceAt(benchmark::State& state) {
    lookups(state, [](glm::vec3 p) { return game::NpcPopulation::affluence_at(p); });
}
BENCHMARK(BM_AffluenceAt);

void BM_NearestShop(benchmark::State& state) {
    lookups(state, [](glm::vec3 p) { return game::NpcPopulation::nearest_shop(p, 200.0).has_value(); });
}
BENCHMARK(BM_NearestShop);

// One pedestrian of the busiest district at noon: its profile, then its look merged in.
void BM_PickMakeAndLook(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    engine::Rng rng(9);
    game::LookContext ctx;
    ctx.hour = 12.0;
    ctx.quartier = "centre_commercant";
    ctx.saison = game::NpcLook::season_mix(120, 12.0);
    int made = 0;
    for (auto _ : state) {
        const game::PedestrianProfile p = game::NpcPopulation::pick(rng, "centre_commercant", 12.0, false, true);
        if (p.empty()) continue;
        const game::LookRecord look = game::NpcLook::make(rng.next_u32(), game::NpcLook::silhouette_of(p.scene), ctx);
        benchmark::DoNotOptimize(game::NpcLook::dress(p, look));
        ++made;
    }
    state.counters["made"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PickMakeAndLook)->Unit(benchmark::kMicrosecond);

class Walker : public engine::Node3D, public game::PlayerCharacter {
public:
    Walker() : engine::Node3D("Player") { add_to_group("player"); }
    [[nodiscard]] glm::dvec3 world_origin() const override { return glm::dvec3(global_position()); }
    [[nodiscard]] double world_yaw() const override { return 0.0; }
    [[nodiscard]] bool is_driving() const override { return false; }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return nullptr; }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return nullptr; }
    void leave_tram() override {}
    void exit_vehicle() override {}
    void enter_vehicle(engine::Node3D&) override {}
    void place_at(glm::dvec3, double) override {}
};

// The demo tiles' sidewalks within two tiles of the reference place; the busiest tile's centre.
glm::vec3 register_demo_sidewalks() {
    game::SidewalkNetwork::clear();
    const glm::dvec2 ref = game::TerrainManager::reference_position();
    const glm::ivec2 centre(glm::floor(ref));
    const auto dir = engine::os::Folders::data_dir() / game::StartupCheck::TILES_DIR;
    size_t most = 0;
    glm::vec3 busiest(0.0f);
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            const int x = centre.x + dx, y = centre.y + dy;
            auto data = engine::map::read_tile_file(engine::map::MapStreamer::tile_file(dir, x, y));
            if (!data) continue;
            const glm::dvec2 corner = (glm::dvec2(x, y) - ref) * engine::map::MapStreamer::tile_size();
            game::TileSidewalks walks = game::SidewalkHooks::lay_out(*data, glm::dvec3(corner.x, 0.0, corner.y));
            if (walks.lines.size() > most) {
                most = walks.lines.size();
                const auto half = static_cast<float>(engine::map::MapStreamer::tile_size() / 2.0);
                busiest = glm::vec3(static_cast<float>(corner.x) + half, 0.0f, static_cast<float>(corner.y) + half);
            }
            game::SidewalkNetwork::register_lines(game::SidewalkHooks::owner_id(x, y), std::move(walks.lines), walks.widths);
        }
    }
    return busiest;
}

// A walker jumps onto the busiest tile; the spawner, capped as the "moyen" preset (45), warms
// up for three seconds. Reported: the share of the target standing then, the spawner's mean and
// worst frame (its own update, pedestrians' instancing and set-up included) in the warm-up, and
// its mean frame over the next ten seconds.
void BM_SpawnerWarmUpAfterAJump(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    const bench::HeadlessWorld world;
    engine::physics::BodySettings floor;
    floor.pose.position = glm::vec3(0.0f, -0.5f, 0.0f);
    floor.shapes.push_back({engine::physics::Shape::box(glm::vec3(5000.0f, 0.5f, 5000.0f)), {}, "sol", false});
    (void)world.physics->create_body(floor);
    const glm::vec3 busiest = register_demo_sidewalks();
    game::PedestrianScenes::register_scenes();
    for (auto _ : state) {
        engine::SceneTree tree;
        auto* player = tree.root()->emplace_child<Walker>();
        auto* camera = tree.root()->emplace_child<engine::Camera3D>();
        auto* spawner = tree.root()->emplace_child<game::NPCSpawner>();
        spawner->set_process(false);
        spawner->max_npcs = 45;
        spawner->rng.seed(21);
        const auto place = [&](glm::vec3 at) {
            player->set_global_position(at);
            camera->set_global_transform({engine::Transform3D::yaw_basis(0.4f), at + glm::vec3(0.0f, 1.7f, 0.0f)});
            camera->make_current();
        };
        place(busiest + glm::vec3(0.0f, 0.0f, 900.0f));
        for (int k = 0; k < 30; ++k) {
            spawner->update(FRAME);
            tree.iteration(FRAME);
        }
        spawner->despawn_all();
        tree.iteration(FRAME);
        place(busiest);
        double warm_sum = 0.0, warm_worst = 0.0, after_sum = 0.0;
        int warm_frames = 0, after_frames = 0;
        double placed_share = 0.0;
        for (int k = 0; k < 13 * 60; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            spawner->update(FRAME);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (k < 3 * 60) {
                warm_sum += ms;
                warm_worst = std::max(warm_worst, ms);
                ++warm_frames;
            } else {
                after_sum += ms;
                ++after_frames;
            }
            if (k == 3 * 60 - 1 && spawner->target() > 0) {
                placed_share = static_cast<double>(spawner->get_npc_count()) / spawner->target();
            }
            tree.iteration(FRAME);
        }
        state.counters["target"] = spawner->target();
        state.counters["placed_share_3s"] = placed_share;
        state.counters["warm_mean_ms"] = warm_sum / warm_frames;
        state.counters["warm_worst_ms"] = warm_worst;
        state.counters["after_mean_ms"] = after_sum / after_frames;
        state.counters["all_mean_ms"] = (warm_sum + after_sum) / (warm_frames + after_frames);
    }
    game::SidewalkNetwork::clear();
}
BENCHMARK(BM_SpawnerWarmUpAfterAJump)->Iterations(1)->Unit(benchmark::kMillisecond);

// A walker and a camera on the busiest tile, and a spawner that does not run by itself.
struct BusyTile {
    engine::SceneTree tree;
    game::NPCSpawner* spawner = nullptr;
    glm::vec3 centre{0.0f};

    explicit BusyTile(glm::vec3 at) : centre(at) {
        auto* player = tree.root()->emplace_child<Walker>();
        auto* camera = tree.root()->emplace_child<engine::Camera3D>();
        spawner = tree.root()->emplace_child<game::NPCSpawner>();
        spawner->set_process(false);
        spawner->auto_spawn = false;
        spawner->rng.seed(21);
        player->set_global_position(at);
        camera->set_global_transform({engine::Transform3D::yaw_basis(0.4f), at + glm::vec3(0.0f, 1.7f, 0.0f)});
        camera->make_current();
        tree.iteration(FRAME);
    }
};

// populate(centre, 60) in dense mode on the busiest tile, as the crowd checks call it: the
// placements, the pedestrians' instancing and set-up. The crowd is cleared between runs, off
// the clock.
void BM_PopulateDense60(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    const bench::HeadlessWorld world;
    const glm::vec3 busiest = register_demo_sidewalks();
    game::PedestrianScenes::register_scenes();
    BusyTile tile(busiest);
    double placed = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        placed += tile.spawner->populate(tile.centre + glm::vec3(0.0f, 1.7f, 0.0f), 60, 6.0f, 70.0f, true, true);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        tile.spawner->despawn_all();
        tile.tree.iteration(FRAME);
    }
    state.counters["placed"] = placed / static_cast<double>(state.iterations());
    game::SidewalkNetwork::clear();
}
BENCHMARK(BM_PopulateDense60)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// One ride client lent on the busiest tile: its profile and look for its seed, instanced,
// dressed with its phone and set waiting. Freed between runs, off the clock.
void BM_SpawnClient(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    const bench::HeadlessWorld world;
    const glm::vec3 busiest = register_demo_sidewalks();
    game::PedestrianScenes::register_scenes();
    BusyTile tile(busiest);
    uint64_t seed = 1;
    int made = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        game::NPCBase* client = tile.spawner->spawn_client(tile.centre, 0.5, seed++);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (client) {
            ++made;
            client->queue_free();
        }
        tile.tree.iteration(FRAME);
    }
    state.counters["made"] = static_cast<double>(made) / static_cast<double>(state.iterations());
    game::SidewalkNetwork::clear();
}
BENCHMARK(BM_SpawnClient)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
