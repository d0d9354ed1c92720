#include "tools/citygen/parking_export.h"

#include <algorithm>
#include <cmath>

#include "engine/io/json_file.h"
#include "tools/citygen/road_graph_export.h"
#include "tools/citygen/spatial_index.h"

namespace citygen {

namespace {

using engine::io::Json;

// Streets where cars park along the kerbs; never round a roundabout's ring.
bool parks_along(const Road& r) {
    if (is_ring(r)) return false;
    switch (r.info.kind) {
        case RoadKind::secondary: case RoadKind::tertiary: case RoadKind::residential:
        case RoadKind::living_street: case RoadKind::unclassified:
            break;
        default:
            return false;
    }
    if ((r.info.flags & (engine::map::ROAD_BRIDGE | engine::map::ROAD_TUNNEL)) != 0 || r.info.layer != 0) return false;
    return r.line.size() >= 2 && r.info.width > 0.0F;
}

// Roads a parked car must keep off: every one but the paths for walkers and cyclists.
bool blocks_parking(const Road& r) {
    return r.info.kind != RoadKind::footway && r.info.kind != RoadKind::path && r.info.kind != RoadKind::cycleway &&
           r.line.size() >= 2;
}

Ring footprint(Vec2 c, Vec2 fwd) {
    const Vec2 side = fwd.left();
    const Vec2 f = fwd * PARKING_HALF_LENGTH;
    const Vec2 s = side * PARKING_HALF_WIDTH;
    return {c + f + s, c + f - s, c - f - s, c - f + s};
}

// Whether the ring keeps out of the street's traffic lanes, `lanes_half` m each side of its line
// (on a bend a car beside one stretch reaches into the next one's lanes).
bool clear_of_lanes(const Road& r, const Ring& ring, double lanes_half) {
    for (size_t i = 1; i < r.line.size(); ++i) {
        if (segment_ring_distance(r.line[i - 1], r.line[i], ring) < lanes_half - 0.01) return false;
    }
    return true;
}

// Places along one side of a street, `depth` m of each car in its carriageway: side +1 is the
// right of the direction of its points. The street's own carriageway and sidewalks (its segments
// tagged `tag`) are left out of the clearance, the row stands astride them, but not its lanes.
void lay_side(const Road& r, int tag, int side, double depth, const SegmentIndex& roads, const SegmentIndex& walks,
              std::vector<ParkingSpot>& out) {
    double length = 0.0;
    for (size_t i = 1; i < r.line.size(); ++i) length += (r.line[i] - r.line[i - 1]).length();
    const double offset = 0.5 * r.info.width - depth + PARKING_HALF_WIDTH;
    // Cars face the traffic of their side; on a one-way street, its one direction.
    const bool along = r.info.oneway == 0 ? side > 0 : r.info.oneway > 0;
    double travelled = 0.0;
    double next = PARKING_END_CLEAR + PARKING_HALF_LENGTH;
    for (size_t i = 1; i < r.line.size(); ++i) {
        const Vec2 a = r.line[i - 1];
        const Vec2 d = r.line[i] - a;
        const double seg = d.length();
        if (seg < 1e-6) continue;
        const Vec2 dir = d * (1.0 / seg);
        const Vec2 right{-dir.z, dir.x};
        while (next <= travelled + seg && next <= length - PARKING_END_CLEAR - PARKING_HALF_LENGTH) {
            const Vec2 c = a + dir * (next - travelled) + right * (side * offset);
            const Vec2 fwd = along ? dir : dir * -1.0;
            next += PARKING_STEP;
            const Ring ring = footprint(c, fwd);
            if (roads.clearance(ring, 12.0, tag) < 0.05 || walks.clearance(ring, 12.0, tag) < 0.05 ||
                !clear_of_lanes(r, ring, 0.5 * r.info.width - depth))
                continue;
            // The sidewalk lies across the kerb, away from the street's line.
            const double sidewalk_left = (right * static_cast<double>(side)).dot(fwd.left());
            out.push_back({c, std::atan2(fwd.x, fwd.z), sidewalk_left > 0.0 ? depth : -depth});
        }
        travelled += seg;
    }
}

}  // namespace

double kerb_parking_depth(const Road& r, int lanes) {
    if (!parks_along(r) || (r.info.flags & (engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT)) == 0) return 0.0;
    const double room = 0.5 * (r.info.width - PARKING_MIN_LANE * std::max(lanes, 1));
    return room < PARKING_MIN_IN - 1e-6 ? 0.0 : std::min(room, PARKING_MAX_IN);
}

std::vector<ParkingSpot> lay_parking(const CityModel& city) {
    SegmentIndex roads(32.0);
    for (size_t k = 0; k < city.roads.size(); ++k) {
        const Road& r = city.roads[k];
        if (!blocks_parking(r)) continue;
        for (size_t i = 1; i < r.line.size(); ++i) roads.add(r.line[i - 1], r.line[i], 0.5 * r.info.width, static_cast<int>(k));
    }
    // And the sidewalks of the other streets: a car by a junction would stand on the walkers'
    // line round the corner.
    SegmentIndex walks(32.0);
    for (size_t k = 0; k < city.roads.size(); ++k) {
        const Road& r = city.roads[k];
        if (!blocks_parking(r) || (r.info.flags & (engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT)) == 0) continue;
        const double half = 0.5 * r.info.width + PARKING_SIDEWALK;
        for (size_t i = 1; i < r.line.size(); ++i) walks.add(r.line[i - 1], r.line[i], half, static_cast<int>(k));
    }
    std::vector<ParkingSpot> spots;
    for (size_t k = 0; k < city.roads.size(); ++k) {
        const Road& r = city.roads[k];
        const double depth = kerb_parking_depth(r, driven_lanes(r.info));
        if (depth <= 0.0) continue;
        const int tag = blocks_parking(r) ? static_cast<int>(k) : -1;
        if ((r.info.flags & engine::map::ROAD_SIDEWALK_RIGHT) != 0) lay_side(r, tag, 1, depth, roads, walks, spots);
        if ((r.info.flags & engine::map::ROAD_SIDEWALK_LEFT) != 0) lay_side(r, tag, -1, depth, roads, walks, spots);
    }
    return spots;
}

bool write_parking(const CityModel& city, const std::filesystem::path& dir) {
    Json places = Json::array();
    for (const ParkingSpot& s : lay_parking(city)) {
        const LonLat g = to_lonlat(s.pos);
        places.push_back(Json::array({std::round(g.lon * 1e7) / 1e7, std::round(g.lat * 1e7) / 1e7,
                                      std::round(s.yaw * 180.0 / M_PI * 10.0) / 10.0, std::round(s.in * 100.0) / 100.0}));
    }
    Json file = {{"version", 1}, {"places", std::move(places)}};
    return engine::io::write_json(dir / "roads" / "parking.json", file, "CityGen", engine::io::JsonWriteStyle{.indent = -1});
}

}  // namespace citygen
