/*
 * Bakes furniture and lamp meshes into a BakedInstances and makes the materials that draw the far
 * furniture. add_far sorts each source surface by its material name, then stores the item's data
 * in the CUSTOM0 and UV2 slots that the shader strings below read back, so packing and shader text
 * must change together. Both add functions use the arrays a mesh has kept and skip a surface
 * without them. The finished materials are shared through one static store behind a mutex.
 */
#include "src/decor/baked_furniture.h"

#include <array>
#include <mutex>

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/furniture_models.h"
#include "src/decor/lamp_models.h"
#include "src/decor/srgb.h"

namespace game {
namespace {

// An item outside its own distances folds into one point: nothing of it is drawn.
constexpr const char* VERTEX = R"(
vec3 foot = (MODEL_MATRIX * vec4(CUSTOM0.x, 0.0, CUSTOM0.y, 1.0)).xyz;
float seen = distance(foot.xz, u_camera_time.xz);
if (seen < CUSTOM0.z || seen > CUSTOM0.w) VERTEX = vec3(0.0);
)";
constexpr const char* OPAQUE_DECLARATIONS = R"(
uniform vec3 glow;
)";
// UV2.y holds either a metalness of 0 or more or the GLOW mark of -1. The test at -0.5 lies
// halfway between the mark and 0, and max() keeps the mark from reaching METALLIC as a negative
// value.
constexpr const char* OPAQUE_FRAGMENT = R"(
ALBEDO = COLOR.rgb;
ROUGHNESS = UV2.x;
METALLIC = max(UV2.y, 0.0);
EMISSION = UV2.y < -0.5 ? glow : vec3(0.0);
)";
constexpr const char* BAG_FRAGMENT = R"(
ALBEDO = vec3(1.0);
ALPHA = 0.55;
ROUGHNESS = 0.3;
)";

constexpr float MATTE_ROUGHNESS = 0.8F;
constexpr glm::ivec3 GLOW_SRGB{255, 130, 30};
constexpr float GLOW_ENERGY = 1.5F;

struct Materials {
    std::mutex lock;
    std::array<std::shared_ptr<engine::Material>, BakedFurniture::SURFACES> made;
};

Materials& materials() {
    static Materials m;
    return m;
}

}  // namespace

// A name it does not know counts as opaque, and look_of draws it matte.
size_t BakedFurniture::surface_of(std::string_view material) { return material == "fm_bag" ? BAG : OPAQUE; }

glm::vec2 BakedFurniture::look_of(std::string_view material) {
    if (material == "fm_metal") return {0.45F, 0.4F};
    if (material == "fm_bag") return {0.3F, 0.0F};
    if (material == "fm_glow") return {MATTE_ROUGHNESS, GLOW};
    return {MATTE_ROUGHNESS, 0.0F};
}

void BakedFurniture::add_far(BakedInstances& out, const engine::Mesh& mesh, std::span<const glm::mat4> transforms,
                             float begin, float end, bool film) {
    for (int s = 0; s < mesh.surface_count(); ++s) {
        const auto& arrays = mesh.kept_arrays(s);
        if (!arrays) continue;
        const std::string_view name = mesh.surface_name(s).empty() ? FurnitureModels::DEFAULT_MATERIAL
                                                                    : std::string_view(mesh.surface_name(s));
        if (!film && surface_of(name) == BAG) continue;
        BakedInstances::ItemData data;
        data.uv2 = look_of(name);
        for (const glm::mat4& m : transforms) {
            // The foot is the transform's translation, in the baked mesh's own space: the vertex
            // stage applies MODEL_MATRIX to it before measuring the distance to the camera.
            data.custom = {m[3].x, m[3].z, begin, end};
            out.add(surface_of(name), *arrays, m, data);
        }
    }
}

void BakedFurniture::add_lamps(BakedInstances& out, const engine::Mesh& mesh, std::span<const glm::mat4> transforms,
                               std::span<const glm::vec4> custom, float reach) {
    for (int s = 0; s < mesh.surface_count(); ++s) {
        const auto& arrays = mesh.kept_arrays(s);
        if (!arrays) continue;
        BakedInstances::ItemData data;
        data.uv = glm::vec2(reach, 0.0F);
        for (size_t i = 0; i < transforms.size(); ++i) {
            const glm::mat4& m = transforms[i];
            // A lamp beyond the end of custom gets zeros, so the two spans may differ in length.
            const glm::vec4 own = i < custom.size() ? custom[i] : glm::vec4(0.0F);
            data.custom = {own.r, own.g, own.b, own.a + LampModels::BAKED_MARK};
            data.uv2 = glm::vec2(m[3].x, m[3].z);
            out.add(0, *arrays, m, data);
        }
    }
}

// The lock is held while the material is made, so two threads cannot both make one. Without a
// renderer null is returned and not stored, so a later call tries again.
std::shared_ptr<engine::Material> BakedFurniture::far_material(size_t surface) {
    if (surface >= SURFACES) return nullptr;
    Materials& m = materials();
    std::lock_guard guard(m.lock);
    if (m.made[surface]) return m.made[surface];
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (server == nullptr) return nullptr;
    engine::render::ShaderCode code;
    code.vertex = VERTEX;
    if (surface == BAG) {
        code.fragment = BAG_FRAGMENT;
        code.transparency = engine::render::Transparency::alpha_blend;
        code.cull = engine::render::CullMode::disabled;
    } else {
        code.declarations = OPAQUE_DECLARATIONS;
        code.fragment = OPAQUE_FRAGMENT;
    }
    auto made = std::make_shared<engine::Material>(server->shader_create(code));
    if (surface == OPAQUE) {
        const glm::vec3 glow(srgb8_to_linear(GLOW_SRGB.r), srgb8_to_linear(GLOW_SRGB.g), srgb8_to_linear(GLOW_SRGB.b));
        made->set_param("glow", glow * GLOW_ENERGY);
    }
    m.made[surface] = made;
    return made;
}

// Only the store's own references go; a mesh that still holds a material keeps it alive.
void BakedFurniture::clear() {
    Materials& m = materials();
    std::lock_guard guard(m.lock);
    for (auto& made : m.made) made.reset();
}

}  // namespace game
