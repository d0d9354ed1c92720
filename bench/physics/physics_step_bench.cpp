// One physics tick of a busy city: a 60,000-triangle static city (a grid of box buildings in
// one triangle mesh, on a ground mesh), 20 cars driving, 200 rigid bodies and 300 walkers moved
// with move-and-slide, then the world's step.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/physics/character_body.h"
#include "engine/physics/vehicle_body.h"

namespace {

using namespace engine::physics;

constexpr float DT = PhysicsWorld::TICK;
constexpr int GRID_X = 77;
constexpr int GRID_Z = 78;                 // 6006 buildings × 10 triangles
constexpr float PITCH = 30.0f;             // m from one block to the next
constexpr float BLOCK = 16.0f;             // m, building footprint
constexpr float STREET = PITCH - BLOCK;
constexpr float CITY = PITCH * GRID_X;

// Centre of the street running along z after block column i.
float street_x(int i) { return static_cast<float>(i) * PITCH + BLOCK + STREET * 0.5f; }

void add_building(TriangleMesh& mesh, float x, float z, float height) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const float y : {0.0f, height}) {
        mesh.vertices.push_back({x, y, z});
        mesh.vertices.push_back({x + BLOCK, y, z});
        mesh.vertices.push_back({x + BLOCK, y, z + BLOCK});
        mesh.vertices.push_back({x, y, z + BLOCK});
    }
    for (std::uint32_t side = 0; side < 4; ++side) {
        const std::uint32_t a = base + side, b = base + (side + 1) % 4;
        mesh.indices.insert(mesh.indices.end(), {a, b, b + 4, a, b + 4, a + 4});
    }
    mesh.indices.insert(mesh.indices.end(), {base + 4, base + 6, base + 5, base + 4, base + 7, base + 6});
}

VehicleSettings car_at(glm::vec3 position) {
    VehicleSettings car;
    car.body.pose.position = position;
    car.body.mass = 1200.0f;
    car.body.layer = layer_bit(2);
    car.body.mask = layer_bit(1) | layer_bit(2);
    car.body.custom_center_of_mass = true;
    car.body.center_of_mass = {0, 0.4f, 0};
    car.body.max_contacts_reported = 4;
    car.body.shapes.push_back(ShapePart{Shape::box({0.85f, 0.5f, 2.05f}), Pose{{0, 1.02f, 0}, {}}, "", false});
    for (int i = 0; i < 4; ++i) {
        WheelSettings wheel;
        wheel.connection_point = {i % 2 == 0 ? 0.8f : -0.8f, 0.45f, i < 2 ? 1.3f : -1.3f};
        wheel.radius = 0.33f;
        wheel.steers = i < 2;
        wheel.drives = i >= 2;
        car.wheels.push_back(wheel);
    }
    return car;
}

struct City {
    PhysicsWorld world;
    std::vector<std::unique_ptr<VehicleBody>> cars;
    std::vector<std::unique_ptr<CharacterBody>> walkers;
    std::vector<glm::vec3> walk_velocity;
    std::vector<BodyHandle> props;

    explicit City(bool props_may_sleep) {
        auto mesh = std::make_shared<TriangleMesh>();
        for (int i = 0; i < GRID_X; ++i) {
            for (int k = 0; k < GRID_Z; ++k) {
                add_building(*mesh, static_cast<float>(i) * PITCH, static_cast<float>(k) * PITCH,
                             8.0f + static_cast<float>((i * 7 + k * 13) % 25));
            }
        }
        BodySettings buildings;
        buildings.shapes.push_back(ShapePart{Shape::triangle_mesh(mesh), {}, "batiments", false});
        (void)world.create_body(buildings);
        // The ground, like the terrain of the map tiles, is a triangle mesh: one quad per block.
        auto floor = std::make_shared<TriangleMesh>();
        for (int i = 0; i <= GRID_X; ++i) {
            for (int k = 0; k <= GRID_Z; ++k) floor->vertices.push_back({static_cast<float>(i) * PITCH, 0.0f, static_cast<float>(k) * PITCH});
        }
        for (int i = 0; i < GRID_X; ++i) {
            for (int k = 0; k < GRID_Z; ++k) {
                const auto a = static_cast<std::uint32_t>(i * (GRID_Z + 1) + k);
                const auto b = a + GRID_Z + 1;
                floor->indices.insert(floor->indices.end(), {a, a + 1, b, b, a + 1, b + 1});
            }
        }
        BodySettings ground;
        ground.shapes.push_back(ShapePart{Shape::triangle_mesh(floor), {}, "sol", false});
        (void)world.create_body(ground);

        for (int i = 0; i < 20; ++i) cars.push_back(std::make_unique<VehicleBody>(world, car_at({street_x(i * 3), 0.05f, 40.0f})));
        add_props(props_may_sleep);
        add_walkers();
    }

    void add_props(bool may_sleep) {
        for (int i = 0; i < 200; ++i) {
            BodySettings prop;
            prop.kind = BodyKind::rigid;
            prop.mass = 15.0f;
            prop.can_sleep = may_sleep;
            prop.pose.position = {street_x(i % 40) + 3.0f, 0.6f + static_cast<float>(i / 40), 100.0f + 2.0f * static_cast<float>(i % 7)};
            prop.shapes.push_back(ShapePart{i % 2 ? Shape::box({0.4f, 0.4f, 0.4f}) : Shape::sphere(0.35f), {}, "", false});
            props.push_back(world.create_body(prop));
        }
    }

