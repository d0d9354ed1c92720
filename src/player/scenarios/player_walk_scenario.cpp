#include "src/player/scenarios/player_walk_scenario.h"

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "src/audio/footstep_audio.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/player/player_animator.h"

namespace game {

engine::Task<void> PlayerWalkScenario::run(ScenarioLauncher& r) {
    const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!player) {
        r._fail("joueur introuvable");
        co_return;
    }
    // The first frame the player sees is already posed: no character standing arms out.
    r._check_posed(*player.get(), "premier plan");
    // The walk crosses a pavement. The street population is drawn anew at each launch and puts
    // its chat groups in the view's foreground, so now and then a pedestrian stands in the way:
    // the player, held against it, stands still and rightly plays idle. The street is emptied
    // for the walk.
    r._clear_pedestrians();
    co_await r._wait_sim(1.0);
    co_await r._capture("1_immobile");
    if (!player) co_return r._fail("joueur introuvable");
    const glm::vec3 start = player->global_position();
    engine::input::Input::action_press("move_forward");
    co_await r._wait_sim(1.5);
    if (!player) co_return r._fail("joueur introuvable");
    // Not awaited: its quarter-second sampling ends during the next wait.
    r.start(r._check_animated(*player.get(), player->character_model(), {"mixamo/walk", "mixamo/run"}));
    // The gaits come from the blend tree, whose clips the check above reads.
    const PlayerAnimator* animator = player->animator();
    r._check(animator && animator->engaged(), "arbre d'animation engagé pour la marche");
    co_await r._capture("2_marche");
    co_await r._wait_sim(1.0);
    engine::input::Input::action_release("move_forward");
    if (!player) co_return r._fail("joueur introuvable");
    const glm::vec3 end = player->global_position();
    const float moved = glm::length(glm::vec2(end.x - start.x, end.z - start.z));
    r._check(moved > MIN_DISTANCE, engine::format("le joueur avance (%.1f m)", moved));
    r._check(player->animations_loaded, "animations chargées");
    r._check(end.y > ScenarioLauncher::_drawn_ground(end) - 0.5, "le joueur reste sur le sol");
    const FootstepAudio* steps = player->footstep_audio();
    r._check(steps && steps->steps_played() > 0,
             engine::format("sons de pas joués (%d, sol : %s)", steps ? steps->steps_played() : 0,
                            steps && !steps->last_surface().empty() ? steps->last_surface().c_str() : "?"));
}

}  // namespace game
