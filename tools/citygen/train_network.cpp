/*
 * Builds the railway data of the city as one JSON document and writes it to the data folder. The
 * axes of the main line and the line south are offset into directed tracks, from which the track
 * records and the routes are cut; Ground then marks the stretches of each that lie on a bridge, in
 * the tunnel or under wire. Platforms are laid out along the axes and attached to routes by
 * station name. Level crossings come from intersecting the axes with the real streets, using the
 * same Ground tests to leave out bridges and the tunnel.
 */
#include "tools/citygen/train_network.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tools/citygen/json_points.h"
#include "tools/citygen/railway_alignment.h"

namespace citygen {

namespace {

using engine::io::Json;

constexpr double PATH_UNIT = 1e-8;  // degree: curves keep their radius through the rounding

// Platforms beside both tracks: from this far out of the track axis, this wide and long.
constexpr double PLATFORM_EDGE = 1.6;     // m from the track's axis
constexpr double PLATFORM_WIDTH = 3.0;    // m
// Measured each way from the station point, so a full platform is 160 m long.
constexpr double PLATFORM_HALF_LENGTH = 80.0;  // m

// Level crossings closer than this are one.
constexpr double CROSSING_MERGE = 20.0;  // m

// Running length at each point, starting at 0; the last entry is the length of the line.
std::vector<double> distances_of(const Polyline& line) {
    std::vector<double> d(line.size(), 0.0);
    for (std::size_t i = 1; i < line.size(); ++i) d[i] = d[i - 1] + (line[i] - line[i - 1]).length();
    return d;
}

Polyline reversed(Polyline line) {
    std::reverse(line.begin(), line.end());
    return line;
}

// The runs of segments for which `on` holds, as {"from", "to"} plus the extra key.
template <class On>
Json runs_of(const Polyline& line, const Json& extra, On on) {
    Json runs = Json::array();
    // Segment i joins points i and i + 1. The line must have at least one point, since the
    // unsigned count would wrap on an empty one.
    const std::size_t segments = line.size() - 1;
    for (std::size_t i = 0; i < segments;) {
        if (!on(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < segments && on(j)) ++j;
        // Both values are point indices, and the run ends at the last point of its last segment:
        // segments 2, 3 and 4 give from 2, to 5.
        Json run = {{"from", i}, {"to", j}};
        for (const auto& [k, v] : extra.items()) run[k] = v;
        runs.push_back(std::move(run));
        i = j;
    }
    return runs;
}

Json points_json(const Polyline& line) {
    Json out = Json::array();
    for (const Vec2& p : line) out.push_back(lonlat_json(to_lonlat(p), PATH_UNIT));
    return out;
}

// What a stretch of track runs on: a rail deck, the tunnel (between two distances along the main
// line), the ground.
struct Ground {
    // The city and the raster are borrowed and must outlive this object. The tunnel distances have
    // to be set before in_tunnel or dress is used, as both ends at 0 mean no tunnel.
    const CityModel& city;
    const WaterRaster& water;
    Polyline main;          // the main line's axis, west to east
    double tunnel_from = 0.0, tunnel_to = 0.0;  // m along it

    // On the water the game's mask draws (landmark basins aside).
    [[nodiscard]] bool on_water(Vec2 p) const {
        const int body = water.body_at(to_lonlat(p));
        // Ids count from 1, hence the shift by one. An id beyond the list of bodies is treated as
        // no water.
        return body > 0 && static_cast<std::size_t>(body) <= city.bodies.size() && !city.bodies[static_cast<std::size_t>(body) - 1].landmark;
    }
    [[nodiscard]] bool on_deck(Vec2 p) const {
        return std::any_of(city.decks.begin(), city.decks.end(), [&](const Deck& d) { return d.def.kind == "rail" && point_in_ring(d.outline, p); });
    }
    [[nodiscard]] bool in_tunnel(Vec2 p) const {
        const double s = distance_along(main, p);
        Vec2 q = point_along(main, s);
        // Being level with the tunnel is not enough: the point must also be close to the axis, or
        // a stretch of the line south that projects onto the tunnel would count as underground.
        // Three half spacings take in both tracks, each one half spacing from the axis.
        return (q - p).length() < 3.0 * TRACK_HALF_SPACING && s > tunnel_from && s < tunnel_to;
    }
    // The structures and electrified runs of a track or route line.
    void dress(Json& record, const Polyline& line, bool electrified_main) const {
        const auto middle = [&](std::size_t i) { return (line[i] + line[i + 1]) * 0.5; };
        // On a rail deck, or over the water of a river or a canal the city has no deck over.
        Json structures = runs_of(line, {{"kind", "bridge"}}, [&](std::size_t i) {
            // Both ends are tested as well as the middle, so a segment that only starts or ends
            // over water belongs to the bridge, which then reaches from bank to bank.
            return on_deck(middle(i)) || on_water(line[i]) || on_water(middle(i)) || on_water(line[i + 1]);
        });
        // Tunnel runs are appended after all the bridge runs, so the list is grouped by kind and
        // not ordered along the line.
        for (Json& t : runs_of(line, {{"kind", "tunnel"}}, [&](std::size_t i) { return in_tunnel(middle(i)); })) structures.push_back(std::move(t));
        if (!structures.empty()) record["structures"] = std::move(structures);
        // The main line runs under wire; the line south does not (its trains are diesel or dual).
        const auto wired = [&](std::size_t i) {
            const Vec2 m = middle(i);
            const Vec2 q = point_along(main, distance_along(main, m));
            // Wire follows from closeness to the main axis, so a line that shares the main line
            // and then leaves it would be wired on the shared part alone. With the flag off, no
            // segment is.
            return electrified_main && (q - m).length() < 3.0 * TRACK_HALF_SPACING;
        };
        record["electrified"] = runs_of(line, Json::object(), wired);
    }
};

// Lays one platform beside the axis, `at` metres along it; a side of 1 or -1 picks which side by
// the sign of both offsets.
Json platform_json(const Polyline& axis, double at, double side) {
    // The start is clamped so that a station near the beginning of the axis gets a shorter
    // platform instead of a negative distance.
    const Polyline run = line_piece(axis, std::max(0.0, at - PLATFORM_HALF_LENGTH), at + PLATFORM_HALF_LENGTH);
    const double inner = side * (TRACK_HALF_SPACING + PLATFORM_EDGE), outer = side * (TRACK_HALF_SPACING + PLATFORM_EDGE + PLATFORM_WIDTH);
    Polyline ring = offset_polyline(run, inner);
    const Polyline far = offset_polyline(run, outer);
    // The inner edge runs forwards and the outer edge backwards, so that the outline goes round
    // without crossing itself. The first point is then repeated to close it.
    ring.insert(ring.end(), far.rbegin(), far.rend());
    ring.push_back(ring.front());
    Json pts = Json::array();
    for (const Vec2& p : ring) pts.push_back(lonlat_json(to_lonlat(p)));
    return {{"points", std::move(pts)}, {"closed", true}};
}

Json stop_json(const char* name, LonLat p) { return {{"name", name}, {"lon", p.lon}, {"lat", p.lat}}; }

}  // namespace

Json train_network_json(const CityModel& city, const WaterRaster& water, const RoadNetwork& net) {
    using namespace rail;
    Ground ground{city, water, main_line_axis()};
    // The main axis runs west to east, so the western portal gives the smaller distance, as the
    // test in in_tunnel requires.
    ground.tunnel_from = distance_along(ground.main, to_map(TUNNEL_WEST));
    ground.tunnel_to = distance_along(ground.main, to_map(TUNNEL_EAST));
    const Polyline& main = ground.main;
    const Polyline south = south_line_axis();

    // The directed tracks: trains keep left.
    const Polyline east_track = offset_polyline(main, TRACK_HALF_SPACING);
    // Reversing the axis first lets the same positive offset fall on the opposite side, and leaves
    // the points in the direction of travel. Distances along this track therefore count from the
    // east end.
    const Polyline west_track = offset_polyline(reversed(main), TRACK_HALF_SPACING);
    const Polyline south_track = offset_polyline(south, TRACK_HALF_SPACING);
    const Polyline north_track = offset_polyline(reversed(south), TRACK_HALF_SPACING);

    // Where the line south leaves the main line: the first point off it.
    const auto off_main = [&](const Polyline& line) {
        const std::vector<double> d = distances_of(line);
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Returns the last point still near the main line, not the first one away from it, so
            // the branch begins on the main line and no gap shows at the junction. The tolerance
            // exceeds the one half spacing by which a track is offset anyway.
            if ((point_along(main, distance_along(main, line[i])) - line[i]).length() > 3.0 * TRACK_HALF_SPACING) return d[i > 0 ? i - 1 : 0];
        }
        // A line that never leaves the main line gives its whole length.
        return d.back();
    };
    const double south_leaves = off_main(south_track);
    // This track ends on the main line, so the search runs from its far end and the result is
    // turned back into a distance from its start: on a 9000 m track that leaves 1200 m from its
    // end, the junction is at 7800 m.
    const double north_joins = polyline_length(north_track) - off_main(reversed(north_track));

