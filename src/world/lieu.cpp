/*
 * Settles which place the game runs in, parses its files on demand and answers from that single
 * copy. All of it lives in one static State under one mutex, which is not recursive: the helpers
 * ending in _locked expect the caller to hold it already. A first reader goes through read_place,
 * which settles the id, parses lieu.json, repairs bad coordinates and then merges the rules; later
 * readers see an atomic flag and skip the lock. List files are read separately, one by one, and
 * need only the id.
 */
#include "src/world/lieu.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/systems/play_zone.h"

namespace fs = std::filesystem;

namespace game {
namespace {

constexpr std::string_view LOG_CLASS = "Lieu";
// Longitudes and latitudes a point may have, degrees; the map's Web-Mercator tiles end at
// about 85.05° of latitude.
constexpr double MAX_LONGITUDE = 180.0;
constexpr double MAX_LATITUDE = 85.05;

// The two atomics let a reader test for finished work before locking. Each is set to true with
// release order after the data it covers, so a thread that loads true with acquire order also sees
// that data.
struct State {
    std::mutex lock;
    std::string chosen_id;                 // empty until chosen
    std::atomic<bool> id_ready{false};     // chosen_id is final until choisir()
    std::string default_id;                // kept once non-empty, even across choisir()
    fs::path folder;                       // places folder; empty stands for Lieu::dossier()
    Json place = Json::object();
    Json rules = Json::object();
    std::atomic<bool> read{false};         // place and rules are filled
    // A map's nodes never move, so a reference returned by liste() survives the insertion of other
    // files. std::less<> allows a look-up by string_view without building a string.
    std::map<std::string, Json, std::less<>> lists;
};

// Built at the first call, which the language makes thread-safe, so even a caller in another
// static initialiser finds it constructed.
State& state() {
    static State s;
    return s;
}

// Ids and file names from data or the command line name one entry of their folder, never a
// path: nothing they hold may lead outside it.
bool is_plain_name(std::string_view name) {
    // "a/b" and "../b" fail on the slash, ".." by name. A zero byte would cut the path short in
    // system calls that take C strings.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// A missing file is an empty dictionary without a word; a damaged one (nested too deep too)
// says so.
Json read_dict(const fs::path& path) {
    if (!engine::io::file_exists(path)) return Json::object();
    const std::optional<std::string> text = engine::io::read_file(path);
    // A failed read and a failed parse both leave parsed empty, so the test below covers them
    // together with valid JSON whose root is not a dictionary, such as "[]".
    std::optional<Json> parsed = text ? engine::io::try_parse_json(*text).value : std::nullopt;
    if (!parsed || !parsed->is_object()) {
        engine::log::error(LOG_CLASS, engine::format("%s illisible", path.c_str()));
        return Json::object();
    }
    return std::move(*parsed);
}

// A number written as text counts as absent, so the caller goes on to its next source; an integer
// is accepted and converted.
std::optional<double> number_at(const Json& dict, std::string_view key) {
    if (!dict.is_object()) return std::nullopt;
    const auto it = dict.find(key);
    if (it == dict.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The returned reference points at the caller's own `resolved`, which must live as long as the
// reference is used.
const fs::path& folder_locked(const State& s, fs::path& resolved) {
    resolved = s.folder.empty() ? Lieu::dossier() : s.folder;
    return resolved;
}

// Reads defaut.json from the standard places folder even when choisir() gave another one. As only
// a non-empty id is kept, a missing file or key means reading the disk again at the next call.
std::string defaut_locked(State& s) {
    if (!s.default_id.empty()) return s.default_id;
    const Json d = read_dict(Lieu::dossier() / "defaut.json");
    const auto it = d.find("lieu");
    if (it != d.end() && it->is_string()) s.default_id = it->get<std::string>();
    return s.default_id;
}

std::string identifiant_locked(State& s) {
    // An id given to choisir() comes back here as it is: the command line is not consulted and the
    // id's existence is not checked.
    if (s.id_ready.load(std::memory_order_acquire)) return s.chosen_id;
    fs::path folder;
    folder_locked(s, folder);
    const std::string asked = Lieu::depuis_args(engine::os::UserArgs::current());
    // An empty `asked` fails existe() and takes the default silently. If "nord" is asked but has
    // no lieu.json and the default is "sud", the result is "sud" and an error is logged.
    const std::string result = Lieu::existe(asked, folder) ? asked : defaut_locked(s);
    if (!asked.empty() && result != asked) {
        engine::log::error(LOG_CLASS, engine::format("« %s » introuvable dans %s, lieu par défaut",
                                                     asked.c_str(), folder.c_str()));
    }
    // An empty result is not recorded as final, so the next call tries the command line and the
    // default file again.
    if (!result.empty()) {
        s.chosen_id = result;
        s.id_ready.store(true, std::memory_order_release);
    }
    return result;
}

// <folder>/<id>, or nullopt when no usable id is chosen.
std::optional<fs::path> place_dir_locked(State& s) {
    const std::string id = identifiant_locked(s);
    // Ids from choisir() and from the default file arrive unchecked, so the name is tested here
    // before it is joined to the folder.
    if (!is_plain_name(id)) return std::nullopt;
    fs::path folder;
    return folder_locked(s, folder) / id;
}

// Folds each inherited file over the result so far, then the place's own values, so the last
// writer wins. With "herite" naming a = {"x":1,"y":1} then b = {"y":2}, and "valeurs" {"x":3}, the
// rules are {"x":3,"y":2}.
Json merged_rules_locked(State& s, const Json& place) {
    Json rules = Json::object();
    const auto regles = place.find("regles");
    if (regles == place.end() || !regles->is_object()) return rules;
    fs::path folder;
    folder_locked(s, folder);
    const auto herite = regles->find("herite");
    if (herite != regles->end() && herite->is_array()) {
        for (const Json& name : *herite) {
            // A refused name is skipped without stopping the others; a file that is missing merges
            // as {} and changes nothing.
            if (!name.is_string() || !is_plain_name(name.get_ref<const std::string&>())) continue;
            const fs::path file = folder / Lieu::DOSSIER_REGLES / (name.get<std::string>() + ".json");
            rules = Lieu::fusion(rules, read_dict(file));
        }
    }
    const auto valeurs = regles->find("valeurs");
    if (valeurs != regles->end() && valeurs->is_object()) rules = Lieu::fusion(rules, *valeurs);
    return rules;
}

// A coordinate is usable when absent (it then comes from "repere") or a finite number of
// degrees within `limit`.
bool usable_coordinate(const Json& point, std::string_view key, double limit) {
    const auto it = point.find(key);
    if (it == point.end()) return true;
    if (!it->is_number()) return false;
    const double degrees = it->get<double>();
    // The limit itself passes: a latitude of 85.05 is usable, 85.06 is not.
    return std::isfinite(degrees) && std::abs(degrees) <= limit;
}

// One of the two keys is enough, so a point that gives only a latitude is checked too.
bool is_point(const Json& value) { return value.is_object() && (value.contains("lon") || value.contains("lat")); }

bool usable_point(const Json& point) {
    return usable_coordinate(point, "lon", MAX_LONGITUDE) && usable_coordinate(point, "lat", MAX_LATITUDE);
}

// The names of the place's points whose longitude or latitude is not a number of degrees.
std::vector<std::string> unusable_points(const Json& place) {
    // Only the top level of the place is walked; points nested inside other values are not
    // checked.
    std::vector<std::string> names;
    for (const auto& [key, value] : place.items()) {
        if (is_point(value) && !usable_point(value)) names.push_back(key);
    }
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// A place with a point that is not a longitude and a latitude would put the world, the player
// or the sun anywhere (text reads as 0°, 0°). The default place is used instead when it is
// another, usable one; otherwise the bad coordinates are dropped, so that the points take those
// of "repere", and "repere" takes the play zone's reference point, the point the prepared
// tiles were made around.
void replace_unusable_points_locked(State& s) {
    const std::vector<std::string> bad = unusable_points(s.place);
    if (bad.empty()) return;
    const std::string id = identifiant_locked(s);
    fs::path folder;
    folder_locked(s, folder);
    const std::string fallback = defaut_locked(s);
    // The default id comes from the standard places folder, but its lieu.json is looked for in the
    // active folder, which may be another one.
    if (fallback != id && Lieu::existe(fallback, folder)) {
        Json other = read_dict(folder / fallback / "lieu.json");
        if (unusable_points(other).empty()) {
            engine::log::warning(LOG_CLASS, engine::format("points invalides dans « %s » (%s), lieu par défaut « %s »",
                                                           id.c_str(), joined(bad).c_str(), fallback.c_str()));
            // The id changes together with the description, so that the place's directory, and
            // with it the lists and the data root, matches the place now in use.
            s.chosen_id = fallback;
            s.place = std::move(other);
            s.lists.clear();
            return;
        }
    }
    for (const std::string& name : bad) {
        Json& point = s.place[name];
        // Both coordinates go even if only one was bad, so the point moves whole: "depart" with
        // longitude 2.3 and a text latitude ends exactly on "repere", not on a mix of the two.
        point.erase("lon");
        point.erase("lat");
    }
    const bool repere_bad = std::find(bad.begin(), bad.end(), "repere") != bad.end();
    const Json& zone = PlayZone::data();
    const auto reference = zone.find("reference");
    const bool from_zone = repere_bad && reference != zone.end() && is_point(*reference) && usable_point(*reference);
    if (from_zone) {
        for (const char* key : {"lon", "lat"}) {
            // The zone's reference may hold only one of the keys; the other then stays absent from
            // "repere" and coordinate() reads it as 0.
            if (reference->contains(key)) s.place["repere"][key] = (*reference)[key];
        }
    }
    const char* outcome = from_zone    ? "le repère prend la référence de la zone de jeu"
                          : repere_bad ? "aucun repère utilisable, origine à 0°, 0°"
                                       : "ils prennent les coordonnées du repère";
    engine::log::warning(LOG_CLASS, engine::format("points invalides dans « %s » (%s), %s", id.c_str(),
                                                   joined(bad).c_str(), outcome));
}

// The flag is tested again under the lock because several threads may have seen it false and
// queued; the first does the work and the others leave. Points are repaired before the rules are
// merged, since the repair can swap in another place with other "regles". The flag is set last, so
// that no reader sees a half-filled place.
void read_place(State& s) {
    if (s.read.load(std::memory_order_acquire)) return;
    std::lock_guard guard(s.lock);
    if (s.read.load(std::memory_order_relaxed)) return;
    const std::optional<fs::path> dir = place_dir_locked(s);
    s.place = dir ? read_dict(*dir / "lieu.json") : Json::object();
    replace_unusable_points_locked(s);
    s.rules = merged_rules_locked(s, s.place);
    s.read.store(true, std::memory_order_release);
}

// Each coordinate falls back on its own. With "depart" {"lon":2.4} and "repere"
// {"lon":2.0,"lat":48.8}, the start is (2.4, 48.8); an unknown name gives "repere" itself.
double coordinate(std::string_view name, std::string_view key) {
    const Json& d = Lieu::description();
    const auto it = d.find(name);
    if (it != d.end()) {
        if (const auto value = number_at(*it, key)) return *value;
    }
    const auto repere = d.find("repere");
    if (repere != d.end()) return number_at(*repere, key).value_or(0.0);
    return 0.0;
}

}  // namespace

fs::path Lieu::dossier() { return engine::os::Folders::data_dir() / "lieux"; }

std::string Lieu::depuis_args(const engine::os::UserArgs& args) {
    return args.value_of(OPTION).value_or("");
}

std::string Lieu::defaut() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return defaut_locked(s);
}

std::string Lieu::identifiant() {
    State& s = state();
    // A settled id is returned without waiting for a thread that is reading files under the lock.
    if (s.id_ready.load(std::memory_order_acquire)) return s.chosen_id;
    std::lock_guard guard(s.lock);
    return identifiant_locked(s);
}

bool Lieu::existe(std::string_view id) { return existe(id, dossier()); }

bool Lieu::existe(std::string_view id, const fs::path& folder) {
    // The name is tested first: an empty id would otherwise look for a lieu.json directly in the
    // places folder.
    return is_plain_name(id) && engine::io::file_exists(folder / std::string(id) / "lieu.json");
}

void Lieu::choisir(std::string_view id) { choisir(id, fs::path()); }

// Id, folder and caches change under one lock, so a reader holding it never pairs the new id with
// old data. Nothing is checked here: an id without a lieu.json later reads as an empty
// description, with no error.
void Lieu::choisir(std::string_view id, const fs::path& folder) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.chosen_id = std::string(id);
    s.id_ready.store(!id.empty(), std::memory_order_release);
    s.folder = folder;
    s.place = Json::object();
    s.rules = Json::object();
    s.read.store(false, std::memory_order_release);
    s.lists.clear();
}

void Lieu::reinitialiser() { choisir(""); }

void Lieu::clear() {
    // Must come before the guard below: it takes the same lock itself, and locking twice in one
    // thread would hang.
    reinitialiser();
    State& s = state();
    std::lock_guard guard(s.lock);
    s.default_id.clear();
}

const Json& Lieu::description() {
    State& s = state();
    read_place(s);
    return s.place;
}

const Json& Lieu::liste(std::string_view fichier) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const auto found = s.lists.find(fichier);
    if (found != s.lists.end()) return found->second;
    const std::optional<fs::path> dir = place_dir_locked(s);
    Json parsed = dir && is_plain_name(fichier) ? read_dict(*dir / std::string(fichier)) : Json::object();
    // An empty result is cached as well, so a missing or damaged file is neither read nor reported
    // again until the lists are cleared.
    return s.lists.emplace(std::string(fichier), std::move(parsed)).first->second;
}

std::string Lieu::nom() {
    const Json& d = description();
    const auto it = d.find("nom");
    if (it != d.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        return it->get<std::string>();
    }
    return identifiant();
}

const Json& Lieu::section(std::string_view name) {
    const Json& d = description();
    const auto it = d.find(name);
    // The shared empty object gives a missing section something lasting for the reference to point
    // at.
    return it != d.end() && it->is_object() ? *it : engine::io::empty_object();
}

fs::path Lieu::racine() {
    // Called before the lock is taken, because it locks too, and because reading the place can
    // still change the id used at the end.
    const Json& d = description();
    const auto it = d.find("donnees");
    if (it != d.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        // The value names a folder of the game's data; a leading "data/" is that folder itself.
        std::string_view text = it->get_ref<const std::string&>();
        // "data/lieux/x" becomes "lieux/x", since data_path() starts from the data folder; a value
        // it refuses falls through to the place's own directory.
        if (text.starts_with("data/")) text.remove_prefix(5);
        if (const auto inside = engine::os::Folders::data_path(text)) return *inside;
    }
    State& s = state();
    std::lock_guard guard(s.lock);
    fs::path folder;
    return folder_locked(s, folder) / identifiant_locked(s) / "donnees";
}

fs::path Lieu::chemin(std::string_view relatif) {
    return engine::os::Folders::join_inside(racine(), relatif).value_or(fs::path());
}

double Lieu::lon(std::string_view name) { return coordinate(name, "lon"); }

double Lieu::lat(std::string_view name) { return coordinate(name, "lat"); }

glm::dvec2 Lieu::point(std::string_view name) { return {lon(name), lat(name)}; }

glm::dvec2 Lieu::repere_gps() { return point("repere"); }

glm::dvec2 Lieu::depart_gps() { return point("depart"); }

double Lieu::echelle_mercator() {
    const Json& d = description();
    const auto repere = d.find("repere");
    if (repere != d.end()) {
        if (const auto scale = number_at(*repere, "echelle_mercator")) return *scale;
    }
    // Web Mercator stretches lengths by 1/cos(latitude), so this factor brings map lengths back to
    // ground lengths: 0.5 at 60°, and 1 when no latitude is known.
    return std::cos(lat("repere") * M_PI / 180.0);
}

const Json& Lieu::regles() {
    State& s = state();
    read_place(s);
    return s.rules;
}

// Walks down one dictionary per step: "a.b" looks up "a", drops two characters, then looks up "b"
// and returns it. A step that meets a non-dictionary gives the fallback, while a stored null is
// returned as null. The result is a copy, so it outlives a temporary fallback and a later
// choisir().
Json Lieu::regle(std::string_view path, const Json& fallback) {
    const Json* current = &regles();
    while (true) {
        const size_t dot = path.find('.');
        const std::string_view step = path.substr(0, dot);
        if (!current->is_object()) return fallback;
        const auto it = current->find(step);
        if (it == current->end()) return fallback;
        current = &*it;
        if (dot == std::string_view::npos) return *current;
        path.remove_prefix(dot + 1);
    }
}

// Works on a copy, leaving both inputs unchanged; a `surcharge` that is not a dictionary adds
// nothing. {"p":{"a":1,"b":2},"l":[1,2]} with {"p":{"b":3},"l":[9]} over it gives
// {"p":{"a":1,"b":3},"l":[9]}. A null replaces the value rather than removing the key.
Json Lieu::fusion(const Json& base, const Json& surcharge) {
    Json result = base.is_object() ? base : Json::object();
    if (!surcharge.is_object()) return result;
    for (const auto& [key, value] : surcharge.items()) {
        const auto it = result.find(key);
        if (it != result.end() && it->is_object() && value.is_object()) {
            *it = fusion(*it, value);
        } else {
            result[key] = value;
        }
    }
    return result;
}

}  // namespace game