    void add_walkers() {
        for (int i = 0; i < 300; ++i) {
            CharacterSettings settings;
            // On the pavements, 1 m from the walls; one in three heads slantwise into the wall
            // east of it and slides along, the others walk along the street.
            const bool slanted = i % 3 == 0;
            const float side = slanted ? STREET * 0.5f - 1.0f : 1.0f - STREET * 0.5f;
            settings.position = {street_x(i % 60) + side, 0.0f, 60.0f + static_cast<float>(i / 60) * 35.0f};
            settings.floor_snap_length = 0.3f;
            walkers.push_back(std::make_unique<CharacterBody>(world, settings));
            walk_velocity.push_back(slanted ? glm::vec3(2.0f, 0, 4.0f) : glm::vec3(0, 0, i % 2 ? 1.4f : -1.4f));
        }
    }

    void drive_cars() {
        for (auto& car : cars) {
            // Hold about 10 m/s, and bring cars that reach the far side back to the start.
            const float push = 800.0f * (10.0f - car->forward_speed());
            for (int w = 2; w < 4; ++w) car->set_engine_force(w, std::max(0.0f, push));
            Pose pose = world.pose(car->handle());
            if (pose.position.z > CITY - 60.0f) {
                pose.position.z = 40.0f;
                world.set_pose(car->handle(), pose);
            }
        }
    }

    void move_walkers() {
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            CharacterBody& body = *walkers[i];
            glm::vec3 v = walk_velocity[i];
            if (!body.is_on_floor()) v.y = body.velocity().y - 19.6f * DT;
            body.set_velocity(v);
            body.move_and_slide(DT);
        }
    }

    void tick() {
        drive_cars();
        move_walkers();
        world.step(DT);
    }
};

void BM_CityTick(benchmark::State& state) {
    City city(state.range(0) == 0);
    for (int i = 0; i < 300; ++i) city.tick();   // 5 s: cars under way, props settled
    for (auto _ : state) city.tick();
    // What the figure stands for: walkers still on the street, cars still driving.
    int sleeping = 0;
    for (const BodyHandle prop : city.props) sleeping += city.world.is_sleeping(prop) ? 1 : 0;
    int grounded = 0;
    int sliding = 0;
    for (const auto& walker : city.walkers) {
        grounded += walker->is_on_floor() && std::abs(walker->position().y) < 0.01f ? 1 : 0;
        sliding += walker->is_on_wall() ? 1 : 0;
    }
    float speed = 0.0f;
    for (const auto& car : city.cars) speed += car->forward_speed() / static_cast<float>(city.cars.size());
    state.counters["props_asleep"] = sleeping;
    state.counters["walkers_on_street"] = grounded;
    state.counters["walkers_on_wall"] = sliding;
    state.counters["car_speed_ms"] = speed;
    state.SetLabel(state.range(0) == 0 ? "props may sleep" : "props kept awake");
}
BENCHMARK(BM_CityTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MoveAndSlide(benchmark::State& state) {
    City city(true);
    for (int i = 0; i < 60; ++i) city.tick();
    for (auto _ : state) city.move_walkers();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(city.walkers.size()));
}
BENCHMARK(BM_MoveAndSlide)->Unit(benchmark::kMillisecond);

void BM_WorldStep(benchmark::State& state) {
    City city(true);
    for (int i = 0; i < 300; ++i) city.tick();
    for (auto _ : state) {
        city.drive_cars();
        city.world.step(DT);
    }
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMillisecond);

}  // namespace

// The map's way of holding a city: one static body per tile with one shape per building, so the
// broadphase holds every building as an object of its own; a few crates tumble in a corner.
void BM_StepAmongStaticObjects(benchmark::State& state) {
    constexpr int TILES = 270;
    constexpr int PER_TILE = 60;
    constexpr float TILE = 250.0f;   // m
    PhysicsWorld world;
    for (int t = 0; t < TILES; ++t) {
        BodySettings tile;
        tile.pose.position = {static_cast<float>(t % 18) * TILE, 0.0f, static_cast<float>(t / 18) * TILE};
        for (int b = 0; b < PER_TILE; ++b) {
            const glm::vec3 at{static_cast<float>(b % 8) * 30.0f, 10.0f, static_cast<float>(b / 8) * 30.0f};
            tile.shapes.push_back(ShapePart{Shape::box({8.0f, 10.0f, 8.0f}), Pose{at, {}}, "", false});
        }
        tile.shapes.push_back(ShapePart{Shape::box({TILE * 0.5f, 0.5f, TILE * 0.5f}), Pose{{TILE * 0.5f, -0.5f, TILE * 0.5f}, {}}, "sol", false});
        (void)world.create_body(tile);
    }
    for (int i = 0; i < 20; ++i) {
        BodySettings crate;
        crate.kind = BodyKind::rigid;
        crate.can_sleep = false;
        crate.pose.position = {20.0f + static_cast<float>(i % 5), 25.0f + static_cast<float>(i), 20.0f};
        crate.shapes.push_back(ShapePart{Shape::box({0.4f, 0.4f, 0.4f}), {}, "", false});
        (void)world.create_body(crate);
    }
    for (int i = 0; i < 120; ++i) world.step(DT);
    for (auto _ : state) world.step(DT);
    state.counters["objects"] = TILES * (PER_TILE + 1);
}
BENCHMARK(BM_StepAmongStaticObjects)->Unit(benchmark::kMillisecond);
