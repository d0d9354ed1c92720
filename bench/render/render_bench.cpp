// Frame cost of the renderer on SDL's off-screen driver (Mesa llvmpipe here), each scene drawn
// side by side by the direct-GL reference in the same run: a city-like scene of about 50,000
// triangles at 1280x720, first with the reference's own features (one shadow map, no fog, glow
// or smoothing), then with the default effects (four cascades, sky, fog, glow, FXAA); and
// 10,000 instanced boxes. The ratios to the reference are printed at the end of the run. The
// planning cost alone is measured on the null back end.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "bench/render/bench_scene.h"
#include "bench/render/direct_gl_reference.h"
#include "engine/render/render_server.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

using bench::BenchScene;
using testing::looking_at;
using testing::shining;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

enum class Effects { reference, defaults };

std::unique_ptr<RenderServer> make_server(BackendChoice backend) {
    RenderServerSettings s;
    s.backend = backend;
    s.offscreen = backend == BackendChoice::gl;
    s.width = WIDTH;
    s.height = HEIGHT;
    s.vsync = false;
    return std::make_unique<RenderServer>(s);
}

void feed(RenderServer& server, const BenchScene& scene) {
    for (const bench::BenchObject& object : scene.objects) {
        StandardMaterial settings;
        settings.albedo_color = object.color;
        const MeshId mesh = server.mesh_create();
        server.mesh_add_surface(mesh, object.arrays, server.material_create(settings));
        const InstanceId id = server.instance_create();
        server.instance_set_mesh(id, mesh);
        server.instance_set_transform(id, object.transform);
        if (object.visible_end > 0.0f) {
            server.instance_set_visibility_range(id, {.begin = 0, .end = object.visible_end, .begin_margin = 0, .end_margin = 20});
        }
    }
    const bench::BenchInstances& inst = scene.instances;
    if (!inst.transforms.empty()) {
        StandardMaterial painted;
        painted.use_vertex_color = true;
        const MeshId mesh = server.mesh_create();
        server.mesh_add_surface(mesh, inst.arrays, server.material_create(painted));
        const MultimeshId boxes = server.multimesh_create();
        server.multimesh_set_mesh(boxes, mesh);
        server.multimesh_allocate(boxes, static_cast<uint32_t>(inst.transforms.size()));
        for (uint32_t i = 0; i < inst.transforms.size(); ++i) {
            server.multimesh_instance_set_transform(boxes, i, inst.transforms[i]);
            server.multimesh_instance_set_color(boxes, i, inst.colors[i]);
        }
        const InstanceId id = server.instance_create();
        server.instance_set_multimesh(id, boxes);
    }
}

void light_and_view(RenderServer& server, const BenchScene& scene, Effects effects) {
    const LightId sun = server.light_create(LightType::directional);
    LightSettings s;
    s.shadows = true;
    s.directional_shadow.splits = effects == Effects::defaults ? 4 : 1;
    s.directional_shadow.max_distance = scene.shadow_distance;
    s.directional_shadow.atlas_size = scene.shadow_size;
    server.light_set(sun, s);
    server.light_set_transform(sun, shining(scene.sun_direction));
    EnvironmentSettings env;
    if (effects == Effects::defaults) {
        env.fog.enabled = true;
        env.fog.begin = 120.0f;
        env.fog.end = 2000.0f;
        env.glow.enabled = true;
    } else {
        env.background = Background::clear_color;
        env.tonemap = ToneMapper::linear;
    }
    server.environment_set(env);
    const CameraId camera = server.camera_create({.fov = scene.fov, .near = scene.near, .far = scene.far});
    server.camera_set_transform(camera, scene.camera);
    server.viewport_set_camera(server.main_viewport(), camera);
    if (effects == Effects::defaults) server.viewport_set_screen_aa(server.main_viewport(), ScreenAa::fxaa);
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

void run_server(benchmark::State& state, const BenchScene& scene, Effects effects) {
    auto server = make_server(BackendChoice::gl);
    if (!server->is_gl()) {
        state.SkipWithError("OpenGL indisponible");
        return;
    }
    feed(*server, scene);
    light_and_view(*server, scene, effects);
    run_frames(state, *server);
}

void run_reference(benchmark::State& state, const BenchScene& scene) {
    auto reference = bench::DirectGlReference::open(WIDTH, HEIGHT);
    if (!reference) {
        state.SkipWithError("OpenGL indisponible");
        return;
    }
    reference->load(scene);
    for (int i = 0; i < 3; ++i) reference->draw();
    glFinish();
    for (auto _ : state) {
        reference->draw();
        glFinish();
    }
    state.counters["calls_visible"] = reference->visible_calls();
    state.counters["calls_shadow"] = reference->shadow_calls();
}

void BM_ReferenceCity(benchmark::State& state) { run_reference(state, bench::city_scene()); }
BENCHMARK(BM_ReferenceCity)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CitySameFeatures(benchmark::State& state) { run_server(state, bench::city_scene(), Effects::reference); }
BENCHMARK(BM_CitySameFeatures)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CityWithShadows(benchmark::State& state) { run_server(state, bench::city_scene(), Effects::defaults); }
BENCHMARK(BM_CityWithShadows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CityPlanningOnly(benchmark::State& state) {
    const BenchScene scene = bench::city_scene();
    auto server = make_server(BackendChoice::null);
    feed(*server, scene);
    light_and_view(*server, scene, Effects::defaults);
    run_frames(state, *server);
}
BENCHMARK(BM_CityPlanningOnly)->Unit(benchmark::kMicrosecond);

void BM_ReferenceInstancedBoxes(benchmark::State& state) { run_reference(state, bench::boxes_scene()); }
BENCHMARK(BM_ReferenceInstancedBoxes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_TenThousandInstancedBoxes(benchmark::State& state) {
    run_server(state, bench::boxes_scene(), Effects::reference);
}
BENCHMARK(BM_TenThousandInstancedBoxes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_TenThousandInstancedBoxesWithEffects(benchmark::State& state) {
    run_server(state, bench::boxes_scene(), Effects::defaults);
}
BENCHMARK(BM_TenThousandInstancedBoxesWithEffects)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The console report, then each renderer figure over its reference's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const struct {
            const char* renderer;
            const char* reference;
        } pairs[] = {{"BM_CitySameFeatures", "BM_ReferenceCity"},
                     {"BM_CityWithShadows", "BM_ReferenceCity"},
                     {"BM_TenThousandInstancedBoxes", "BM_ReferenceInstancedBoxes"},
                     {"BM_TenThousandInstancedBoxesWithEffects",
                      "BM_ReferenceInstancedBoxes"}};
        for (const auto& p : pairs) {
            const auto a = times_.find(p.renderer);
            const auto b = times_.find(p.reference);
            if (a == times_.end() || b == times_.end() || b->second <= 0.0) continue;
            std::printf("ratio %s / %s = %.2f\n", p.renderer, p.reference, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace engine::render

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    engine::render::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
