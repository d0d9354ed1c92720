#include "tools/citygen/model_mesh.h"
#include "tools/citygen/car_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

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

// The game draws the paint in the body colour of each car and every other surface in its own.
// The reversing lamps are a part of the body levels alone: the driven body's tail lamps hold
// theirs, which its lamps draw from their inner edge.
enum Surface { PAINT, LIGHT, TAIL, GLASS, TYRE, TRIM_PART, REVERSE, SURFACES };
constexpr std::array<const char*, REVERSE> MATERIAL_NAMES = {"paint", "light", "tail", "glass", "tyre", "trim"};

// Vertex colours: on the paint white, multiplied by the body colour; on the other parts, the tone
// the game's own material for that part gives.
const glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 GLASS_TONE{0.12f, 0.15f, 0.19f, 1.0f};
const glm::vec4 TRIM{0.13f, 0.13f, 0.14f, 1.0f};
const glm::vec4 LAMP{1.0f, 0.97f, 0.88f, 1.0f};
const glm::vec4 TAIL_TONE{0.75f, 0.05f, 0.04f, 1.0f};
const glm::vec4 REVERSE_TONE{0.86f, 0.86f, 0.84f, 1.0f};
constexpr float REVERSE_WIDTH = 0.11f;  // m of each tail lamp's inner edge that is its reversing lamp
const glm::vec4 RUBBER{0.04f, 0.04f, 0.045f, 1.0f};
const glm::vec4 HUB{0.55f, 0.56f, 0.58f, 1.0f};

// How finely a level is built.
enum class Level { drive, near, mid, far };

using Parts = std::array<Part, SURFACES>;

// A tyre along x around `at`, its hub on the outer face (toward `outward`, ±1).
void wheel(Parts& p, glm::vec3 at, float radius, float outward, int sides) {
    tyre(p[TYRE], at, radius, 0.11f, outward, sides, RUBBER, HUB);
}

// Where a body level puts its wheels: centres x = ±wx, z = ±wz, y = the radius.
float wheel_x(const CarShape& s) { return s.width * 0.5f - 0.2f; }
float wheel_z(const CarShape& s) { return s.length * 0.5f - 0.8f; }

// Appends `from`'s triangles to `to` in the trim's tone, leaving `from` empty.
void move_into(Part& to, Part& from) {
    to.paint(TRIM);
    from.colors.assign(from.mesh.positions.size(), TRIM);  // the trim's tone, hubs and panes alike
    const auto base = static_cast<unsigned>(to.mesh.positions.size());
    to.mesh.positions.insert(to.mesh.positions.end(), from.mesh.positions.begin(), from.mesh.positions.end());
    to.mesh.normals.insert(to.mesh.normals.end(), from.mesh.normals.begin(), from.mesh.normals.end());
    for (const unsigned i : from.mesh.indices) to.mesh.indices.push_back(base + i);
    to.colors.insert(to.colors.end(), from.colors.begin(), from.colors.end());
    from = Part{};
}