    Json tracks = Json::array();
    const auto track = [&](const char* service, const Polyline& line, bool wired) {
        Json t = {{"service", service}, {"points", points_json(line)}};
        ground.dress(t, line, wired);
        tracks.push_back(std::move(t));
    };
    track("Ligne de Paris à Saint-Nazaire", east_track, true);
    track("Ligne de Paris à Saint-Nazaire", west_track, true);
    // The branch tracks are cut at the junction, because the main tracks already cover the shared
    // stretch. The routes below use the whole line instead, since a train has to run through to
    // Nantes.
    track("Ligne de Nantes à Pornic et Saintes", line_piece(south_track, south_leaves, polyline_length(south_track)), false);
    track("Ligne de Nantes à Pornic et Saintes", line_piece(north_track, 0.0, north_joins), false);

    // The station is measured on each track separately, as the two run in opposite directions and
    // the same place lies at a different distance on each.
    const double west_station = distance_along(west_track, to_map(STATION_TRAINS));
    const double east_station = distance_along(east_track, to_map(STATION_TRAINS));
    struct RouteDef {
        const char* relation;
        const char* ref;
        const char* name;
        const char* colour;
        Polyline line;
        std::vector<Json> stops;
    };
    // Each line runs in the direction of travel and its stops are listed in that order. Trains
    // that begin or end at Nantes use the piece of track on one side of the station; the freight
    // route passes through and has no stops.
    const std::vector<RouteDef> defs = {
        {"ter10_sud", "TER 10", "Nantes → Pornic", "#0d7d3c", south_track, {stop_json("Nantes", NANTES), stop_json("Rezé - Pont-Rousseau", PONT_ROUSSEAU)}},
        {"ter10_nord", "TER 10", "Pornic → Nantes", "#0d7d3c", north_track, {stop_json("Rezé - Pont-Rousseau", PONT_ROUSSEAU), stop_json("Nantes", NANTES)}},
        {"ter1_ouest", "TER 1", "Nantes → Saint-Nazaire", "#0d7d3c", line_piece(west_track, west_station, polyline_length(west_track)),
         {stop_json("Nantes", NANTES), stop_json("Chantenay", CHANTENAY)}},
        {"ter1_est", "TER 1", "Saint-Nazaire → Nantes", "#0d7d3c", line_piece(east_track, 0.0, east_station),
         {stop_json("Chantenay", CHANTENAY), stop_json("Nantes", NANTES)}},
        {"tgv_arrivee", "TGV", "Paris → Nantes", "#8a1538", line_piece(west_track, 0.0, west_station), {stop_json("Nantes", NANTES)}},
        {"tgv_depart", "TGV", "Nantes → Paris", "#8a1538", line_piece(east_track, east_station, polyline_length(east_track)), {stop_json("Nantes", NANTES)}},
        {"fret_ouest", "Fret", "Le Mans → Montoir", "#5a5a5a", west_track, {}},
    };
    // Platforms on both sides at the stations the city does not model; each route that stops at
    // one of them carries its platforms too (the side its doors open on).
    struct StationPlatform {
        const char* station;
        Json outline;
    };
    std::vector<StationPlatform> station_platforms;
    for (const double side : {1.0, -1.0}) {
        // The names here must match those of the route stops letter for letter, as they are what
        // links a platform to a route.
        station_platforms.push_back({"Rezé - Pont-Rousseau", platform_json(south, distance_along(south, to_map(PONT_ROUSSEAU)), side)});
        station_platforms.push_back({"Chantenay", platform_json(main, distance_along(main, to_map(CHANTENAY)), side)});
    }
    Json platforms = Json::array();
    for (const StationPlatform& p : station_platforms) platforms.push_back(p.outline);

