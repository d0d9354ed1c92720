/*
 * Sends a shader parameter either to the renderer's own instance or, on the compatibility
 * renderer, to material copies that belong to one mesh. The copies come from own_materials(): its
 * first successful pass swaps them in and lists their surfaces in the mesh's metadata, and later
 * calls read that list back. watch() runs the same pass on meshes as they enter the tree, so
 * set_param() usually finds the copies ready. Answers about shaders and their rewritten twins sit
 * in one cache without a lock, which lasts until clear().
 */
#include "src/services/instance_params.h"

#include <map>
#include <string>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/io/json_file.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

using engine::render::ShaderId;

constexpr std::string_view INSTANCE_UNIFORM = "instance uniform";
// Surface indices start at 0, so -1 can share the metadata list with them.
constexpr int OVERRIDE = -1;

// Keyed by the renderer and the shader's slot, so that a new renderer never reads stale answers.
using ShaderKey = std::tuple<const engine::render::RenderServer*, uint32_t, uint32_t>;

struct Caches {
    std::map<ShaderKey, bool> has_instance;
    std::map<ShaderKey, ShaderId> twins;
    // Only compared with another tree's address, never followed.
    const engine::SceneTree* watched = nullptr;
};

Caches& caches() {
    static Caches c;
    return c;
}

ShaderKey key_of(ShaderId shader) {
    // The generation is part of the key, so a slot reused for another shader does not find the old
    // shader's answer.
    return {engine::World3D::current().render, shader.index, shader.generation};
}

std::string plain_text(std::string text) {
    // "instance uniform vec4 tint;" becomes "uniform vec4 tint;". The search resumes at the
    // replaced spot, which no longer matches, so the loop moves on. Only the spelling with a
    // single space is found, the same one has_instance_uniforms() looks for.
    for (size_t at = text.find(INSTANCE_UNIFORM); at != std::string::npos; at = text.find(INSTANCE_UNIFORM, at)) {
        text.replace(at, INSTANCE_UNIFORM.size(), "uniform");
    }
    return text;
}

engine::render::ShaderId shader_of(engine::render::MaterialId m) {
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    return rs ? rs->material_get_shader(m) : engine::render::ShaderId{};
}

// The copies the object holds, from the surfaces its metadata lists.
std::vector<std::shared_ptr<engine::Material>> listed(const engine::MeshInstance3D& mesh) {
    std::vector<std::shared_ptr<engine::Material>> out;
    for (const auto& slot : mesh.get_meta(InstanceParams::META)) {
        if (!slot.is_number_integer()) continue;
        const int i = slot.get<int>();
        // Reads what the mesh holds now, so a material put on a listed surface later is returned
        // in place of the copy. Emptied slots are skipped.
        if (auto m = i == OVERRIDE ? mesh.material_override() : mesh.surface_override_material(i)) out.push_back(std::move(m));
    }
    return out;
}

}  // namespace

bool InstanceParams::use_materials() {
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    return rs && rs->rendering_method() == engine::render::RenderingMethod::compatibility;
}

void InstanceParams::set_param(engine::MeshInstance3D& mesh, std::string_view name, const engine::render::ShaderValue& value) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) return;
    if (!use_materials()) {
        if (mesh.instance_id_in_renderer().is_valid()) rs->instance_set_shader_parameter(mesh.instance_id_in_renderer(), name, value);
        return;
    }
    for (const auto& m : own_materials(mesh)) m->set_param(name, value);
}

void InstanceParams::watch(engine::SceneTree& tree) {
    // Nothing is connected on the full renderer, where materials stay shared. Meshes already in
    // the tree are not visited; they get their copies at their first set_param().
    if (!use_materials() || caches().watched == &tree) return;
    caches().watched = &tree;
    tree.node_added.connect([&tree](engine::Node* node) {
        auto* mesh = dynamic_cast<engine::MeshInstance3D*>(node);
        if (!mesh) return;
        (void)own_materials(*mesh);
        // Materials given right after the object entered the tree are copied as well.
        const engine::ObjectRef<engine::MeshInstance3D> later(mesh);
        // The mesh may be gone by the time this runs, hence the reference that is tested instead
        // of a plain pointer. If the first pass already made copies, this one only reads the list.
        tree.call_deferred(mesh, [later] {
            if (engine::MeshInstance3D* m = later.get()) (void)own_materials(*m);
        });
    });
}