// The body of a level: a rounded lower shell with its bonnet and boot and, near, its wheel
// arches; the window band and the roof; bumpers, mirrors and the lamps front (+z) and back;
// the wheels except on the driven body (its wheels are nodes of their own) and the far one; the
// middle level's glass and tyres are part of its trim.
Parts body_parts(const CarShape& s, Level level) {
    Parts parts;
    const float hx = s.width * 0.5f;
    const float hz = s.length * 0.5f;
    const float floor = s.clearance + 0.08f;
    const float belt = floor + (s.height - floor) * 0.5f;
    const float r = s.wheel_radius;
    const bool fine = level == Level::drive || level == Level::near;
    const int corner = fine ? 3 : level == Level::mid ? 1 : 0;

    // The lower shell: stations from the rear to the front, arches over the wheels.
    std::vector<float> zs = {-hz, -hz + 0.3f, hz - 0.3f, hz};
    if (level != Level::far) zs.insert(zs.end(), {-hz + 0.1f, hz - 0.1f});
    const float wz = wheel_z(s);
    const float arch = r + 0.05f;
    if (fine) {
        for (const float axle : {-wz, wz}) {
            for (int k = 0; k <= 6; ++k) zs.push_back(axle - arch * std::cos(3.14159265f * static_cast<float>(k) / 6.0f));
            if (axle < 0.0f) zs.push_back(0.0f);
        }
    } else {
        zs.push_back(-hz * 0.3f);
        zs.push_back(hz * 0.3f);
    }
    std::sort(zs.begin(), zs.end());
    const float cz0 = -hz + s.length * s.cabin_from, cz1 = -hz + s.length * s.cabin_to;
    std::vector<Section> shell;
    for (const float z : zs) {
        const float end = std::max(0.0f, (std::abs(z) - (hz - 0.3f)) / 0.3f);   // 0 in the middle, 1 at the ends
        float top = belt;
        if (z > cz1) top = belt - 0.07f * std::min(1.0f, (z - cz1) / std::max(hz - cz1, 0.1f));   // the bonnet falls
        if (z < cz0) top = belt - 0.03f * std::min(1.0f, (cz0 - z) / std::max(cz0 + hz, 0.1f));   // the boot
        top -= 0.1f * end * end;
        float bottom = floor + 0.06f * end;
        if (fine) {
            for (const float axle : {-wz, wz}) {
                const float dz = z - axle;
                if (std::abs(dz) < arch - 1e-4f) bottom = std::max(bottom, r + std::sqrt(arch * arch - dz * dz));
            }
        }
        bottom = std::min(bottom, top - 0.08f);
        shell.push_back({z, rounded(hx * (1.0f - 0.05f * end), bottom, top, 0.12f, corner)});
    }
    loft(parts[PAINT], shell, true, WHITE);

    // The window band over the belt and the roof over it, narrower at the top.
    const float roof = s.height;
    const float glass_top = roof - 0.05f;
    const float rear_run = std::min(0.45f, (cz1 - cz0) * 0.25f), front_run = std::min(0.75f, (cz1 - cz0) * 0.35f);
    const float wb = hx - 0.06f, wt = hx - 0.2f;
    const auto band = [&](float z, float top) {
        const float t = std::clamp((top - belt) / std::max(glass_top - belt, 0.01f), 0.0f, 1.0f);
        const float w = wb + (wt - wb) * t;
        return Section{z, {{wb, belt - 0.02f}, {w, top}, {-w, top}, {-wb, belt - 0.02f}}};
    };
    const std::vector<Section> cabin = {band(cz0, belt + 0.03f), band(cz0 + rear_run, glass_top), band(cz1 - front_run, glass_top),
                                        band(cz1, belt + 0.03f)};
    loft(parts[fine || level == Level::mid ? GLASS : PAINT], cabin, false, fine || level == Level::mid ? GLASS_TONE : WHITE);
    const auto cap = [&](float z) {
        return Section{z, {{wt + 0.005f, glass_top - 0.01f}, {wt - 0.03f, roof}, {-wt + 0.03f, roof}, {-wt - 0.005f, glass_top - 0.01f}}};
    };
    loft(parts[PAINT], {cap(cz0 + rear_run - 0.04f), cap(cz1 - front_run + 0.04f)}, true, WHITE);

    // Bumpers (not on the far level), lamps, mirrors and the wheels.
    const float by = floor + 0.02f;
    for (const float end : {1.0f, -1.0f}) {
        if (level == Level::far) break;
        const float z = end * hz;
        parts[TRIM_PART].box({-hx + 0.04f, by, std::min(z, z - end * 0.12f)}, {hx - 0.04f, by + 0.16f, std::max(z + end * 0.04f, z - end * 0.12f)}, TRIM);
    }
    // The lamps on the end faces, under the rounded top of each end.
    const auto top_of = [](const Section& section) {
        float top = -1e9f;
        for (const glm::vec2& p : section.points) top = std::max(top, p.y);
        return top;
    };
    const float head_top = top_of(shell.back()), tail_top = top_of(shell.front());
    for (const float side : {1.0f, -1.0f}) {
        const float x0 = side * (hx - 0.16f), x1 = side * (hx - 0.46f);
        const float lx = std::min(x0, x1), hx1 = std::max(x0, x1);
        // The body levels' tail lamp: its red outer part and, on its inner edge, its reversing lamp.
        const float cut = side * (hx - 0.46f + REVERSE_WIDTH);
        const float tx0 = level == Level::drive ? lx : side > 0.0f ? cut : lx, tx1 = level == Level::drive ? hx1 : side > 0.0f ? hx1 : cut;
        const float rx0 = side > 0.0f ? lx : cut, rx1 = side > 0.0f ? cut : hx1;
        if (level == Level::far) {
            // Far away, a lamp is its outer face alone.
            const float zh = hz + 0.015f, zt = -hz - 0.015f;
            parts[LIGHT].quad({lx, head_top - 0.14f, zh}, {hx1, head_top - 0.14f, zh}, {hx1, head_top - 0.04f, zh}, {lx, head_top - 0.04f, zh},
                              {0.0f, head_top, 0.0f}, LAMP);
            parts[TAIL].quad({tx0, tail_top - 0.14f, zt}, {tx1, tail_top - 0.14f, zt}, {tx1, tail_top - 0.04f, zt}, {tx0, tail_top - 0.04f, zt},
                             {0.0f, tail_top, 0.0f}, TAIL_TONE);
            parts[REVERSE].quad({rx0, tail_top - 0.14f, zt}, {rx1, tail_top - 0.14f, zt}, {rx1, tail_top - 0.04f, zt}, {rx0, tail_top - 0.04f, zt},
                                {0.0f, tail_top, 0.0f}, REVERSE_TONE);
            continue;
        }
        parts[LIGHT].box({lx, head_top - 0.14f, hz - 0.01f}, {hx1, head_top - 0.04f, hz + 0.015f}, LAMP);
        parts[TAIL].box({tx0, tail_top - 0.14f, -hz - 0.015f}, {tx1, tail_top - 0.04f, -hz + 0.01f}, TAIL_TONE);
        if (level != Level::drive) parts[REVERSE].box({rx0, tail_top - 0.14f, -hz - 0.015f}, {rx1, tail_top - 0.04f, -hz + 0.01f}, REVERSE_TONE);
        if (fine) {
            const float mx = side * (hx + 0.09f);
            parts[PAINT].box({std::min(side * (hx - 0.04f), mx), belt + 0.04f, cz1 - 0.2f}, {std::max(side * (hx - 0.04f), mx), belt + 0.15f, cz1 - 0.1f},
                             WHITE);
        }
    }
    if (level == Level::near || level == Level::mid) {
        const float wx = wheel_x(s);
        for (const float x : {wx, -wx}) {
            for (const float z : {wz, -wz}) wheel(parts, {x, r, z}, r, x > 0.0f ? 1.0f : -1.0f, fine ? 16 : 8);
        }
    }
    if (level == Level::mid) {
        // From 35 m on, the dark parts look alike: drawn as the trim, they cost one draw call
        // instead of three.
        for (const Surface dark : {GLASS, TYRE}) {
            move_into(parts[TRIM_PART], parts[static_cast<size_t>(dark)]);
        }
    }
    return parts;
}

