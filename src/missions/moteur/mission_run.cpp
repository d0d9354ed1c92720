/*
 * Holds the state of one mission being played and answers questions about its definition. The
 * constructor copies the definition in and turns its drawn words into texts of the run's tone;
 * text() later puts those words into the slots of other texts. Places are resolved by the world
 * with the mission's own aliases. Actors and vehicles are looked up by name in small ordered
 * lists, and the current step changes through set_step, which keeps the cached step id in line.
 */
#include "src/missions/moteur/mission_run.h"

#include <algorithm>

#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

namespace {

constexpr std::string_view TONES[] = {"enfant", "tout_public", "adulte"};

// A text without the catalogue: a literal, or texts by tone falling back to lower tones.
std::string plain_text(const Json& value, std::string_view tone) {
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_object()) return "";
    // An unknown tone keeps rank 1, "tout_public". The search then goes down only: "adulte" may
    // end at the "enfant" text, but "enfant" with nothing except an "adulte" text gives "".
    int rank = 1;
    for (int i = 0; i < 3; ++i) {
        if (TONES[i] == tone) rank = i;
    }
    for (int i = rank; i >= 0; --i) {
        const Json* t = find_key(value, TONES[i]);
        if (t && t->is_string()) return t->get<std::string>();
    }
    return "";
}

std::string fill_slots(const std::string& text, const Json& words) {
    if (words.empty() || text.find('{') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        if (open == std::string::npos) break;
        const size_t close = text.find('}', open + 1);
        // A brace that is never closed ends the search, and the rest of the text is copied
        // unchanged after the loop.
        if (close == std::string::npos) break;
        out.append(text, i, open - i);
        const Json* word = find_key(words, std::string_view(text).substr(open + 1, close - open - 1));
        if (word && word->is_string()) {
            out += word->get_ref<const std::string&>();
            // Going on after the closing brace means an inserted word is not scanned itself, so
            // braces inside it stay as they are.
            i = close + 1;
        } else {
            // An unknown slot stays visible, and the search resumes just after its opening brace,
            // not after the closing one. With b set to x, "{a {b}" therefore becomes "{a x".
            out += '{';
            i = open + 1;
        }
    }
    out.append(text, i, std::string::npos);
    return out;
}

}  // namespace

// The id is read from def, so def must stay declared before id in the class: members are
// initialised in declaration order. The catalogue and the world are not owned and must outlive the
// run.
MissionRun::MissionRun(Json definition, std::string tone_, const MissionCatalogue* catalogue, const MissionWorld* world)
    : def(definition.is_object() ? std::move(definition) : Json::object()),
      id(text_of(def, "id")),
      tone(std::move(tone_)),
      catalogue_(catalogue),
      world_(world) {
    // The drawn words, each in the run's tone (slots are not filled inside words).
    for (const auto& [name, value] : dict_of(def, "_mots").items()) {
        words[name] = catalogue_ ? catalogue_->text(value, tone) : plain_text(value, tone);
    }
}

// Defined here because the header only declares MissionObjective, and destroying the unique_ptr
// needs the full class.
MissionRun::~MissionRun() = default;

const Json& MissionRun::steps() const { return list_of(def, "etapes"); }
const Json& MissionRun::aliases() const { return dict_of(def, "lieux"); }

Json MissionRun::place(std::string_view ref) const {
    if (!world_ || ref.empty()) return Json::object();
    return world_->place(ref, aliases());
}

std::string MissionRun::text(const Json& value) const {
    const std::string t = catalogue_ ? catalogue_->text(value, tone) : plain_text(value, tone);
    return fill_slots(t, words);
}

// The id replaces a missing title key only; a title whose text comes out empty stays empty.
std::string MissionRun::title() const {
    const Json* t = find_key(def, "titre");
    return t ? text(*t) : id;
}

// The first actor with the role wins. The reference points into def or to a shared empty object,
// so it must not be kept across a change of def.
const Json& MissionRun::actor_def(std::string_view role) const {
    for (const Json& a : list_of(def, "acteurs")) {
        if (a.is_object() && text_of(a, "role") == role) return a;
    }
    return engine::io::empty_object();
}

std::string MissionRun::actor_name(std::string_view role) const {
    return text_of(actor_def(role), "nom", role);
}

NodeRef MissionRun::actor(std::string_view role) const {
    for (const auto& [r, node] : actors) {
        // A node no longer alive gives an empty reference, though its row remains in the list;
        // set_actor can fill that row again.
        if (r == role) return node.alive() ? node : NodeRef{};
    }
    return {};
}

NodeRef MissionRun::vehicle(std::string_view vid) const {
    for (const auto& [v, node] : vehicles) {
        if (v == vid) return node.alive() ? node : NodeRef{};
    }
    return {};
}

int MissionRun::step_index_of(std::string_view step_id) const {
    const Json& list = steps();
    for (size_t i = 0; i < list.size(); ++i) {
        // Testing for the key first keeps a step without an id from matching an empty step_id.
        if (find_key(list[i], "id") && text_of(list[i], "id") == step_id) return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> MissionRun::checkpoint_indices() const {
    // The start of the mission is always a checkpoint. The others follow in step order, whatever
    // the order of the named list: with steps a, b, c, d and the names d, a, b the result is 0, 1,
    // 3, the search below keeping 0 from appearing twice.
    std::vector<int> out{0};
    const Json& named = list_of(def, "points_de_reprise");
    const Json& list = steps();
    for (size_t i = 0; i < list.size(); ++i) {
        const Json* sid = find_key(list[i], "id");
        if (!sid || !sid->is_string() || !list_has(named, sid->get_ref<const std::string&>())) continue;
        if (std::find(out.begin(), out.end(), static_cast<int>(i)) == out.end()) out.push_back(static_cast<int>(i));
    }
    return out;
}

Json MissionRun::kept_facts() const {
    Json kept = Json::object();
    for (const auto& [name, value] : facts.items()) {
        if (name == "temps" || name == "temps_etape") continue;
        // Lists, dictionaries and nulls are left out.
        if (value.is_string() || value.is_number() || value.is_boolean()) kept[name] = value;
    }
    return kept;
}

// Writing step directly would leave step_id() with the old id, so changes of step belong here.
// Anything but an object gives an empty step.
void MissionRun::set_step(int index, const Json& step_dict) {
    step_index = index;
    step = step_dict.is_object() ? step_dict : Json::object();
    step_id_ = text_of(step, "id");
}

void MissionRun::set_actor_place(std::string_view role, Json where) {
    for (auto& [r, p] : actor_places) {
        if (r == role) {
            p = std::move(where);
            return;
        }
    }
    actor_places.emplace_back(std::string(role), std::move(where));
}

// A role already present has its node replaced in its row, so the arrival order does not change
// when an actor is set again.
void MissionRun::set_actor(std::string_view role, NodeRef node) {
    for (auto& [r, n] : actors) {
        if (r == role) {
            n = node;
            return;
        }
    }
    actors.emplace_back(std::string(role), node);
}

void MissionRun::set_vehicle(std::string_view vid, NodeRef node) {
    for (auto& [v, n] : vehicles) {
        if (v == vid) {
            n = node;
            return;
        }
    }
    vehicles.emplace_back(std::string(vid), node);
}

}  // namespace game::missions
