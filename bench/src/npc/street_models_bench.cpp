// Frame cost of the demo city's generated street models on SDL's off-screen driver: the render
// benchmark's street of about 50,000 triangles seen from eye height with the default effects,
// with 24 pedestrians (eight silhouettes; a body of the material "pnj_corps" drawn as the game
// draws it, with the shared body shader and the walker's own tints) from 6 to 59 m and 24
// parked cars (one instanced mesh a file, as the game draws them: a body of the material
// "carrosserie" with the car body shader, its paint in each instance's custom colour; a model
// of older generations in parts with a standard material a part) from 6 to 116 m along it, each
// at the level of detail the "bas" preset draws at its distance and casting shadows as the game
// sets them up (the pedestrians' far level and the cars' mid and far levels cast none); the
// pedestrians alone, the cars alone, or both. The models are read from the data folder the environment's
// BRUMALINE_BENCH_DATA names (the demo city's by default), so that two generations of the
// models are measured by one program in one session.
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "bench/render/bench_scene.h"
#include "engine/assets/model_reader.h"
#include "engine/render/render_server.h"
#include "src/npc/npc_body_shader.h"
#include "src/vehicles/car_body_shader.h"

namespace engine::render {
namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int PEDESTRIANS = 24;
constexpr int CARS = 24;
constexpr const char* SILHOUETTES[] = {"trench", "parka", "jeune_femme", "lyceenne", "retraitee_bordeaux", "manteau_camel",
                                       "homme_grand", "enfant"};
constexpr float CAMERA_Z = 5.0f;  // the street's camera, looking toward -z
// The levels' ends (m) as the game draws them at "bas": pedestrians, parked cars.
constexpr float PEDESTRIAN_LOD[] = {12.0f, 30.0f};
constexpr float CAR_LOD[] = {35.0f, 110.0f};
constexpr const char* CAR_FILES[] = {"citadine", "compacte", "mini", "suv", "berline", "ludospace"};

std::string data_dir() {
    const char* chosen = std::getenv("BRUMALINE_BENCH_DATA");
    return chosen && *chosen ? chosen : BRUMALINE_DATA_DIR;
}

// The pedestrians' body material: one shader material shared by every walker.
MaterialId body_material(RenderServer& server) {
    static RenderServer* made_on = nullptr;
    static MaterialId made;
    if (made_on != &server) {
        made = server.material_create_custom(server.shader_create(game::NpcBodyShader::code(false)));
        made_on = &server;
    }
    return made;
}

// The parked cars' body material: one shader material shared by every car.
MaterialId car_material(RenderServer& server) {
    static RenderServer* made_on = nullptr;
    static MaterialId made;
    if (made_on != &server) {
        made = server.material_create_custom(server.shader_create(game::CarBodyShader::code()));
        made_on = &server;
    }
    return made;
}

MaterialId material_of(RenderServer& server, const assets::ModelMaterial& m) {
    if (m.name == "pnj_corps") return body_material(server);
    if (m.name == "carrosserie") return car_material(server);
    StandardMaterial s;
    s.albedo_color = m.base_color;
    s.roughness = m.roughness;
    s.metallic = m.metallic;
    s.use_vertex_color = m.vertex_colors;
    return server.material_create(s);
}

// The meshes of the model's nodes named `node` (every mesh when empty) as one drawable mesh of
// their surfaces, in the bind pose; an empty id when the file cannot be read. `car_body` tells
// whether a surface is a car body of the body shader.
MeshId mesh_of(RenderServer& server, const std::string& relative, std::string_view node, uint32_t& triangles, bool* car_body = nullptr) {
    const assets::ModelReadResult r = assets::ModelReader::read_in(data_dir(), relative);
    if (!r) return {};
    const assets::ModelData& model = *r.model;
    const MeshId mesh = server.mesh_create();
    for (const assets::ModelMesh& m : model.meshes) {
        if (!node.empty() && m.name != node) continue;
        for (const assets::ModelSurface& s : m.surfaces) {
            SurfaceArrays arrays = s.arrays;
            arrays.bones.clear();
            arrays.weights.clear();
            triangles += arrays.triangle_count();
            const MaterialId material = s.material >= 0 ? material_of(server, model.materials[static_cast<size_t>(s.material)]) : MaterialId{};
            if (car_body && material == car_material(server)) *car_body = true;
            server.mesh_add_surface(mesh, arrays, material);
        }
    }
    return mesh;
}

glm::mat4 placed(float x, float z, float yaw) { return glm::rotate(glm::translate(glm::mat4(1.0f), {x, 0.0f, z}), yaw, {0, 1, 0}); }

void BM_StreetWithModels(benchmark::State& state) {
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
    const bench::BenchScene street = bench::city_scene();
    bench::feed(*server, street);
    (void)bench::light_and_view(*server, street, bench::Effects::defaults);

    uint32_t model_triangles = 0;
    for (int i = 0; state.range(0) && i < PEDESTRIANS; ++i) {
        uint32_t t = 0;
        const float z = CAMERA_Z - 6.0f - static_cast<float>(i) * 2.3f;
        const float distance = CAMERA_Z - z;
        const char* level = distance < PEDESTRIAN_LOD[0] ? "LOD0" : distance < PEDESTRIAN_LOD[1] ? "LOD1" : "LOD2";
        const MeshId body = mesh_of(*server, std::string("scenes/npcs/pnj_") + SILHOUETTES[i % 8] + ".glb", level, t);
        if (!body.is_valid() || t == 0) {
            state.SkipWithError("pas de modèle de piéton");
            return;
        }
        model_triangles += t;
        const InstanceId walker = server->instance_create();
        server->instance_set_mesh(walker, body);
        server->instance_set_transform(walker, placed(static_cast<float>(i % 5) * 2.0f - 4.0f, z, static_cast<float>(i)));
        // A look's colours, as the game gives each walker its own.
        const auto shade = static_cast<float>(i % 7) / 7.0f;
        server->instance_set_shader_parameter(walker, "tint_top", glm::vec4(0.8f, shade, 0.2f, 1.0f));
        server->instance_set_shader_parameter(walker, "tint_bottom", glm::vec4(0.1f, 0.1f, shade, 1.0f));
        server->instance_set_shader_parameter(walker, "tint_shoes", glm::vec4(shade, 0.1f, 0.1f, 1.0f));
        server->instance_set_shader_parameter(walker, "tint_hair", glm::vec4(0.2f, 0.1f, 0.05f, 1.0f));
        // As the game sets them up: the far level casts no shadow.
        if (distance >= PEDESTRIAN_LOD[1]) server->instance_set_cast_shadows(walker, ShadowCasting::off);
    }
    // The cars of one file share one instanced mesh, as the game's parked cars do.
    std::map<std::string, std::vector<glm::mat4>> cars_of;
    for (int i = 0; state.range(1) && i < CARS; ++i) {
        const float z = CAMERA_Z - 6.0f - static_cast<float>(i / 2) * 10.0f;
        const float distance = CAMERA_Z - z;
        const std::string dir = "assets/models/vehicles/parked/";
        const std::string file = distance < CAR_LOD[0]   ? dir + CAR_FILES[i % 6] + ".glb"
                                 : distance < CAR_LOD[1] ? dir + CAR_FILES[i % 6] + "_lod1.glb"
                                                         : dir + "parked_far.glb";
        cars_of[file].push_back(placed(i % 2 ? 6.5f : -6.5f, z, 0.0f));
    }
    for (const auto& [file, places] : cars_of) {
        uint32_t t = 0;
        bool car_body = false;
        const MeshId body = mesh_of(*server, file, {}, t, &car_body);
        if (!body.is_valid() || t == 0) {
            state.SkipWithError("pas de modèle de voiture");
            return;
        }
        model_triangles += t * static_cast<uint32_t>(places.size());
        const MultimeshId cars = server->multimesh_create();
        server->multimesh_set_mesh(cars, body);
        server->multimesh_allocate(cars, static_cast<uint32_t>(places.size()));
        for (uint32_t k = 0; k < places.size(); ++k) {
            server->multimesh_instance_set_transform(cars, k, places[k]);
            // As the game writes them: the body shader's paint in the custom colour, the older
            // models' in the instance colour their paint multiplies.
            const glm::vec4 paint{0.7f, 0.1f + 0.05f * static_cast<float>(k % 6), 0.2f, 1.0f};
            server->multimesh_instance_set_custom_data(cars, k, paint);
            server->multimesh_instance_set_color(cars, k, car_body ? glm::vec4(1.0f) : paint);
        }
        const InstanceId drawn = server->instance_create();
        server->instance_set_multimesh(drawn, cars);
        // Only the near level of the parked cars casts shadows in the game.
        if (file.find("_lod1") != std::string::npos || file.find("parked_far") != std::string::npos) {
            server->instance_set_cast_shadows(drawn, ShadowCasting::off);
        }
    }
    for (int i = 0; i < 5; ++i) server->draw();
    glFinish();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        server->draw();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const RenderStats stats = server->viewport_get_stats(server->main_viewport());
    state.counters["tris_modeles"] = model_triangles;
    state.counters["tris_visible"] = static_cast<double>(stats.visible.primitives);
    state.counters["calls_visible"] = stats.visible.draw_calls;
    state.counters["calls_shadow"] = stats.shadow.draw_calls;
}
// Arguments: pedestrians, cars (1: drawn).
BENCHMARK(BM_StreetWithModels)->ArgNames({"pietons", "voitures"})->Args({1, 1})->Args({1, 0})->Args({0, 1})->Args({0, 0})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace
}  // namespace engine::render