MeshBuild wheel_build(float radius) {
    // The driven car's tyre, centred on its node, the hub on +x.
    Parts p;
    wheel(p, glm::vec3(0.0f), radius, 1.0f, 16);
    return p[TYRE].mesh;
}

SceneBuild car_scene() {
    return SceneBuild({{MATERIAL_NAMES[PAINT], {0.6f, 0.6f, 0.6f, 1}},
                       {MATERIAL_NAMES[LIGHT], {1.0f, 0.95f, 0.85f, 1}},
                       {MATERIAL_NAMES[TAIL], {0.7f, 0.02f, 0.02f, 1}},
                       {MATERIAL_NAMES[GLASS], {0.3f, 0.38f, 0.45f, 0.5f}},
                       {MATERIAL_NAMES[TYRE], {0.06f, 0.06f, 0.06f, 1}},
                       {MATERIAL_NAMES[TRIM_PART], {0.13f, 0.13f, 0.14f, 1}}});
}

// The meshes of a body's surfaces, one per material that has triangles.
std::vector<unsigned> body_meshes(SceneBuild& b, const Parts& p, const std::string& name) {
    std::vector<unsigned> ids;
    for (int i = 0; i < REVERSE; ++i) {
        const Part& part = p[static_cast<size_t>(i)];
        if (!part.mesh.empty()) ids.push_back(b.mesh(part.mesh, name, static_cast<unsigned>(i), part.colors));
    }
    return ids;
}

