// The water mirror's frame on the demo city's plan and nozzles (goal ≤ 0.2 ms a frame), and
// the physics tick of a walker riding an escalator (goal: no allocation once warm).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/character_body.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/decor/escalator.h"
#include "src/decor/miroir_eau.h"
#include "tests/support/allocation_counter.h"

namespace {

using engine::io::Json;

void BM_MirrorFrame(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    // The world is declared before the tree, so it is destroyed after it: the mesh under the tree
    // uses materials created on this world's render server.
    bench::HeadlessWorld world;
    engine::SceneTree tree;
    auto* body = tree.root()->add(std::make_unique<engine::StaticBody3D>("miroir_eau"));
    // The model's slab and nozzle surfaces.
    auto mesh = std::make_shared<engine::Mesh>();
    engine::render::SurfaceArrays tri;
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    tri.normals.assign(3, glm::vec3(0, 1, 0));
    tri.indices = {0, 1, 2};
    for (const char* name : {"miroir_dalle", "miroir_buse"}) {
        // Both surfaces share the one triangle and differ in name and material. The index
        // surface_count() - 1 names the surface just added: 0 for the first pass, 1 for the
        // second.
        mesh->add_surface(tri, world.render.material_create(engine::render::StandardMaterial{}));
        mesh->set_surface_name(mesh->surface_count() - 1, name);
    }
    body->emplace_child<engine::MeshInstance3D>("modele", mesh);
    auto* mirror = body->add(std::make_unique<game::MiroirEau>());
    mirror->force_phase = "jets";  // every effect at work
    // Ten untimed frames, a sixth of a second of simulated time, keep the first frames' setup out
    // of the figures below.
    for (int i = 0; i < 10; ++i) tree.iteration(1.0 / 60.0);
    double worst_ms = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        const auto t0 = std::chrono::steady_clock::now();
        tree.iteration(1.0 / 60.0);
        worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // The sum runs over all timed frames, so the counter is a total and not a count per frame.
        allocations += test_support::allocation_count() - before;
    }
    state.counters["worst_ms"] = worst_ms;
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_MirrorFrame)->Unit(benchmark::kMicrosecond);

void BM_EscalatorRideTick(benchmark::State& state) {
    const bench::HeadlessWorld world;
    engine::SceneTree tree;
    auto* escalator = tree.root()->add(std::make_unique<game::Escalator>());
    escalator->setup(Json{{"foot", {0.0, 0.0}}, {"z_foot", 0.0}, {"top", {0.0, 400.0}}, {"z_top", 200.0}});
    engine::physics::CharacterSettings settings;
    // The walker starts half a unit up the slope from the foot, raised by LIFT, so that it begins
    // over the treads and not in front of them.
    settings.position = escalator->foot + escalator->along * 0.5F + glm::vec3(0.0F, game::Escalator::LIFT, 0.0F);
    settings.floor_snap_length = 0.4F;
    engine::physics::CharacterBody walker(*world.physics, settings);
    const float dt = engine::physics::PhysicsWorld::TICK;
    const auto tick = [&] {
        // No input: only a fall while off the treads.
        glm::vec3 v(0.0F);
        // On the floor the velocity stays zero, so any climb comes from the escalator. Off it, the
        // last vertical speed is carried on: from rest, one tick gives -19.6 * dt and two give
        // twice that.
        if (!walker.is_on_floor()) v.y = walker.velocity().y - 19.6F * dt;
        walker.set_velocity(v);
        walker.move_and_slide(dt);
        world.physics->step(dt);
    };
    // These ticks let the walker settle and allocate what it needs once, before counting starts.
    for (int i = 0; i < 120; ++i) tick();
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        tick();
        allocations += test_support::allocation_count() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["height_m"] = walker.position().y;
}
// The iteration count is fixed so that height_m is always read after the same ride: 120 warm ticks
// plus 3,000 timed ones.
BENCHMARK(BM_EscalatorRideTick)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
