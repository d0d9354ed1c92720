// Frame cost of the renderer on SDL's off-screen driver (Mesa llvmpipe here), each scene drawn
// frame by frame by the direct-GL reference in both its modes in the same run: a city-like scene
// of about 50,000 triangles at 1280x720, first with the reference's own features (one shadow
// map, no fog, glow or smoothing), then with the default effects (four cascades, sky, fog, glow,
// FXAA); and 10,000 instanced boxes. Each reports the milliseconds of the plain reference and of
// the featured one (the renderer's shading, shadow lookup and tone map) and the ratios to them;
// with the default effects also those of the reference drawing the same effects (ratio_effects);
// each of the four once more with the shadows of a moving view, drawn anew every frame.
// The planning cost alone is measured on the null back end.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "bench/render/bench_scene.h"
#include "bench/render/direct_gl_reference.h"
#include "engine/render/render_server.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

using bench::BenchScene;
using bench::Effects;
using bench::feed;
using bench::light_and_view;
using testing::looking_at;
using testing::shining;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

std::unique_ptr<RenderServer> make_server(BackendChoice backend) {
    RenderServerSettings s;
    s.backend = backend;
    s.offscreen = backend == BackendChoice::gl;
    s.width = WIDTH;
    s.height = HEIGHT;
    s.vsync = false;
    return std::make_unique<RenderServer>(s);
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

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// kept: the still scene as it is, whose sun cascades the renderer keeps from frame to frame.
// redrawn: the sun turned by a ten-thousandth of a radian back and forth between frames, which
// moves every cascade: the frame of a moving view, whose shadows are all drawn anew.
enum class Shadows { kept, redrawn };

// The renderer's frame is the benchmark's time; the references (plain, featured, and with the
// default effects the effects one) draw their frames in the same context just before each one,
// so that all see the same load. The references draw their shadow maps every frame either way.
void run_side_by_side(benchmark::State& state, const BenchScene& scene, Effects effects,
                      Shadows shadows = Shadows::kept) {
    auto server = make_server(BackendChoice::gl);
    if (!server->is_gl()) {
        state.SkipWithError("OpenGL indisponible");
        return;
    }
    feed(*server, scene);
    const LightId sun = light_and_view(*server, scene, effects);
    const glm::vec3 across = glm::normalize(glm::cross(scene.sun_direction, glm::vec3(0, 1, 0)));
    const glm::mat4 turned[2] = {shining(scene.sun_direction),
                                 shining(glm::normalize(scene.sun_direction) + across * 1e-4f)};
    int frame = 0;
    const auto turn_sun = [&] {
        if (shadows == Shadows::redrawn) server->light_set_transform(sun, turned[++frame % 2]);
    };
    auto plain = bench::DirectGlReference::create(WIDTH, HEIGHT, bench::ReferenceMode::plain);
    auto featured = bench::DirectGlReference::create(WIDTH, HEIGHT, bench::ReferenceMode::featured);
    std::unique_ptr<bench::DirectGlReference> with_effects;
    if (effects == Effects::defaults) {
        with_effects = bench::DirectGlReference::create(WIDTH, HEIGHT, bench::ReferenceMode::effects);
    }
    plain->load(scene);
    featured->load(scene);
    if (with_effects) with_effects->load(scene);
    for (int i = 0; i < 3; ++i) {
        turn_sun();
        server->draw();
        plain->draw();
        featured->draw();
        if (with_effects) with_effects->draw();
    }
    glFinish();
    double plain_ms = 0.0, featured_ms = 0.0, effects_ms = 0.0, renderer_ms = 0.0;
    const auto timed = [](const auto& draw) {
        const auto start = std::chrono::steady_clock::now();
        draw();
        glFinish();
        return milliseconds_since(start);
    };
    for (auto _ : state) {
        plain_ms += timed([&] { plain->draw(); });
        featured_ms += timed([&] { featured->draw(); });
        if (with_effects) effects_ms += timed([&] { with_effects->draw(); });
        turn_sun();
        const double ms = timed([&] { server->draw(); });
        renderer_ms += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, *server);
    const auto n = static_cast<double>(state.iterations());
    state.counters["reference_ms"] = plain_ms / n;
    state.counters["ratio"] = renderer_ms / std::max(plain_ms, 1e-9);
    state.counters["featured_ms"] = featured_ms / n;
    state.counters["ratio_featured"] = renderer_ms / std::max(featured_ms, 1e-9);
    if (with_effects) {
        state.counters["effects_ms"] = effects_ms / n;
        state.counters["ratio_effects"] = renderer_ms / std::max(effects_ms, 1e-9);
        state.counters["ref_effects_calls_shadow"] = with_effects->shadow_calls();
    }
    state.counters["ref_calls_visible"] = plain->visible_calls();
    state.counters["ref_calls_shadow"] = plain->shadow_calls();
}

void BM_CitySameFeatures(benchmark::State& state) {
    run_side_by_side(state, bench::city_scene(), Effects::reference);
}
BENCHMARK(BM_CitySameFeatures)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_CityWithShadows(benchmark::State& state) { run_side_by_side(state, bench::city_scene(), Effects::defaults); }
BENCHMARK(BM_CityWithShadows)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_CityPlanningOnly(benchmark::State& state) {
    const BenchScene scene = bench::city_scene();
    auto server = make_server(BackendChoice::null);
    feed(*server, scene);
    light_and_view(*server, scene, Effects::defaults);
    run_frames(state, *server);
}
BENCHMARK(BM_CityPlanningOnly)->Unit(benchmark::kMicrosecond);

// The city with its sun's shadows filtered at each level (the argument: hard 0 .. soft ultra 5),
// and with a sun 0.5 degree across at the widest: what each level costs the frame.
void BM_CityShadowFilter(benchmark::State& state) {
    const BenchScene scene = bench::city_scene();
    auto server = make_server(BackendChoice::gl);
    if (!server->is_gl()) {
        state.SkipWithError("OpenGL indisponible");
        return;
    }
    feed(*server, scene);
    const LightId sun = light_and_view(*server, scene, Effects::defaults);
    LightSettings s;
    s.shadows = true;
    s.directional_shadow.splits = 4;
    s.directional_shadow.max_distance = scene.shadow_distance;
    s.directional_shadow.atlas_size = scene.shadow_size;
    s.directional_shadow.filter = static_cast<ShadowFilter>(std::min<int64_t>(state.range(0), 5));
    s.directional_shadow.sun_angle = state.range(0) > 5 ? 0.5f : 0.0f;
    server->light_set(sun, s);
    run_frames(state, *server);
}
BENCHMARK(BM_CityShadowFilter)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A car-sized box of 300 triangles: five by five quads on each face.
SurfaceArrays car_arrays() {
    SurfaceArrays a;
    const glm::vec3 half{0.9f, 0.75f, 2.2f};
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        const glm::vec3 u = glm::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) * n.y : glm::vec3(-n.z, 0, n.x);
        const glm::vec3 v = glm::cross(n, u);
        const auto base = static_cast<uint32_t>(a.positions.size());
        for (int j = 0; j <= 5; ++j) {
            for (int i = 0; i <= 5; ++i) {
                a.positions.push_back((n + u * (i / 2.5f - 1.0f) + v * (j / 2.5f - 1.0f)) * half);
                a.normals.push_back(n);
            }
        }
        for (uint32_t j = 0; j < 5; ++j) {
            for (uint32_t i = 0; i < 5; ++i) {
                const uint32_t q = base + j * 6 + i;
                for (const uint32_t k : {q, q + 1, q + 7, q, q + 7, q + 6}) a.indices.push_back(k);
            }
        }
    }
    return a;
}

