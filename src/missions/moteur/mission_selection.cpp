/*
 * Scores mission definitions against the player's situation and draws some of them at random in
 * proportion to the score. pick sorts the candidates, weighs each once, then draws one at a time
 * without putting it back, favouring main themes not yet drawn. The weight is a product of
 * independent factors, and level supplies the player figure that a caller can pass back as
 * "niveau" in the context.
 */
#include "src/missions/moteur/mission_selection.h"

#include <algorithm>

#include "engine/core/rng.h"

namespace game::missions {

namespace {

// A mission counts as rare as soon as one of its conditions tests a fact from RARE_FACTS.
bool rare(const Json& definition) {
    for (const Json& c : list_of(definition, "conditions")) {
        const std::string fact = text_of(c, "fait");
        for (const char* name : MissionSelection::RARE_FACTS) {
            if (fact == name) return true;
        }
    }
    return false;
}

// The distance of one candidate: the context's number, or its entry of a table by id.
double distance_of(const Json& definition, const Json& context) {
    const Json* distances = find_key(context, "distance");
    if (distances && distances->is_object()) return real_of(*distances, text_of(definition, "id"), -1.0);
    // The fallback of -1 means unknown, and weight_at then gives no bonus for being near.
    return real_of(context, "distance", -1.0);
}

// The factors multiply, so their order does not matter. A rare mission never won, 800 m away,
// weighs 3 * 4 * 1.5 = 18; one already won, played lately and sharing the last theme weighs 0.5 *
// 0.2 * 0.3 = 0.03.
double weight_at(const Json& definition, const Json& context, double distance) {
    const std::string id = text_of(definition, "id");
    double w = 1.0;
    w *= whole_of(dict_of(dict_of(context, "historique"), id), "reussites") > 0 ? MissionSelection::DONE_AGAIN
                                                                              : MissionSelection::NEVER_DONE;
    if (list_has(list_of(context, "recentes"), id)) w *= MissionSelection::RECENT;
    const Json* last_theme = find_key(context, "dernier_theme");
    if (last_theme && last_theme->is_string() && !last_theme->get_ref<const std::string&>().empty() &&
        list_has(list_of(definition, "themes"), last_theme->get_ref<const std::string&>())) {
        w *= MissionSelection::SAME_THEME;
    }
    if (rare(definition)) w *= MissionSelection::OPPORTUNITY;
    if (distance >= 0.0 && distance < MissionSelection::NEAR_M) w *= MissionSelection::NEAR;
    const double level = real_of(context, "niveau", 0.0);
    // Level 0 means nothing won yet and brings no penalty. The gap must exceed HARD_GAP: at level
    // 2, difficulty 4 keeps its weight and 4.5 is multiplied by 0.3.
    if (level > 0.0 && real_of(definition, "difficulte", 1.0) - level > MissionSelection::HARD_GAP) {
        w *= MissionSelection::HARD;
    }
    // A weight above zero leaves every candidate some chance in the draw.
    return std::max(w, MissionSelection::LOWEST);
}

}  // namespace

std::string MissionSelection::main_theme(const Json& definition) {
    const Json& themes = list_of(definition, "themes");
    return !themes.empty() && themes[0].is_string() ? themes[0].get<std::string>() : "";
}

double MissionSelection::weight(const Json& definition, const Json& context) {
    return weight_at(definition, context, distance_of(definition, context));
}

std::vector<Json> MissionSelection::pick(const std::vector<Json>& candidates, const Json& context, int count,
                                         int64_t seed) {
    engine::Rng rng(static_cast<uint64_t>(seed));
    std::vector<Json> left = candidates;
    // Sorting by id makes the draw independent of the order in which the candidates arrive.
    std::stable_sort(left.begin(), left.end(),
                     [](const Json& a, const Json& b) { return text_of(a, "id") < text_of(b, "id"); });
    std::vector<double> weights;
    weights.reserve(left.size());
    // Weights are worked out once and are not changed by earlier picks. weights[i] belongs to
    // left[i], so both lists must lose the same position after a pick.
    for (const Json& c : left) weights.push_back(weight(c, context));
    std::vector<std::string> used;
    std::vector<Json> picked;
    while (static_cast<int>(picked.size()) < count && !left.empty()) {
        std::vector<size_t> pool;
        for (size_t i = 0; i < left.size(); ++i) {
            if (std::find(used.begin(), used.end(), main_theme(left[i])) == used.end()) pool.push_back(i);
        }
        // When every remaining theme has been used, all that is left may be drawn, so the count is
        // still reached if there are enough candidates. Missions without a theme share the theme
        // "".
        if (pool.empty()) {
            for (size_t i = 0; i < left.size(); ++i) pool.push_back(i);
        }
        double total = 0.0;
        for (const size_t i : pool) total += weights[i];
        // The roll is a point along the weights laid end to end. With weights 3, 0.5 and 1.5, a
        // roll of 3.3 leaves 0.3 after the first and -0.2 after the second, which is chosen.
        double roll = rng.next_double() * total;
        // The last of the pool is taken if rounding leaves the roll slightly above 0 after all the
        // subtractions.
        size_t chosen = pool.back();
        for (const size_t i : pool) {
            roll -= weights[i];
            if (roll <= 0.0) {
                chosen = i;
                break;
            }
        }
        // The theme must be read before the next line moves the definition away.
        used.push_back(main_theme(left[chosen]));
        picked.push_back(std::move(left[chosen]));
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(chosen));
        weights.erase(weights.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
    return picked;
}

double MissionSelection::level(const Json& history, const Json& index) {
    double sum = 0.0;
    int count = 0;
    if (!history.is_object()) return 0.0;
    for (const auto& [id, entry] : history.items()) {
        const Json* def = find_key(index, id);
        // A mission counts once however often it was won: difficulties 2 and 3 give 2.5, even with
        // ten wins on the first.
        if (!def || whole_of(entry, "reussites") <= 0) continue;
        sum += real_of(*def, "difficulte", 1.0);
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

}  // namespace game::missions
