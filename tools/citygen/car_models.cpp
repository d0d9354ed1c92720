#include "tools/citygen/model_mesh.h"
#include "tools/citygen/car_models.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <glm/vec3.hpp>

#include "engine/assets/model_reader.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"

namespace citygen {

namespace {

constexpr const char* LOG = "CityGen";

// The body measures of a demo model (m), as the car presets give them.
struct CarShape {
    const char* name;
    float width, height, length, clearance, wheel_radius;
    float cabin_from;   // share of the length where the cabin's foot starts, from the rear
    float cabin_to;     // share where it ends
};

constexpr std::array<CarShape, 4> DRIVEN = {{
    {"citadine", 1.75f, 1.5f, 3.9f, 0.15f, 0.3f, 0.12f, 0.72f},
    {"berline", 1.82f, 1.45f, 4.7f, 0.15f, 0.33f, 0.2f, 0.7f},
    {"utilitaire", 2.0f, 2.3f, 5.2f, 0.2f, 0.35f, 0.02f, 0.8f},
    {"police", 1.82f, 1.5f, 4.7f, 0.15f, 0.33f, 0.2f, 0.7f},
}};
constexpr std::array<CarShape, 6> PARKED = {{
    {"citadine", 1.75f, 1.5f, 3.9f, 0.15f, 0.3f, 0.12f, 0.72f},
    {"compacte", 1.78f, 1.45f, 4.3f, 0.15f, 0.31f, 0.14f, 0.7f},
    {"mini", 1.62f, 1.5f, 3.6f, 0.14f, 0.28f, 0.1f, 0.75f},
    {"suv", 1.9f, 1.7f, 4.6f, 0.22f, 0.36f, 0.1f, 0.72f},
    {"berline", 1.82f, 1.45f, 4.7f, 0.15f, 0.33f, 0.2f, 0.7f},
    {"ludospace", 1.85f, 1.8f, 4.4f, 0.17f, 0.32f, 0.05f, 0.78f},
}};

enum Surface { PAINT, LIGHT, TAIL, GLASS, TYRE, SURFACES };
constexpr std::array<const char*, SURFACES> MATERIAL_NAMES = {"paint", "light", "tail", "glass", "tyre"};

// The body of the fine level: lower shell, cabin with its windows, lamps front and back.
std::array<MeshBuild, SURFACES> body_parts(const CarShape& s, bool fine) {
    std::array<MeshBuild, SURFACES> parts;
    const float hx = s.width * 0.5f;
    const float hz = s.length * 0.5f;
    const float floor = s.clearance + 0.1f;
    const float belt = floor + (s.height - floor) * 0.5f;
    parts[PAINT].box({-hx, floor, -hz}, {hx, belt, hz});
    const float cz0 = -hz + s.length * s.cabin_from;
    const float cz1 = -hz + s.length * s.cabin_to;
    const float inset = 0.1f;
    if (!fine) {
        parts[PAINT].box({-hx + inset, belt, cz0}, {hx - inset, s.height, cz1});
        return parts;
    }
    // Roof slab over window glass.
    parts[PAINT].box({-hx + inset, s.height - 0.08f, cz0}, {hx - inset, s.height, cz1});
    parts[GLASS].box({-hx + inset + 0.02f, belt, cz0 + 0.02f}, {hx - inset - 0.02f, s.height - 0.08f, cz1 - 0.02f});
    const float ly = belt - 0.12f;
    for (const float side : {1.0f, -1.0f}) {
        const float x0 = side * (hx - 0.12f), x1 = side * (hx - 0.42f);
        parts[LIGHT].box({std::min(x0, x1), ly - 0.07f, hz - 0.01f}, {std::max(x0, x1), ly + 0.07f, hz + 0.01f});
        parts[TAIL].box({std::min(x0, x1), ly - 0.07f, -hz - 0.01f}, {std::max(x0, x1), ly + 0.07f, -hz + 0.01f});
    }
    return parts;
}

MeshBuild wheel_build(float radius) {
    // A tyre as a 12-sided prism along x, centred on the node.
    MeshBuild b;
    constexpr int SIDES = 12;
    const float w = 0.11f;
    for (int i = 0; i < SIDES; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / SIDES;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / SIDES;
        const glm::vec3 p0(0, std::sin(a0) * radius, std::cos(a0) * radius);
        const glm::vec3 p1(0, std::sin(a1) * radius, std::cos(a1) * radius);
        const glm::vec3 n = glm::normalize((p0 + p1) * 0.5f);
        b.quad(p0 + glm::vec3(w, 0, 0), p1 + glm::vec3(w, 0, 0), p1 - glm::vec3(w, 0, 0), p0 - glm::vec3(w, 0, 0), n);
        b.quad(glm::vec3(w, 0, 0), p1 + glm::vec3(w, 0, 0), p0 + glm::vec3(w, 0, 0), glm::vec3(w, 0, 0), {1, 0, 0});
        b.quad(-glm::vec3(w, 0, 0), p0 - glm::vec3(w, 0, 0), p1 - glm::vec3(w, 0, 0), -glm::vec3(w, 0, 0), {-1, 0, 0});
    }
    return b;
}

SceneBuild car_scene() {
    return SceneBuild({{MATERIAL_NAMES[PAINT], {0.6f, 0.6f, 0.6f, 1}},
                       {MATERIAL_NAMES[LIGHT], {1.0f, 0.95f, 0.85f, 1}},
                       {MATERIAL_NAMES[TAIL], {0.7f, 0.02f, 0.02f, 1}},
                       {MATERIAL_NAMES[GLASS], {0.3f, 0.38f, 0.45f, 0.5f}},
                       {MATERIAL_NAMES[TYRE], {0.06f, 0.06f, 0.06f, 1}}});
}

// The meshes of a body's surfaces, one per material that has triangles.
std::vector<unsigned> body_meshes(SceneBuild& b, const std::array<MeshBuild, SURFACES>& p, const std::string& name) {
    std::vector<unsigned> ids;
    for (int i = 0; i < SURFACES; ++i) {
        if (!p[static_cast<size_t>(i)].empty()) ids.push_back(b.mesh(p[static_cast<size_t>(i)], name, static_cast<unsigned>(i)));
    }
    return ids;
}

std::unique_ptr<aiScene> drive_scene(const CarShape& s) {
    SceneBuild b = car_scene();
    b.node("Body", {0, 0, 0}, body_meshes(b, body_parts(s, true), "Body"));
    const float hx = s.width * 0.5f;
    const float floor = s.clearance + 0.1f;
    const float belt = floor + (s.height - floor) * 0.5f;
    MeshBuild door;
    door.box({hx, floor + 0.05f, -0.5f}, {hx + 0.03f, belt, 0.5f});
    b.node("Door", {0, 0, 0}, {b.mesh(door, "Door", PAINT)});
    b.node("Wheel", {0, 0, 0}, {b.mesh(wheel_build(s.wheel_radius), "Wheel", TYRE)});
    const float wx = hx - 0.2f;
    const float wz = s.length * 0.5f - 0.8f;
    b.node("Wheel_FL", {wx, s.wheel_radius, wz});
    b.node("Wheel_FR", {-wx, s.wheel_radius, wz});
    b.node("Wheel_RL", {wx, s.wheel_radius, -wz});
    b.node("Wheel_RR", {-wx, s.wheel_radius, -wz});
    b.node("DriverWindow", {hx - 0.05f, belt + 0.25f, 0.1f});
    return b.finish();
}

std::unique_ptr<aiScene> lod_scene(const CarShape& s) {
    SceneBuild b = car_scene();
    b.node("Body", {0, 0, 0}, body_meshes(b, body_parts(s, false), "Body"));
    return b.finish();
}

std::unique_ptr<aiScene> shard_scene() {
    SceneBuild b = car_scene();
    MeshBuild m;
    m.quad({-0.03f, -0.02f, 0}, {0.03f, -0.02f, 0}, {0.02f, 0.03f, 0}, {-0.01f, 0.02f, 0}, {0, 0, 1});
    b.node("Shard", {0, 0, 0}, {b.mesh(m, "Shard", GLASS)});
    return b.finish();
}

constexpr std::array<const char*, 8> DRIVE_NODES = {"Body", "Door", "Wheel", "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", "DriverWindow"};

bool write_model(const std::filesystem::path& dir, const std::string& relative, const aiScene& scene, bool drive) {
    return export_glb(scene, dir, relative) &&
           model_reads_back(dir, relative, drive ? std::span<const char* const>(DRIVE_NODES) : std::span<const char* const>());
}

bool write_set(const std::filesystem::path& dir, const std::string& folder, const CarShape& s) {
    if (!engine::io::make_dirs(dir / folder, LOG)) return false;
    const std::string base = folder + "/" + s.name;
    return write_model(dir, base + "_drive.glb", *drive_scene(s), true) &&
           write_model(dir, base + ".glb", *lod_scene(s), false) &&
           write_model(dir, base + "_lod1.glb", *lod_scene(s), false);
}

}  // namespace

bool write_car_models(const std::filesystem::path& data_dir) {
    const std::string root = CAR_MODEL_DIR;
    for (const CarShape& s : DRIVEN) {
        if (!write_set(data_dir, root + "/" + s.name, s)) return false;
    }
    for (const CarShape& s : PARKED) {
        if (!write_set(data_dir, root + "/parked", s)) return false;
    }
    return write_model(data_dir, root + "/parked/parked_far.glb", *lod_scene(PARKED[0]), false) &&
           write_model(data_dir, root + "/parked/glass_shard.glb", *shard_scene(), false);
}

}  // namespace citygen
