// Frame cost of the renderer on SDL's off-screen driver (Mesa llvmpipe here): a city-like scene
// of about 50,000 triangles with sun shadows at 1280x720, and 10,000 instanced boxes. The
// planning cost alone is measured on the null back end.

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "engine/render/render_server.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

using testing::at;
using testing::box_arrays;
using testing::looking_at;
using testing::shining;

constexpr int CHUNKS = 16;             // per side
constexpr int BUILDINGS = 16;          // per chunk, merged into the chunk's mesh
constexpr float CHUNK_SIZE = 80.0f;    // metres

// A fixed sequence, so every run draws the same city.
float next_unit(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

void append(SurfaceArrays& into, const SurfaceArrays& box, glm::vec3 offset) {
    const uint32_t base = static_cast<uint32_t>(into.positions.size());
    for (size_t i = 0; i < box.positions.size(); ++i) {
        into.positions.push_back(box.positions[i] + offset);
        into.normals.push_back(box.normals[i]);
    }
    for (const uint32_t i : box.indices) into.indices.push_back(base + i);
}

std::unique_ptr<RenderServer> make_server(BackendChoice backend) {
    RenderServerSettings s;
    s.backend = backend;
    s.offscreen = backend == BackendChoice::gl;
    s.width = 1280;
    s.height = 720;
    s.vsync = false;
    return std::make_unique<RenderServer>(s);
}

void build_city(RenderServer& server) {
    uint32_t seed = 20240611u;
    StandardMaterial facade;
    facade.albedo_color = {0.75f, 0.72f, 0.66f, 1.0f};
    const MaterialId material = server.material_create(facade);
    for (int cz = 0; cz < CHUNKS; ++cz) {
        for (int cx = 0; cx < CHUNKS; ++cx) {
            SurfaceArrays chunk;
            for (int b = 0; b < BUILDINGS; ++b) {
                const float height = 8.0f + next_unit(seed) * 22.0f;
                const glm::vec3 half{5.0f + next_unit(seed) * 3.0f, height * 0.5f, 5.0f + next_unit(seed) * 3.0f};
                append(chunk, box_arrays(half), {float(b % 4) * 20.0f - 30.0f, height * 0.5f, float(b / 4) * 20.0f - 30.0f});
            }
            const MeshId mesh = server.mesh_create();
            server.mesh_add_surface(mesh, chunk, material);
            const InstanceId id = server.instance_create();
            server.instance_set_mesh(id, mesh);
            const glm::vec3 origin{(float(cx) - CHUNKS / 2) * CHUNK_SIZE, 0, (float(cz) - CHUNKS / 2) * CHUNK_SIZE};
            server.instance_set_transform(id, at(origin));
            server.instance_set_visibility_range(id, {.begin = 0, .end = 900, .begin_margin = 0, .end_margin = 20});
        }
    }
    StandardMaterial asphalt;
    asphalt.albedo_color = {0.3f, 0.3f, 0.32f, 1.0f};
    const MeshId ground = server.mesh_create();
    server.mesh_add_surface(ground, box_arrays({CHUNKS * CHUNK_SIZE * 0.5f, 0.5f, CHUNKS * CHUNK_SIZE * 0.5f}),
                            server.material_create(asphalt));
    const InstanceId ground_instance = server.instance_create();
    server.instance_set_mesh(ground_instance, ground);
    server.instance_set_transform(ground_instance, at({-CHUNK_SIZE * 0.5f, -0.5f, -CHUNK_SIZE * 0.5f}));
}

void light_and_view(RenderServer& server) {
    const LightId sun = server.light_create(LightType::directional);
    LightSettings s;
    s.shadows = true;
    s.directional_shadow.splits = 4;
    s.directional_shadow.max_distance = 400.0f;
    s.directional_shadow.atlas_size = 4096;
    server.light_set(sun, s);
    server.light_set_transform(sun, shining({0.5f, -0.8f, -0.35f}));
    EnvironmentSettings env;
    env.fog.enabled = true;
    env.fog.begin = 120.0f;
    env.fog.end = 2000.0f;
    env.glow.enabled = true;
    server.environment_set(env);
    const CameraId camera = server.camera_create();
    server.camera_set_transform(camera, looking_at({0, 1.7f, 5}, {0, 6, -200}));
    server.viewport_set_camera(server.main_viewport(), camera);
    server.viewport_set_screen_aa(server.main_viewport(), ScreenAa::fxaa);
}

void report(benchmark::State& state, RenderServer& server) {
    const RenderStats stats = server.viewport_get_stats(server.main_viewport());
    state.counters["calls_visible"] = stats.visible.draw_calls;
    state.counters["calls_shadow"] = stats.shadow.draw_calls;
    state.counters["tris_visible"] = static_cast<double>(stats.visible.primitives);
    state.counters["tris_shadow"] = static_cast<double>(stats.shadow.primitives);
}

void run_frames(benchmark::State& state, RenderServer& server) {
    for (int i = 0; i < 3; ++i) server.draw();
    for (auto _ : state) {
        server.draw();
        if (server.is_gl()) glFinish();
    }
    report(state, server);
}

void BM_CityWithShadows(benchmark::State& state) {
    auto server = make_server(BackendChoice::gl);
    if (!server->is_gl()) {
        state.SkipWithError("OpenGL indisponible");
        return;
    }
    build_city(*server);
    light_and_view(*server);
    run_frames(state, *server);
}
BENCHMARK(BM_CityWithShadows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CityPlanningOnly(benchmark::State& state) {
    auto server = make_server(BackendChoice::null);
    build_city(*server);
    light_and_view(*server);
    run_frames(state, *server);
}
BENCHMARK(BM_CityPlanningOnly)->Unit(benchmark::kMicrosecond);

void BM_TenThousandInstancedBoxes(benchmark::State& state) {
    auto server = make_server(BackendChoice::gl);
    if (!server->is_gl()) {
        state.SkipWithError("OpenGL indisponible");
        return;
    }
    const MeshId cube = server->mesh_create();
    StandardMaterial painted;
    painted.use_vertex_color = true;
    server->mesh_add_surface(cube, box_arrays(glm::vec3(0.4f)), server->material_create(painted));
    const MultimeshId boxes = server->multimesh_create();
    server->multimesh_set_mesh(boxes, cube);
    server->multimesh_allocate(boxes, 10000);
    for (uint32_t i = 0; i < 10000; ++i) {
        server->multimesh_instance_set_transform(boxes, i, at({float(i % 100) - 50.0f, 0.4f, -float(i / 100) - 5.0f}));
        server->multimesh_instance_set_color(boxes, i, {float(i % 7) / 7.0f, float(i % 5) / 5.0f, 0.6f, 1.0f});
    }
    const InstanceId id = server->instance_create();
    server->instance_set_multimesh(id, boxes);
    light_and_view(*server);
    const CameraId camera = server->camera_create();
    server->camera_set_transform(camera, looking_at({0, 20, 10}, {0, 0, -50}));
    server->viewport_set_camera(server->main_viewport(), camera);
    run_frames(state, *server);
}
BENCHMARK(BM_TenThousandInstancedBoxes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace engine::render