    Json routes = Json::array();
    for (const RouteDef& r : defs) {
        Json rec = {{"relation", r.relation}, {"ref", r.ref}, {"name", r.name}, {"colour", r.colour}, {"points", points_json(r.line)}};
        ground.dress(rec, r.line, true);
        // A route keeps only its structures; the wiring is recorded on the tracks. The flag passed
        // to dress just above therefore has no effect on the result.
        rec.erase("electrified");
        rec["stops"] = r.stops;
        Json own = Json::array();
        for (const StationPlatform& p : station_platforms) {
            for (const Json& stop : r.stops) {
                // Compares the text of the names. Both sides of a station match, so a route gets
                // two outlines for each such stop, and none for Nantes, which has no entry in the
                // list.
                if (stop["name"] == p.station) own.push_back(p.outline["points"]);
            }
        }
        if (!own.empty()) rec["platforms"] = std::move(own);
        routes.push_back(std::move(rec));
    }

    // Generated frequencies, trains an hour in each band of the transit day.
    const auto per_hour = [](double pointe, double journee, double soiree, double nuit) {
        return Json{{"pointe", pointe}, {"journee", journee}, {"soiree", soiree}, {"nuit", nuit}};
    };
    // The entries of "relations" must repeat the "relation" values of the routes above, which is
    // how a service finds its two directions.
    Json services = Json::array({
        {{"name", "TER Nantes - Pornic"}, {"ref", "TER 10"}, {"train", "agc"}, {"relations", {"ter10_sud", "ter10_nord"}}, {"per_hour", per_hour(2, 1, 1, 0)}},
        {{"name", "TER Nantes - Saint-Nazaire"}, {"ref", "TER 1"}, {"train", "regiolis"}, {"relations", {"ter1_ouest", "ter1_est"}}, {"per_hour", per_hour(3, 2, 1, 0)}},
        {{"name", "TGV Paris - Nantes"}, {"ref", "TGV"}, {"train", "tgv"}, {"relations", {"tgv_arrivee", "tgv_depart"}}, {"per_hour", per_hour(1, 1, 1, 0)}},
        {{"name", "Fret Le Mans - Montoir"}, {"ref", "Fret"}, {"train", "fret"}, {"relations", {"fret_ouest"}}, {"per_hour", per_hour(0, 1, 1, 2)}, {"stops", false}},
    });

