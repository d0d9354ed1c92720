// NPCBase: the profile, the look, the props with the umbrella, and the arm mode.

#include <algorithm>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animation_player.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_fade.h"
#include "src/npc/npc_look.h"
#include "src/npc/npc_model_setup.h"
#include "src/npc/npc_props.h"
#include "src/services/instance_params.h"
#include "src/systems/contracts/world_clock.h"

namespace game {

namespace {

// Whether `mark` begins a word of `text`, words parted by "_", "|" and "-".
bool starts_a_word(std::string_view text, std::string_view mark) {
    // The search resumes one character past a failed match, so a later hit still counts: "arm" in
    // "warm_arm" fails at 1, after a "w", and succeeds at 5, after "_". Where the word ends is not
    // checked, so "army" matches "arm" too.
    for (size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
        if (at == 0 || text[at - 1] == '_' || text[at - 1] == '|' || text[at - 1] == '-') return true;
    }
    return false;
}

// The result is a view into `path`, so the string behind it must outlive the result; a path
// without a slash comes back whole.
std::string_view file_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Null means either that no entry has this name or that the entry holds a null node.
engine::Node3D* NPCBase::prop(std::string_view name) const {
    for (const auto& [n, node] : props) {
        if (n == name) return node;
    }
    return nullptr;
}

// The stroll speed is rebuilt from STROLL_SPEED here, so configuring again does not compound the
// factors. apply_look has to run before the multiplication by body_scale, because it sets that
// scale. With no speed in the profile, a pushed prop and a height of 0.9, the speed is
// STROLL_SPEED × 1.0 × 0.85 × 0.9, or 0.765 of the base.
void NPCBase::configure(const PedestrianProfile& p) {
    profile = p;
    behaviour = p.behaviour.value_or("marche");
    stroll_speed = STROLL_SPEED * p.speed.value_or(1.0);
    if (NpcProps::is_pushed(behaviour)) {
        stroll_speed *= 0.85;
    } else if (behaviour == "chien") {
        stroll_speed *= 0.8;
    }
    if (p.look) apply_look(*p.look);
    stroll_speed *= body_scale;
    if (visual) visual->set_gait(rng, behaviour);
    if (skeleton && model && !p.props.empty()) {
        std::vector<std::pair<std::string, glm::vec4>> wanted;
        // Names the body already holds are left out, so a second configure does not attach the
        // same prop twice.
        for (const auto& entry : p.props) {
            if (!prop(entry.first)) wanted.push_back(entry);
        }
        for (auto& added : NpcProps::attach(*skeleton, ensure_arm_pose(), *model, wanted)) props.push_back(std::move(added));
        if (engine::Node3D* dog = prop("chien")) dog_player = NpcModelSetup::first_player(*dog);
    }
    refresh_arm_mode();
    check_umbrella();
}

// Without a model nothing changes, body_scale included. Tints and scale are overwritten rather
// than combined with the former ones, so a new look fully replaces the last.
void NPCBase::apply_look(const LookRecord& look) {
    if (!model) return;
    // A fade under way draws copies of the body's material: it ends first, so that the look
    // reaches the material the body keeps.
    NpcFade::end(*this);
    std::vector<engine::MeshInstance3D*> lods;
    NpcModelSetup::each_mesh(*model, [&](engine::MeshInstance3D& m) {
        if (m.name() == "LOD0" || m.name() == "LOD1" || m.name() == "LOD2") lods.push_back(&m);
    });
    // The body shader reads the tints per object: every level, one material for all.
    for (engine::MeshInstance3D* mesh : lods) {
        for (const auto& [region, param] : NpcLook::TINT_PARAMS) {
            // A region the look does not name gets alpha 0, which the body shader reads as "keep
            // the model's colour"; this also clears a tint left by an earlier look. If a region is
            // listed twice, the last entry wins.
            glm::vec4 tint(0.0f);
            for (const auto& [name, colour] : look.tints) {
                if (name == region) tint = colour;
            }
            InstanceParams::set_param(*mesh, param, tint);
        }
    }
    const auto w = static_cast<float>(look.width.value_or(1.0));
    const auto h = static_cast<float>(look.height.value_or(1.0));
    // The models face their own +z: a half turn makes them face the body's forward −z.
    engine::Transform3D t = model->transform();
    // The scale applies in the model's own axes, before the half turn. The basis is set afresh
    // while the origin read above is kept, so repeated calls neither turn nor shrink the model
    // further.
    t.basis = engine::Transform3D::yaw_basis(std::numbers::pi_v<float>) * glm::mat3(glm::scale(glm::mat4(1.0f), {w, h, w}));
    model->set_transform(t);
    body_scale = h;
}

// Created on first need and parented to the skeleton, which owns it; the result stays null for a
// body without a skeleton, so callers must check. It starts active only at tier 0 and off a seat.
NpcArmPose* NPCBase::ensure_arm_pose() {
    if (!arm_pose && skeleton) {
        arm_pose = skeleton->emplace_child<NpcArmPose>();
        arm_pose->set_active(tier_ == 0 && !seated);
    }
    return arm_pose;
}

// The flag is handed straight on to refresh_arm_mode, where it matters only once every other arm
// mode has been ruled out: a body with a phone keeps the phone pose while it talks.
void NPCBase::set_talking(bool on) {
    if (on) ensure_arm_pose();
    refresh_arm_mode(on);
}

void NPCBase::set_waving(bool on) {
    if (on == waving_) return;
    waving_ = on;
    if (on) ensure_arm_pose();
    refresh_arm_mode();
}

void NPCBase::set_walk_speed_scale(double k) {
    // While the body view drives, the follower's cadence sets the rates.
    if (visual && visual->drives()) return;
    // A smaller body needs quicker steps for the same pace: k = 1 with a body_scale of 0.8 plays
    // at 1.25. The dog's rate does not depend on its owner's size.
    if (anim_player) anim_player->set_speed_scale(k / body_scale);
    if (dog_player) dog_player->set_speed_scale(k * 1.4);
}

// Work is done only when the rain state flips. Wetness above 0.5 keeps the umbrella up after the
// rain itself has stopped, and a tree without a clock counts as dry. The umbrella is attached at
// the first rain and from then on merely shown or hidden.
void NPCBase::check_umbrella() {
    if (down_ || profile.empty() || !profile.umbrella || !skeleton) return;
    bool raining = false;
    if (const engine::SceneTree* t = tree()) {
        if (const auto* clock = t->first_in_group<WorldClock>(WorldClock::GROUP)) {
            raining = clock->weather() == "rain" || clock->wetness() > 0.5;
        }
    }
    if (raining == rain_) return;
    rain_ = raining;
    if (raining && !prop("parapluie") && model) {
        const std::vector<std::pair<std::string, glm::vec4>> umbrella = {
            {"parapluie", profile.umbrella_tint.value_or(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f))}};
        for (auto& added : NpcProps::attach(*skeleton, ensure_arm_pose(), *model, umbrella)) props.push_back(std::move(added));
    }
    // Visibility is settled before refresh_arm_mode, which reads it to choose between the umbrella
    // pose and the others.
    if (engine::Node3D* u = prop("parapluie")) u->set_visible(raining && !seated);
    refresh_arm_mode();
}

// The branches form a priority list, the first match winning: down, seated, waving, pushing,
// umbrella, leash, phone, talking. A seated body that waves therefore keeps SIT. Call this after a
// change to any of those conditions, since the mode is not worked out anywhere else here.
void NPCBase::refresh_arm_mode(bool talking) {
    if (!arm_pose) return;
    using Mode = NpcArmPose::Mode;
    if (down_) {
        arm_pose->mode = Mode::NONE;
        return;
    }
    const engine::Node3D* umbrella_prop = prop("parapluie");
    const bool umbrella = umbrella_prop && umbrella_prop->is_visible();
    engine::Node3D* phone = prop("telephone");
    // One hand cannot show both: the phone is hidden while the umbrella is open and comes back
    // when it closes, whichever mode is then chosen.
    if (phone) phone->set_visible(!umbrella);
    if (seated) {
        arm_pose->mode = Mode::SIT;
    } else if (waving_) {
        arm_pose->mode = Mode::WAVE;
    } else if (std::ranges::any_of(props, [](const auto& p) { return NpcProps::is_pushed(p.first); })) {
        arm_pose->mode = Mode::PUSH;
    } else if (umbrella) {
        arm_pose->mode = Mode::UMBRELLA;
    } else if (prop("chien")) {
        arm_pose->mode = Mode::LEASH;
    } else if (phone) {
        arm_pose->mode = Mode::PHONE;
    } else {
        arm_pose->mode = talking ? Mode::TALK : Mode::NONE;
    }
}

// Either sign is enough: a mark at the start of a word in the profile id or scene file name, or a
// small body. A look with a height of 0.75 makes a child even without a mark. can_be_hit relies on
// this to refuse blows, so apply the look first.
bool NPCBase::is_child() const {
    const std::string_view id = profile.id;
    const std::string_view file = file_name(scene_file_);
    for (const std::string_view mark : MINOR_MARKS) {
        if (starts_a_word(id, mark) || starts_a_word(file, mark)) return true;
    }
    return body_scale < 0.8;
}

void NPCBase::fade_in(double duration) { NpcFade::start(*this, duration); }

}  // namespace game
