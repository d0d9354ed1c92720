#include "src/world/lieu.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"

namespace fs = std::filesystem;

namespace game {
namespace {

constexpr std::string_view LOG_CLASS = "Lieu";

struct State {
    std::mutex lock;
    std::string chosen_id;                 // empty until chosen
    std::atomic<bool> id_ready{false};     // chosen_id is final until choisir()
    std::string default_id;                // kept once non-empty, even across choisir()
    fs::path folder;                       // places folder; empty stands for Lieu::dossier()
    Json place = Json::object();
    Json rules = Json::object();
    std::atomic<bool> read{false};         // place and rules are filled
    std::map<std::string, Json, std::less<>> lists;
};

State& state() {
    static State s;
    return s;
}

// Ids and file names from data or the command line name one entry of their folder, never a
// path: nothing they hold may lead outside it.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// A missing file is an empty dictionary without a word; a damaged one (nested too deep too)
// says so.
Json read_dict(const fs::path& path) {
    if (!engine::io::file_exists(path)) return Json::object();
    const std::optional<std::string> text = engine::io::read_file(path);
    std::optional<Json> parsed = text ? engine::io::try_parse_json(*text).value : std::nullopt;
    if (!parsed || !parsed->is_object()) {
        engine::log::error(LOG_CLASS, engine::format("%s illisible", path.c_str()));
        return Json::object();
    }
    return std::move(*parsed);
}

std::optional<double> number_at(const Json& dict, std::string_view key) {
    if (!dict.is_object()) return std::nullopt;
    const auto it = dict.find(key);
    if (it == dict.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

const fs::path& folder_locked(const State& s, fs::path& resolved) {
    resolved = s.folder.empty() ? Lieu::dossier() : s.folder;
    return resolved;
}

std::string defaut_locked(State& s) {
    if (!s.default_id.empty()) return s.default_id;
    const Json d = read_dict(Lieu::dossier() / "defaut.json");
    const auto it = d.find("lieu");
    if (it != d.end() && it->is_string()) s.default_id = it->get<std::string>();
    return s.default_id;
}

std::string identifiant_locked(State& s) {
    if (s.id_ready.load(std::memory_order_acquire)) return s.chosen_id;
    fs::path folder;
    folder_locked(s, folder);
    const std::string asked = Lieu::depuis_args(engine::os::UserArgs::current());
    const std::string result = Lieu::existe(asked, folder) ? asked : defaut_locked(s);
    if (!asked.empty() && result != asked) {
        engine::log::error(LOG_CLASS, engine::format("« %s » introuvable dans %s, lieu par défaut",
                                                     asked.c_str(), folder.c_str()));
    }
    if (!result.empty()) {
        s.chosen_id = result;
        s.id_ready.store(true, std::memory_order_release);
    }
    return result;
}

// <folder>/<id>, or nullopt when no usable id is chosen.
std::optional<fs::path> place_dir_locked(State& s) {
    const std::string id = identifiant_locked(s);
    if (!is_plain_name(id)) return std::nullopt;
    fs::path folder;
    return folder_locked(s, folder) / id;
}

Json merged_rules_locked(State& s, const Json& place) {
    Json rules = Json::object();
    const auto regles = place.find("regles");
    if (regles == place.end() || !regles->is_object()) return rules;
    fs::path folder;
    folder_locked(s, folder);
    const auto herite = regles->find("herite");
    if (herite != regles->end() && herite->is_array()) {
        for (const Json& name : *herite) {
            if (!name.is_string() || !is_plain_name(name.get_ref<const std::string&>())) continue;
            const fs::path file = folder / Lieu::DOSSIER_REGLES / (name.get<std::string>() + ".json");
            rules = Lieu::fusion(rules, read_dict(file));
        }
    }
    const auto valeurs = regles->find("valeurs");
    if (valeurs != regles->end() && valeurs->is_object()) rules = Lieu::fusion(rules, *valeurs);
    return rules;
}

void read_place(State& s) {
    if (s.read.load(std::memory_order_acquire)) return;
    std::lock_guard guard(s.lock);
    if (s.read.load(std::memory_order_relaxed)) return;
    const std::optional<fs::path> dir = place_dir_locked(s);
    s.place = dir ? read_dict(*dir / "lieu.json") : Json::object();
    s.rules = merged_rules_locked(s, s.place);
    s.read.store(true, std::memory_order_release);
}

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
    if (s.id_ready.load(std::memory_order_acquire)) return s.chosen_id;
    std::lock_guard guard(s.lock);
    return identifiant_locked(s);
}

bool Lieu::existe(std::string_view id) { return existe(id, dossier()); }

bool Lieu::existe(std::string_view id, const fs::path& folder) {
    return is_plain_name(id) && engine::io::file_exists(folder / std::string(id) / "lieu.json");
}

void Lieu::choisir(std::string_view id) { choisir(id, fs::path()); }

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
    return it != d.end() && it->is_object() ? *it : engine::io::empty_object();
}

fs::path Lieu::racine() {
    const Json& d = description();
    const auto it = d.find("donnees");
    if (it != d.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        // The value names a folder of the game's data; a leading "data/" is that folder itself.
        std::string_view text = it->get_ref<const std::string&>();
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
    return std::cos(lat("repere") * M_PI / 180.0);
}

const Json& Lieu::regles() {
    State& s = state();
    read_place(s);
    return s.rules;
}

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