// Parked and passing cars: 10,000 instances over a square kilometre, each culled against the
// view and the four cascades. Planning alone, on the null back end.
void BM_TenThousandCulledCarsPlanning(benchmark::State& state) {
    auto server = make_server(BackendChoice::null);
    const MeshId car = server->mesh_create();
    server->mesh_add_surface(car, car_arrays(), server->material_create());
    const MultimeshId cars = server->multimesh_create();
    server->multimesh_set_mesh(cars, car);
    server->multimesh_allocate(cars, 10000);
    server->multimesh_set_instance_culling(cars, true);
    for (uint32_t i = 0; i < 10000; ++i) {
        server->multimesh_instance_set_transform(cars, i, testing::at({float(i % 100) * 10.0f - 500.0f, 0.75f,
                                                                       float(i / 100) * 10.0f - 500.0f}));
        server->multimesh_instance_set_color(cars, i, {float(i % 7) / 7.0f, 0.3f, 0.6f, 1.0f});
    }
    const InstanceId id = server->instance_create();
    server->instance_set_multimesh(id, cars);
    BenchScene view = bench::city_scene();
    light_and_view(*server, view, Effects::defaults);
    run_frames(state, *server);
}
BENCHMARK(BM_TenThousandCulledCarsPlanning)->Unit(benchmark::kMicrosecond);

void BM_TenThousandInstancedBoxes(benchmark::State& state) {
    run_side_by_side(state, bench::boxes_scene(), Effects::reference);
}
BENCHMARK(BM_TenThousandInstancedBoxes)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_TenThousandInstancedBoxesWithEffects(benchmark::State& state) {
    run_side_by_side(state, bench::boxes_scene(), Effects::defaults);
}
BENCHMARK(BM_TenThousandInstancedBoxesWithEffects)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// The same four frames with every cascade drawn anew each frame.
void BM_CitySameFeaturesShadowsRedrawn(benchmark::State& state) {
    run_side_by_side(state, bench::city_scene(), Effects::reference, Shadows::redrawn);
}
BENCHMARK(BM_CitySameFeaturesShadowsRedrawn)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_CityWithShadowsRedrawn(benchmark::State& state) {
    run_side_by_side(state, bench::city_scene(), Effects::defaults, Shadows::redrawn);
}
BENCHMARK(BM_CityWithShadowsRedrawn)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_TenThousandInstancedBoxesShadowsRedrawn(benchmark::State& state) {
    run_side_by_side(state, bench::boxes_scene(), Effects::reference, Shadows::redrawn);
}
BENCHMARK(BM_TenThousandInstancedBoxesShadowsRedrawn)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_TenThousandInstancedBoxesWithEffectsShadowsRedrawn(benchmark::State& state) {
    run_side_by_side(state, bench::boxes_scene(), Effects::defaults, Shadows::redrawn);
}
BENCHMARK(BM_TenThousandInstancedBoxesWithEffectsShadowsRedrawn)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

}  // namespace
}  // namespace engine::render

