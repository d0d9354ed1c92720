/*
 * Prepares a pedestrian's node tree for drawing and answers questions about how it is drawn. Setup
 * walks the meshes below the model: those with the body surface share one body material, the
 * others take a material loaded from a file, and the level names decide the view ranges. Two
 * static caches stand behind this, one of materials by file and one of body shaders for the
 * current renderer. The tint queries go through the same shader cache, so a change of renderer is
 * noticed on the next call from any of them.
 */
#include "src/npc/npc_model_setup.h"

#include <cmath>
#include <map>
#include <vector>

#include "engine/anim/animation_player.h"
#include "engine/assets/model_loader.h"
#include "engine/core/log.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_shader.h"
#include "src/npc/npc_look.h"
#include "src/services/instance_params.h"
#include "src/systems/furniture_quality.h"

namespace game {

namespace {

// Tests a child before descending into it, so a direct child wins over a deeper node of an earlier
// sibling's later branch only if it comes first in order. The starting node itself is never a
// candidate.
template <class T>
T* first_of(engine::Node& node) {
    for (size_t i = 0; i < node.child_count(); ++i) {
        engine::Node* c = node.child(i);
        if (auto* t = dynamic_cast<T*>(c)) return t;
        if (T* t = first_of<T>(*c)) return t;
    }
    return nullptr;
}

// Converts one linear channel to sRGB, clamped to 0 to 1 first. Linear 0.5 takes the power branch
// and gives about 0.735; values up to 0.0031308 take the straight segment.
float to_srgb(float linear) {
    linear = std::clamp(linear, 0.0f, 1.0f);
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// A cached result. For a file that could not be read the material stays null and the settings keep
// their defaults.
struct MadeMaterial {
    std::shared_ptr<engine::Material> material;
    engine::render::StandardMaterial settings;
};

// The transparent comparator lets a string_view be looked up without building a string.
std::map<std::string, MadeMaterial, std::less<>>& materials() {
    static std::map<std::string, MadeMaterial, std::less<>> m;
    return m;
}

// The body shaders and material of one renderer.
struct BodyShaders {
    // The renderer the handles below were made in; they mean nothing in another one.
    engine::render::RenderServer* server = nullptr;
    engine::render::ShaderId opaque, blended;
    std::shared_ptr<engine::Material> material;
};

BodyShaders& body_shaders() {
    static BodyShaders b;
    return b;
}

}  // namespace

// One matching surface is enough, whatever the others are called. An instance without a mesh has
// none.
bool NpcModelSetup::has_body_parts(const engine::MeshInstance3D& mesh) {
    const std::shared_ptr<engine::Mesh>& source = mesh.mesh();
    if (!source) return false;
    for (int i = 0; i < source->surface_count(); ++i) {
        if (source->surface_name(i) == BODY_MATERIAL) return true;
    }
    return false;
}

// Compares the cached renderer with the current one at each call and drops both shaders and the
// material when they differ, so no handle of a former renderer is handed out. Each twin is created
// only when first asked for.
engine::render::ShaderId NpcModelSetup::body_shader(bool blended) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    BodyShaders& b = body_shaders();
    if (b.server != rs) {
        b = BodyShaders{};
        b.server = rs;
    }
    if (!rs) return {};
    engine::render::ShaderId& id = blended ? b.blended : b.opaque;
    if (!id.is_valid()) id = rs->shader_create(NpcBodyShader::code(blended));
    return id;
}

std::shared_ptr<engine::Material> NpcModelSetup::body_material() {
    // Must come before the cache is read: this call resets the cache when the renderer has
    // changed, which also discards the old material.
    const engine::render::ShaderId shader = body_shader(false);
    if (!shader.is_valid()) return nullptr;
    BodyShaders& b = body_shaders();
    if (!b.material) b.material = std::make_shared<engine::Material>(shader);
    return b.material;
}

// Looks only at the material override. The renderer is checked first because asking for the body
// shaders may create them.
bool NpcModelSetup::drawn_as_body(const engine::MeshInstance3D& mesh) {
    const std::shared_ptr<engine::Material>& over = mesh.material_override();
    if (!over || !engine::World3D::current().render) return false;
    const engine::render::ShaderId shader = over->shader();
    for (const bool blended : {false, true}) {
        const engine::render::ShaderId body = body_shader(blended);
        if (shader == body || (InstanceParams::use_materials() && shader == InstanceParams::plain_shader(body))) return true;
    }
    return false;
}

// Maps the region to its parameter, for example "haut" to "tint_top", then prefers the instance's
// own value to the material's. A body with no stored value, or one that is not a vec4, gives a
// zero colour rather than none.
std::optional<glm::vec4> NpcModelSetup::drawn_tint(const engine::MeshInstance3D& mesh, std::string_view region) {
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || !drawn_as_body(mesh)) return std::nullopt;
    for (const auto& [name, param] : NpcLook::TINT_PARAMS) {
        if (name != region) continue;
        const engine::render::ShaderValue* value = nullptr;
        if (mesh.instance_id_in_renderer().is_valid()) value = rs->instance_get_shader_parameter(mesh.instance_id_in_renderer(), param);
        if (!value) value = rs->material_get_param(mesh.material_override()->id(), param);
        const auto* colour = value ? std::get_if<glm::vec4>(value) : nullptr;
        return colour ? *colour : glm::vec4(0.0f);
    }
    return std::nullopt;
}

