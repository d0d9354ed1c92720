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

// Whether the skinned character stands: both feet on the drawn ground and the arms hanging; the
// heights go to `heights` and `hangs`.
bool posed(const engine::Skeleton3D* sk, double ground, std::string& heights, std::string& hangs, bool& feet, bool& arms) {
    heights.clear();
    hangs.clear();
    feet = sk != nullptr;
    for (const char* foot : {"mixamorig_LeftFoot", "mixamorig_RightFoot"}) {
        const double y = sk ? drawn_bone(*sk, foot).y - ground : 99.0;
        feet = feet && y <= StartPoseScenario::FEET_ABOVE && y >= -StartPoseScenario::FEET_BELOW;
        heights += engine::format("%s%.2f", heights.empty() ? "" : ", ", y);
    }
    arms = sk != nullptr;
    for (const char* side : {"Left", "Right"}) {
        const std::string s = side;
        const double hang = sk ? drawn_bone(*sk, "mixamorig_" + s + "Arm").y - drawn_bone(*sk, "mixamorig_" + s + "Hand").y : 0.0;
        arms = arms && hang >= StartPoseScenario::ARM_HANG;
        hangs += engine::format("%s%.2f", hangs.empty() ? "" : ", ", hang);
    }
    return feet && arms;
}

}  // namespace

engine::Task<void> StartPoseScenario::run(ScenarioLauncher& r) {
    engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!player) co_return r._fail("joueur introuvable");
    auto* start = dynamic_cast<StartRespawn*>(r.tree()->current_scene());
    if (!r._check(start != nullptr, "scène principale (départ)")) co_return;
    engine::Skeleton3D* sk = player->skeleton();
    if (!r._check(sk && player->animations_loaded, "squelette et animations du joueur")) co_return;
    // As at launch: the body has begun to fall from where it was made, then the loading screen
    // holds it, its character in the rest pose.
    player->place_at(glm::dvec3(player->global_position()) + glm::dvec3(0.0, FALL_FROM, 0.0), 0.0);
    player->change_state("Fall");
    co_await r._wait_sim(FALL_TIME);
    if (!player) co_return r._fail("joueur disparu");
    r._check(player->get_current_state() == "Fall", "le joueur tombe d'abord, comme au lancement");
    player->set_process_mode(engine::ProcessMode::disabled);
    sk = player->skeleton();
    if (sk) {
        sk->reset_bone_poses();
        sk->run_pose_pass(0.0);
    }
    start->respawn_at_start();
    co_await r._wait_sim(0.1);
    if (!player) co_return r._fail("joueur disparu");
    std::string heights, hangs;
    bool feet = false, arms = false;
    posed(player->skeleton(), ScenarioLauncher::_drawn_ground(player->global_position()), heights, hangs, feet, arms);
    co_await r._capture("joueur_depart");
    if (!player) co_return r._fail("joueur disparu");
    r._check(player->get_current_state() == "Idle", "le joueur est posé debout (Idle)");
    r._check(feet, engine::format("pieds dessinés sur le sol dès la première image (%s m)", heights.c_str()));
    r._check(arms, engine::format("bras baissés, pas de pose en T (mains %s m sous les épaules)", hangs.c_str()));

    // Then the game starts: from its first tick on, the body stands and stays posed.
    player->set_process_mode(engine::ProcessMode::inherit);
    int ticks = 0, airborne = 0, unposed = 0;
    std::string first_bad;
    while (ticks < RELEASED_TICKS) {
        co_await engine::physics_frame();
        if (!player) co_return r._fail("joueur disparu");
        ++ticks;
        const std::string& state = player->get_current_state();
        if (state == "Fall" || state == "Jump") ++airborne;
        if (!posed(player->skeleton(), ScenarioLauncher::_drawn_ground(player->global_position()), heights, hangs, feet, arms)) {
            if (unposed++ == 0) first_bad = engine::format("tick %d : pieds %s m, mains %s m", ticks, heights.c_str(), hangs.c_str());
        }
    }
    r._check(airborne == 0, engine::format("debout dès le premier pas de jeu, sans chute (%d pas sur %d en l'air)", airborne, ticks));
    r._check(unposed == 0, engine::format("posé à chaque pas de jeu (%d pas sur %d hors pose%s%s)", unposed, ticks,
                                          first_bad.empty() ? "" : ", d'abord ", first_bad.c_str()));
}

}  // namespace game