    Json stations = Json::array();
    for (const auto& [name, p] : std::array<std::pair<const char*, LonLat>, 3>{{{"Nantes", NANTES}, {"Rezé - Pont-Rousseau", PONT_ROUSSEAU}, {"Chantenay", CHANTENAY}}}) {
        stations.push_back({{"name", name}, {"lon", p.lon}, {"lat", p.lat}});
    }
    // Level crossings: where a real street of the network meets the line's axis at grade (the
    // streets of the generated districts know nothing of the railway).
    std::set<std::uint64_t> real_ways;
    // Way ids found in the street network tell real streets from generated ones in city.roads.
    for (const NetworkStreet& st : net.streets) real_ways.insert(st.way);
    std::vector<Vec2> crossings;
    const auto at_grade = [&](const Road& r) {
        const RoadKind k = r.info.kind;
        // A bridge, a tunnel or a layer other than 0 means the road does not meet the rails at
        // ground level. Ways for walking and cycling are left out too.
        return real_ways.contains(r.info.id) && (r.info.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) == 0 && r.info.layer == 0 && k != RoadKind::footway &&
               k != RoadKind::cycleway && k != RoadKind::path && k != RoadKind::steps && k != RoadKind::pedestrian;
    };
    // The axes' segments filed by 50 m cell, so that each road segment meets only its neighbours.
    constexpr double CELL = 50.0;
    // Floor comes before the conversion so that negative coordinates fall in the right cell: -10 m
    // belongs to cell -1, where truncation would put it in cell 0 with +10 m.
    const auto cell_of = [&](Vec2 p) { return std::pair<long, long>{std::lround(std::floor(p.x / CELL)), std::lround(std::floor(p.z / CELL))}; };
    std::map<std::pair<long, long>, std::vector<std::pair<Vec2, Vec2>>> cells;
    for (const Polyline* axis : {&main, &south}) {
        for (std::size_t i = 1; i < axis->size(); ++i) {
            const Vec2 a = (*axis)[i - 1], b = (*axis)[i];
            const auto [x0, z0] = cell_of({std::min(a.x, b.x), std::min(a.z, b.z)});
            const auto [x1, z1] = cell_of({std::max(a.x, b.x), std::max(a.z, b.z)});
            for (long x = x0; x <= x1; ++x) {
                // A segment is filed in every cell its bounding box touches. Where two segments
                // cross, the crossing point lies in both boxes, so they share at least one cell
                // and no crossing is missed. A pair may also meet in several cells, and the
                // merging below absorbs the repeats.
                for (long z = z0; z <= z1; ++z) cells[{x, z}].emplace_back(a, b);
            }
        }
    }
    for (const Road& r : city.roads) {
        if (!at_grade(r)) continue;
        for (std::size_t k = 1; k < r.line.size(); ++k) {
            const Vec2 c = r.line[k - 1], d = r.line[k];
            const auto [x0, z0] = cell_of({std::min(c.x, d.x), std::min(c.z, d.z)});
            const auto [x1, z1] = cell_of({std::max(c.x, d.x), std::max(c.z, d.z)});
            for (long x = x0; x <= x1; ++x) {
                for (long z = z0; z <= z1; ++z) {
                    const auto it = cells.find({x, z});
                    if (it == cells.end()) continue;
                    for (const auto& [a, b] : it->second) {
                        if (!segments_cross(a, b, c, d)) continue;
                        const double den = (b - a).cross(d - c);
                        // Nearly parallel segments have no single crossing point, and the division
                        // below would blow up.
                        if (std::abs(den) < 1e-12) continue;
                        // Solves for the fraction of a-b at which the lines meet. With a (0, 0), b
                        // (10, 0), c (4, -5) and d (4, 5), the products are 40 and 100, so the
                        // fraction is 0.4 and p is (4, 0).
                        const Vec2 p = a + (b - a) * ((c - a).cross(d - c) / den);
                        // Here the railway itself passes over or under the street, even though the
                        // road is marked as being at ground level.
                        if (ground.on_deck(p) || ground.in_tunnel(p)) continue;
                        // The first crossing found stands for its neighbours and is not averaged
                        // with them, so two carriageways 12 m apart give one crossing, on the one
                        // met first. This also drops repeats from shared cells and from the
                        // stretch where both axes run together.
                        if (std::none_of(crossings.begin(), crossings.end(), [&](Vec2 q) { return (q - p).length() < CROSSING_MERGE; })) crossings.push_back(p);
                    }
                }
            }
        }
    }
    // Sorted west to east for a stable file.
    std::sort(crossings.begin(), crossings.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    Json level_crossings = Json::array();
    for (const Vec2& p : crossings) {
        const LonLat ll = to_lonlat(p);
        // 1e-7 of a degree is about a centimetre on the ground, coarser than the track points,
        // whose curves need the finer unit.
        level_crossings.push_back({{"lon", round_to(ll.lon, 1e-7)}, {"lat", round_to(ll.lat, 1e-7)}, {"barrier", "full"}});
    }
    return Json{{"tracks", std::move(tracks)},       {"routes", std::move(routes)},
                {"services", std::move(services)},   {"stations", std::move(stations)},
                {"level_crossings", std::move(level_crossings)}, {"platforms", std::move(platforms)}};
}

bool write_train_network(const CityModel& city, const WaterRaster& water, const RoadNetwork& net,
                         const std::filesystem::path& data_dir) {
    return engine::io::write_json(data_dir / TRAIN_NETWORK_FILE, train_network_json(city, water, net), "CityGen");
}

}  // namespace citygen
