// The game's side of the missions on the demo city: 1000 mixed place references resolved, the
// adapter calls one engine step makes with a target shown, a route update against a long drawn
// road route, and the main thread's share of `drive_car` with its legs routed on the
// calling thread (as it was) and on the router's worker (as it is).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/src/demo_city.h"
#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/scene3d/node3d.h"
#include "src/missions/jeu/game_mission_world.h"
#include "src/player/contracts/player_character.h"
#include "src/rides/ride_router.h"
#include "src/systems/play_zone.h"
#include "src/traffic/road_graph.h"
#include "src/vehicles/scripted_car.h"
#include "src/world/mission_lieux.h"
#include "src/world/mission_places.h"
#include "src/world/teleport_locations_data.h"
#include "src/world/viewpoints_data.h"
#include "tests/support/allocation_counter.h"

namespace {

using game::MissionLieux;
using game::missions::GameMissionWorld;
using game::missions::Json;
using game::missions::NodeRef;

class StandingPlayer : public engine::Node3D, public game::PlayerCharacter {
public:
    StandingPlayer() : engine::Node3D(NODE_NAME) { add_to_group(GROUP); }
    [[nodiscard]] glm::dvec3 world_origin() const override { return at; }
    [[nodiscard]] double world_yaw() const override { return 0.0; }
    [[nodiscard]] bool is_driving() const override { return false; }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return nullptr; }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return nullptr; }
    void leave_tram() override {}
    void exit_vehicle() override {}
    void enter_vehicle(engine::Node3D&) override {}
    void place_at(glm::dvec3 p, double) override { at = p; }
    glm::dvec3 at{0.0};
};

// Every kind the data offers: teleports, viewpoints, mission points, stops, landmarks,
// coordinates and aliases, in turn.
std::vector<std::string> mixed_references() {
    std::vector<std::string> kinds;
    for (const auto& row : game::TeleportLocationsData::LOCATIONS) kinds.push_back("tp:" + std::string(row.id));
    for (size_t i = 0; i < 20; ++i) kinds.push_back("vp:" + std::string(game::ViewpointsData::ROWS[i].id));
    for (const auto& [place, contents] : game::MissionPlaces::places()) {
        for (const std::string& point : game::MissionPlaces::point_ids(place)) kinds.push_back("mp:" + place + "/" + point);
    }
    int stops = 0;
    for (const auto& [key, stop] : MissionLieux::stops().items()) {
        if (!key.empty() && stops++ < 20) kinds.push_back("arret:" + key);
    }
    kinds.push_back("lm:chateau_ducs");
    kinds.push_back("gps:-1.5536,47.2131");
    kinds.push_back("@quai");
    std::vector<std::string> out;
    for (size_t i = 0; out.size() < 1000; ++i) out.push_back(kinds[i % kinds.size()]);
    return out;
}

void BM_ResolveMixedReferences(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    const std::vector<std::string> refs = mixed_references();
    const Json aliases = {{"quai", "@ponton"}, {"ponton", "gps:-1.5600,47.2050"}};
    size_t resolved = 0;
    for (auto _ : state) {
        resolved = 0;
        for (const std::string& r : refs) resolved += MissionLieux::resolve(r, aliases).empty() ? 0 : 1;
        benchmark::DoNotOptimize(resolved);
    }
    state.counters["resolved"] = static_cast<double>(resolved);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_ResolveMixedReferences)->Unit(benchmark::kMillisecond);

struct World {
    engine::SceneTree tree;
    StandingPlayer* player = nullptr;
    std::unique_ptr<GameMissionWorld> adapter;
    World() {
        player = tree.root()->add(std::make_unique<StandingPlayer>());
        engine::Node* host = tree.root()->add(std::make_unique<engine::Node>("Missions"));
        adapter = std::make_unique<GameMissionWorld>(host);
    }
};

std::shared_ptr<game::RideRouter> demo_router() {
    static const auto graph = game::RoadGraph::load_default(game::PlayZone::gps_rect());
    return game::RideRouter::create(graph);
}

