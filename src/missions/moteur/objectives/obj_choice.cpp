/*
 * Puts a question with its options to the mission service and turns the chosen index into the fact
 * "choix" and, if the option has a "suivant", a jump to another step. _begin sends the options in
 * list order, and choose indexes that same list. step only watches chosen, and cleanup replaces
 * the question with an empty one.
 */
#include "src/missions/moteur/objectives/obj_choice.h"

#include <string>
#include <vector>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjChoice::_begin() {
    if (!service() || !run()) return;
    std::vector<std::string> options;
    for (const Json& option : list_of(params(), "options")) {
        const Json* text = find_key(option, "texte");
        // Without a text the id is shown, so the option keeps its slot and later indices still
        // match.
        options.push_back(text ? run()->text(*text) : text_of(option, "id"));
    }
    const Json* question = find_key(params(), "question");
    service()->ask(text_of(params(), "qui"), question ? run()->text(*question) : std::string(), options);
}

void ObjChoice::choose(int index) {
    const Json& options = list_of(params(), "options");
    // The first valid answer stands; -1 means none yet, so 0 counts as an answer.
    if (chosen >= 0 || index < 0 || static_cast<size_t>(index) >= options.size() || !run()) return;
    chosen = index;
    const Json& option = options[static_cast<size_t>(index)];
    const Json* id = find_key(option, "id");
    // Without a string id, the second option gives the text "1".
    run()->facts["choix"] = id && id->is_string() ? id->get<std::string>() : std::to_string(index);
    const std::string next = text_of(option, "suivant");
    if (!next.empty()) run()->next_step = next;
}

MissionObjective::Status ObjChoice::step(double /*dt*/) { return chosen >= 0 ? Status::DONE : Status::RUNNING; }

std::string ObjChoice::progress() const {
    return step_rules::goal_or(*this, words("choix", {std::to_string(list_of(params(), "options").size())}));
}

void ObjChoice::cleanup() {
    MissionObjective::cleanup();
    if (service()) service()->ask("", "", {});
}

}  // namespace game::missions
