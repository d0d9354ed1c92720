/*
 * Walks one mission definition and collects a message for each problem found, without stopping at
 * the first. The schema is tested first, because the later checks index it without looking again;
 * then the mission's required keys, because the rest reads them directly. After that a single
 * ordered pass gathers aliases, audiences, roles and step ids into members, and the checks that
 * follow look references up in them. Steps, groups, conditions, variants, draws, encounters and
 * rewards each have their own method, and all of them append to the same message list, so the call
 * order is the message order.
 */
#include "src/missions/bibliotheque/mission_validation.h"

#include <algorithm>
#include <array>

#include "src/missions/bibliotheque/mission_texts.h"
#include "src/missions/moteur/mission_registry.h"
#include "src/missions/moteur/mission_wording.h"
#include "src/missions/moteur/mission_world.h"

namespace game::missions {

namespace {

// Facts that are sets: they only hold or lack a member.
constexpr std::array<std::string_view, 3> SET_FACTS = {"faite", "debloque", "rencontre"};
// Compared with the operator text of a condition; conditions() refuses these four where the fact
// or value has no order, while the schema's other operators pass.
constexpr std::array<std::string_view, 4> ORDER_OPS = {"<", "<=", ">=", ">"};
// The same six names as VARIANT_KEYS in the header: this array decides what is accepted and the
// header's text is what the message prints, so a change to one has to be made in the other.
constexpr std::array<std::string_view, 6> VARIANT_KEY_LIST = {"id", "titre", "resume", "lieux", "recompense", "textes"};

// Keys whose lists the checks read, and the two objects.
constexpr std::array<std::string_view, 13> SCHEMA_LISTS = {
    "requis", "etats", "publics", "donneurs", "etapes_communes", "modes_deplacement", "genres_vehicule",
    "reseaux", "actions_chrono", "modes_groupe", "modeles_vehicule", "faits", "operateurs"};
// Keys that top_level() and reward() read with def["..."] on a const object, where an absent key
// has no defined result. schema_gap() insists that "requis" holds them, so a mission lacking one
// is turned away before those reads. A new direct read of a key belongs here too.
constexpr std::array<std::string_view, 8> CORE_KEYS = {"version", "etat",    "titre", "publics",
                                                       "contenu", "donneur", "etapes", "recompense"};
// Optional lists in a step type's schema. Their entries are names of step parameters, not places
// or roles themselves: step() takes each name, reads that parameter in the step and checks what it
// holds.
constexpr std::array<std::string_view, 5> SPEC_LISTS = {"lieux", "listes_lieux", "listes_lieux_facultatives",
                                                        "acteurs", "listes_acteurs"};

std::string q(std::string_view s) { return "« " + std::string(s) + " »"; }
std::string shown(const Json& v) { return MissionWording::shown(v); }

// Gives the items separated by commas, so ["a", "b"] becomes "a, b". A value that is not a list
// gives an empty text, which lets callers put mission data of the wrong kind into a message.
std::string joined(const Json& list) {
    std::string out;
    if (!list.is_array()) return out;
    for (const Json& item : list) {
        if (!out.empty()) out += ", ";
        out += shown(item);
    }
    return out;
}

// Compares by content, so it serves both the constant arrays of string views and the member
// vectors of strings.
template <class C>
bool contains(const C& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The value is a text held by the schema's list.
bool in_list(const Json& list, const Json& v) { return v.is_string() && list_has(list, v.get_ref<const std::string&>()); }

// Used for names inside messages: a missing key and a value shown as empty text both give the
// fallback, so a label reads "étape 2 (?)" rather than having empty brackets.
std::string text_or(const Json& d, std::string_view key, std::string_view fallback) {
    const Json* v = find_key(d, key);
    if (!v) return std::string(fallback);
    const std::string s = shown(*v);
    return s.empty() ? std::string(fallback) : s;
}

}  // namespace

// Schema, world and texts are kept as references and must outlive this object; only the schema's
// name is copied.
MissionValidation::MissionValidation(const Json& schema, const MissionWorld& world, const MissionTexts& texts,
                                     std::string_view schema_name)
    : schema_(schema), world_(world), texts_(texts), schema_name_(schema_name) {}

// Goes from the general to the particular, as each part relies on the one before: lists first,
// then the content of "requis", then the two objects, then what is inside them. Only the first gap
// is returned, and whatever passes here is indexed without a further test by the other methods.
std::string MissionValidation::schema_gap(const Json& schema) {
    if (!schema.is_object() || schema.empty()) return "requis";
    for (const std::string_view key : SCHEMA_LISTS) {
        // The key has to be present and a list; an empty list is enough here.
        if (!list_of(schema, key).is_array() || !find_key(schema, key) || !find_key(schema, key)->is_array()) {
            return std::string(key);
        }
    }
    for (const std::string_view key : CORE_KEYS) {
        if (!list_has(list_of(schema, "requis"), key)) return "requis";
    }
    for (const std::string_view key : {std::string_view("echecs"), std::string_view("etapes")}) {
        const Json* v = find_key(schema, key);
        if (!v || !v->is_object()) return std::string(key);
    }
    // Each failure type maps to the list of parameters it requires, which top_level() iterates.
    // Indexing the const schema is defined here because the loop above has established that both
    // objects exist.
    for (const auto& [type, rule] : schema["echecs"].items()) {
        if (!rule.is_array()) return "echecs";
    }
    for (const auto& [type, step_schema] : schema["etapes"].items()) {
        if (!step_schema.is_object()) return "etapes";
        // Both lists are compulsory for each step type, even when empty, because step() reads them
        // with an index rather than a lookup.
        for (const char* key : {"requis", "options"}) {
            const Json* v = find_key(step_schema, key);
            if (!v || !v->is_array()) return "etapes";
        }
        // These may be missing, and the matching check in step() then has nothing to go through.
        // Present with another kind, they count as a gap in "etapes".
        for (const std::string_view key : SPEC_LISTS) {
            const Json* v = find_key(step_schema, key);
            if (v && !v->is_array()) return "etapes";
        }
    }
    if (!has_real(schema, "recompense_max")) return "recompense_max";
    return {};
}

// Returns the messages by moving them out of the member. The clear at the start therefore also
// brings the vector back to a known state after an earlier run.
std::vector<std::string> MissionValidation::run(const Json& def) {
    out_.clear();
    // An incomplete schema ends the run with a single message about the schema, since no finding
    // about the mission could be relied on and the checks would index keys that do not exist.
    const std::string gap = schema_gap(schema_);
    if (!gap.empty()) {
        out_.push_back("schéma " + schema_name_ + " absent ou incomplet (" + q(gap) + ") : aucune mission ne peut être vérifiée");
        return std::move(out_);
    }
    if (!def.is_object()) {
        out_.push_back("la mission doit être un objet");
        return std::move(out_);
    }
    top_level(def);
    return std::move(out_);
}

// With an empty `where` the key opens the message, as for a top-level field; otherwise the label
// comes first, for example "récompense : « bonus » : ...". Callers decide themselves whether to go
// on after it.
void MissionValidation::wrong_kind(const std::string& where, std::string_view key) {
    out_.push_back(where.empty() ? q(key) + " : valeur d'un type inattendu"
                                 : where + " : " + q(key) + " : valeur d'un type inattendu");
}

// The kind is tested before the text is taken by reference, because get_ref throws on a value that
// is not a string. A number or null is simply unresolved.
bool MissionValidation::resolves(const Json& ref, const Json& aliases) const {
    return ref.is_string() && world_.place_known(ref.get_ref<const std::string&>(), aliases);
}

// Depends on step_ids_, which top_level() fills from the mission's own step list. The ids of
// sub-steps are not in it, so a reference to a sub-step is reported as unknown.
bool MissionValidation::is_step_id(const Json& v) const { return v.is_string() && contains(step_ids_, v.get<std::string>()); }
bool MissionValidation::is_role(const Json& v) const { return v.is_string() && contains(roles_, v.get<std::string>()); }

// Adds one message for each audience left without a text, with the tone appended to
// `message_start`, which is why the callers' texts end in "pour ". A mission for "enfant" and
// "adulte" whose text has neither gets two messages.
void MissionValidation::texts_for_publics(const Json& value, const std::string& message_start) {
    for (const std::string& tone : publics_) {
        if (!texts_.has_text(value, tone)) out_.push_back(message_start + tone);
    }
}

// Runs the numbered checks in order. The order matters beyond the messages: roles_ has to be
// filled before the giver and the steps are checked, and step_ids_ before anything that refers to
// a step.
void MissionValidation::top_level(const Json& def) {
    // 1. required keys
    for (const Json& key : schema_["requis"]) {
        // Only presence counts here; a key holding null passes and is left to the check of its own
        // field.
        if (key.is_string() && !def.contains(key.get<std::string>())) {
            out_.push_back("champ requis manquant : " + q(key.get<std::string>()));
        }
    }
    // The list was cleared by run(), so anything in it now is a missing required key. Going on
    // would index keys the const definition does not have.
    if (!out_.empty()) return;

    const Json* lieux = find_key(def, "lieux");
    if (lieux && lieux->is_object()) aliases_ = *lieux;
    publics_.clear();
    // Gathered ahead of the audience check because the content rule and the text checks read it.
    // Entries that are not texts are left out here and reported by check 4, which goes through the
    // original list.
    for (const Json& p : list_of(def, "publics")) {
        if (p.is_string()) publics_.push_back(p.get<std::string>());
    }

    // 2. version
    const Json& version = def["version"];
    if (!version.is_number() || whole_from(version, 0) != 1) {
        out_.push_back("version " + shown(version) + " (attendue : 1)");
    }
    // 3. state
    if (!in_list(schema_["etats"], def["etat"])) {
        out_.push_back("état inconnu " + q(shown(def["etat"])) + " (permis : " + joined(schema_["etats"]) + ")");
    }
    // 4. audiences
    const Json& publics = def["publics"];
    if (!publics.is_array() || publics.empty()) {
        out_.push_back("aucun public");
    } else {
        for (const Json& p : publics) {
            // An unknown audience is reported but stays in publics_, so the text checks below
            // still ask for its wording.
            if (!in_list(schema_["publics"], p)) out_.push_back("public inconnu " + q(shown(p)));
        }
    }
    // 5. content for children
    const Json& contenu = def["contenu"];
    if (!contenu.is_array()) wrong_kind("", "contenu");
    if (contains(publics_, "enfant") && !world_.content_allowed_for("enfant", contenu)) {
        out_.push_back("contenu interdit au public enfant : " + joined(contenu));
    }
    // 6. title
    if (texts_.text(def["titre"], "enfant").empty()) out_.push_back("titre vide");
    // 7. aliases
    if (lieux && !lieux->is_object()) wrong_kind("", "lieux");
    // Each alias is resolved with the whole alias map at hand, not just the entries that come
    // before it.
    for (const auto& [alias, ref] : aliases_.items()) {
        if (!resolves(ref)) out_.push_back("lieu " + q(alias) + " : référence non résolue (" + shown(ref) + ")");
    }
    // 8. giver
    const Json& donneur = def["donneur"];
    const std::string giver_type = text_of(donneur, "type");
    if (!list_has(schema_["donneurs"], giver_type)) {
        out_.push_back("donneur inconnu " + q(giver_type) + " (permis : " + joined(schema_["donneurs"]) + ")");
    }
    // 9. actors
    roles_.clear();
    const Json* acteurs = find_key(def, "acteurs");
    if (acteurs && !acteurs->is_array()) wrong_kind("", "acteurs");
    for (const Json& a : list_of(def, "acteurs")) {
        if (!a.is_object()) {
            wrong_kind("", "acteurs");
            continue;
        }
        const Json* role = find_key(a, "role");
        // The role is recorded before the actor's place is checked. An actor with a bad place thus
        // yields one message about the place and does not make each step naming that role fail as
        // well.
        if (role && role->is_string()) roles_.push_back(role->get<std::string>());
        const Json* where = find_key(a, "lieu");
        if (!resolves(where ? *where : Json(""))) {
            out_.push_back("acteur " + q(text_or(a, "role", "?")) + " : lieu non résolu");
        }
    }
    // 10. street giver
    if (giver_type == "pnj") {
        // Only a "pnj" giver must name an actor and a place. The actor has to be one of the roles
        // collected just above, so this check cannot move ahead of the actors.
        const Json* role = find_key(donneur, "acteur");
        if (!role || !is_role(*role)) out_.push_back("donneur : acteur inconnu " + q(role ? shown(*role) : ""));
        const Json* where = find_key(donneur, "lieu");
        if (!where || !resolves(*where)) out_.push_back("donneur : lieu non résolu");
    }
    // 11. steps and their ids
    const Json& etapes = def["etapes"];
    step_ids_.clear();
    if (!etapes.is_array() || etapes.empty()) {
        out_.push_back("aucune étape");
    } else {
        // One message covers the whole mission however many ids are missing or repeated. With ids
        // "a", "b", "a" the third sets the flag, and step_ids_ keeps "a" and "b" once each.
        bool clash = false;
        for (const Json& s : etapes) {
            const Json* id = find_key(s, "id");
            if (!id || !id->is_string() || contains(step_ids_, id->get<std::string>())) {
                clash = true;
                continue;
            }
            step_ids_.push_back(id->get<std::string>());
        }
        if (clash) out_.push_back("chaque étape doit avoir un identifiant unique (« id »)");
        // 12. each step
        int position = 0;
        // A second pass over the steps, because "suivant" may name a step further down: checking
        // while the ids are still being collected would report such forward references as unknown.
        for (const Json& s : etapes) {
            ++position;
            // Positions in labels count from 1, and `sub` is false because these are the mission's
            // own steps.
            step(s, "étape " + std::to_string(position) + " (" + text_or(s, "id", "?") + ")", false);
        }
    }
    // 13. checkpoints
    const Json* reprises = find_key(def, "points_de_reprise");
    if (reprises && !reprises->is_array()) wrong_kind("", "points_de_reprise");
    for (const Json& p : list_of(def, "points_de_reprise")) {
        if (!is_step_id(p)) out_.push_back("point de reprise inconnu " + q(shown(p)));
    }
    // 14. failure rules
    const Json* echecs = find_key(def, "echecs");
    if (echecs && !echecs->is_array()) wrong_kind("", "echecs");
    for (const Json& rule : list_of(def, "echecs")) {
        if (!rule.is_object()) {
            wrong_kind("", "echecs");
            continue;
        }
        const Json* type = find_key(rule, "type");
        const std::string type_text = type ? shown(*type) : "";
        // The lookup is made only when the type is a text. The shown form of a number or another
        // kind goes into the message but is not accepted as a key.
        const Json* wanted = type && type->is_string() ? find_key(schema_["echecs"], type_text) : nullptr;
        if (!wanted) {
            std::string types;
            for (const auto& [name, params] : schema_["echecs"].items()) types += (types.empty() ? "" : ", ") + name;
            out_.push_back("échec inconnu " + q(type_text) + " (permis : " + types + ")");
            continue;
        }
        // The schema gives the required parameters for each failure type; only their presence is
        // tested here. Step references are checked below whichever type the rule has.
        for (const Json& param : *wanted) {
            if (param.is_string() && !rule.contains(param.get<std::string>())) {
                out_.push_back("échec " + q(type_text) + " : paramètre " + q(param.get<std::string>()) + " manquant");
            }
        }
        if (const Json* e = find_key(rule, "etape"); e && !is_step_id(*e)) {
            out_.push_back("échec " + q(type_text) + " : étape inconnue " + q(shown(*e)));
        }
        const Json* steps = find_key(rule, "etapes");
        if (steps && !steps->is_array()) wrong_kind("échec " + q(type_text), "etapes");
        for (const Json& e : list_of(rule, "etapes")) {
            if (!is_step_id(e)) out_.push_back("échec " + q(type_text) + " : étape inconnue " + q(shown(e)));
        }
        if (const Json* from = find_key(rule, "a_partir_de");
            from && !(from->is_string() && MissionTexts::rank(from->get<std::string>()) >= 0)) {
            out_.push_back("échec : a_partir_de inconnu " + q(shown(*from)));
        }
    }
    // 15. conditions of the offer
    if (const Json* c = find_key(def, "conditions")) conditions(*c, "conditions");
    // 16. repeats, then draws
    repeats(def);
    // The presence test guards draws(), which indexes "gabarit" directly.
    if (def.contains("gabarit")) draws(def);
    // 17. encounters, then comments
    lively(def, "rencontres");
    lively(def, "commentaires");
    // 18-19. the reward and its bonuses
    reward(def);
}

// Checks one step or, with `sub` true, one sub-step of a group. A value that is not an object or
// an unknown type ends the check at once, since the accepted parameters depend on the type; later
// problems are gathered together.
void MissionValidation::step(const Json& s, const std::string& label, bool sub) {
    if (!s.is_object()) {
        wrong_kind(label, "etapes");
        return;
    }
    // 1. type
    const Json* type_value = find_key(s, "type");
    const std::string type = type_value && type_value->is_string() ? type_value->get<std::string>() : "";
    const Json* step_schema = find_key(schema_["etapes"], type);
    // The type has to be known to the registry and described in the schema. Either one alone is
    // not enough, so adding a step type means changing both.
    if (MissionRegistry::type_index(type) < 0 || !step_schema) {
        std::string types;
        for (const auto& [name, value] : schema_["etapes"].items()) types += (types.empty() ? "" : ", ") + name;
        out_.push_back(label + " : type inconnu " + q(type_value ? shown(*type_value) : "") + " (types : " + types + ")");
        return;
    }
    const Json& requis = (*step_schema)["requis"];
    const Json& options = (*step_schema)["options"];
    const Json& communes = schema_["etapes_communes"];
    // 2. required parameters
    for (const Json& name : requis) {
        if (name.is_string() && !s.contains(name.get<std::string>())) {
            out_.push_back(label + " : paramètre requis " + q(name.get<std::string>()) + " manquant");
        }
    }
    // 3. unknown parameters
    for (const auto& [key, value] : s.items()) {
        // A parameter is accepted from any of three lists: required, optional or common to all
        // steps. The message lists only the first two; with "lieu" required and "rayon" optional
        // it ends in "accepte : lieu, rayon".
        if (list_has(requis, key) || list_has(options, key) || list_has(communes, key)) continue;
        std::string accepted = joined(requis);
        const std::string more = joined(options);
        if (!accepted.empty() && !more.empty()) accepted += ", ";
        accepted += more;
        out_.push_back(label + " : paramètre inconnu " + q(key) + " (" + type + " accepte : " + accepted + ")");
    }
    // 4-6. places
    for (const Json& name : list_of(*step_schema, "lieux")) {
        // An absent place is passed over here, as the required parameters have already been
        // checked above.
        const Json* ref = name.is_string() ? find_key(s, name.get<std::string>()) : nullptr;
        if (ref && !resolves(*ref)) out_.push_back(label + " : lieu non résolu " + q(shown(*ref)));
    }
    for (const Json& name : list_of(*step_schema, "listes_lieux")) {
        if (!name.is_string()) continue;
        const Json* list = find_key(s, name.get<std::string>());
        if (list && !list->is_array()) {
            wrong_kind(label, name.get<std::string>());
            continue;
        }
        // For these lists, absent and empty are the same problem. In "listes_lieux_facultatives"
        // below, both are accepted, and that is the only difference between the two.
        if (!list || list->empty()) {
            out_.push_back(label + " : " + q(name.get<std::string>()) + " est vide");
            continue;
        }
        for (const Json& ref : *list) {
            if (!resolves(ref)) out_.push_back(label + " : lieu non résolu " + q(shown(ref)));
        }
    }
    for (const Json& name : list_of(*step_schema, "listes_lieux_facultatives")) {
        if (!name.is_string()) continue;
        const Json* list = find_key(s, name.get<std::string>());
        if (!list) continue;
        if (!list->is_array()) {
            wrong_kind(label, name.get<std::string>());
            continue;
        }
        for (const Json& ref : *list) {
            if (!resolves(ref)) out_.push_back(label + " : lieu non résolu " + q(shown(ref)));
        }
    }
    // 7. actors named
    for (const Json& name : list_of(*step_schema, "acteurs")) {
        const Json* role = name.is_string() ? find_key(s, name.get<std::string>()) : nullptr;
        if (role && !is_role(*role)) out_.push_back(label + " : acteur inconnu " + q(shown(*role)));
    }
    for (const Json& name : list_of(*step_schema, "listes_acteurs")) {
        const Json* list = name.is_string() ? find_key(s, name.get<std::string>()) : nullptr;
        if (!list) continue;
        if (!list->is_array()) {
            wrong_kind(label, name.get<std::string>());
            continue;
        }
        for (const Json& role : *list) {
            if (!is_role(role)) out_.push_back(label + " : acteur inconnu " + q(shown(role)));
        }
    }
    // 8. movement mode
    if (const Json* mode = find_key(s, "mode"); mode && type == "aller_a" && !in_list(schema_["modes_deplacement"], *mode)) {
        // Limited to "aller_a" because "mode" has another meaning in a group, where group()
        // compares it with "modes_groupe".
        out_.push_back(label + " : mode inconnu " + q(shown(*mode)));
    }
    // 9-11. unlocks, next step, actors moved
    if (const Json* d = find_key(s, "debloque"); d && !d->is_array()) {
        // Only the kind is checked; the identifiers in the list are not looked up.
        out_.push_back(label + " : « debloque » est une liste d'identifiants");
    }
    if (const Json* next = find_key(s, "suivant"); next && !is_step_id(*next)) {
        out_.push_back(label + " : étape suivante inconnue " + q(shown(*next)));
    }
    if (const Json* moved = find_key(s, "acteurs_places")) {
        if (!moved->is_object()) {
            wrong_kind(label, "acteurs_places");
        } else {
            for (const auto& [role, ref] : moved->items()) {
                // The keys are roles and the values places. Both have to be known, and one shared
                // message covers either fault, so an entry with two faults is reported once.
                if (!contains(roles_, role) || !resolves(ref)) {
                    out_.push_back(label + " : acteur déplacé inconnu ou lieu non résolu");
                }
            }
        }
    }
    // 12. the step's own conditions
    if (const Json* si = find_key(s, "si")) conditions(*si, label + " : si");
    // 13. by type
    if (type == "prendre_vehicule") {
        // An absent kind is accepted, as are an absent network and an absent model below; only a
        // value outside the schema's list is reported.
        if (const Json* g = find_key(s, "genre"); g && !in_list(schema_["genres_vehicule"], *g)) {
            out_.push_back(label + " : genre inconnu " + q(shown(*g)) + " (" + joined(schema_["genres_vehicule"]) + ")");
        }
    } else if (type == "prendre_transport") {
        if (const Json* r = find_key(s, "reseau"); r && !in_list(schema_["reseaux"], *r)) {
            out_.push_back(label + " : réseau inconnu " + q(shown(*r)) + " (" + joined(schema_["reseaux"]) + ")");
        }
    } else if (type == "chrono") {
        const Json* a = find_key(s, "action");
        if (!in_list(schema_["actions_chrono"], a ? *a : Json(""))) {
            // The two words in brackets are fixed text, whereas the test reads "actions_chrono"; a
            // change to that list calls for a change here.
            out_.push_back(label + " : action inconnue " + q(a ? shown(*a) : "") + " (depart, arrivee)");
        }
    } else if (type == "recherche") {
        // Equality of the two presence tests covers both faults: neither given (false == false)
        // and both given (true == true). Exactly one makes them differ and passes.
        if (s.contains("atteindre") == s.contains("rester_sous")) {
            out_.push_back(label + " : « atteindre » ou « rester_sous » (l'un des deux)");
        }
    } else if (type == "neutraliser") {
        const Json* a = find_key(s, "acteurs");
        if (!a || (a->is_array() && a->empty())) out_.push_back(label + " : « acteurs » est vide");
    } else if (type == "suivre_vehicule" || type == "voler_vehicule") {
        if (const Json* m = find_key(s, "modele"); m && !in_list(schema_["modeles_vehicule"], *m)) {
            out_.push_back(label + " : modèle inconnu " + q(shown(*m)) + " (" + joined(schema_["modeles_vehicule"]) + ")");
        }
    } else if (type == "ramasser" || type == "livrer") {
        if (!s.contains("lieu") && !s.contains("acteur")) out_.push_back(label + " : un « lieu » ou un « acteur »");
    } else if (type == "dialogue" || type == "parler_a") {
        const Json* l = find_key(s, "lignes");
        // Only missing or empty lines are reported here; lines of another kind get their message
        // in check 15.
        if (!l || (l->is_array() && l->empty())) out_.push_back(label + " : rien à dire (« lignes » vide)");
    } else if (type == "choix") {
        const Json* o = find_key(s, "options");
        if (o && !o->is_array()) wrong_kind(label, "options");
        const Json& list = list_of(s, "options");
        // Sizes 2, 3 and 4 pass. A wrong count does not end the check, and the options that are
        // there are still gone through.
        if (list.size() < 2 || list.size() > 4) out_.push_back(label + " : 2 à 4 options");
        for (const Json& option : list) {
            if (!option.is_object()) {
                wrong_kind(label, "options");
                continue;
            }
            if (const Json* next = find_key(option, "suivant"); next && !is_step_id(*next)) {
                out_.push_back(label + " : option " + q(text_or(option, "id", "?")) + " vers une étape inconnue " +
                               q(shown(*next)));
            }
            const Json* t = find_key(option, "texte");
            texts_for_publics(t ? *t : Json(""), label + " : texte d'option manquant pour ");
        }
    } else if (type == "groupe" && !sub) {
        // Called only for the mission's own steps. group() calls step() again with `sub` true, so
        // a group inside a group is not entered and the recursion stops after one level.
        group(s, label);
    }
    // 14. anecdote, then line
    for (const char* key : {"anecdote", "replique"}) {
        const Json* v = find_key(s, key);
        if (!v) continue;
        // A value that is not an object is treated like one without a text, so it is reported for
        // the audiences rather than as a wrong kind.
        const Json* t = v->is_object() ? find_key(*v, "texte") : nullptr;
        texts_for_publics(t ? *t : Json(""), label + " : texte de " + q(key) + " manquant pour ");
    }
    // 15. dialogue lines
    if (const Json* lines = find_key(s, "lignes")) {
        // Applies to any step type that carries "lignes", not only to dialogues.
        if (!lines->is_array()) wrong_kind(label, "lignes");
        for (const Json& line : list_of(s, "lignes")) {
            if (!line.is_object()) {
                wrong_kind(label, "lignes");
                continue;
            }
            const Json* t = find_key(line, "texte");
            texts_for_publics(t ? *t : Json(""), label + " : texte manquant pour ");
        }
    }
}

// Checks the group's mode and size, then hands each sub-step to step(). Those extend the group's
// label with their position, so the second one of "étape 3 (x)" appears as "étape 3 (x).2".
void MissionValidation::group(const Json& s, const std::string& label) {
    const Json* mode = find_key(s, "mode");
    if (!in_list(schema_["modes_groupe"], mode ? *mode : Json(""))) {
        out_.push_back(label + " : mode inconnu " + q(mode ? shown(*mode) : "") + " (tous, un_parmi)");
    }
    const Json* subs = find_key(s, "etapes");
    if (subs && !subs->is_array()) wrong_kind(label, "etapes");
    const Json& list = list_of(s, "etapes");
    if (list.size() < 2) out_.push_back(label + " : au moins deux sous-étapes");
    int position = 0;
    for (const Json& sub : list) {
        ++position;
        const std::string sub_label = label + "." + std::to_string(position);
        const std::string sub_type = text_of(sub, "type");
        // A sub-step may not direct the course of the mission itself: no "suivant", no choice and
        // no further group. It is still checked by step() afterwards, so its other problems show
        // up in the same run.
        if (sub.is_object() && (sub.contains("suivant") || sub_type == "groupe" || sub_type == "choix")) {
            out_.push_back(sub_label + " : sous-étape sans « suivant », ni groupe ni choix");
        }
        step(sub, sub_label, true);
    }
}

// Shared by the offer, the steps, the encounters, the comments and the bonuses; `label` tells them
// apart in the messages. One bad condition does not stop the following ones from being checked.
void MissionValidation::conditions(const Json& v, const std::string& label) {
    if (!v.is_array()) {
        out_.push_back(label + " : liste de conditions attendue");
        return;
    }
    const Json& faits = schema_["faits"];
    for (const Json& c : v) {
        const Json* fait = c.is_object() ? find_key(c, "fait") : nullptr;
        const Json* op = c.is_object() ? find_key(c, "op") : nullptr;
        const Json op_value = op ? *op : Json("==");
        // The object test comes first, and the reads below rely on this whole test: past it, the
        // fact and the operator are texts from the schema's lists. A condition without "op" is
        // taken as "==".
        if (!c.is_object() || !in_list(faits, fait ? *fait : Json("")) || !in_list(schema_["operateurs"], op_value)) {
            out_.push_back(label + " : condition invalide " + shown(c) + " (faits : " + joined(faits) + ")");
            continue;
        }
        // An order between members of a set or between texts always holds or means equality.
        const std::string& name = fait->get_ref<const std::string&>();
        // For a set fact the operator alone decides; for others the value's kind does. So "faite"
        // with ">=" is refused whatever the value, a fact outside the set list with "<" passes
        // with 3 and is refused with "abc", and "profil" may be ordered against a text.
        const Json* value = find_key(c, "valeur");
        const bool unordered = contains(SET_FACTS, name) || (name != "profil" && value && value->is_string());
        if (unordered && contains(ORDER_OPS, op_value.get<std::string>())) {
            out_.push_back(label + " : condition invalide " + shown(c) + " (" + q(name) + " se compare avec == ou !=)");
        }
    }
}

// Checks the repeat delay and the variants. The message for "rejouable" does not end the check,
// but without "repetable" there is nothing further to look at.
void MissionValidation::repeats(const Json& def) {
    if (def.contains("rejouable")) {
        out_.push_back(
            "champ « rejouable » abandonné : écrire « repetable » ({\"delai_h\": …}) ou rien (mission unique)");
    }
    const Json* rep = find_key(def, "repetable");
    if (!rep) return;
    if (!rep->is_object()) {
        out_.push_back("« repetable » : objet attendu ({\"delai_h\": …})");
        return;
    }
    // The delay is optional and 0 is allowed. Writing the test as !(x >= 0) also refuses NaN,
    // which x < 0 would let through.
    if (const Json* delay = find_key(*rep, "delai_h");
        delay && (!delay->is_number() || !(delay->get<double>() >= 0.0))) {
        out_.push_back("« repetable » : delai_h doit être un nombre d'heures de jeu positif ou nul");
    }
    const Json* variants = find_key(*rep, "variantes");
    if (!variants) return;
    if (!variants->is_array()) {
        out_.push_back("« repetable » : variantes doit être une liste");
        return;
    }
    std::vector<std::string> seen;
    for (const Json& v : *variants) {
        const Json* id = v.is_object() ? find_key(v, "id") : nullptr;
        const std::string id_text = id ? shown(*id) : "";
        // Ids are compared in their shown form. Null is refused separately, so that whatever text
        // it is shown as cannot pass for an id. A variant without a usable id is skipped, since
        // the messages below name it by that id.
        if (!id || id->is_null() || id_text.empty() || contains(seen, id_text)) {
            out_.push_back("« repetable » : chaque variante a un identifiant unique (« id »)");
            continue;
        }
        seen.push_back(id_text);
        for (const auto& [key, value] : v.items()) {
            if (!contains(VARIANT_KEY_LIST, key)) {
                out_.push_back("variante " + q(id_text) + " : champ inconnu " + q(key) + " (permis : " +
                               std::string(MissionValidation::VARIANT_KEYS) + ")");
            }
        }
        const Json* places = find_key(v, "lieux");
        if (places && !places->is_object()) wrong_kind("variante " + q(id_text), "lieux");
        if (!places || !places->is_object()) continue;
        // A copy of the mission's aliases with the variant's own laid over them: an alias present
        // in both takes the variant's value. All entries are merged before the first is resolved,
        // so their order does not matter, and aliases_ stays as it was for the next variant.
        Json merged = aliases_;
        for (const auto& [alias, ref] : places->items()) merged[alias] = ref;
        for (const auto& [alias, ref] : places->items()) {
            if (!resolves(ref, merged)) {
                out_.push_back("variante " + q(id_text) + " : lieu " + q(alias) + " non résolu (" + shown(ref) + ")");
            }
        }
    }
}

// Expects "gabarit" to be present, which the caller has tested. "tirages" maps a draw's name to
// its list of entries, and each entry may bring places and words of its own.
void MissionValidation::draws(const Json& def) {
    const Json& gabarit = def["gabarit"];
    const Json* tirages = gabarit.is_object() ? find_key(gabarit, "tirages") : nullptr;
    if (!tirages || !tirages->is_object() || tirages->empty()) {
        out_.push_back("« gabarit » : {\"tirages\": {nom: [entrées]}} attendu");
        return;
    }
    const Json* rep = find_key(def, "repetable");
    // Reported without returning, so the draws themselves are still checked.
    if (!rep || !rep->is_object()) out_.push_back("« gabarit » : une mission générée est répétable (champ « repetable »)");
    for (const auto& [name, list] : tirages->items()) {
        const std::string draw = "tirage " + q(name);
        if (!list.is_array() || list.empty()) {
            out_.push_back(draw + " : liste d'entrées attendue");
            continue;
        }
        for (const Json& e : list) {
            if (!e.is_object()) {
                out_.push_back(draw + " : objets attendus");
                continue;
            }
            const Json* places = find_key(e, "lieux");
            if (places && !places->is_object()) wrong_kind(draw, "lieux");
            if (places && places->is_object()) {
                // Merged for this entry alone, as for a variant: places brought by another entry
                // or another draw are not visible when this one is resolved.
                Json merged = aliases_;
                for (const auto& [alias, ref] : places->items()) merged[alias] = ref;
                for (const auto& [alias, ref] : places->items()) {
                    if (!resolves(ref, merged)) {
                        out_.push_back(draw + " : lieu " + q(alias) + " non résolu (" + shown(ref) + ")");
                    }
                }
            }
            const Json* words = find_key(e, "mots");
            if (words && !words->is_object()) wrong_kind(draw, "mots");
            // Each word is a mission text and needs a wording for each of the mission's audiences.
            for (const auto& [word, value] : dict_of(e, "mots").items()) {
                texts_for_publics(value, draw + " : mot " + q(word) + " manquant pour ");
            }
        }
    }
}

// Encounters and comments share this check because they have conditions, a text and a step in
// common. What differs hangs on `encounter`: a place is required there and the text sits in
// "replique".
void MissionValidation::lively(const Json& def, std::string_view key) {
    const Json* list = find_key(def, key);
    if (!list) return;
    const std::string k(key);
    if (!list->is_array()) {
        wrong_kind("", key);
        return;
    }
    const bool encounter = key == "rencontres";
    for (const Json& e : *list) {
        if (!e.is_object()) {
            out_.push_back(q(k) + " : objets attendus");
            continue;
        }
        if (const Json* si = find_key(e, "si")) conditions(*si, k);
        if (encounter) {
            const Json* where = find_key(e, "lieu");
            if (!resolves(where ? *where : Json(""))) {
                out_.push_back("rencontre " + q(text_or(e, "id", "?")) + " : lieu non résolu");
            }
        }
        // A comment is its own line, so its "texte" is compulsory. An encounter may do without
        // "replique", but one that is given needs a text.
        const Json* line = encounter ? find_key(e, "replique") : &e;
        if (line) {
            const Json* t = line->is_object() ? find_key(*line, "texte") : nullptr;
            texts_for_publics(t ? *t : Json(""), k + " : texte manquant pour ");
        }
        if (const Json* step_id = find_key(e, "etape"); step_id && !is_step_id(*step_id)) {
            out_.push_back(k + " : étape inconnue " + q(shown(*step_id)));
        }
    }
}

// Amounts are in cents although the key is "euros". Both bounds are included: with a ceiling of
// 50000, 0 and 50000 pass and 50001 is reported. A missing amount appears as -1 in the message.
void MissionValidation::reward(const Json& def) {
    const int64_t ceiling = whole_from(schema_["recompense_max"], 0);
    const Json& r = def["recompense"];
    const Json* euros = r.is_object() ? find_key(r, "euros") : nullptr;
    if (!euros || !euros->is_number() || whole_from(*euros, -1) < 0 || whole_from(*euros, -1) > ceiling) {
        out_.push_back("récompense hors des bornes (0 à " + std::to_string(ceiling) + " centimes) : " +
                       (euros ? shown(*euros) : "-1"));
    }
    const Json* bonus = r.is_object() ? find_key(r, "bonus") : nullptr;
    if (!bonus) return;
    if (!bonus->is_array()) {
        wrong_kind("récompense", "bonus");
        return;
    }
    for (const Json& b : *bonus) {
        if (!b.is_object()) {
            wrong_kind("récompense", "bonus");
            continue;
        }
        if (const Json* si = find_key(b, "si")) conditions(*si, "bonus");
        const Json* cents = find_key(b, "euros");
        // Each bonus is measured on its own against the same ceiling as the main reward; the
        // amounts are not added up.
        if (!cents || !cents->is_number() || whole_from(*cents, -1) < 0 || whole_from(*cents, -1) > ceiling) {
            out_.push_back("bonus hors des bornes");
        }
    }
}

}  // namespace game::missions
