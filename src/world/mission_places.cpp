/*
 * Reads the place files of one folder into a map on first access and turns a place's metric points
 * into world positions on request. One function-local store holds the folder, the loaded flag and
 * the map; the look-ups all reach it through places(), so none needs a load call beforehand.
 * reload() only empties the store and leaves the reading to the next access. The JSON is kept as
 * read: point() works out world coordinates at each call, from the terrain as it then is.
 */
#include "src/world/mission_places.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <system_error>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

using engine::io::Json;

// places() and place() hand out references into this map, so they end with the next reload().
struct Store {
    std::filesystem::path dir;
    bool loaded = false;
    std::map<std::string, Json, std::less<>> places;
};

Store& store() {
    static Store s;
    return s;
}

// A missing key and a value of another type both give the fallback; point() passes NAN to tell
// them from a real 0.
double number_or(const Json& d, const char* key, double fallback) {
    const auto it = d.find(key);
    return it != d.end() && it->is_number() ? it->get<double>() : fallback;
}

void load(Store& s) {
    // Set before reading, so a missing folder leaves an empty map that is not tried again until
    // reload().
    s.loaded = true;
    s.places.clear();
    const std::filesystem::path dir = s.dir.empty() ? engine::os::Folders::data_dir() / MissionPlaces::DIR : s.dir;
    // With the error code, a folder that cannot be opened gives the end iterator instead of an
    // exception.
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    }
    // Reading order is the name order, so a repeated id resolves the same on every machine.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& f : files) {
        const std::optional<std::string> text = engine::io::read_file(f);
        std::optional<Json> j = text ? engine::io::try_parse_json(*text).value : std::nullopt;
        if (!j) {
            engine::log::warning("MissionPlaces", engine::format("%s illisible, ignoré", f.filename().c_str()));
            continue;
        }
        if (!j->is_object()) continue;
        const auto id = j->find("id");
        const auto points = j->find("points");
        if (id == j->end() || !id->is_string() || points == j->end() || !points->is_array()) continue;
        std::string key = id->get<std::string>();  // before the file is moved away
        // Assignment replaces: if a.json and b.json share an id, b.json is kept.
        s.places[std::move(key)] = std::move(*j);
    }
}

}  // namespace

void MissionPlaces::reload(const std::filesystem::path& dir) {
    store() = Store{};
    store().dir = dir;
}

const std::map<std::string, engine::io::Json, std::less<>>& MissionPlaces::places() {
    Store& s = store();
    if (!s.loaded) load(s);
    return s.places;
}

const engine::io::Json& MissionPlaces::place(std::string_view place_id) {
    const auto& all = places();
    const auto it = all.find(place_id);
    return it == all.end() ? engine::io::empty_object() : it->second;
}

std::vector<std::string> MissionPlaces::point_ids(std::string_view place_id, std::string_view kind) {
    std::vector<std::string> out;
    const Json& p = place(place_id);
    if (p.empty()) return out;  // every kept place has its "points" list
    for (const Json& pt : p["points"]) {
        if (!pt.is_object()) continue;
        const auto id = pt.find("id");
        if (id == pt.end() || !id->is_string()) continue;
        // A point without a text "type" counts as "", so it is listed only when no kind is asked
        // for.
        const auto type = pt.find("type");
        const std::string_view t = type != pt.end() && type->is_string() ? std::string_view(type->get_ref<const std::string&>()) : "";
        if (kind.empty() || t == kind) out.push_back(id->get<std::string>());
    }
    return out;
}

std::optional<MissionPoint> MissionPlaces::point(std::string_view place_id, std::string_view point_id) {
    const Json& p = place(place_id);
    const auto origin = p.find("origin");
    if (origin == p.end() || !origin->is_object()) return std::nullopt;
    const double lon = number_or(*origin, "lon", NAN);
    const double lat = number_or(*origin, "lat", NAN);
    if (!std::isfinite(lon) || !std::isfinite(lat)) return std::nullopt;
    for (const Json& pt : p["points"]) {
        if (!pt.is_object()) continue;
        const auto id = pt.find("id");
        if (id == pt.end() || !id->is_string() || id->get_ref<const std::string&>() != point_id) continue;
        const double x = number_or(pt, "x", NAN);
        const double y = number_or(pt, "y", NAN);
        const double z = number_or(pt, "z", NAN);
        // The first point with the id decides: bad coordinates end the search, even if a later
        // point repeats the id.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
        const glm::dvec2 o = TerrainManager::gps_to_world(lon, lat);
        // x runs east and y north, while world z grows southwards: from an origin at (100, 200), x
        // = 5 and y = 10 give (105, 190).
        const glm::dvec2 g(o.x + x, o.y - y);
        const auto sol = pt.find("sol");
        const bool on_point = sol != pt.end() && sol->is_boolean() && sol->get<bool>();
        // By default all points share the ground height of the origin; "sol": true takes the
        // ground under the point. With 12 m at the origin, 15 m at the point and z = 1, the height
        // is 13, or 16 with "sol".
        const glm::dvec2 base_at = on_point ? g : o;
        const double base = TerrainManager::get_height_at(glm::dvec3(base_at.x, 0.0, base_at.y));
        MissionPoint m;
        m.id = id->get<std::string>();
        if (const auto nom = pt.find("nom"); nom != pt.end() && nom->is_string()) m.nom = nom->get<std::string>();
        if (const auto type = pt.find("type"); type != pt.end() && type->is_string()) m.type = type->get<std::string>();
        m.position = {g.x, base + z, g.y};
        m.cap = number_or(pt, "cap", 0.0);
        // A heading turns clockwise and yaw the other way: 90 (east) gives -1.5708.
        m.yaw = -m.cap * 3.14159265358979323846 / 180.0;
        return m;
    }
    return std::nullopt;
}

}  // namespace game
