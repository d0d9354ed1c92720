/*
 * Plays a list of lines one after the other, each for a time that grows with its length. The phase
 * goes from APPROACH to LINES to DONE, and _begin skips APPROACH unless the step is a "parler_a"
 * without a talk already noted on the run. next_line is the one place that moves to another line
 * or ends the list; step calls it when the time is up or a skip is waiting. The hint, the talk
 * target and the action share can_talk, so they agree on when the player is near enough.
 */
#include "src/missions/moteur/objectives/obj_dialogue.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjDialogue::_begin() {
    role = text_of(params(), "acteur");
    MissionRun* r = run();
    const bool talked = r && r->talked.is_object() && r->talked.contains(role);
    if (text_of(params(), "type") == "parler_a" && !talked) {
        phase = Phase::APPROACH;
        return;
    }
    // The noted talk is used up here, so it cannot also open a later "parler_a" with the same
    // actor.
    if (r && r->talked.is_object()) r->talked.erase(role);
    phase = Phase::LINES;
    next_line();
}

void ObjDialogue::next_line() {
    const Json& lines = list_of(params(), "lignes");
    // line starts at -1, so the first call shows entry 0. With an empty list the first call
    // already ends the dialogue.
    ++line;
    if (line < 0 || static_cast<size_t>(line) >= lines.size()) {
        phase = Phase::DONE;
        if (service()) service()->say("", "");
        return;
    }
    const Json& entry = lines[static_cast<size_t>(line)];
    const Json* text = find_key(entry, "texte");
    const std::string said = text && run() ? run()->text(*text) : std::string();
    // A line of 40 characters stays for 2.5 + 40 * 0.045 = 4.3 s.
    line_left = LINE_S + PER_CHAR_S * static_cast<double>(step_rules::characters(said));
    if (service()) service()->say(text_of(entry, "qui"), said);
}

MissionObjective::Status ObjDialogue::step(double dt) {
    switch (phase) {
        case Phase::APPROACH:
            return Status::RUNNING;
        case Phase::LINES:
            line_left -= dt;
            // The flag is cleared before the next line starts, so one skip ends one line. Several
            // presses between two steps also count as one.
            if (skip_pending || line_left <= 0.0) {
                skip_pending = false;
                next_line();
            }
            return phase == Phase::DONE ? Status::DONE : Status::RUNNING;
        case Phase::DONE:
            break;
    }
    return Status::DONE;
}

void ObjDialogue::skip() {
    if (phase == Phase::APPROACH) {
        phase = Phase::LINES;
        next_line();
    } else if (phase == Phase::LINES) {
        skip_pending = true;
    }
}

bool ObjDialogue::can_talk(glm::dvec2 at) const {
    if (phase != Phase::APPROACH || !run()) return false;
    glm::dvec2 xz;
    // Without a position for the actor there is no talking, even if guide can still point to a
    // recorded place.
    return node_xz(run()->actor(role), xz) && glm::distance(xz, at) < TALK_RADIUS;
}

bool ObjDialogue::on_action(glm::dvec2 at) {
    if (can_talk(at)) {
        skip();
        return true;
    }
    // Once the lines run, the action is taken wherever the player stands.
    if (phase == Phase::LINES) {
        skip_pending = true;
        return true;
    }
    return false;
}

std::string ObjDialogue::action_hint(glm::dvec2 at) const {
    return can_talk(at) ? words("action.parler", {run()->actor_name(role)}) : "";
}

std::string ObjDialogue::talk_target(glm::dvec2 at) const { return can_talk(at) ? run()->actor_name(role) : ""; }

Json ObjDialogue::guide() const {
    if (phase != Phase::APPROACH || !run()) return Json::object();
    glm::dvec2 xz;
    bool found = node_xz(run()->actor(role), xz);
    // The actor's node has no position to give, so the place recorded for the role is used,
    // provided its coordinates are finite.
    if (!found) {
        for (const auto& [r, where] : run()->actor_places) {
            if (r == role && xz_of(where, "xz", xz) && std::isfinite(xz.x) && std::isfinite(xz.y)) found = true;
        }
    }
    if (!found) return Json::object();
    return Json{{"xz", xz_json(xz)}, {"mode", "pied"}, {"label", run()->actor_name(role)}};
}

std::string ObjDialogue::progress() const {
    if (phase != Phase::APPROACH || !run()) return "";
    return step_rules::goal_or(*this, words("parler_a", {run()->actor_name(role)}));
}

void ObjDialogue::cleanup() {
    MissionObjective::cleanup();
    // In DONE next_line has already cleared the line; a step stopped midway must do it here.
    if (phase == Phase::LINES && service()) service()->say("", "");
}

}  // namespace game::missions