// What a driving step asks of the port at one engine step, plus the guidance's route update (the
// speed limit under a driven car is looked up twice a second, not at each step).
void BM_AdapterCallsOfOneStep(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    World w;
    w.adapter->set_router(demo_router());
    const Json guide = {{"xz", {400.0, 300.0}}, {"position", {400.0, 0.0, 300.0}}, {"mode", "pied"}, {"label", "Quai"}};
    w.adapter->show_target(guide);
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        const glm::dvec2 p = w.adapter->player_xz();
        const NodeRef car = w.adapter->driven_car();
        benchmark::DoNotOptimize(w.adapter->current_vehicle());
        benchmark::DoNotOptimize(w.adapter->vehicle_velocity(car));
        benchmark::DoNotOptimize(w.adapter->in_water());
        benchmark::DoNotOptimize(w.adapter->is_dead());
        benchmark::DoNotOptimize(w.adapter->hour());
        benchmark::DoNotOptimize(w.adapter->money());
        w.adapter->update_route(p);
        benchmark::DoNotOptimize(w.adapter->remaining_m(p));
        allocations = test_support::allocation_count() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_AdapterCallsOfOneStep)->Unit(benchmark::kMicrosecond);

// A route target with a long road route drawn (its point count reported), the player within
// 30 m of it, so that each update measures the distance to the whole polyline.
void BM_RouteUpdateOnALongRoute(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    World w;
    w.adapter->set_router(demo_router());
    w.player->at = {-1500.0, 0.0, -900.0};
    w.adapter->show_target({{"xz", {1800.0, 1100.0}}, {"position", {1800.0, 0.0, 1100.0}}, {"mode", "route"}});
    engine::jobs::WorkerPool::shared().wait_idle();
    engine::jobs::run_main_thread_queue();
    const std::vector<glm::dvec2>& route = w.adapter->route();
    if (route.size() < 3) return state.SkipWithError("no road route between the two points");
    const glm::dvec2 near = route[route.size() / 2] + glm::dvec2(5.0, 5.0);
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        w.adapter->update_route(near);
        benchmark::DoNotOptimize(w.adapter->remaining_m(near));
        allocations = test_support::allocation_count() - before;
    }
    state.counters["route_points"] = static_cast<double>(route.size());
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_RouteUpdateOnALongRoute)->Unit(benchmark::kMicrosecond);

std::vector<glm::dvec3> four_legs() {
    return {{400.0, 0.0, 0.0}, {400.0, 0.0, 400.0}, {0.0, 0.0, 400.0}, {-300.0, 0.0, 200.0}};
}

// As drive_car was: each leg routed on the calling thread.
void BM_DriveCarLegsOnTheMainThread(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    const auto router = demo_router();
    const std::vector<glm::dvec3> legs = four_legs();
    (void)router->find_route({0.0F, 0.0F}, {400.0F, 0.0F});
    for (auto _ : state) {
        glm::vec2 from(0.0F, 0.0F);
        size_t points = 0;
        for (const glm::dvec3& p : legs) {
            const glm::vec2 to(static_cast<float>(p.x), static_cast<float>(p.z));
            points += router->find_route(from, to).size();
            from = to;
        }
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_DriveCarLegsOnTheMainThread)->Unit(benchmark::kMillisecond);

// As it is: the call hands the legs to the worker; only the call is timed, the workers are
// waited for outside the timing.
void BM_DriveCarLegsOnTheWorker(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    World w;
    w.adapter->set_router(demo_router());
    auto* car = w.tree.root()->add(game::ScriptedCar::create("berline"));
    const std::vector<glm::dvec3> legs = four_legs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.adapter->drive_car(NodeRef(car), legs, 10.0));
        state.PauseTiming();
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::run_main_thread_queue();
        state.ResumeTiming();
    }
    state.counters["path_points"] = static_cast<double>(car->path().size());
}
BENCHMARK(BM_DriveCarLegsOnTheWorker)->Unit(benchmark::kMillisecond);

}  // namespace
