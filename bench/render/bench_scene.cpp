/*
 * Builds two repeatable benchmark scenes as plain data and then plays either one into a render
 * server. The scene builders fill a BenchScene without touching the server. feed turns its objects
 * into meshes, shared materials and instances, and its instance list into one multimesh;
 * light_and_view then adds the sun, the environment and the camera from the same structure.
 * Geometry and view are decided in the builders alone, so a change there reaches whatever else
 * draws the same BenchScene.
 */
#include "bench/render/bench_scene.h"

#include <utility>

#include "engine/render/render_server.h"
#include "tests/render/test_scene.h"

namespace engine::render::bench {
namespace {

using testing::at;
using testing::box_arrays;
using testing::looking_at;
using testing::shining;

constexpr int CHUNKS = 16;           // per side
// city_scene lays these out as a 4 by 4 grid 20 m apart, which fills the 80 m chunk; a larger
// count would add rows that run into the next chunk. The total is 16 * 16 * 16 = 4,096 boxes.
constexpr int BUILDINGS = 16;        // per chunk, merged into the chunk's mesh
constexpr float CHUNK_SIZE = 80.0f;  // metres
constexpr uint32_t BOXES = 10000;

// A fixed sequence, so every run draws the same city.
float next_unit(uint32_t& state) {
    // Unsigned arithmetic wraps modulo 2^32, so the overflow is well defined and the sequence
    // repeats on any platform.
    state = state * 1664525u + 1013904223u;
    // The 24 bits kept fit a float exactly, so the result stays in [0, 1); converting all 32 bits
    // could round up to 1.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

// Reads one normal for each position, so the box needs at least as many normals as positions.
// Texture coordinates are not carried over.
void append(SurfaceArrays& into, const SurfaceArrays& box, glm::vec3 offset) {
    // Taken before the loop grows the list: the box's indices count from 0 and must be shifted
    // past the vertices already merged.
    const uint32_t base = static_cast<uint32_t>(into.positions.size());
    for (size_t i = 0; i < box.positions.size(); ++i) {
        into.positions.push_back(box.positions[i] + offset);
        into.normals.push_back(box.normals[i]);
    }
    for (const uint32_t i : box.indices) into.indices.push_back(base + i);
}

}  // namespace

BenchScene city_scene() {
    BenchScene scene;
    uint32_t seed = 20240611u;
    for (int cz = 0; cz < CHUNKS; ++cz) {
        for (int cx = 0; cx < CHUNKS; ++cx) {
            BenchObject chunk;
            for (int b = 0; b < BUILDINGS; ++b) {
                const float height = 8.0f + next_unit(seed) * 22.0f;
                // Braces evaluate their values left to right, so the draws for x and z come in a
                // fixed order. Half sizes stay below 8 m, which leaves at least 4 m between
                // buildings 20 m apart.
                const glm::vec3 half{5.0f + next_unit(seed) * 3.0f, height * 0.5f, 5.0f + next_unit(seed) * 3.0f};
                // Building 6 lands at x = 2 * 20 - 30 = 10 and z = 1 * 20 - 30 = -10; lifting it
                // by half its height stands it on y = 0.
                append(chunk.arrays, box_arrays(half),
                       {float(b % 4) * 20.0f - 30.0f, height * 0.5f, float(b / 4) * 20.0f - 30.0f});
            }
            chunk.transform = at({(float(cx) - CHUNKS / 2) * CHUNK_SIZE, 0, (float(cz) - CHUNKS / 2) * CHUNK_SIZE});
            chunk.color = {0.75f, 0.72f, 0.66f, 1.0f};
            chunk.visible_end = 900.0f;
            scene.objects.push_back(std::move(chunk));
        }
    }
    BenchObject ground;
    ground.arrays = box_arrays({CHUNKS * CHUNK_SIZE * 0.5f, 0.5f, CHUNKS * CHUNK_SIZE * 0.5f});
    ground.arrays.uvs.clear();
    // Chunk centres run from -640 to 560 m, so the middle of the city is at -40 and the slab is
    // shifted to match. Half a metre down puts its top at y = 0.
    ground.transform = at({-CHUNK_SIZE * 0.5f, -0.5f, -CHUNK_SIZE * 0.5f});
    ground.color = {0.3f, 0.3f, 0.32f, 1.0f};
    scene.objects.push_back(std::move(ground));
    for (BenchObject& o : scene.objects) o.arrays.uvs.clear();
    scene.camera = looking_at({0, 1.7f, 5}, {0, 6, -200});
    return scene;
}

BenchScene boxes_scene() {
    BenchScene scene;
    scene.instances.arrays = box_arrays(glm::vec3(0.4f));
    scene.instances.arrays.uvs.clear();
    for (uint32_t i = 0; i < BOXES; ++i) {
        // Rows of 100, one metre apart: box 250 stands at x = 0, z = -7. The row is converted to
        // float before the minus sign, as negating the unsigned value would wrap.
        scene.instances.transforms.push_back(at({float(i % 100) - 50.0f, 0.4f, -float(i / 100) - 5.0f}));
        scene.instances.colors.push_back({float(i % 7) / 7.0f, float(i % 5) / 5.0f, 0.6f, 1.0f});
    }
    scene.camera = looking_at({0, 20, 10}, {0, 0, -50});
    return scene;
}

// Objects of one colour share one material, as a city's facades do.
void feed(RenderServer& server, const BenchScene& scene) {
    std::vector<std::pair<glm::vec4, MaterialId>> materials;
    // Colours are compared exactly, which works because equal ones come from the same literals.
    // The linear search stays short: the city has two colours for 257 objects.
    const auto material_for = [&](glm::vec4 color) {
        for (const auto& [c, id] : materials) {
            if (c == color) return id;
        }
        StandardMaterial settings;
        settings.albedo_color = color;
        materials.push_back({color, server.material_create(settings)});
        return materials.back().second;
    };
    for (const bench::BenchObject& object : scene.objects) {
        const MeshId mesh = server.mesh_create();
        server.mesh_add_surface(mesh, object.arrays, material_for(object.color));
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
            // Indexed by the transform's number, so colors must be at least as long as transforms.
            server.multimesh_instance_set_color(boxes, i, inst.colors[i]);
        }
        const InstanceId id = server.instance_create();
        server.instance_set_multimesh(id, boxes);
    }
}

// Whatever is not set here keeps the default of EnvironmentSettings.
EnvironmentSettings environment_of(Effects effects) {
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
    return env;
}

LightId light_and_view(RenderServer& server, const BenchScene& scene, Effects effects) {
    const LightId sun = server.light_create(LightType::directional);
    LightSettings s;
    s.shadows = true;
    s.directional_shadow.splits = effects == Effects::defaults ? 4 : 1;
    s.directional_shadow.max_distance = scene.shadow_distance;
    s.directional_shadow.atlas_size = scene.shadow_size;
    server.light_set(sun, s);
    server.light_set_transform(sun, shining(scene.sun_direction));
    server.environment_set(environment_of(effects));
    const CameraId camera = server.camera_create({.fov = scene.fov, .near = scene.near, .far = scene.far});
    server.camera_set_transform(camera, scene.camera);
    server.viewport_set_camera(server.main_viewport(), camera);
    // In the reference case the viewport's smoothing setting is left as it was.
    if (effects == Effects::defaults) server.viewport_set_screen_aa(server.main_viewport(), ScreenAa::fxaa);
    return sun;
}

}  // namespace engine::render::bench
