/*
 * Swaps a pedestrian's materials for private copies, drives their alpha from the elapsed time, and
 * puts the shared materials back. The static calls find or create the one child per pedestrian;
 * begin fills faded_ and hidden_, apply writes the current opacity into the copies, and finish
 * undoes both lists. Those lists are the only record of what to restore, so finish must run before
 * the node goes or begins again.
 */
#include "src/npc/npc_fade.h"

#include <algorithm>

#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_model_setup.h"
#include "src/services/instance_params.h"

namespace game {

void NpcFade::start(NPCBase& npc, double duration) { start(npc, duration, false); }

void NpcFade::start_out(NPCBase& npc, double duration) { start(npc, duration, true); }

void NpcFade::start(NPCBase& npc, double duration, bool out) {
    auto* fade = dynamic_cast<NpcFade*>(npc.find_child("Fondu"));
    if (fade) {
        // Originals go back first, so begin compares and records the shared materials rather than
        // the previous fade's copies.
        fade->finish();
    } else {
        fade = npc.emplace_child<NpcFade>();
    }
    fade->out_ = out;
    fade->begin(npc, duration);
}

void NpcFade::end(NPCBase& npc) {
    auto* fade = dynamic_cast<NpcFade*>(npc.find_child("Fondu"));
    // A fade already queued for deletion has been through finish, in step or here.
    if (!fade || fade->is_queued_for_deletion()) return;
    fade->finish();
    fade->queue_free();
}

void NpcFade::begin(NPCBase& npc, double duration) {
    // A negative duration counts as 0, for which opacity() gives the final value at once.
    duration_ = std::max(duration, 0.0);
    elapsed_ = 0.0;
    const std::string_view file = npc.settings().atlas_material.empty() ? NPCBase::MATERIAL : npc.settings().atlas_material;
    const std::shared_ptr<engine::Material> body = NpcModelSetup::material(file);
    const auto blended = [](engine::render::StandardMaterial s) {
        s.transparency = engine::render::Transparency::alpha_blend;
        return s;
    };
    NpcModelSetup::each_mesh(npc, [&](engine::MeshInstance3D& m) {
        // Meshes hidden beforehand are not recorded, so finish does not reveal them.
        if (!m.is_visible()) return;
        if (body && m.material_override() == body) {
            const engine::render::StandardMaterial s = blended(NpcModelSetup::material_settings(file));
            auto copy = std::make_shared<engine::Material>(s);
            m.set_material_override(copy);
            faded_.push_back({engine::ObjectRef<engine::MeshInstance3D>(&m), body, std::move(copy), s, -1});
        } else if (NpcModelSetup::drawn_as_body(m)) {
            // The body's blended twin, its parameters (the tints, where the renderer draws no
            // per-object values) copied; the object's own values still apply.
            engine::render::ShaderId twin = NpcModelSetup::body_shader(true);
            if (InstanceParams::use_materials()) twin = InstanceParams::plain_shader(twin);
            std::shared_ptr<engine::Material> own = m.material_override();
            auto copy = engine::Material::copy_with_shader(*own, twin);
            // Without a copy the mesh stays as it is, neither faded nor hidden.
            if (!copy) return;
            m.set_material_override(copy);
            faded_.push_back({engine::ObjectRef<engine::MeshInstance3D>(&m), std::move(own), std::move(copy), {}, -1, true});
        } else {
            m.set_visible(false);
            hidden_.emplace_back(&m);
        }
    });
    set_process(true);
    // Sets the starting opacity now; otherwise the fresh copies would show at full alpha until the
    // first step.
    apply();
}

void NpcFade::apply() {
    for (const Faded& f : faded_) {
        if (f.body) {
            f.copy->set_param(NpcModelSetup::OPACITY, static_cast<float>(opacity()));
            continue;
        }
        engine::render::StandardMaterial s = f.settings;
        // Scales the recorded alpha, not the copy's current one, so frames do not compound: 0.8 at
        // opacity 0.5 gives 0.4.
        s.albedo_color.a = f.settings.albedo_color.a * static_cast<float>(opacity());
        f.copy->set(s);
    }
}

void NpcFade::step(double delta) {
    elapsed_ += delta;
    if (elapsed_ < duration_) {
        apply();
        return;
    }
    if (out_) {
        // Gone from sight: the copies stay transparent until a fade in or the end.
        elapsed_ = duration_;
        apply();
        set_process(false);
        return;
    }
    finish();
    queue_free();
}

void NpcFade::finish() {
    for (const Faded& f : faded_) {
        engine::MeshInstance3D* m = f.mesh.get();
        // The mesh may have been destroyed during the fade.
        if (!m) continue;
        if (f.surface < 0) {
            m->set_material_override(f.shared);
        } else {
            m->set_surface_override_material(f.surface, f.shared);
        }
    }
    for (const auto& h : hidden_) {
        if (engine::Node3D* n = h.get()) n->set_visible(true);
    }
    faded_.clear();
    hidden_.clear();
    set_process(false);
}

}  // namespace game
