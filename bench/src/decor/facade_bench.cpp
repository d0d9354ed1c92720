// Frame cost of the façade material on SDL's off-screen driver at 1280x720: a street canyon of
// 240 four-storey buildings (their four walls and a flat roof, 20 m apart on both sides of the
// view), drawn in turn with the plain vertex-coloured material of the box buildings and with the
// façade material at "ultra" and "moyen" ("complet"), "bas" ("allege") and "tres_bas"
// ("minimal"). Each reports both frames' milliseconds and the ratio of the façade's to the
// plain one's. Also a preset's first apply, whose textures a worker reads.

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string_view>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "engine/jobs/jobs.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/wall_materials.h"
#include "tests/render/test_scene.h"

namespace {

using namespace engine::render;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int ROWS = 60;  // buildings along each of the two rows on either side

// A quad's two triangles as given, and turned over.
constexpr std::array<uint32_t, 6> FRONT = {0, 1, 2, 0, 2, 3};
constexpr std::array<uint32_t, 6> BACK = {0, 2, 1, 0, 3, 2};

// A 16 m square building 13.8 m high (4.2 m and 3.2 m storeys): four walls carrying their edge
// length and height, and a flat roof; `values` the façade values of every vertex.
SurfaceArrays building(glm::vec4 values) {
    SurfaceArrays a;
    const glm::vec2 corners[4] = {{-8.0f, 8.0f}, {8.0f, 8.0f}, {8.0f, -8.0f}, {-8.0f, -8.0f}};
    const float top = 13.8f;
    for (int e = 0; e < 4; ++e) {
        const glm::vec2 p = corners[e];
        const glm::vec2 q = corners[(e + 1) % 4];
        const glm::vec3 n = glm::normalize(glm::vec3(p.x + q.x, 0.0f, p.y + q.y));
        const auto base = static_cast<uint32_t>(a.positions.size());
        const glm::vec2 uvs[4] = {{0.0f, 0.0f}, {16.0f, 0.0f}, {16.0f, top}, {0.0f, top}};
        const glm::vec3 ps[4] = {{p.x, 0.0f, p.y}, {q.x, 0.0f, q.y}, {q.x, top, q.y}, {p.x, top, p.y}};
        for (int k = 0; k < 4; ++k) {
            a.positions.push_back(ps[k]);
            a.normals.push_back(n);
            a.uvs.push_back(uvs[k]);
            a.uv2s.emplace_back(16.0f, top);
            a.colors.emplace_back(0.87f, 0.83f, 0.75f, 1.0f);
        }
        // Counter-clockwise seen from outside.
        const bool rightwards = glm::dot(glm::cross(ps[1] - ps[0], glm::vec3(0.0f, 1.0f, 0.0f)), n) > 0.0f;
        for (const uint32_t i : rightwards ? FRONT : BACK) a.indices.push_back(base + i);
    }
    const auto base = static_cast<uint32_t>(a.positions.size());
    for (const glm::vec2& c : corners) {
        a.positions.emplace_back(c.x, top, c.y);
        a.normals.emplace_back(0.0f, 1.0f, 0.0f);
        a.uvs.push_back(c);
        a.uv2s.emplace_back(1.0f, 1.0f);
        a.colors.emplace_back(0.47f, 0.46f, 0.44f, 0.375f);
    }
    const bool up = glm::cross(a.positions[base + 1] - a.positions[base], a.positions[base + 2] - a.positions[base]).y > 0.0f;
    for (const uint32_t i : up ? FRONT : BACK) a.indices.push_back(base + i);
    a.custom.assign(a.positions.size(), values);
    return a;
}

// The façade material of a preset against the plain one, frame by frame in turn on the same
// scene, so that both see the same load of a shared machine.
void run(benchmark::State& state, std::string_view preset) {
    RenderServerSettings settings;
    settings.backend = BackendChoice::gl;
    settings.offscreen = true;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    settings.vsync = false;
    auto server = std::make_unique<RenderServer>(settings);
    if (!server->is_gl()) {
        state.SkipWithError("OpenGL indisponible");
        return;
    }
    engine::World3D::install(server.get(), nullptr);
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    {
        StandardMaterial box;
        box.use_vertex_color = true;
        box.vertex_color_is_srgb = true;
        const MaterialId plain = server->material_create(box);
        const std::shared_ptr<engine::Material> facade = game::WallMaterials::apply(preset, "forward_plus");
        // With the demo data's textures, as the game draws.
        engine::jobs::WorkerPool::shared().wait_idle();
        (void)engine::jobs::run_main_thread_queue();
        // Old stone, 4.2 m and 3.2 m storeys; the street's near row with a retail front on its
        // first 8 m, the far row without.
        std::array<InstanceId, 2> instances;
        for (int shop = 0; shop < 2; ++shop) {
            const MeshId mesh = server->mesh_create();
            server->mesh_add_surface(mesh, building(shop == 1 ? glm::vec4(16.0f, 4232.0f, 0.0f, 8.0f) : glm::vec4(0.0f, 4232.0f, 0.0f, -1.0f)),
                                     facade->id());
            const MultimeshId rows = server->multimesh_create();
            server->multimesh_set_mesh(rows, mesh);
            server->multimesh_allocate(rows, 2 * ROWS);
            for (int i = 0; i < 2 * ROWS; ++i) {
                const float side = (i % 2 == 0 ? -1.0f : 1.0f) * (shop == 1 ? 18.0f : 38.0f);
                server->multimesh_instance_set_transform(rows, uint32_t(i), engine::render::testing::at({side, 0.0f, -20.0f * float(i / 2)}));
            }
            instances[static_cast<size_t>(shop)] = server->instance_create();
            server->instance_set_multimesh(instances[static_cast<size_t>(shop)], rows);
        }
        const LightId sun = server->light_create(LightType::directional);
        server->light_set_transform(sun, engine::render::testing::shining(glm::normalize(glm::vec3(0.4f, -0.7f, -0.5f))));
        const CameraId camera = server->camera_create();
        server->camera_set_transform(camera, engine::render::testing::looking_at({0.0f, 1.7f, 5.0f}, {4.0f, 5.0f, -40.0f}));
        server->viewport_set_camera(server->main_viewport(), camera);
        const auto draw = [&server, &instances](MaterialId with) {
            for (const InstanceId instance : instances) server->instance_set_material_override(instance, with);
            const auto start = std::chrono::steady_clock::now();
            server->draw();
            glFinish();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        for (int i = 0; i < 3; ++i) {
            (void)draw(plain);
            (void)draw({});
        }
        double plain_total = 0.0;
        double facade_total = 0.0;
        for (auto _ : state) {
            plain_total += draw(plain);
            const double ms = draw({});
            facade_total += ms;
            state.SetIterationTime(ms / 1000.0);
        }
        const double n = double(std::max<int64_t>(state.iterations(), 1));
        state.counters["plain_ms"] = plain_total / n;
        state.counters["facade_ms"] = facade_total / n;
        state.counters["ratio"] = facade_total / std::max(plain_total, 1e-9);
        game::WallMaterials::clear();
    }
    engine::World3D::install(nullptr, nullptr);
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

// A preset's first apply on the null renderer: the frame's share (the apply itself, the benchmark's
// time) and the demo data's wall textures of its size read on a worker and handed over on the
// main thread (the counters "read_ms" and "handover_ms").
void first_apply(benchmark::State& state, std::string_view preset) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    RenderServerSettings settings;
    settings.backend = BackendChoice::null;
    RenderServer server(settings);
    engine::World3D::install(&server, nullptr);
    double read_ms = 0.0;
    double handover_ms = 0.0;
    const auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    };
    for (auto _ : state) {
        game::WallMaterials::clear();
        benchmark::DoNotOptimize(game::WallMaterials::apply(preset, "forward_plus"));
        state.PauseTiming();
        auto t = std::chrono::steady_clock::now();
        engine::jobs::WorkerPool::shared().wait_idle();
        read_ms += since(t);
        t = std::chrono::steady_clock::now();
        (void)engine::jobs::run_main_thread_queue();
        handover_ms += since(t);
        state.ResumeTiming();
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["read_ms"] = read_ms / n;
    state.counters["handover_ms"] = handover_ms / n;
    game::WallMaterials::clear();
    engine::World3D::install(nullptr, nullptr);
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

void BM_FirstApplyUltra(benchmark::State& state) { first_apply(state, "ultra"); }
BENCHMARK(BM_FirstApplyUltra)->Unit(benchmark::kMicrosecond)->Iterations(10);
void BM_FirstApplyMoyen(benchmark::State& state) { first_apply(state, "moyen"); }
BENCHMARK(BM_FirstApplyMoyen)->Unit(benchmark::kMicrosecond)->Iterations(10);

void BM_FacadeMoyen(benchmark::State& state) { run(state, "moyen"); }
BENCHMARK(BM_FacadeMoyen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
void BM_FacadeUltra(benchmark::State& state) { run(state, "ultra"); }
BENCHMARK(BM_FacadeUltra)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
void BM_FacadeBas(benchmark::State& state) { run(state, "bas"); }
BENCHMARK(BM_FacadeBas)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
void BM_FacadeTresBas(benchmark::State& state) { run(state, "tres_bas"); }
BENCHMARK(BM_FacadeTresBas)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