// The callback runs on a child before the walk enters that same child, so it must leave the node
// alive and in place.
void NpcModelSetup::each_mesh(engine::Node& node, const std::function<void(engine::MeshInstance3D&)>& fn) {
    for (size_t i = 0; i < node.child_count(); ++i) {
        engine::Node* c = node.child(i);
        if (auto* m = dynamic_cast<engine::MeshInstance3D*>(c)) fn(*m);
        each_mesh(*c, fn);
    }
}

engine::Skeleton3D* NpcModelSetup::first_skeleton(engine::Node& model) { return first_of<engine::Skeleton3D>(model); }

engine::anim::AnimationPlayer* NpcModelSetup::first_player(engine::Node& model) {
    return first_of<engine::anim::AnimationPlayer>(model);
}

// Climbs from the target through its parents, then joins the names in reverse. When `from` is not
// an ancestor, the climb ends at the root and the path starts with the root's name.
std::string NpcModelSetup::path_to(const engine::Node& from, const engine::Node& to) {
    std::vector<const engine::Node*> chain;
    for (const engine::Node* n = &to; n && n != &from; n = n->parent()) chain.push_back(n);
    if (chain.empty()) return ".";
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
    }
    return path;
}

// Failures are cached as well: an unreadable file or one without materials stores an entry with a
// null material, so the warning appears once per file and the load is not tried again until the
// table is cleared.
std::shared_ptr<engine::Material> NpcModelSetup::material(std::string_view file) {
    auto& table = materials();
    if (const auto it = table.find(file); it != table.end()) return it->second.material;
    MadeMaterial made;
    std::string error;
    if (const auto scene = engine::assets::ModelLoader::load_now(file, &error); scene && !scene->data().materials.empty()) {
        const engine::assets::ModelMaterial& m = scene->data().materials.front();
        engine::render::StandardMaterial s;
        // Only the colour channels are converted; alpha is a coverage value and passes through
        // unchanged.
        s.albedo_color = {to_srgb(m.base_color.r), to_srgb(m.base_color.g), to_srgb(m.base_color.b), m.base_color.a};
        // The bodies carry their region colours in their vertices.
        s.use_vertex_color = true;
        s.metallic = m.metallic;
        s.roughness = m.roughness;
        made = {std::make_shared<engine::Material>(s), s};
    } else {
        engine::log::warning("NPC", "matériau " + std::string(file) + " illisible" + (error.empty() ? "" : " (" + error + ")"));
    }
    table.emplace(std::string(file), made);
    return made.material;
}

engine::render::StandardMaterial NpcModelSetup::material_settings(std::string_view file) {
    (void)material(file);
    // The lookup cannot miss, since the call above leaves an entry for the file even when loading
    // failed.
    return materials().find(file)->second.settings;
}

// The ranges join end to end: each level starts where the previous one stops, with the same margin
// on both sides. Only the last end follows the quality scale, and it is read at the time of this
// call, so a later change of scale needs another call to show.
void NpcModelSetup::set_up_levels_of_detail(engine::Node& model, std::string_view material_file) {
    const std::shared_ptr<engine::Material> mat = material(material_file.empty() ? NPCBase::MATERIAL : material_file);
    const float far_end = NPCBase::FAR_RANGE * static_cast<float>(FurnitureQuality::range_scale());
    const float m = NPCBase::LOD_MARGIN;
    const float near_end = NPCBase::LOD_DISTANCES[0];
    const float mid_end = NPCBase::LOD_DISTANCES[1];
    each_mesh(model, [&](engine::MeshInstance3D& mesh) {
        if (has_body_parts(mesh)) {
            // An override already on a body mesh is kept, whereas the other meshes have theirs
            // replaced below.
            if (!mesh.material_override()) mesh.set_material_override(body_material());
        } else if (mat) {
            mesh.set_material_override(mat);
        }
        const std::string& name = mesh.name();
        // Names are matched exactly; a mesh with another name gets its material but no range.
        if (name == "LOD0") {
            mesh.set_visibility_range({0.0f, near_end, m, m});
        } else if (name == "LOD1") {
            mesh.set_visibility_range({near_end, mid_end, m, m});
        } else if (name == "LOD2") {
            mesh.set_visibility_range({mid_end, far_end, m, m});
            mesh.set_cast_shadows(engine::render::ShadowCasting::off);
        }
    });
}

// Drops the caches' own references. Materials already handed out live on as long as their holders
// keep them, and the next request builds new ones.
void NpcModelSetup::clear() {
    materials().clear();
    body_shaders() = BodyShaders{};
}

}  // namespace game
