#include "src/npc/npc_fade.h"

#include <algorithm>

#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_model_setup.h"

namespace game {

void NpcFade::start(NPCBase& npc, double duration) {
    auto* fade = dynamic_cast<NpcFade*>(npc.find_child("Fondu"));
    if (fade) {
        fade->finish();
    } else {
        fade = npc.emplace_child<NpcFade>();
    }
    fade->begin(npc, duration);
}

void NpcFade::end(NPCBase& npc) {
    auto* fade = dynamic_cast<NpcFade*>(npc.find_child("Fondu"));
    if (!fade || fade->is_queued_for_deletion()) return;
    fade->finish();
    fade->queue_free();
}

void NpcFade::begin(NPCBase& npc, double duration) {
    duration_ = std::max(duration, 0.0);
    elapsed_ = 0.0;
    const std::string_view file = npc.settings().atlas_material.empty() ? NPCBase::MATERIAL : npc.settings().atlas_material;
    const std::shared_ptr<engine::Material> body = NpcModelSetup::material(file);
    settings_ = NpcModelSetup::material_settings(file);
    settings_.transparency = engine::render::Transparency::alpha_blend;
    NpcModelSetup::each_mesh(npc, [&](engine::MeshInstance3D& m) {
        if (!m.is_visible()) return;
        if (body && m.material_override() == body) {
            auto copy = std::make_shared<engine::Material>(settings_);
            m.set_material_override(copy);
            faded_.push_back({engine::ObjectRef<engine::MeshInstance3D>(&m), body, std::move(copy)});
        } else {
            m.set_visible(false);
            hidden_.emplace_back(&m);
        }
    });
    set_process(true);
    apply();
}

void NpcFade::apply() {
    engine::render::StandardMaterial s = settings_;
    s.albedo_color.a = settings_.albedo_color.a * static_cast<float>(opacity());
    for (const Faded& f : faded_) f.copy->set(s);
}

void NpcFade::step(double delta) {
    elapsed_ += delta;
    if (elapsed_ < duration_) {
        apply();
        return;
    }
    finish();
    queue_free();
}

void NpcFade::finish() {
    for (const Faded& f : faded_) {
        if (engine::MeshInstance3D* m = f.mesh.get()) m->set_material_override(f.shared);
    }
    for (const auto& h : hidden_) {
        if (engine::Node3D* n = h.get()) n->set_visible(true);
    }
    faded_.clear();
    hidden_.clear();
    set_process(false);
}

}  // namespace game
