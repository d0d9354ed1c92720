/*
 * Labels a stretch of the running game as one measurement phase, then checks what the frame
 * statistics recorded for it. The phase name is set before the wait and cleared after it, so the
 * later checks and reports do not add frames to it. Missing objects end the run at once, while
 * failed checks on the results let it go on to print the reports.
 */
#include "src/temps/scenarios/frame_measure_scenario.h"

#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/contracts/player_character.h"
#include "src/temps/frame_perf.h"

namespace game {

engine::Task<void> FrameMeasureScenario::run(ScenarioLauncher& r) {
    engine::SceneTree* tree = r.tree();
    const engine::ObjectRef<FramePerf> perf(dynamic_cast<FramePerf*>(tree->root()->find_child(FramePerf::NODE_NAME)));
    if (!perf) co_return r._fail("pas de FramePerf à la racine (--frame-perf, ou « streaming » dans la liste)");
    FrameTimeline* timeline = perf->timeline();
    if (!timeline || timeline->parent() != perf.get() || timeline->name() != FrameTimeline::NODE_NAME) {
        co_return r._fail("FramePerf sans sa FrameTimeline");
    }
    perf->phase = std::string(PHASE);
    co_await r._wait_sim(DURATION);
    // The node can disappear while the coroutine waits, so the reference is tested again before
    // use.
    if (!perf) co_return r._fail("FramePerf disparu");
    perf->phase.clear();

    // The real player's nodes carry the branch tag of "Main/Player".
    const engine::Node* player = tree->registered(PlayerCharacter::NODE_NAME);
    if (!player) co_return r._fail("joueur introuvable");
    const std::string key = player->parent() ? player->parent()->name() + "/" + player->name() : "";
    const uint16_t tag = perf->timeline()->tag_of(key);
    // Tag 0 counts as "no such branch". It is tested first, since a player without a tag would
    // otherwise match an unknown key.
    if (tag == 0) r._fail("pas de branche " + key);
    else if (player->branch_tag() != tag) r._fail("le joueur ne porte pas l'étiquette de " + key);

    const auto measured = perf->summary(PHASE);
    // 35 s of game time at 60 ticks per second: about 2100 frames, fewer when frames run long.
    if (!measured || measured->frames < 100) {
        r._fail(engine::format("%d images dans la phase %s", measured ? measured->frames : 0, std::string(PHASE).c_str()));
    }
    if (!perf->summary("démarrage")) r._fail("aucune image de démarrage");
    for (const std::string& phase : perf->phases()) engine::log::report(perf->report(phase));
}

}  // namespace game
