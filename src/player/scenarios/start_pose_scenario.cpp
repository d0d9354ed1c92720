#include "src/player/scenarios/start_pose_scenario.h"

#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/scenes/contracts/start_respawn.h"

namespace game {

namespace {

// World position of a bone as the skinned meshes draw it: its rest place moved by its skin
// matrix, or left at rest while the skeleton has none.
glm::vec3 drawn_bone(const engine::Skeleton3D& sk, std::string_view name) {
    const int bone = sk.find_bone(name);
    if (bone < 0) return glm::vec3(0.0f);
    const glm::vec3 rest = sk.bone_global_rest(bone).origin;
    const auto skin = sk.skin_matrices();
    const glm::vec3 local = static_cast<size_t>(bone) < skin.size() ? glm::vec3(skin[static_cast<size_t>(bone)] * glm::vec4(rest, 1.0f)) : rest;
    return sk.global_transform().xform(local);
}

}  // namespace

engine::Task<void> StartPoseScenario::run(ScenarioLauncher& r) {
    engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!player) co_return r._fail("joueur introuvable");
    auto* start = dynamic_cast<StartRespawn*>(r.tree()->current_scene());
    if (!r._check(start != nullptr, "scène principale (départ)")) co_return;
    engine::Skeleton3D* sk = player->skeleton();
    if (!r._check(sk && player->animations_loaded, "squelette et animations du joueur")) co_return;
    // As at launch: the body held, high above the start, its character in the rest pose.
    player->set_process_mode(engine::ProcessMode::disabled);
    player->place_at(glm::dvec3(player->global_position()) + glm::dvec3(0.0, 30.0, 0.0), 0.0);
    sk->reset_bone_poses();
    sk->run_pose_pass(0.0);
    start->respawn_at_start();
    co_await r._wait_sim(0.1);
    if (!player) co_return r._fail("joueur disparu");
    sk = player->skeleton();
    const glm::vec3 at = player->global_position();
    const double ground = ScenarioLauncher::_drawn_ground(at);
    bool feet = sk != nullptr;
    std::string heights;
    for (const char* foot : {"mixamorig_LeftFoot", "mixamorig_RightFoot"}) {
        const double y = sk ? drawn_bone(*sk, foot).y - ground : 99.0;
        feet = feet && y <= FEET_ABOVE && y >= -FEET_BELOW;
        heights += engine::format("%s%.2f", heights.empty() ? "" : ", ", y);
    }
    bool arms = sk != nullptr;
    std::string hangs;
    for (const char* side : {"Left", "Right"}) {
        const std::string s = side;
        const double hang = sk ? drawn_bone(*sk, "mixamorig_" + s + "Arm").y - drawn_bone(*sk, "mixamorig_" + s + "Hand").y : 0.0;
        arms = arms && hang >= ARM_HANG;
        hangs += engine::format("%s%.2f", hangs.empty() ? "" : ", ", hang);
    }
    co_await r._capture("joueur_depart");
    if (player) player->set_process_mode(engine::ProcessMode::inherit);
    r._check(player && player->get_current_state() == "Idle", "le joueur est posé debout (Idle)");
    r._check(feet, engine::format("pieds dessinés sur le sol dès la première image (%s m)", heights.c_str()));
    r._check(arms, engine::format("bras baissés, pas de pose en T (mains %s m sous les épaules)", hangs.c_str()));
}

}  // namespace game
