/*
 * Decides whether a mission may go ahead for a given policy and context, and builds the definition
 * that one run uses. The checks of refusal() run in a fixed order and the first that fails gives
 * the reason, so a later one is not looked at. with_variant() works on a copy: the variant is
 * applied first, then the draws, so a place set by both ends with the draw's value. All input
 * comes through the arguments and nothing is kept between calls.
 */
#include "src/missions/bibliotheque/mission_eligibility.h"

#include <algorithm>
#include <limits>

#include "engine/core/rng.h"
#include "src/missions/moteur/mission_conditions.h"
#include "src/missions/moteur/mission_world.h"

namespace game::missions {

namespace {

// Merges alias by alias: places already in the definition stay unless the same alias comes again.
void add_aliases(Json& def, const Json& places) {
    if (!places.is_object()) return;
    Json& lieux = def["lieux"];
    if (!lieux.is_object()) lieux = Json::object();
    for (const auto& [alias, ref] : places.items()) lieux[alias] = ref;
}

}  // namespace

std::string MissionEligibility::refusal(const Json& def, const MissionWorld& policy, const Json& context) {
    const Json* states = find_key(context, "etats");
    const std::string state = text_of(def, "etat");
    // A list under "etats" replaces the default rule: the state must then be in it. Otherwise only
    // "publiee" passes.
    if (states && states->is_array() ? !list_has(*states, state) : state != "publiee") return "etat";
    if (!policy.mission_allowed(def)) return "profil";
    const Json& done = dict_of(context, "faites");
    const Json& prerequis = dict_of(def, "prerequis");
    // An id that is not a string counts as unmet, so a malformed prerequisite blocks the mission.
    for (const Json& id : list_of(prerequis, "missions")) {
        if (!id.is_string() || !done.contains(id.get<std::string>())) return "prerequis";
    }
    const Json& held = list_of(context, "deblocages");
    for (const Json& id : list_of(prerequis, "deblocages")) {
        if (!id.is_string() || !list_has(held, id.get<std::string>())) return "prerequis";
    }
    const std::string id = text_of(def, "id");
    if (done.contains(id)) {
        if (!repeatable(def)) return "faite";
        // Without a current time in the context the delay is not judged. With a last run at hour
        // 10 and a delay of 24, hour 30 is refused (20 < 24) and hour 34 passes.
        if (has_real(context, "maintenant_h")) {
            const double last = real_of(dict_of(dict_of(context, "historique"), id), "derniere_h", -1.0);
            if (last >= 0.0 && real_of(context, "maintenant_h") - last < repeat_delay_h(def)) return "delai";
        }
    }
    if (const Json* facts = find_key(context, "faits")) {
        const MissionConditions::Rank rank = [&policy](std::string_view tone) { return policy.profile_rank(tone); };
        if (!MissionConditions::met(list_of(def, "conditions"), *facts, rank)) return "conditions";
    }
    return {};
}

bool MissionEligibility::repeatable(const Json& def) {
    const Json* r = find_key(def, "repetable");
    return r && r->is_object();
}

double MissionEligibility::repeat_delay_h(const Json& def) {
    if (!repeatable(def)) return std::numeric_limits<double>::infinity();
    return std::max(0.0, real_of(def["repetable"], "delai_h", 0.0));
}

size_t MissionEligibility::draw_index(std::string_view id, std::string_view draw, int64_t n, size_t count) {
    if (count == 0) return 0;
    // The draw's name is part of the key, so two draws of one run are picked separately: "a/b/3"
    // for id a, draw b, run 3.
    const std::string key = std::string(id) + "/" + std::string(draw) + "/" + std::to_string(n);
    return static_cast<size_t>(engine::stable_hash(key) % count);
}

MissionVariant MissionEligibility::with_variant(const Json& def, int64_t n) {
    const Json& variants = repeatable(def) ? list_of(def["repetable"], "variantes") : list_of(Json(), "");
    const Json& draws = dict_of(dict_of(def, "gabarit"), "tirages");
    if (variants.empty() && draws.empty()) return {def, ""};
    MissionVariant out{def, ""};
    Json& copy = out.definition;
    if (!variants.empty()) {
        const auto count = static_cast<int64_t>(variants.size());
        // Keeps the index in range for a negative run number: with 3 variants, n = -1 gives -1,
        // then 2, then 2.
        const int64_t at = ((n % count) + count) % count;
        const Json& v = variants[static_cast<size_t>(at)];
        if (v.is_object()) {
            if (const Json* id = find_key(v, "id")) out.variant = id->is_string() ? id->get<std::string>() : id->dump();
            for (const auto& [key, value] : v.items()) {
                if (key == "id") continue;
                if (key == "lieux") {
                    add_aliases(copy, value);
                } else {
                    // Any other field is replaced whole, not merged.
                    copy[key] = value;
                }
            }
        }
    }
    if (!draws.empty()) {
        const std::string id = text_of(def, "id");
        Json words = Json::object();
        for (const auto& [name, list] : draws.items()) {
            if (!list.is_array() || list.empty()) continue;
            const Json& entry = list[draw_index(id, name, n, list.size())];
            add_aliases(copy, dict_of(entry, "lieux"));
            for (const auto& [word, value] : dict_of(entry, "mots").items()) words[word] = value;
        }
        copy["_mots"] = std::move(words);
    }
    return out;
}

}  // namespace game::missions
