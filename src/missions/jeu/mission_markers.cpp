#include "src/missions/jeu/mission_markers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/material_settings.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/missions/moteur/mission_values.h"

namespace game::missions {
namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr const char* BUOY = "Bouee";

struct Look {
    glm::vec4 colour;
    bool unshaded = false;
};

const Look PARKING{{0.25f, 0.85f, 0.45f, 0.45f}, true};
const Look ZONE{{0.25f, 0.85f, 0.45f, 0.6f}, true};
const Look BUOY_LOOK{{0.95f, 0.45f, 0.1f, 1.0f}, false};
const Look BUOY_DONE{{0.3f, 0.8f, 0.4f, 1.0f}, false};
const Look ITEM{{0.72f, 0.52f, 0.3f, 1.0f}, false};
const Look GIVER{{0.96f, 0.76f, 0.19f, 0.55f}, true};

std::shared_ptr<engine::Material> material_of(const Look& look) {
    engine::render::StandardMaterial m;
    m.albedo_color = look.colour;
    m.unshaded = look.unshaded;
    if (look.colour.a < 1.0f) m.transparency = engine::render::Transparency::alpha_blend;
    return std::make_shared<engine::Material>(m);
}

// One material per look, made on first use and shared by every marker of that look.
const std::shared_ptr<engine::Material>& shared_material(const Look& look) {
    static std::vector<std::pair<const Look*, std::shared_ptr<engine::Material>>> made;
    for (const auto& entry : made) {
        if (entry.first == &look) return entry.second;
    }
    made.emplace_back(&look, material_of(look));
    return made.back().second;
}

void quad(engine::render::SurfaceArrays& a, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3) {
    const glm::vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
    for (const glm::vec3& p : {p0, p1, p2, p0, p2, p3}) {
        a.positions.push_back(p);
        a.normals.push_back(n);
    }
}

engine::render::SurfaceArrays box(glm::vec3 size) {
    const glm::vec3 h = size * 0.5f;
    engine::render::SurfaceArrays a;
    const glm::vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                            {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    quad(a, c[0], c[3], c[2], c[1]);  // back
    quad(a, c[4], c[5], c[6], c[7]);  // front
    quad(a, c[0], c[4], c[7], c[3]);  // left
    quad(a, c[1], c[2], c[6], c[5]);  // right
    quad(a, c[3], c[7], c[6], c[2]);  // top
    quad(a, c[0], c[1], c[5], c[4]);  // bottom
    return a;
}

// A torus about the vertical between radii `inner` and `outer`, squashed to `flatten` of its height.
engine::render::SurfaceArrays ring(float inner, float outer, int rings, int segments, float flatten) {
    engine::render::SurfaceArrays a;
    const float tube = (outer - inner) * 0.5f;
    const float centre = inner + tube;
    auto at = [&](int i, int j) {
        const float u = 2.0f * PI * static_cast<float>(i) / static_cast<float>(rings);
        const float v = 2.0f * PI * static_cast<float>(j) / static_cast<float>(segments);
        const float r = centre + tube * std::cos(v);
        return glm::vec3(r * std::cos(u), tube * std::sin(v) * flatten, r * std::sin(u));
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) quad(a, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
    return a;
}

engine::render::SurfaceArrays sphere(float radius, float height, int segments, int rings) {
    engine::render::SurfaceArrays a;
    auto at = [&](int i, int j) {
        const float u = 2.0f * PI * static_cast<float>(i) / static_cast<float>(segments);
        const float v = PI * static_cast<float>(j) / static_cast<float>(rings);
        return glm::vec3(radius * std::sin(v) * std::cos(u), height * 0.5f * std::cos(v), radius * std::sin(v) * std::sin(u));
    };
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < rings; ++j) {
            engine::render::SurfaceArrays& s = a;
            const glm::vec3 p0 = at(i, j), p1 = at(i + 1, j), p2 = at(i + 1, j + 1), p3 = at(i, j + 1);
            for (const glm::vec3& p : {p0, p2, p1, p0, p3, p2}) {
                s.positions.push_back(p);
                const float len = glm::length(p);
                s.normals.push_back(len > 1e-6f ? p / len : glm::vec3(0.0f, 1.0f, 0.0f));
            }
        }
    }
    return a;
}

std::unique_ptr<engine::Node3D> make(const char* name, const engine::render::SurfaceArrays& arrays, const Look& look,
                                     bool shadows, glm::dvec3 position, double yaw) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(arrays);
    auto node = std::make_unique<engine::MeshInstance3D>(name, std::move(mesh));
    node->set_material_override(shared_material(look));
    if (!shadows) node->set_cast_shadows(engine::render::ShadowCasting::off);
    engine::Transform3D t;
    t.basis = engine::Transform3D::yaw_basis(static_cast<float>(yaw));
    t.origin = glm::vec3(position);
    node->set_transform(t);
    return node;
}

}  // namespace

double MissionMarkers::zone_inner(double rayon) { return std::max(rayon - ZONE_RIM, ZONE_MIN_INNER); }

std::unique_ptr<engine::Node3D> MissionMarkers::build(std::string_view kind, const Json& at) {
    glm::dvec3 p(0.0);
    if (!point_of(at, "position", p)) p = glm::dvec3(0.0);
    if (kind == "place") {
        return make("PlaceDeParking", box({2.6f, 0.04f, 5.2f}), PARKING, false, p + glm::dvec3(0.0, 0.06, 0.0),
                    real_of(at, "yaw", 0.0));
    }
    if (kind == "zone") {
        const double rayon = real_of(at, "rayon", DEFAULT_RADIUS);
        return make("ZoneDePose", ring(static_cast<float>(zone_inner(rayon)), static_cast<float>(rayon), 48, 4, 0.1f), ZONE,
                    false, p + glm::dvec3(0.0, 0.1, 0.0), 0.0);
    }
    if (kind == "bouee") return make(BUOY, sphere(0.55f, 1.1f, 12, 6), BUOY_LOOK, true, p + glm::dvec3(0.0, 0.15, 0.0), 0.0);
    if (kind == "objet") return make("ObjetDeMission", box({0.45f, 0.35f, 0.35f}), ITEM, true, p + glm::dvec3(0.0, 0.2, 0.0), 0.0);
    if (kind == "donneur") {
        return make("AnneauDonneur", ring(0.55f, 0.68f, 24, 4, 0.05f), GIVER, false, p + glm::dvec3(0.0, 0.03, 0.0), 0.0);
    }
    return nullptr;
}

void MissionMarkers::set_done(engine::Node3D& node) {
    auto* mesh = dynamic_cast<engine::MeshInstance3D*>(&node);
    if (mesh && node.name() == BUOY) mesh->set_material_override(shared_material(BUOY_DONE));
}

}  // namespace game::missions