std::vector<std::shared_ptr<engine::Material>> InstanceParams::own_materials(engine::MeshInstance3D& mesh) {
    // The metadata doubles as the mark that the work is done: once it exists, no surface is
    // scanned again.
    if (mesh.has_meta(META)) return listed(mesh);
    engine::io::Json slots = engine::io::Json::array();
    if (const std::shared_ptr<engine::Material>& over = mesh.material_override()) {
        // A whole-object override decides alone: its surfaces are not looked at.
        if (has_instance_uniforms(over->shader())) {
            mesh.set_material_override(plain_copy(*over));
            slots.push_back(OVERRIDE);
        }
    } else if (const std::shared_ptr<engine::Mesh>& source = mesh.mesh()) {
        for (int i = 0; i < source->surface_count(); ++i) {
            const std::shared_ptr<engine::Material> own = mesh.surface_override_material(i);
            // The object's own surface material takes precedence over the one in the mesh
            // resource.
            const engine::render::MaterialId id = own ? own->id() : source->surface_material(i);
            const ShaderId shader = shader_of(id);
            if (!has_instance_uniforms(shader)) continue;
            // The copy goes into the object's override slot, not into the mesh resource, so other
            // objects using the same mesh keep their material.
            mesh.set_surface_override_material(i, engine::Material::copy_with_shader(id, plain_shader(shader)));
            slots.push_back(i);
        }
    }
    // Without copies no mark is left, so a later call scans again and can pick up materials
    // assigned in the meantime.
    if (!slots.empty()) mesh.set_meta(META, std::move(slots));
    return listed(mesh);
}

bool InstanceParams::has_instance_uniforms(ShaderId shader) {
    if (!shader.is_valid()) return false;
    const ShaderKey key = key_of(shader);
    if (const auto it = caches().has_instance.find(key); it != caches().has_instance.end()) return it->second;
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    bool found = false;
    if (rs) {
        if (const engine::render::ShaderCode* code = rs->shader_get_code(shader)) {
            // All three texts are searched, the same three that plain_shader() rewrites.
            for (const std::string* text : {&code->declarations, &code->vertex, &code->fragment}) {
                found = found || text->find(INSTANCE_UNIFORM) != std::string::npos;
            }
        }
    }
    caches().has_instance.emplace(key, found);
    return found;
}

ShaderId InstanceParams::plain_shader(ShaderId shader) {
    const ShaderKey key = key_of(shader);
    if (const auto it = caches().twins.find(key); it != caches().twins.end()) return it->second;
    engine::render::RenderServer* rs = engine::World3D::current().render;
    const engine::render::ShaderCode* code = rs ? rs->shader_get_code(shader) : nullptr;
    // Nothing is cached in this case, so a later call tries again.
    if (!code) return {};
    // The rewrite works on a copy because the original shader stays in use by the shared
    // materials.
    engine::render::ShaderCode plain = *code;
    plain.declarations = plain_text(std::move(plain.declarations));
    plain.vertex = plain_text(std::move(plain.vertex));
    plain.fragment = plain_text(std::move(plain.fragment));
    const ShaderId twin = rs->shader_create(plain);
    caches().twins.emplace(key, twin);
    return twin;
}

std::shared_ptr<engine::Material> InstanceParams::plain_copy(const engine::Material& material) {
    return engine::Material::copy_with_shader(material, plain_shader(material.shader()));
}

// Replacing the whole struct drops both maps and the watched tree together, so the next watch()
// connects anew.
void InstanceParams::clear() { caches() = Caches{}; }

}  // namespace game
