/*
 * Turns the home's counters into a done/total pair, and both the end of the step and the progress
 * text follow from that pair. Nothing is accumulated here: the counters are read again on each
 * call, with the starting value kept as a base for the goals that count new colours or nights. The
 * guide follows the same counters, so its destination can change during the step.
 */
#include "src/missions/moteur/objectives/obj_home.h"

#include <algorithm>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjHome::_begin() {
    kind = text_of(params(), "type");
    for (const Json& id : list_of(params(), "meubles")) {
        if (id.is_string()) wanted.push_back(id.get<std::string>());
    }
    number = std::max<int64_t>(0, whole_of(params(), "nombre", kind == "changer_couleur" ? 1 : 0));
    // The counter may already be above zero when the step starts. With a base of 4 and a goal of
    // 2, a count of 5 scores 1 and a count of 6 scores 2.
    if (kind == "changer_couleur") base = count("couleurs");
    if (kind == "dormir") base = count("nuits");
}

int64_t ObjHome::count(std::string_view what, std::string_view id) const {
    return service() ? service()->home_count(what, id) : 0;
}

std::pair<int64_t, int64_t> ObjHome::score() const {
    const auto pieces = static_cast<int64_t>(wanted.size());
    const auto with = [this](std::string_view counter) {
        return static_cast<int64_t>(
            std::count_if(wanted.begin(), wanted.end(), [&](const std::string& id) { return count(counter, id) >= 1; }));
    };
    int64_t done = 0;
    int64_t total = 0;
    if (kind == "acheter_meuble") {
        total = pieces;
        done = with("possede");
    } else if (kind == "rapporter_meubles") {
        total = pieces + 1;
        // The extra point is for having no parcel left, so furniture at home is not enough while
        // "colis" is above zero.
        done = with("chez_moi") + (count("colis") == 0 ? 1 : 0);
    } else if (kind == "placer_meubles") {
        total = pieces + number;
        // A wanted piece can count in both terms: with two wanted ids and number 3, the total of 5
        // needs both of them and three placed pieces overall.
        done = with("pose") + std::min(count("pose"), number);
    } else if (kind == "changer_couleur") {
        total = number;
        done = std::min(count("couleurs") - base, number);
    } else if (kind == "dormir") {
        total = 1;
        done = std::min<int64_t>(count("nuits") - base, 1);
    }
    // A kind matched by no branch keeps a total of 0, which step() takes as done.
    return {std::max<int64_t>(0, done), total};
}

MissionObjective::Status ObjHome::step(double /*dt*/) {
    const auto [done, total] = score();
    return done >= total ? Status::DONE : Status::RUNNING;
}

std::string_view ObjHome::goal_place() const {
    if (kind == "acheter_meuble") return "magasin";
    if (kind == "rapporter_meubles") return count("colis_magasin") > 0 ? "retrait" : "porte";
    // Painting, placing and sleeping happen at home, so the guide disappears once the player is
    // inside.
    return count("dedans") == 1 ? "" : "porte";
}

Json ObjHome::guide() const {
    const std::string_view which = goal_place();
    if (which.empty() || !service()) return Json::object();
    const Json where = service()->home_place(which);
    return step_rules::place_guide(where, "pied");
}

std::string ObjHome::progress() const {
    const std::string text = step_rules::goal_or(*this, words("logement." + kind));
    const auto [done, total] = score();
    return total > 1 ? step_rules::with_count(text, static_cast<int>(done), static_cast<int>(total)) : text;
}

}  // namespace game::missions
