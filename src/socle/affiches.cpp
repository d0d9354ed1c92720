/*
 * Chooses posters from a JSON index and loads their images. The index is parsed once per path and
 * cached; plans() copies its list, and disponibles() keeps the entries that have a "rendu" object
 * and an image file on disk. The choices by id, at random, by place and for the loading order all
 * start from that filtered list and return copies, with an empty object meaning that nothing fits.
 * The cache and the clock-seeded generator, used when the caller passes none, are shared by the
 * whole program.
 */
#include "src/socle/affiches.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/core/utf8.h"
#include "engine/io/config_file.h"
#include "engine/os/folders.h"

namespace game {

namespace {

using Json = engine::io::Json;
namespace fs = std::filesystem;

// Keyed by the path's text. A std::map keeps references to its values valid while others are
// added, which index() needs because it returns one.
std::map<std::string, Json, std::less<>>& cache() {
    static std::map<std::string, Json, std::less<>> c;
    return c;
}

// The program's own draws: a start is meant to differ from the last one, so the seed is the clock.
engine::Rng& program_rng() {
    static engine::Rng rng(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return rng;
}

// A missing key, a value that is not text and a parent that is not an object all give an empty
// text.
std::string text_of(const Json& j, const char* key) {
    if (!j.is_object()) return {};
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Folds whole code points and not bytes, as an accented letter takes several bytes in UTF-8.
std::string lower(std::string_view s) {
    std::string out;
    for (const char32_t c : engine::utf8::decode(s)) engine::utf8::append(out, engine::utf8::to_lower(c));
    return out;
}

// The shared null value lets lookups be chained, as in field(field(entry, "ambiance"), key),
// without a check at each level. The reference may point into `j`, which must outlive it.
const Json& field(const Json& j, const char* key) {
    static const Json none;
    if (!j.is_object()) return none;
    const auto it = j.find(key);
    return it != j.end() ? *it : none;
}

std::optional<LonLat> lon_lat_of(const Json& j) {
    const Json& lon = field(j, "lon");
    const Json& lat = field(j, "lat");
    if (lon.is_number() && lat.is_number()) return LonLat{lon.get<double>(), lat.get<double>()};
    return std::nullopt;
}

// The dictionary rule without landmarks: what a landmark file may hold.
std::optional<LonLat> own_position(const Json& j) {
    if (auto p = lon_lat_of(j)) return p;
    const Json& origin = field(j, "origin");
    if (origin.is_object()) return lon_lat_of(origin);
    return std::nullopt;
}

std::optional<LonLat> landmark_position(std::string_view name, const fs::path& data_dir) {
    // The name comes from data: it must stay one file of the landmarks folder.
    if (!Affiches::is_plain_name(name)) {
        engine::log::warning("Affiches", "nom de monument refusé : " + std::string(name));
        return std::nullopt;
    }
    const fs::path file = data_dir / "landmarks" / (std::string(name) + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    const std::optional<Json> j = engine::io::read_json(file, "Affiches", false);
    if (!j || !j->is_object()) return std::nullopt;
    if (!j->contains("lon") && !field(*j, "origin").is_object()) return std::nullopt;
    return own_position(*j);
}

fs::path folder_of(const fs::path& index) { return index.parent_path(); }

}  // namespace

fs::path Affiches::index_path() { return engine::os::Folders::data_dir() / INDEX; }
fs::path Affiches::state_path() { return engine::os::Folders::user_dir() / STATE; }

// A missing or unreadable file is cached too, as an empty object. An unreadable one is therefore
// warned about once, and a file that is added or changed later goes unseen until reload().
const Json& Affiches::index(const fs::path& path) {
    auto& c = cache();
    const std::string key = path.string();
    if (const auto it = c.find(key); it != c.end()) return it->second;
    Json parsed = Json::object();
    std::error_code ec;
    if (fs::exists(path, ec)) {
        const std::optional<Json> j = engine::io::read_json(path, "Affiches", false);
        if (j && j->is_object()) {
            parsed = *j;
        } else {
            engine::log::warning_line("Affiches: index illisible " + key);
        }
    }
    return c.emplace(key, std::move(parsed)).first->second;
}

// Ends the life of every reference index() has returned, so none may be held across this call.
void Affiches::reload() { cache().clear(); }

// Gives copies, which lets callers move entries out without emptying the cached index.
std::vector<Json> Affiches::plans(const fs::path& path) {
    const Json& list = field(index(path), "affiches");
    if (!list.is_array()) return {};
    return {list.begin(), list.end()};
}

std::optional<fs::path> Affiches::image_path(const Json& entry, const fs::path& path) {
    const std::string image = text_of(entry, "image");
    if (image.empty()) return std::nullopt;
    // Image names are relative to the index file's folder. An empty result is passed on and counts
    // as no image.
    return engine::os::Folders::join_inside(folder_of(path), image);
}

std::vector<Json> Affiches::disponibles(const fs::path& path) {
    std::vector<Json> out;
    for (Json& e : plans(path)) {
        // The disk is checked on each call although the index is cached, so an image that appears
        // or vanishes counts at once.
        if (!field(e, "rendu").is_object()) continue;
        const std::optional<fs::path> image = image_path(e, path);
        std::error_code ec;
        if (image && fs::is_regular_file(*image, ec)) out.push_back(std::move(e));
    }
    return out;
}

// With duplicate ids the first in index order wins. A poster whose image is absent gives the same
// empty object as an unknown id.
Json Affiches::par_id(std::string_view id, const fs::path& path) {
    for (Json& e : disponibles(path)) {
        if (text_of(e, "id") == id) return std::move(e);
    }
    return Json::object();
}

Json Affiches::principale(const fs::path& path) { return par_id(text_of(index(path), "demarrage"), path); }

// Every key of the filter must match, and a list in the filter means any one of its values. A key
// is looked up on the entry first, then in its "ambiance": {"a": [1, 2], "b": 3} accepts an entry
// with a = 2 and ambiance.b = 3. A key found in neither place counts as null. A filter that is not
// an object accepts everything.
bool Affiches::accepte(const Json& entry, const Json& filtre) {
    if (!filtre.is_object()) return true;
    for (const auto& [key, wanted] : filtre.items()) {
        const Json& own = field(entry, key.c_str());
        const Json& value = entry.is_object() && entry.contains(key) ? own : field(field(entry, "ambiance"), key.c_str());
        if (wanted.is_array()) {
            if (std::find(wanted.begin(), wanted.end(), value) == wanted.end()) return false;
        } else if (value != wanted) {
            return false;
        }
    }
    return true;
}

Json Affiches::au_hasard(const Json& filtre, std::string_view exclure, engine::Rng* rng, const fs::path& path) {
    std::vector<Json> pool;
    for (Json& e : disponibles(path)) {
        if (accepte(e, filtre)) pool.push_back(std::move(e));
    }
    // The excluded poster is dropped only when there is a choice, so a lone poster is repeated
    // instead of giving none. The empty check follows because entries sharing the excluded id are
    // all removed.
    if (pool.size() > 1) {
        std::erase_if(pool, [&](const Json& e) { return text_of(e, "id") == exclure; });
    }
    if (pool.empty()) return Json::object();
    engine::Rng& r = rng ? *rng : program_rng();
    return pool[static_cast<size_t>(r.range_int(0, static_cast<int64_t>(pool.size()) - 1))];
}

// Takes a pair with longitude first, an object, or the bare name of a landmark. An object's own
// position wins over the landmark it names. Landmark files are read with own_position, which
// follows no further landmark, so the lookup cannot loop.
std::optional<LonLat> Affiches::coordonnees(const Json& lieu, const fs::path& data_dir) {
    if (lieu.is_array() && lieu.size() == 2 && lieu[0].is_number() && lieu[1].is_number()) {
        return LonLat{lieu[0].get<double>(), lieu[1].get<double>()};
    }
    if (lieu.is_object()) {
        if (auto p = own_position(lieu)) return p;
        const Json& landmark = field(lieu, "landmark");
        if (landmark.is_string()) return landmark_position(landmark.get<std::string>(), data_dir);
        return std::nullopt;
    }
    if (lieu.is_string()) return landmark_position(lieu.get<std::string>(), data_dir);
    return std::nullopt;
}

double Affiches::distance_m(LonLat a, LonLat b) {
    constexpr double deg = M_PI / 180.0;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees the factor is
    // 0.5, so 0.02 degrees of longitude count as 0.01. Using the mean latitude treats the ground
    // as flat, which suits points close together.
    const double k = std::cos((a.lat + b.lat) * 0.5 * deg);
    return std::hypot((a.lon - b.lon) * k, a.lat - b.lat) * M_PER_DEG;
}

// Goes from the most exact match to the loosest. A text is first compared with ids and full place
// names, then taken as a landmark whose nearest poster wins. Only a text that gives no position is
// searched for inside place names. Pairs and objects go straight to the nearest poster.
Json Affiches::pour_lieu(const Json& lieu, const Json& filtre, const fs::path& path) {
    std::vector<Json> pool;
    for (Json& e : disponibles(path)) {
        if (accepte(e, filtre)) pool.push_back(std::move(e));
    }
    if (pool.empty()) return Json::object();
    const fs::path data_dir = folder_of(path);
    if (lieu.is_string()) {
        const std::string name = lieu.get<std::string>();
        const std::string folded = lower(name);
        for (const Json& e : pool) {
            const Json& place = field(e, "lieu");
            if (text_of(e, "id") == name || text_of(place, "id") == name || lower(text_of(place, "nom")) == folded) return e;
        }
    }
    const std::optional<LonLat> at = coordonnees(lieu, data_dir);
    if (!at) {
        if (lieu.is_string()) {
            const std::string folded = lower(lieu.get<std::string>());
            for (const Json& e : pool) {
                // Part of a name is enough, whatever the case: "pont" finds "Vieux Pont". The
                // first match in index order wins.
                if (lower(text_of(field(e, "lieu"), "nom")).find(folded) != std::string::npos) return e;
            }
        }
        return Json::object();
    }
    const Json* best = nullptr;
    double best_d = 0.0;
    for (const Json& e : pool) {
        const std::optional<LonLat> p = coordonnees(field(e, "lieu"), data_dir);
        if (!p) continue;
        const double d = distance_m(*at, *p);
        // At equal distances the earlier poster stays. `best` points into the pool, which must not
        // change until the copy is returned.
        if (!best || d < best_d) {
            best = &e;
            best_d = d;
        }
    }
    return best ? *best : Json::object();
}

std::optional<engine::io::Image> Affiches::texture(const Json& entry, const fs::path& path) {
    const std::optional<fs::path> image = image_path(entry, path);
    std::error_code ec;
    // Checked again because the entry may not come from disponibles().
    if (!image || !fs::is_regular_file(*image, ec)) return std::nullopt;
    return engine::io::read_png(*image, "Affiches", 4);
}

glm::vec2 Affiches::focus(const Json& entry) {
    const Json& f = field(entry, "focus");
    // [1.4, 0.2] becomes (1, 0.2); anything other than two finite numbers gives the centre.
    if (f.is_array() && f.size() == 2 && f[0].is_number() && f[1].is_number()) {
        // Clamped as reals: a value beyond a float's range, or not finite, must not be cast.
        const double x = f[0].get<double>(), y = f[1].get<double>();
        if (std::isfinite(x) && std::isfinite(y)) {
            return {static_cast<float>(std::clamp(x, 0.0, 1.0)), static_cast<float>(std::clamp(y, 0.0, 1.0))};
        }
    }
    return {0.5f, 0.5f};
}

// Opens with a poster other than the last start's when there is a choice, then lists the others in
// shuffled order. With no poster available it returns before saving, so the remembered id stays.
std::vector<Json> Affiches::ordre_chargement(engine::Rng* rng, const fs::path& state, const fs::path& path) {
    engine::io::ConfigFile cfg;
    std::error_code ec;
    if (fs::exists(state, ec)) (void)cfg.load(state, "Affiches");
    const std::string last = cfg.get_text("chargement", "derniere", "");
    Json first = au_hasard(Json::object(), last, rng, path);
    if (first.empty()) return {};
    const std::string first_id = text_of(first, "id");
    std::vector<Json> rest;
    for (Json& e : disponibles(path)) {
        if (text_of(e, "id") != first_id) rest.push_back(std::move(e));
    }
    engine::Rng& r = rng ? *rng : program_rng();
    // A Fisher-Yates shuffle from the end: with four entries, i takes 3, 2 and 1, and each swaps
    // with a place from 0 to i. A list of one or none stops at the first test.
    for (size_t i = rest.size(); i-- > 1;) {
        std::swap(rest[i], rest[static_cast<size_t>(r.range_int(0, static_cast<int64_t>(i)))]);
    }
    cfg.set("chargement", "derniere", first_id);
    // A state file that cannot be written only lets the next start repeat this poster.
    (void)cfg.save(state, "Affiches");
    std::vector<Json> out;
    out.reserve(rest.size() + 1);
    out.push_back(std::move(first));
    for (Json& e : rest) out.push_back(std::move(e));
    return out;
}

CoverRect Affiches::cover_rect(glm::vec2 image, glm::vec2 screen, glm::vec2 focus) {
    if (image.x <= 0.0f || image.y <= 0.0f) return {{0.0f, 0.0f}, screen};
    // The larger ratio makes the image cover the screen in both directions. A 1000x500 image on an
    // 800x800 screen gets 1.6, not 0.8, and becomes 1600x800.
    const float s = std::max(screen.x / image.x, screen.y / image.y);
    const glm::vec2 size = image * s;
    // Puts the focus point at the screen's centre, then slides the image back where an edge would
    // show. In that example a focus x of 0.9 gives 400 - 1440 = -1040, held at -800 so that the
    // right edges meet.
    glm::vec2 pos = screen * 0.5f - focus * size;
    // Rounding can leave the image a hair smaller than the screen; the inner min keeps the lower
    // bound from exceeding 0, as std::clamp requires.
    pos.x = std::clamp(pos.x, std::min(screen.x - size.x, 0.0f), 0.0f);
    pos.y = std::clamp(pos.y, std::min(screen.y - size.y, 0.0f), 0.0f);
    return {pos, size};
}

bool Affiches::is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        // Compared as unsigned: where char is signed, the bytes of accented letters would be
        // negative and fail the control-character test.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f) return false;
    }
    // Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes.
    return name.find("..") == std::string_view::npos;
}

}  // namespace game
