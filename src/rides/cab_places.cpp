/*
 * Turns raw place records into map points and a ranked destination list. `public_points` filters
 * the records, converts their car access to world coordinates and keeps the result in a cache
 * shared by the whole process; `place_near` and `destinations` both search that cache. In
 * `destinations` the order of the passes is the ranking, because an entry already listed keeps out
 * later ones that have its id or lie close to it.
 */
#include "src/rides/cab_places.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "src/systems/terrain_manager.h"
#include "src/world/public_places.h"

namespace game {
namespace {

using engine::io::Json;

struct Cache {
    // The world reference `points` were computed for; empty until the first build, which forces
    // one.
    std::optional<glm::dvec2> reference;
    std::vector<Json> points;
};

Cache& cache() {
    static Cache c;
    return c;
}

glm::dvec2 xz_of(const Json& entry) {
    const Json& a = entry["xz"];
    return {a[0].get<double>(), a[1].get<double>()};
}

std::string text_of(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The car access of a record as (lon, lat), none unless it is a list of two numbers at least.
std::optional<glm::dvec2> car_access(const Json& record) {
    const auto it = record.find("voiture");
    if (it == record.end() || !it->is_array() || it->size() < 2) return std::nullopt;
    if (!(*it)[0].is_number() || !(*it)[1].is_number()) return std::nullopt;
    return glm::dvec2((*it)[0].get<double>(), (*it)[1].get<double>());
}

}  // namespace

void CabPlaces::forget() { cache() = {}; }

const std::vector<Json>& CabPlaces::public_points() {
    Cache& c = cache();
    const glm::dvec2 ref = TerrainManager::reference_position();
    // The reference is the sole key: records that change while it stays put are picked up only
    // after `forget`. A rebuild refills the same vector, so references to its elements do not
    // outlive a move of the world.
    if (c.reference && *c.reference == ref) return c.points;
    c.reference = ref;
    c.points.clear();
    for (const Json& record : PublicPlaces::places()) {
        if (!record.is_object()) continue;
        const std::optional<glm::dvec2> access = car_access(record);
        const auto review = record.find("acces_a_revoir");
        const std::string name = text_of(record, "nom");
        if (!access || name.empty() || (review != record.end() && review->is_boolean() && review->get<bool>())) continue;
        const glm::dvec2 xz = TerrainManager::gps_to_world(access->x, access->y);
        Json point = Json::object();
        point["id"] = "public:" + text_of(record, "id");
        point["label"] = name;
        point["xz"] = Json::array({xz.x, xz.y});
        point["type"] = text_of(record, "type");
        c.points.push_back(std::move(point));
    }
    return c.points;
}

Json CabPlaces::place_near(glm::dvec2 xz, double radius) {
    const Json* best = nullptr;
    // Starts at the radius, so one comparison both enforces the limit and finds the minimum.
    double best_d = radius;
    for (const Json& p : public_points()) {
        const double d = glm::length(xz_of(p) - xz);
        if (d < best_d) {
            best = &p;
            best_d = d;
        }
    }
    return best ? *best : Json::object();
}

std::vector<Json> CabPlaces::destinations(glm::dvec2 from, std::span<const CabTrip> recent, int limit, glm::dvec2 home) {
    std::vector<Json> out;
    const auto cap = static_cast<size_t>(std::max(limit, 0));
    const auto add = [&](const std::string& id, const std::string& label, glm::dvec2 xz, const char* kind) {
        if (out.size() >= cap) return;
        for (const Json& listed : out) {
            // At exactly MERGE_M the newcomer is still dropped, and the earlier entry stays.
            if (listed["id"] == id || glm::length(xz_of(listed) - xz) <= MERGE_M) return;
        }
        Json entry = Json::object();
        entry["id"] = id;
        entry["label"] = label;
        entry["xz"] = Json::array({xz.x, xz.y});
        entry["kind"] = kind;
        entry["m"] = glm::length(xz - from);
        out.push_back(std::move(entry));
    };
    // The default home is infinite, which means none.
    if (std::isfinite(home.x) && std::isfinite(home.y)) add("domicile", HOME_LABEL, home, "domicile");
    for (const CabTrip& trip : recent) {
        if (trip.label.empty() || !std::isfinite(trip.x) || !std::isfinite(trip.z)) continue;
        // The number is the entry's position in the list, so with a home listed the first trip is
        // "recent:1". A trip that `add` drops leaves the size unchanged and its number free for
        // the next.
        add("recent:" + std::to_string(out.size()), trip.label, {trip.x, trip.z}, "recent");
    }
    const std::vector<Json>& points = public_points();
    for (std::string_view type : LIST_TYPES) {
        const Json* nearest = nullptr;
        double nearest_d = std::numeric_limits<double>::infinity();
        for (const Json& p : points) {
            if (p["type"] != type) continue;
            const double d = glm::length(xz_of(p) - from);
            if (d < nearest_d) {
                nearest = &p;
                nearest_d = d;
            }
        }
        // When this one is merged away, the type gets no substitute here; its other places wait
        // for the last pass.
        if (nearest) add((*nearest)["id"], (*nearest)["label"], xz_of(*nearest), "public");
    }
    // Then the rest of the public places, nearest first.
    std::vector<const Json*> rest;
    rest.reserve(points.size());
    for (const Json& p : points) rest.push_back(&p);
    std::stable_sort(rest.begin(), rest.end(), [&from](const Json* a, const Json* b) {
        return glm::length(xz_of(*a) - from) < glm::length(xz_of(*b) - from);
    });
    // Places listed above come round again here, and `add` drops them by id.
    for (const Json* p : rest) add((*p)["id"], (*p)["label"], xz_of(*p), "public");
    return out;
}

}  // namespace game
