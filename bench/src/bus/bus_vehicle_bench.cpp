// One physics tick of 24 busways (three sections each) spread along the longest demo bus
// route: near the camera every bus steps, sets its speed limit from the curves ahead and lays
// its three sections every tick; beyond the coarse-step range a bus counts the time and steps
// four times a second. The ticks must not allocate. The same with two buses carrying seated
// passengers, and one per-object shader parameter set on the full renderer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bench/src/demo_city.h"
#include "bench/headless_world.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json_file.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/bus/bus_passengers.h"
#include "src/bus/bus_vehicle.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/services/instance_params.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace game;

constexpr int BUSES = 24;
constexpr double TICK = 1.0 / 60.0;

std::shared_ptr<BusRoute> longest_demo_route() {
    if (!bench::use_demo_city()) return nullptr;
    const auto file = engine::io::read_json(std::filesystem::path(BRUMALINE_DATA_DIR) / BusRoute::FILE, "bench");
    if (!file) return nullptr;
    static const auto routes = BusRoute::routes_of(*file);
    if (routes.empty()) return nullptr;
    return *std::max_element(routes.begin(), routes.end(),
                             [](const auto& a, const auto& b) { return a->length() < b->length(); });
}

struct Scene {
    bench::HeadlessWorld world;
    std::unique_ptr<engine::SceneTree> tree;
    std::vector<BusVehicle*> buses;

    Scene(const std::shared_ptr<BusRoute>& route, bool far, bool peopled) {
        tree = std::make_unique<engine::SceneTree>();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        const double spacing = (route->length() - 60.0) / BUSES;
        for (int k = 0; k < BUSES; ++k) {
            auto* b = tree->root()->emplace_child<BusVehicle>("busway", "Bus_" + std::to_string(k));
            b->start_on(route, 30.0 + spacing * k);
            buses.push_back(b);
        }
        // Near: no camera, so that every bus counts as near; far: the camera 50 km away.
        if (far) {
            auto* camera = tree->root()->emplace_child<engine::Camera3D>("Camera");
            camera->set_position(glm::vec3(route->position_at(0.0)) + glm::vec3(50000.0f, 30.0f, 0.0f));
            camera->make_current();
        }
        // The bus's own tick: no seated passengers (a camera-less bus counts as near, and two
        // of them would be peopled); the peopled variant measures them apart.
        BusVehicle::set_interiors(*tree, peopled);
        if (peopled) PedestrianScenes::register_scenes();
        for (int i = 0; i < 120; ++i) tree->iteration(TICK);
        engine::log::clear_sink();
    }
    ~Scene() {
        tree.reset();
        BusVehicle::clear_shared();
        BusPassengers::reset();
    }
};

void tick_buses(benchmark::State& state, bool far, bool peopled = false) {
    const std::shared_ptr<BusRoute> route = longest_demo_route();
    if (!route) return state.SkipWithError("demo city not generated");
    Scene scene(route, far, peopled);
    long allocations = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        scene.tree->iteration(TICK);
        allocations += test_support::allocation_count() - before;
        ++ticks;
        state.PauseTiming();
        for (BusVehicle* b : scene.buses) {
            if (b->motion.state == TramMotionState::FINISHED) b->start_on(route, 30.0);
        }
        state.ResumeTiming();
    }
    int moving = 0;
    for (const BusVehicle* b : scene.buses) moving += b->motion.speed > 0.0 ? 1 : 0;
    state.counters["per_bus"] = benchmark::Counter(static_cast<double>(ticks * BUSES),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["moving"] = static_cast<double>(moving);
    state.counters["peopled"] = static_cast<double>(BusPassengers::peopled());
    state.counters["allocations_per_tick"] = ticks ? static_cast<double>(allocations) / ticks : 0.0;
}

void BM_TwentyFourBuswaysNearTheCamera(benchmark::State& state) { tick_buses(state, false); }
void BM_TwentyFourBuswaysFarFromTheCamera(benchmark::State& state) { tick_buses(state, true); }
void BM_TwentyFourBuswaysNearTheCameraTwoPeopled(benchmark::State& state) { tick_buses(state, false, true); }
BENCHMARK(BM_TwentyFourBuswaysNearTheCamera)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwentyFourBuswaysNearTheCameraTwoPeopled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwentyFourBuswaysFarFromTheCamera)->Unit(benchmark::kMicrosecond);

void BM_SetOneInstanceParameterOnTheFullRenderer(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    {
        engine::SceneTree tree;
        auto mesh = std::make_shared<engine::Mesh>();
        engine::render::SurfaceArrays a;
        a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->add_surface(a);
        auto* mi = tree.root()->emplace_child<engine::MeshInstance3D>("Objet", mesh);
        float open = 0.0f;
        for (auto _ : state) {
            open = open > 1.0f ? 0.0f : open + 0.01f;
            InstanceParams::set_param(*mi, "door_open", open);
        }
    }
}
BENCHMARK(BM_SetOneInstanceParameterOnTheFullRenderer)->Unit(benchmark::kNanosecond);

}  // namespace
