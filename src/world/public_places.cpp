#include "src/world/public_places.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

using engine::io::Json;

struct Registry {
    std::filesystem::path path;
    bool loaded = false;
    Json places = Json::array();
};

Registry& registry() {
    static Registry r;
    return r;
}

double number_or(const Json& d, const char* key, double fallback) {
    const auto it = d.find(key);
    return it != d.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string text_or_empty(const Json& d, const char* key) {
    const auto it = d.find(key);
    if (it == d.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Ids may be written as numbers; they are compared as text.
    if (it->is_number()) return it->dump();
    return {};
}

bool has_lonlat(const Json& d) {
    const auto lon = d.find("lon");
    const auto lat = d.find("lat");
    return lon != d.end() && lon->is_number() && lat != d.end() && lat->is_number();
}

}  // namespace

void PublicPlaces::ensure_loaded() {
    Registry& r = registry();
    if (r.loaded) return;
    r.loaded = true;
    if (r.path.empty()) r.path = engine::os::Folders::data_dir() / FILE;
    r.places = Json::array();
    const std::optional<Json> file = engine::io::read_json(r.path, "PublicPlaces", false);
    if (!file || !file->is_object()) {
        engine::log::warning("PublicPlaces", engine::format("registre %s introuvable", r.path.string().c_str()));
        return;
    }
    const auto lieux = file->find("lieux");
    if (lieux != file->end() && lieux->is_array()) r.places = *lieux;
}

const engine::io::Json& PublicPlaces::places() {
    ensure_loaded();
    return registry().places;
}

void PublicPlaces::reload(const std::filesystem::path& path) {
    clear();
    registry().path = path;
    ensure_loaded();
}

void PublicPlaces::clear() { registry() = Registry{}; }

glm::dvec2 PublicPlaces::offset_lonlat(double lon, double lat, double east, double north) {
    constexpr double DEG = 180.0 / 3.14159265358979323846;
    const double lat_rad = lat / DEG;
    return {lon + DEG * (east / (EARTH_RADIUS * std::cos(lat_rad))), lat + DEG * (north / EARTH_RADIUS)};
}

std::optional<PublicPlace> PublicPlaces::resolve(const engine::io::Json& record, bool with_height) {
    if (!record.is_object() || !has_lonlat(record)) return std::nullopt;
    PublicPlace p;
    p.id = text_or_empty(record, "id");
    p.nom = text_or_empty(record, "nom");
    p.type = text_or_empty(record, "type");
    const double lon = record["lon"].get<double>();
    const double lat = record["lat"].get<double>();
    glm::dvec2 access(lon, lat);
    if (const auto a = record.find("acces"); a != record.end() && a->is_array() && a->size() >= 2 &&
                                             (*a)[0].is_number() && (*a)[1].is_number()) {
        access = {(*a)[0].get<double>(), (*a)[1].get<double>()};
    }
    p.xz = TerrainManager::gps_to_world(lon, lat);
    p.access_xz = TerrainManager::gps_to_world(access.x, access.y);
    const double h = with_height ? SurfaceHeight::at(p.access_xz) : 0.0;
    p.position = {p.access_xz.x, h, p.access_xz.y};
    p.nx = number_or(record, "nx", 0.0);
    p.ny = number_or(record, "ny", 1.0);
    p.yaw = std::atan2(-p.nx, p.ny);
    const glm::dvec2 face = offset_lonlat(access.x, access.y, FACE_DISTANCE * p.nx, FACE_DISTANCE * p.ny);
    p.face_lon = face.x;
    p.face_lat = face.y;
    p.lon_acces = access.x;
    p.lat_acces = access.y;
    return p;
}

std::optional<PublicPlace> PublicPlaces::nearest(std::string_view type, glm::dvec3 position) {
    const Json* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    const glm::dvec2 from(position.x, position.z);
    for (const Json& place : places()) {
        if (!place.is_object() || !has_lonlat(place)) continue;
        if (!type.empty() && text_or_empty(place, "type") != type) continue;
        if (const auto review = place.find("acces_a_revoir"); review != place.end() && review->is_boolean() && review->get<bool>()) {
            continue;
        }
        const glm::dvec2 xz = TerrainManager::gps_to_world(place["lon"].get<double>(), place["lat"].get<double>());
        const double d = glm::length(xz - from);
        if (d < best_d) {
            best_d = d;
            best = &place;
        }
    }
    if (!best) return std::nullopt;
    return resolve(*best, true);
}

std::optional<PublicPlace> PublicPlaces::respawn_point(glm::dvec3 position) {
    std::optional<PublicPlace> p = nearest(RESPAWN_TYPE, position);
    if (p) p->height = RESPAWN_HEIGHT;
    return p;
}

}  // namespace game
