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

// Triangles of one material, built face by face.
struct MeshBuild {
    std::vector<glm::vec3> positions, normals;
    std::vector<unsigned> indices;

    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
        const auto base = static_cast<unsigned>(positions.size());
        for (const glm::vec3& p : {a, b, c, d}) {
            positions.push_back(p);
            normals.push_back(n);
        }
        for (const unsigned i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
    // An axis-aligned box, faces outward.
    void box(glm::vec3 lo, glm::vec3 hi) {
        const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
        quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
        quad({x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {-1, 0, 0});
        quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0});
        quad({x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {0, -1, 0});
        quad({x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {0, 0, 1});
        quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1});
    }
};

aiMesh* to_mesh(const MeshBuild& b, const std::string& name, unsigned material) {
    return triangle_mesh(name, b.positions, b.normals, b.indices, material);
}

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

struct SceneBuild {
    std::vector<aiMesh*> meshes;
    std::vector<aiNode*> nodes;

    aiNode* node(const std::string& name, glm::vec3 at, const std::vector<unsigned>& mesh_ids = {}) {
        auto* n = new aiNode(name);
        aiMatrix4x4::Translation(aiVector3D(at.x, at.y, at.z), n->mTransformation);
        if (!mesh_ids.empty()) {
            n->mNumMeshes = static_cast<unsigned>(mesh_ids.size());
            n->mMeshes = new unsigned[mesh_ids.size()];
            for (size_t i = 0; i < mesh_ids.size(); ++i) n->mMeshes[i] = mesh_ids[i];
        }
        nodes.push_back(n);
        return n;
    }
    unsigned mesh(const MeshBuild& b, const std::string& name, Surface material) {
        meshes.push_back(to_mesh(b, name, material));
        return static_cast<unsigned>(meshes.size() - 1);
    }
    std::vector<unsigned> parts(const std::array<MeshBuild, SURFACES>& p, const std::string& name) {
        std::vector<unsigned> ids;
        for (int i = 0; i < SURFACES; ++i) {
            if (!p[static_cast<size_t>(i)].positions.empty()) ids.push_back(mesh(p[static_cast<size_t>(i)], name, static_cast<Surface>(i)));
        }
        return ids;
    }
    std::unique_ptr<aiScene> finish() {
        auto scene = std::make_unique<aiScene>();
        scene->mRootNode = new aiNode("RootNode");
        scene->mRootNode->mNumChildren = static_cast<unsigned>(nodes.size());
        scene->mRootNode->mChildren = new aiNode*[nodes.size()];
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->mParent = scene->mRootNode;
            scene->mRootNode->mChildren[i] = nodes[i];
        }
        scene->mNumMaterials = SURFACES;
        scene->mMaterials = new aiMaterial*[SURFACES];
        const std::array<aiColor4D, SURFACES> colours = {{{0.6f, 0.6f, 0.6f, 1}, {1.0f, 0.95f, 0.85f, 1},
                                                          {0.7f, 0.02f, 0.02f, 1}, {0.3f, 0.38f, 0.45f, 0.5f},
                                                          {0.06f, 0.06f, 0.06f, 1}}};
        for (int i = 0; i < SURFACES; ++i) {
            auto* m = new aiMaterial();
            const aiString name(MATERIAL_NAMES[static_cast<size_t>(i)]);
            m->AddProperty(&name, AI_MATKEY_NAME);
            m->AddProperty(&colours[static_cast<size_t>(i)], 1, AI_MATKEY_COLOR_DIFFUSE);
            scene->mMaterials[i] = m;
        }
        scene->mNumMeshes = static_cast<unsigned>(meshes.size());
        scene->mMeshes = new aiMesh*[meshes.size()];
        for (size_t i = 0; i < meshes.size(); ++i) scene->mMeshes[i] = meshes[i];
        nodes.clear();
        meshes.clear();
        return scene;
    }
};

std::unique_ptr<aiScene> drive_scene(const CarShape& s) {
    SceneBuild b;
    b.node("Body", {0, 0, 0}, b.parts(body_parts(s, true), "Body"));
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
    SceneBuild b;
    b.node("Body", {0, 0, 0}, b.parts(body_parts(s, false), "Body"));
    return b.finish();
}

std::unique_ptr<aiScene> shard_scene() {
    SceneBuild b;
    MeshBuild m;
    m.quad({-0.03f, -0.02f, 0}, {0.03f, -0.02f, 0}, {0.02f, 0.03f, 0}, {-0.01f, 0.02f, 0}, {0, 0, 1});
    b.node("Shard", {0, 0, 0}, {b.mesh(m, "Shard", GLASS)});
    return b.finish();
}

bool export_glb(const aiScene& scene, const std::filesystem::path& dir, const std::string& relative) {
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, "glb2");
    if (!blob) {
        engine::log::warning(LOG, "export glTF impossible : " + std::string(exporter.GetErrorString()));
        return false;
    }
    const std::string_view bytes(static_cast<const char*>(blob->data), blob->size);
    return engine::io::write_file_atomic(dir / relative, bytes, LOG);
}

// Read back as the game reads it, with every node the car is assembled from.
bool reads_back(const std::filesystem::path& dir, const std::string& relative, bool drive) {
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, relative);
    if (!r) {
        engine::log::warning(LOG, relative + " relu incorrect : " + r.error);
        return false;
    }
    if (!drive) return !r.model->meshes.empty();
    for (const char* name : {"Body", "Door", "Wheel", "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", "DriverWindow"}) {
        if (r.model->find_node(name) < 0) {
            engine::log::warning(LOG, relative + " relu incorrect : nœud " + name + " absent");
            return false;
        }
    }
    return true;
}

bool write_model(const std::filesystem::path& dir, const std::string& relative, const aiScene& scene, bool drive) {
    return export_glb(scene, dir, relative) && reads_back(dir, relative, drive);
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
