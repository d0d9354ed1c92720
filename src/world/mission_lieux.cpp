/*
 * Turns a text reference such as "gps:2.35,48.85" or "@name" into a point. parse() splits prefix
 * from value, look_up() hands the value to the source for that prefix, and the source returns a
 * Found or nothing. resolve() then works out a world position if the source gave none, while
 * lonlat() stops at the degrees. Stop names are served from a table built at first use and kept
 * until clear(). Failure is told by the result alone: an empty object from resolve(), infinite
 * coordinates from lonlat().
 */
#include "src/world/mission_lieux.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/systems/landmark_registry.h"
#include "src/systems/terrain_manager.h"
#include "src/world/mission_places.h"
#include "src/world/public_places.h"
#include "src/world/teleport_locations_data.h"
#include "src/world/viewpoints_data.h"

namespace game {
namespace {

using engine::io::Json;

// Degrees in one radian: dividing by it turns degrees into radians.
constexpr double DEG = 180.0 / 3.14159265358979323846;
// Read in this order; the first line that serves a stop name keeps it.
constexpr std::array<std::pair<const char*, const char*>, 3> STOP_FILES = {{
    {"tram/tram_lines.json", "lines"},
    {"bus/bus_lines.json", "routes"},
    {"train/train_network.json", "routes"},
}};

// What a look-up finds before it is placed in the world.
struct Found {
    double lon = 0.0;
    double lat = 0.0;
    std::string nom;
    double yaw = 0.0;
    std::optional<glm::dvec3> position;  // only the sources that place the point themselves
};

// Accepts a value of any kind, so callers can pass list items and rows without first testing that
// they are dictionaries.
std::optional<double> number_in(const Json& d, const char* key) {
    if (!d.is_object()) return std::nullopt;
    const auto it = d.find(key);
    if (it == d.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A missing key, a value of another type and an empty text all give "", so callers test only for
// emptiness.
std::string text_in(const Json& d, const char* key) {
    if (!d.is_object()) return {};
    const auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Changes ASCII letters only, whatever the locale: "ÉCOLE" becomes "École". Table keys and
// searched names both pass through here, so an accented capital must be typed as in the data.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The number must fill the whole trimmed text: " 2.35 " gives 2.35, "2.35x" gives nothing.
// from_chars ignores the locale, so the separator is always a point, and it refuses a leading "+".
std::optional<double> decimal(std::string_view s) {
    s = trim(s);
    if (s.empty()) return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan", hence the finite test.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A JSON object read without a word, nullopt for a missing or damaged file.
std::optional<Json> read_silently(const std::filesystem::path& path) {
    if (!engine::io::file_exists(path)) return std::nullopt;
    const std::optional<std::string> text = engine::io::read_file(path);
    if (!text) return std::nullopt;
    std::optional<Json> j = engine::io::try_parse_json(*text).value;
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// Both coordinates are required, neither defaults to 0. The position stays empty, which makes
// resolve() set the point on the terrain.
std::optional<Found> with_lonlat(const Json& record, std::string nom, double yaw) {
    const std::optional<double> lon = number_in(record, "lon");
    const std::optional<double> lat = number_in(record, "lat");
    if (!lon || !lat) return std::nullopt;
    return Found{*lon, *lat, std::move(nom), yaw, std::nullopt};
}

std::optional<Found> landmark(std::string_view id) {
    for (const LandmarkRow& row : LandmarkRegistry::places()) {
        // The first row with this id decides: if its plan is absent or damaged, the search ends
        // without trying later rows.
        if (LandmarkRegistry::text(row, "id") != id) continue;
        // The registry keeps no coordinates: the plan's origin, read again at each look-up.
        const std::string plan_path = LandmarkRegistry::text(row, "plan");
        if (plan_path.empty()) return std::nullopt;
        const std::optional<Json> plan = read_silently(engine::os::Folders::data_dir() / plan_path);
        if (!plan) return std::nullopt;
        const auto origin = plan->find("origin");
        if (origin == plan->end() || !origin->is_object() || !number_in(*origin, "lon")) return std::nullopt;
        return with_lonlat(*origin, std::string(id), 0.0);
    }
    return std::nullopt;
}

std::optional<Found> mission_point(std::string_view value) {
    const size_t slash = value.find('/');
    // Exactly one slash is accepted: "a/b" is point "b" of place "a", while "a" and "a/b/c" find
    // nothing.
    if (slash == std::string_view::npos || value.find('/', slash + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view place_id = value.substr(0, slash);
    const std::string_view point_id = value.substr(slash + 1);
    // Asked before the place itself is read: the code below uses the keys of the place without
    // testing them and relies on this answer.
    const std::optional<MissionPoint> point = MissionPlaces::point(place_id, point_id);
    if (!point) return std::nullopt;
    const Json& place = MissionPlaces::place(place_id);
    const Json& origin = place["origin"];
    for (const Json& pt : place["points"]) {
        if (text_in(pt, "id") != point_id) continue;
        // The plan gives the point as an x, y offset from the place's origin, so its degrees are
        // computed from that origin.
        const glm::dvec2 ll = PublicPlaces::offset_lonlat(*number_in(origin, "lon"), *number_in(origin, "lat"),
                                                          *number_in(pt, "x"), *number_in(pt, "y"));
        return Found{ll.x, ll.y, point->nom.empty() ? point->id : point->nom, point->yaw, point->position};
    }
    return std::nullopt;
}

// The one source that uses `tree`; the others work from data alone.
std::optional<Found> public_place(std::string_view value, const engine::SceneTree* tree) {
    const std::optional<PublicPlace> p = PublicPlaces::lookup(value, glm::dvec3(PublicPlaces::FROM_PLAYER), tree);
    if (!p) return std::nullopt;
    return Found{p->lon_acces, p->lat_acces, p->nom, p->yaw, p->position};
}

// Longitude comes first: "2.35, 48.85" is 2.35° of longitude and 48.85° of latitude, the space
// being trimmed by decimal(). A second comma refuses the text, so decimal commas do not pass.
std::optional<Found> gps(std::string_view value) {
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos || value.find(',', comma + 1) != std::string_view::npos) return std::nullopt;
    const std::optional<double> lon = decimal(value.substr(0, comma));
    const std::optional<double> lat = decimal(value.substr(comma + 1));
    if (!lon || !lat) return std::nullopt;
    return Found{*lon, *lat, "", 0.0, std::nullopt};
}

std::optional<Found> stop(std::string_view value) {
    const Json& table = MissionLieux::stops();
    // The value may be a stop name or a line and a name: "A/Mairie" is searched as "a/mairie", the
    // form build_stops() writes.
    const auto it = table.find(lower(value));
    // An empty value is refused because the key "" may be present as the mark of an empty table.
    if (value.empty() || it == table.end()) return std::nullopt;
    return with_lonlat(*it, text_in(*it, "nom"), 0.0);
}

std::optional<Found> look_up(std::string_view ref, const Json& aliases, int depth, const engine::SceneTree* tree) {
    const Json parsed = MissionLieux::parse(ref);
    if (parsed.empty()) return std::nullopt;
    // A non-empty answer from parse() holds both keys as text, so they are read without a test.
    const std::string prefix = parsed["prefix"].get<std::string>();
    const std::string value = parsed["value"].get<std::string>();
    if (prefix == MissionLieux::ALIAS) {
        // An alias may lead to another alias, each hop adding one to `depth`. A loop such as "@a"
        // to "@b" to "@a" therefore ends with no result at MAX_ALIAS_DEPTH instead of recursing
        // forever.
        if (depth >= MissionLieux::MAX_ALIAS_DEPTH || !aliases.is_object()) return std::nullopt;
        const auto it = aliases.find(value);
        if (it == aliases.end() || !it->is_string()) return std::nullopt;
        return look_up(it->get_ref<const std::string&>(), aliases, depth + 1, tree);
    }
    if (prefix == "tp") {
        const Json row = TeleportLocationsData::get_location(value);
        return with_lonlat(row, text_in(row, "name"), 0.0);
    }
    if (prefix == "vp") {
        const Json* row = ViewpointsData::find(value);
        if (!row) return std::nullopt;
        // The row's yaw is in degrees and turns the other way: 90 becomes -90 / 57.296, about
        // -1.571 radians.
        return with_lonlat(*row, value, -number_in(*row, "yaw").value_or(0.0) / DEG);
    }
    if (prefix == "lm") return landmark(value);
    if (prefix == "mp") return mission_point(value);
    if (prefix == "public") return public_place(value, tree);
    if (prefix == "gps") return gps(value);
    if (prefix == "arret") return stop(value);
    return std::nullopt;  // "voi", "tirage"
}

struct StopTable {
    bool built = false;
    Json table = Json::object();
};

StopTable& stop_table() {
    static StopTable t;
    return t;
}

// Enters each usable stop under its name and under "line/name". If lines "A" and "B" both serve
// "Gare", "gare" keeps the entry read first, while "a/gare" and "b/gare" each keep their own.
void build_stops(Json& table) {
    for (const auto& [file, list_key] : STOP_FILES) {
        const std::optional<Json> data = read_silently(engine::os::Folders::data_dir() / file);
        // A network whose file is missing or damaged is skipped, and the other files still fill
        // the table.
        if (!data) continue;
        const auto lines = data->find(list_key);
        if (lines == data->end() || !lines->is_array()) continue;
        for (const Json& line : *lines) {
            if (!line.is_object()) continue;
            const auto entries = line.find("stops");
            if (entries == line.end() || !entries->is_array()) continue;
            // A line without "ref" gives an empty text here, so its stops get keys such as
            // "/gare".
            const std::string line_ref = lower(text_in(line, "ref"));
            for (const Json& s : *entries) {
                const std::optional<double> lon = number_in(s, "lon");
                const std::optional<double> lat = number_in(s, "lat");
                const std::string name = text_in(s, "name");
                if (!lon || !lat || name.empty()) continue;
                const Json entry = {{"nom", name}, {"lon", *lon}, {"lat", *lat}};
                const std::string key = lower(name);
                if (!table.contains(key)) table[key] = entry;
                const std::string line_key = line_ref + "/" + key;
                if (!table.contains(line_key)) table[line_key] = entry;
            }
        }
    }
    // An empty table stands for "already read": the files are never read again this run.
    if (table.empty()) table[""] = Json::object();
}

}  // namespace

Json MissionLieux::parse(std::string_view ref) {
    // A lone "@" is too short to be an alias and fails below for want of a colon.
    if (ref.size() >= 2 && ref.front() == '@') return {{"prefix", ALIAS}, {"value", ref.substr(1)}};
    const size_t colon = ref.find(':');
    // Refuses ":x" and "gps:", so a parsed reference always has a prefix and a value.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == ref.size()) return Json::object();
    const std::string_view prefix = ref.substr(0, colon);
    if (std::find(PREFIXES.begin(), PREFIXES.end(), prefix) == PREFIXES.end()) return Json::object();
    // Only the first colon splits: "tp:a:b" gives the prefix "tp" and the value "a:b".
    return {{"prefix", prefix}, {"value", ref.substr(colon + 1)}};
}

Json MissionLieux::resolve(std::string_view ref, const Json& aliases, const engine::SceneTree* tree) {
    const std::optional<Found> f = look_up(ref, aliases, 0, tree);
    if (!f) return Json::object();
    glm::dvec3 position(0.0);
    if (f->position) {
        position = *f->position;
    } else {
        // The pair holds world x and z, so xz.y below is the world z; the height comes from the
        // terrain at that spot.
        const glm::dvec2 xz = TerrainManager::gps_to_world(f->lon, f->lat);
        position = {xz.x, TerrainManager::get_height_at(glm::dvec3(xz.x, 0.0, xz.y)), xz.y};
    }
    return {{"ref", ref},
            {"nom", f->nom},
            {"lon", f->lon},
            {"lat", f->lat},
            {"yaw", f->yaw},
            {"position", Json::array({position.x, position.y, position.z})},
            {"xz", Json::array({position.x, position.z})}};
}

glm::dvec2 MissionLieux::lonlat(std::string_view ref, const Json& aliases, const engine::SceneTree* tree) {
    const std::optional<Found> f = look_up(ref, aliases, 0, tree);
    // (0, 0) is a real point on the map, so infinity is what tells the caller that nothing was
    // found.
    if (!f) return glm::dvec2(std::numeric_limits<double>::infinity());
    return {f->lon, f->lat};
}

const Json& MissionLieux::stops() {
    StopTable& t = stop_table();
    if (!t.built) {
        // Set whatever the files yield, so a failed read is not repeated at each look-up.
        t.built = true;
        build_stops(t.table);
    }
    return t.table;
}

// A fresh StopTable also resets `built`, so the next stops() reads the files again; references to
// the old table's entries end here.
void MissionLieux::clear() { stop_table() = StopTable{}; }

}  // namespace game
