/*
 * Makes the target car once the player is near its place, then waits for the player to sit in it.
 * That moment settles the step: being seen is recorded and reported, and fails the step only under
 * "sans_etre_vu".
 */
#include "src/missions/moteur/objectives/obj_steal.h"

#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjSteal::_begin() {
    id = text_of(params(), "cible", "cible");
    place = step_rules::resolve_param(*this, "lieu", true);
}

NodeRef ObjSteal::car() const { return run() ? run()->vehicle(id) : NodeRef{}; }

std::string ObjSteal::name_text() const {
    const Json* name = find_key(params(), "nom");
    return name && run() ? run()->text(*name) : words("la_voiture");
}

MissionObjective::Status ObjSteal::step(double /*dt*/) {
    MissionWorld* world = step_rules::world_of(*this);
    if (!world || !run()) return Status::RUNNING;
    NodeRef stolen = car();
    if (!stolen) {
        // Reached only while the run has no vehicle under `id`; one already recorded is used as it
        // is, whatever the place.
        if (place.empty() || !step_rules::within(place, world->player_xz(), SPAWN_M)) return Status::RUNNING;
        Json opts{{"nom", "Mission_" + run()->id + "_" + id}};
        if (const Json* colour = find_key(params(), "couleur")) opts["couleur"] = *colour;
        // A car the world cannot make yet (its spot not loaded) is asked for again next time.
        stolen = world->spawn_vehicle(place, text_of(params(), "modele", "berline"), opts);
        if (!stolen) return Status::RUNNING;
        // Recording the car is what makes `car()` find it next time, so a second one is not
        // spawned.
        run()->set_vehicle(id, stolen);
    }
    const NodeRef in = world->current_vehicle();
    // Compared by object id, so sitting in another car changes nothing.
    if (!in || in.object_id() != stolen.object_id()) return Status::RUNNING;
    seen = world->police_sees_player() ||
           world->witnesses(world->player_xz(), real_of(params(), "rayon_temoins", WITNESS_M)) > 0;
    // Written before the outcome is chosen, so success and failure both leave 0 or 1.
    run()->facts["vu"] = seen ? 1 : 0;
    if (!seen) return Status::DONE;
    world->report_crime("vol_voiture");
    if (bool_of(params(), "sans_etre_vu", false)) {
        set_fail_reason("vu");
        return Status::FAILED;
    }
    return Status::DONE;
}

Json ObjSteal::guide() const {
    glm::dvec2 xz;
    // Points at the car itself once it exists, wherever it is, and at its place before that.
    if (node_xz(car(), xz)) return Json{{"xz", xz_json(xz)}, {"mode", "pied"}, {"label", name_text()}};
    Json g = step_rules::place_guide(place, "pied");
    if (!g.empty()) g["label"] = name_text();
    return g;
}

std::string ObjSteal::progress() const { return step_rules::goal_or(*this, words("voler_vehicule", {name_text()})); }

}  // namespace game::missions