std::unique_ptr<aiScene> drive_scene(const CarShape& s) {
    SceneBuild b = car_scene();
    b.node("Body", {0, 0, 0}, body_meshes(b, body_parts(s, Level::drive), "Body"));
    const float hx = s.width * 0.5f;
    const float floor = s.clearance + 0.08f;
    const float belt = floor + (s.height - floor) * 0.5f;
    MeshBuild door;
    door.box({hx - 0.01f, floor + 0.05f, -0.5f}, {hx + 0.02f, belt, 0.5f});
    b.node("Door", {0, 0, 0}, {b.mesh(door, "Door", PAINT)});
    b.node("Wheel", {0, 0, 0}, {b.mesh(wheel_build(s.wheel_radius), "Wheel", TYRE)});
    const float wx = wheel_x(s);
    const float wz = wheel_z(s);
    b.node("Wheel_FL", {wx, s.wheel_radius, wz});
    b.node("Wheel_FR", {-wx, s.wheel_radius, wz});
    b.node("Wheel_RL", {wx, s.wheel_radius, -wz});
    b.node("Wheel_RR", {-wx, s.wheel_radius, -wz});
    b.node("DriverWindow", {hx - 0.05f, belt + 0.25f, 0.1f});
    return b.finish();
}

// The number each part's vertices carry for the game's car body shader (the hubs, painted
// on the tyres, carry their own): paint 0, head lamp 1, tail lamp 2, glass 3, tyre 4, trim 5,
// hub 6, reversing lamp 7.
constexpr std::array<float, SURFACES> PART_NUMBERS = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f};
constexpr float HUB_NUMBER = 6.0f;

// A level's parts as one surface of the material "carrosserie", each vertex keeping its tone
// and naming its part in its first texture coordinate's u: one draw call a car level.
std::unique_ptr<aiScene> lod_scene(const CarShape& s, Level level) {
    SceneBuild b({{CAR_BODY_MATERIAL, {1.0f, 1.0f, 1.0f, 1}}});
    const Parts parts = body_parts(s, level);
    Part whole;
    std::vector<float> numbers;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const auto base = static_cast<unsigned>(whole.mesh.positions.size());
        whole.mesh.positions.insert(whole.mesh.positions.end(), part.mesh.positions.begin(), part.mesh.positions.end());
        whole.mesh.normals.insert(whole.mesh.normals.end(), part.mesh.normals.begin(), part.mesh.normals.end());
        for (const unsigned v : part.mesh.indices) whole.mesh.indices.push_back(base + v);
        for (size_t v = 0; v < part.mesh.positions.size(); ++v) {
            const glm::vec4 c = v < part.colors.size() ? part.colors[v] : WHITE;
            whole.colors.push_back(c);
            numbers.push_back(i == TYRE && c == HUB ? HUB_NUMBER : PART_NUMBERS[i]);
        }
    }
    const unsigned mesh = b.mesh(whole.mesh, "Body", 0, whole.colors);
    b.set_part_numbers(mesh, numbers);
    b.node("Body", {0, 0, 0}, {mesh});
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
           write_model(dir, base + ".glb", *lod_scene(s, Level::near), false) &&
           write_model(dir, base + "_lod1.glb", *lod_scene(s, Level::mid), false);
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
    return write_model(data_dir, root + "/parked/parked_far.glb", *lod_scene(PARKED[0], Level::far), false) &&
           write_model(data_dir, root + "/parked/glass_shard.glb", *shard_scene(), false);
}

}  // namespace citygen
