/*
 * Loads the registry file into one function-local Registry and answers queries by id, by type and
 * by distance. The accessors call ensure_loaded() first, so the file is read at the first
 * question. nearest() picks a spot in tile space and passes its raw record to resolve(), which
 * works out world position, height and facing; lookup() and respawn_point() build on these two.
 * References and pointers handed out lead into the registry, so they end with clear() or reload().
 */
#include "src/world/public_places.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/world/ignored_entry.h"

namespace game {

namespace {

using engine::io::Json;

// What nearest() walks: the places' facade points as Mercator tiles, which do not depend on the
// world's reference, so that a query only shifts and scales them.
struct Spot {
    // Copied from the record, so that walking the spots compares text without a JSON look-up.
    std::string type;
    glm::dvec2 tile{0.0};
    // Set by "acces_a_revoir"; nearest() passes over such a spot, while of_type() and get_place()
    // still return its record.
    bool review = false;
    size_t index = 0;  // into the places
};

// by_id and the spots hold indices into `places`, not pointers, because the array may move its
// records as it grows. Records are only appended, so an index stays right until the registry is
// replaced.
struct Registry {
    std::filesystem::path path;
    bool loaded = false;
    Json places = Json::array();
    Json letterings = Json::array();
    std::vector<std::pair<std::string, std::string>> type_names;  // file order
    std::vector<std::string> type_ids;
    std::map<std::string, size_t, std::less<>> by_id;
    std::vector<Spot> spots;
};

Registry& registry() {
    static Registry r;
    return r;
}

double number_or(const Json& d, const char* key, double fallback) {
    const auto it = d.find(key);
    return it != d.end() && it->is_number() ? it->get<double>() : fallback;
}

// An id written as the number 12 becomes "12", so get_place("12") finds it. A missing key or
// another kind of value gives "".
std::string text_or_empty(const Json& d, const char* key) {
    const auto it = d.find(key);
    if (it == d.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Ids may be written as numbers; they are compared as text.
    if (it->is_number()) return it->dump();
    return {};
}

bool finite_number(const Json& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_number() && std::isfinite(it->get<double>());
}

bool is_text(const Json& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_string();
}

bool has_lonlat(const Json& d) { return finite_number(d, "lon") && finite_number(d, "lat"); }

// take_places() reads "type", "lon" and "lat" without further checks and relies on this test;
// loosening it means adding checks there.
bool good_place(const Json& p) {
    if (!p.is_object() || !has_lonlat(p) || !is_text(p, "type") || !is_text(p, "nom")) return false;
    const auto id = p.find("id");
    return id != p.end() && (id->is_string() || id->is_number());
}

// One line that is not text rejects the whole lettering; an empty "lignes" list is accepted.
bool good_lettering(const Json& l) {
    if (!l.is_object() || !has_lonlat(l) || !finite_number(l, "nx") || !finite_number(l, "ny")) return false;
    const auto lines = l.find("lignes");
    if (lines == l.end() || !lines->is_array()) return false;
    for (const Json& line : *lines) {
        if (!line.is_string()) return false;
    }
    return true;
}

void take_places(Registry& r, const Json& lieux) {
    for (const Json& p : lieux) {
        if (!good_place(p)) {
            warn_ignored_entry("PublicPlaces", p);
            continue;
        }
        // Taken before the append, so it is the new record's own position: the first record kept
        // gets 0, whatever was skipped before it.
        const size_t index = r.places.size();
        r.places.push_back(p);
        // With the same id at 0 and 5, the id leads to 5, but both records stay in `places` and in
        // the spots.
        r.by_id[text_or_empty(p, "id")] = index;
        const auto review = p.find("acces_a_revoir");
        r.spots.push_back({p["type"].get<std::string>(),
                           engine::map::lonlat_to_tile(p["lon"].get<double>(), p["lat"].get<double>()),
                           review != p.end() && review->is_boolean() && review->get<bool>(), index});
    }
}

void take_letterings(Registry& r, const Json& lettrages) {
    for (const Json& l : lettrages) {
        if (good_lettering(l)) r.letterings.push_back(l);
        else warn_ignored_entry("PublicPlaces", l);
    }
}

void take_types(Registry& r, const Json& types) {
    for (const auto& item : types.items()) {
        if (!item.value().is_string()) {
            // Wrapped with its key, since the value alone would not tell which type was refused.
            warn_ignored_entry("PublicPlaces", Json{{item.key(), item.value()}});
            continue;
        }
        r.type_ids.push_back(item.key());
        r.type_names.emplace_back(item.key(), item.value().get<std::string>());
    }
}

glm::dvec3 player_position(const engine::SceneTree* tree) {
    const PlayerCharacter* player = tree ? tree->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    return player ? player->world_origin() : glm::dvec3(0.0);
}

}  // namespace

void PublicPlaces::ensure_loaded() {
    Registry& r = registry();
    if (r.loaded) return;
    // Set before reading, so a missing or malformed file is reported once and leaves an empty
    // registry until reload() or clear().
    r.loaded = true;
    if (r.path.empty()) r.path = engine::os::Folders::data_dir() / FILE;
    const std::optional<Json> file = engine::io::read_json(r.path, "PublicPlaces", false);
    if (!file || !file->is_object()) {
        engine::log::warning("PublicPlaces", engine::format("registre %s introuvable", r.path.string().c_str()));
        return;
    }
    // An absent section is silently nullptr, one of the wrong kind gives a warning as well. The
    // pointer leads into `file`, so it is good only within this function. Each section is taken on
    // its own, and a bad one does not stop the others.
    const auto section = [&](const char* key, bool (Json::*is_kind)() const) -> const Json* {
        const auto it = file->find(key);
        if (it == file->end()) return nullptr;
        if (!((*it).*is_kind)()) {
            warn_ignored_entry("PublicPlaces", Json{{key, *it}});
            return nullptr;
        }
        return &*it;
    };
    if (const Json* lieux = section("lieux", &Json::is_array)) take_places(r, *lieux);
    if (const Json* lettrages = section("lettrages", &Json::is_array)) take_letterings(r, *lettrages);
    if (const Json* types = section("types", &Json::is_object)) take_types(r, *types);
}

const engine::io::Json& PublicPlaces::places() {
    ensure_loaded();
    return registry().places;
}

const engine::io::Json& PublicPlaces::letterings() {
    ensure_loaded();
    return registry().letterings;
}

const engine::io::Json& PublicPlaces::get_place(std::string_view id) {
    ensure_loaded();
    const Registry& r = registry();
    const auto it = r.by_id.find(id);
    return it == r.by_id.end() ? engine::io::empty_object() : r.places[it->second];
}

// Walks the spots rather than the JSON; they were appended in step with the records, which keeps
// the file order.
std::vector<const engine::io::Json*> PublicPlaces::of_type(std::string_view type) {
    ensure_loaded();
    const Registry& r = registry();
    std::vector<const Json*> out;
    for (const Spot& s : r.spots) {
        if (s.type == type) out.push_back(&r.places[s.index]);
    }
    return out;
}

std::string PublicPlaces::type_name(std::string_view type) {
    ensure_loaded();
    for (const auto& [id, name] : registry().type_names) {
        if (id == type) return name;
    }
    return std::string(type);
}

const std::vector<std::string>& PublicPlaces::types() {
    ensure_loaded();
    return registry().type_ids;
}

void PublicPlaces::reload(const std::filesystem::path& path) {
    clear();
    // Must follow clear(), which also resets the path; an empty one is replaced by the default in
    // ensure_loaded().
    registry().path = path;
    ensure_loaded();
}

void PublicPlaces::clear() { registry() = Registry{}; }

// Metres over the radius give radians. A parallel shrinks with the cosine of the latitude, so the
// same distance spans more longitude: at latitude 47.2, 10 m is about 0.0000898 degrees north but
// 0.0001322 east. The latitude must stay away from the poles, where the cosine reaches 0.
glm::dvec2 PublicPlaces::offset_lonlat(double lon, double lat, double east, double north) {
    constexpr double DEG = 180.0 / 3.14159265358979323846;
    const double lat_rad = lat / DEG;
    return {lon + DEG * (east / (EARTH_RADIUS * std::cos(lat_rad))), lat + DEG * (north / EARTH_RADIUS)};
}

std::optional<PublicPlace> PublicPlaces::resolve(const engine::io::Json& record, bool with_height) {
    // Only finite "lon" and "lat" are required; every other field has a default.
    if (!record.is_object() || !has_lonlat(record)) return std::nullopt;
    PublicPlace p;
    p.id = text_or_empty(record, "id");
    p.nom = text_or_empty(record, "nom");
    p.type = text_or_empty(record, "type");
    const double lon = record["lon"].get<double>();
    const double lat = record["lat"].get<double>();
    // Without two numbers in "acces" ([lon, lat]), the entrance is the facade point itself.
    glm::dvec2 access(lon, lat);
    if (const auto a = record.find("acces"); a != record.end() && a->is_array() && a->size() >= 2 &&
                                             (*a)[0].is_number() && (*a)[1].is_number()) {
        access = {(*a)[0].get<double>(), (*a)[1].get<double>()};
    }
    p.xz = TerrainManager::gps_to_world(lon, lat);
    p.access_xz = TerrainManager::gps_to_world(access.x, access.y);
    // Sampled at the entrance, where one stands, not at the facade point.
    const double h = with_height ? SurfaceHeight::at(p.access_xz) : 0.0;
    p.position = {p.access_xz.x, h, p.access_xz.y};
    p.nx = number_or(record, "nx", 0.0);
    p.ny = number_or(record, "ny", 1.0);
    // Forward is -z, which is north: the default normal (0, 1) gives 0, and a facade facing east
    // (1, 0) gives -1.5708.
    p.yaw = std::atan2(-p.nx, p.ny);
    // The offset scales with the normal, so it is 10 m only for a normal of length 1.
    const glm::dvec2 face = offset_lonlat(access.x, access.y, FACE_DISTANCE * p.nx, FACE_DISTANCE * p.ny);
    p.face_lon = face.x;
    p.face_lat = face.y;
    p.lon_acces = access.x;
    p.lat_acces = access.y;
    return p;
}

std::optional<PublicPlace> PublicPlaces::nearest(std::string_view type, glm::dvec3 position) {
    ensure_loaded();
    const Registry& r = registry();
    // Compared in tiles, where a distance is the world's divided by the tile's edge.
    const glm::dvec2 from = engine::map::world_to_tile({position.x, position.z}, TerrainManager::reference_position());
    const Spot* best = nullptr;
    double best_d2 = std::numeric_limits<double>::infinity();
    for (const Spot& s : r.spots) {
        if (s.review || (!type.empty() && s.type != type)) continue;
        const glm::dvec2 d = s.tile - from;
        // Squared distances sort like distances, so no root is needed. A NaN position never
        // compares less and ends in nullopt.
        const double d2 = glm::dot(d, d);
        if (d2 < best_d2) {
            best_d2 = d2;
            best = &s;
        }
    }
    if (!best) return std::nullopt;
    return resolve(r.places[best->index], true);
}

std::optional<PublicPlace> PublicPlaces::respawn_point(glm::dvec3 position) {
    std::optional<PublicPlace> p = nearest(RESPAWN_TYPE, position);
    // The landing height is given apart; `position` stays on the walkable surface.
    if (p) p->height = RESPAWN_HEIGHT;
    return p;
}

std::optional<PublicPlace> PublicPlaces::lookup(std::string_view value, glm::dvec3 from, const engine::SceneTree* tree) {
    if (value.empty()) return std::nullopt;
    // Ids go first, so a place whose id ends in ":proche" is found as itself.
    const Json& place = get_place(value);
    if (!place.empty()) return resolve(place, true);
    if (!value.ends_with(NEAR_SUFFIX)) return std::nullopt;
    const std::string_view type = value.substr(0, value.size() - NEAR_SUFFIX.size());
    const std::vector<std::string>& known = types();
    // "urgences:proche" leaves "urgences", which must be in the types table. This also stops a
    // bare ":proche", unless the table has an empty key: nearest() would take "" as any type.
    if (std::find(known.begin(), known.end(), type) == known.end()) return std::nullopt;
    // One component that is not finite is enough to fall back on the player.
    const bool finite = std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(from.z);
    return nearest(type, finite ? from : player_position(tree));
}

}  // namespace game
