#include "src/navibus/ferry_route.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "src/navibus/ferry_json.h"
#include "src/systems/terrain_manager.h"

namespace game {

using engine::io::Json;

namespace {

// The pontoon side of a stop from its berth for this line: the berth's "out" points from the
// pontoon to the water where the boat lies, so the pontoon is on the other side.
int pontoon_side(const TramLine& line, const Json& stops_data, const std::string& stop, const std::string& ref,
                 double distance) {
    const Json& berth = ferry_json::object(ferry_json::object(ferry_json::object(stops_data, stop), "berths"), ref);
    const Json& out = ferry_json::list(berth, "out");
    if (out.size() != 2 || !out[0].is_number() || !out[1].is_number()) return 1;
    const double len = line.length();
    const glm::dvec3 dir = line.direction_at(std::clamp(distance, 0.5, std::max(0.5, len - 0.5)));
    const glm::dvec2 starboard(-dir.z, dir.x);
    const glm::dvec2 out_xz(out[0].get<double>(), -out[1].get<double>());  // east is x, north is -z
    return glm::dot(starboard, out_xz) > 0.0 ? -1 : 1;
}

}  // namespace

std::shared_ptr<FerryRoute> FerryRoute::from_dict(const Json& record, const Json& stops_data,
                                                  const GpsToWorld& to_world) {
    auto route = std::make_shared<FerryRoute>();
    route->ref = ferry_json::text(record, "ref");
    route->service = ferry_json::text(record, "service");
    route->direction = static_cast<int>(ferry_json::number(record, "direction", 0.0));
    route->relation = static_cast<int64_t>(ferry_json::number(record, "relation", 0.0));

    TramLine& line = *route->line;
    line.ref = route->ref;
    line.relation = std::to_string(route->relation);
    line.name = ferry_json::text(record, "name");
    const Json* colour = ferry_json::find(record, "colour");
    line.colour = TramLine::colour_of(colour && colour->is_string() ? *colour : Json(DEFAULT_COLOUR));

    // The path as it stands: the data tool already laid it on navigable water.
    double total = 0.0;
    for (const Json& p : ferry_json::list(record, "points")) {
        if (!p.is_array() || p.size() < 2) continue;
        const double lon = ferry_json::number(p[0], 0.0);
        const double lat = ferry_json::number(p[1], 0.0);
        const glm::dvec2 xz = to_world ? to_world(lon, lat) : TerrainManager::gps_to_world(lon, lat);
        if (!line.points.empty()) {
            const glm::vec3& last = line.points.back();
            total += glm::length(xz - glm::dvec2(last.x, last.z));
        }
        line.points.emplace_back(static_cast<float>(xz.x), 0.0f, static_cast<float>(xz.y));
        line.distances.push_back(static_cast<float>(total));
    }

    // The data tool measured the stops along its own projection: bring them to the world length.
    const double scale = total / std::max(ferry_json::number(record, "length", total), 0.001);
    const Json& names = ferry_json::list(record, "stops");
    const Json& listed = ferry_json::list(record, "stop_distances");
    for (size_t i = 0; i < names.size(); ++i) {
        FerryStop stop;
        stop.name = names[i].is_string() ? names[i].get<std::string>() : std::string();
        const bool last = i + 1 == names.size();
        stop.distance = last ? total : (i < listed.size() ? ferry_json::number(listed[i], 0.0) : 0.0) * scale;
        stop.side = pontoon_side(line, stops_data, stop.name, route->ref, stop.distance);
        route->stops.push_back(stop);
        route->names_.push_back(stop.name);
        (i == 0 ? line.terminal_stops : line.stops).push_back(TramStop{stop.name, stop.distance});
    }
    std::stable_sort(line.stops.begin(), line.stops.end(),
                     [](const TramStop& a, const TramStop& b) { return a.distance < b.distance; });
    return route;
}

const FerryStop* FerryRoute::stop_at(double distance, double reach) const {
    for (const FerryStop& s : stops) {
        if (std::abs(s.distance - distance) <= reach) return &s;
    }
    return nullptr;
}

double FerryRoute::speed_limit_at(double distance) const {
    double nearest = std::numeric_limits<double>::infinity();
    for (const FerryStop& s : stops) nearest = std::min(nearest, std::abs(s.distance - distance));
    const double k = std::clamp((nearest - HARBOUR_NEAR) / (HARBOUR_FAR - HARBOUR_NEAR), 0.0, 1.0);
    return HARBOUR_SPEED + (CRUISE_SPEED - HARBOUR_SPEED) * k;
}

double FerryRoute::curvature_at(double distance, double span) const {
    if (span <= 0.0) return 0.0;
    const glm::dvec3 a = line->direction_at(std::max(distance - span / 2.0, 0.0));
    const glm::dvec3 b = line->direction_at(std::min(distance + span / 2.0, length()));
    // Signed angle in the x-z plane, x first: positive is clockwise seen from above.
    return std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z) / span;
}

}  // namespace game
