#include "tools/citygen/bus_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "engine/core/log.h"
#include "tools/citygen/json_points.h"

namespace citygen {

namespace {

using engine::io::Json;

// The routes are kept to the stops inside the play zone where the network has its roads, this
// far in from the network's edge.
constexpr double COVER_MARGIN = 100.0;  // m
// A stop is not served where its pole could project farther than this from where the path
// passes it,
// when another pass of the path comes within STOP_TIE of the nearest.
constexpr double STOP_SLIP = 5.0;  // m
constexpr double STOP_TIE = 1.0;   // m
// A pole this far off a two-way street's middle lies nearer the lane on its side than the
// lane the other way: the game keeps a bus on such a street 1.7 m off the middle (less on a
// lane narrower than that).
constexpr double STOP_PASS_SIDE = 1.0;  // m
// A stop pole tells which side of the street the bus stops on when it stands at least this near
// the kerb, and this far from the middle of the street.
constexpr double STOP_SIDE = 1.0;  // m

Rect zone_area(const Zone& z) {
    return {z.min_x * TILE_SIZE_M, z.min_y * TILE_SIZE_M, (z.max_x + 1) * TILE_SIZE_M, (z.max_y + 1) * TILE_SIZE_M};
}

Rect inside_area(const CityModel& city, const RoadNetwork& net) {
    const Rect zone = zone_area(city.zone);
    const Vec2 nw = to_map({net.west, net.north});
    const Vec2 se = to_map({net.east, net.south});
    const Rect cover = Rect{nw.x, nw.z, se.x, se.z}.grown(-COVER_MARGIN);
    return {std::max(zone.min_x, cover.min_x), std::max(zone.min_z, cover.min_z), std::min(zone.max_x, cover.max_x),
            std::min(zone.max_z, cover.max_z)};
}

// Where a line's stops are kept: inside the area where the network has its roads, and in the
// rest of the play zone along the bus streets laid beyond it.
struct ServedGround {
    Rect area, zone;
    const BusRoads* roads = nullptr;
    [[nodiscard]] bool contains(Vec2 p) const { return area.contains(p) || (zone.contains(p) && roads->beyond_network(p)); }
};

// The longest run of consecutive stops on the served ground: [first, last), empty when none.
std::pair<std::size_t, std::size_t> inside_run(const std::vector<TransitStop>& stops, const ServedGround& area) {
    std::pair<std::size_t, std::size_t> best{0, 0};
    for (std::size_t i = 0; i < stops.size();) {
        if (!area.contains(to_map(stops[i].pos))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < stops.size() && area.contains(to_map(stops[j].pos))) ++j;
        if (j - i > best.second - best.first) best = {i, j};
        i = j;
    }
    return best;
}

struct Headways {
    std::array<double, 4> weekday;  // pointe, journee, soiree, nuit
    std::array<double, 4> sunday;
};

// Plausible headways in minutes (the data has no timetable): the busway and the Chronobus run
// most often and late, the main lines every 10 to 25 minutes, the others less; the night line
// Luciole runs at night only. 0: no service in that band.
Headways headways_of(std::string_view ref) {
    static const std::set<std::string_view> MAIN = {"10", "11", "12", "23", "26", "54"};
    if (ref == "4") return {{4, 6, 10, 15}, {8, 10, 12, 20}};
    if (bus_vehicle(ref) == "articule") return {{6, 8, 12, 20}, {12, 15, 20, 30}};
    if (ref == "LU") return {{0, 0, 0, 30}, {0, 0, 0, 30}};
    if (ref == "NA") return {{20, 20, 30, 30}, {30, 30, 30, 30}};
    if (ref.starts_with("E")) return {{15, 30, 0, 0}, {0, 0, 0, 0}};
    if (MAIN.contains(ref)) return {{10, 15, 25, 0}, {20, 30, 40, 0}};
    return {{15, 20, 30, 0}, {30, 40, 40, 0}};
}

Json band_minutes(const std::array<double, 4>& m) {
    static constexpr std::array<const char*, 4> BANDS = {"pointe", "journee", "soiree", "nuit"};
    Json out = Json::object();
    for (std::size_t b = 0; b < BANDS.size(); ++b) out[BANDS[b]] = m[b];
    return out;
}

Json route_record(const TransitRoute& route, const BusRoads& roads, const ServedGround& area,
                  const std::map<std::uint64_t, const TileRoad*>& ways_laid) {
    const auto [first, last] = inside_run(route.stops, area);
    if (last - first < 2) return {};
    std::vector<Vec2> poles;
    for (std::size_t i = first; i < last; ++i) poles.push_back(to_map(route.stops[i].pos));
    const BusPath path = roads.route(poles);
    if (path.segments.empty()) return {};
    const std::vector<BusRoads::Link>& links = roads.links();

    Json record;
    record["relation"] = "bus" + route.ref + "_" + std::to_string(route.direction);
    record["ref"] = route.ref;
    record["name"] = route.stops.front().name + " → " + route.headsign;
    record["direction"] = route.direction == 0 ? "aller" : "retour";
    record["vehicle"] = bus_vehicle(route.ref);
    record["colour"] = route.colour;
    record["starts_inside"] = first + path.stops.front() == 0;
    record["ends_inside"] = first + path.stops.back() + 1 == route.stops.size();
    Json points = Json::array();
    points.push_back(lonlat_json(to_lonlat(path.segments.front().a)));
    for (const BusPathSegment& s : path.segments) points.push_back(lonlat_json(to_lonlat(s.b)));
    record["points"] = std::move(points);
    // Runs of segments along one way in one direction, and the runs over bus-only links.
    std::vector<std::array<std::size_t, 2>> runs;
    Json reserved = Json::array();
    const std::size_t n = path.segments.size();
    for (std::size_t i = 0; i < n;) {
        const BusRoads::Link& l = links[path.segments[i].link];
        std::size_t j = i + 1;
        while (j < n && links[path.segments[j].link].way == l.way && links[path.segments[j].link].reversed == l.reversed) ++j;
        runs.push_back({i, j});
        i = j;
    }
    for (std::size_t i = 0; i < n;) {
        if (!links[path.segments[i].link].bus_only) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && links[path.segments[j].link].bus_only) ++j;
        reserved.push_back(Json::array({i, j}));
        i = j;
    }
    record["reserved"] = std::move(reserved);
    // The game finds a stop by projecting its pole onto the whole path: where the path comes back
    // past a stop (a terminal loop, out and back along one street), the projection could fall on
    // the other pass, and where the path passes far from the pole the bus would stop out of reach
    // of it. Such a stop is left out rather than served at the wrong place. On a two-way street
    // the game lays each pass in the lane right of its travel: a pole off the street's middle on
    // the right of the pass that serves it and on the left of the pass back lies nearer the
    // serving lane, so that pass back does not compete.
    std::vector<double> along(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) along[i + 1] = along[i] + (path.segments[i].b - path.segments[i].a).length();
    const auto two_way = [&](std::size_t seg) {
        const auto way = ways_laid.find(links[path.segments[seg].link].way);
        return way != ways_laid.end() && way->second->oneway == 0;
    };
    // Signed metres of p right of travel along a segment (z runs south).
    const auto right_of = [&](std::size_t seg, Vec2 p) {
        const BusPathSegment& g = path.segments[seg];
        const Vec2 d = g.b - g.a, v = p - g.a;
        return (d.x * v.z - d.z * v.x) / std::max(d.length(), 1e-9);
    };
    const auto ambiguous = [&](Vec2 p, std::size_t stop_seg) {
        const double at = along[stop_seg];
        const std::size_t own = std::min(stop_seg, n - 1);
        const bool own_side = two_way(own) && right_of(own, p) >= STOP_PASS_SIDE;
        std::vector<std::pair<double, double>> passes;  // (offset, distance along) per segment
        double best = 1e300, kerb = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const BusPathSegment& g = path.segments[i];
            const Vec2 d = g.b - g.a;
            const double t = std::clamp((p - g.a).dot(d) / std::max(d.dot(d), 1e-12), 0.0, 1.0);
            passes.emplace_back((g.a + d * t - p).length(), along[i] + t * d.length());
            if (passes.back().first < best) {
                best = passes.back().first;
                kerb = links[g.link].kerb;
            }
        }
        if (best - kerb > BUS_STOP_SERVE) return true;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& [offset, s] = passes[i];
            if (offset > best + STOP_TIE || std::abs(s - at) <= STOP_SLIP) continue;
            if (own_side && two_way(i) && right_of(i, p) <= -STOP_PASS_SIDE) continue;  // the pass back
            return true;
        }
        return false;
    };
    // The platform is where the riders wait and the bus stands abreast of: a pole standing
    // farther from the path than the kerb of the street there (the real line may run where the
    // network has no road, as the busway along the Cours Saint-Pierre) is brought to that kerb,
    // on its own side, abreast of the same point of the path.
    const auto platform = [&](Vec2 p) {
        double best = 1e300;
        Vec2 q = p;
        std::size_t link = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const BusPathSegment& g = path.segments[i];
            const Vec2 d = g.b - g.a;
            const double t = std::clamp((p - g.a).dot(d) / std::max(d.dot(d), 1e-12), 0.0, 1.0);
            const Vec2 at = g.a + d * t;
            if ((at - p).length() < best) {
                best = (at - p).length();
                q = at;
                link = g.link;
            }
        }
        const double kerb = links[link].kerb;
        return best > kerb ? std::optional<Vec2>(q + (p - q) * (kerb / best)) : std::nullopt;
    };
    Json stops = Json::array();
    // Per run of the path along one way, the served stops whose pole stands on the left of
    // travel and those on the right.
    std::vector<std::array<int, 2>> sides(runs.size(), {0, 0});
    // A pole the path passes twice (round a square, a terminal loop) is served at the kerb of
    // the pass the route takes it on, abreast of its snap point, when the riders' reach and the
    // game's projection both still find it there.
    const auto kerb_of_pass = [&](Vec2 p, std::size_t seg) -> std::optional<Vec2> {
        const BusPathSegment& g = path.segments[std::min(seg, n - 1)];
        const Vec2 snap = seg < n ? g.a : g.b;
        const double off = (p - snap).length();
        const double kerb = links[g.link].kerb;
        if (off - kerb > BUS_STOP_SERVE) return std::nullopt;
        const Vec2 q = off > kerb ? snap + (p - snap) * (kerb / off) : p;
        return ambiguous(q, seg) ? std::nullopt : std::optional<Vec2>(q);
    };
    for (std::size_t k = 0; k < path.stops.size(); ++k) {
        const TransitStop& stop = route.stops[first + path.stops[k]];
        std::optional<Vec2> kerb;
        if (ambiguous(to_map(stop.pos), path.stop_segment[k])) {
            kerb = kerb_of_pass(to_map(stop.pos), path.stop_segment[k]);
            if (!kerb) continue;
        } else {
            kerb = platform(to_map(stop.pos));
        }
        const LonLat at = kerb ? to_lonlat(*kerb) : stop.pos;
        stops.push_back({{"name", stop.name}, {"lon", round_to(at.lon, 1e-7)}, {"lat", round_to(at.lat, 1e-7)}});
        const std::size_t seg = std::min(path.stop_segment[k], n - 1);
        const BusPathSegment& g = path.segments[seg];
        // A pole nearer the middle of the street than its kerb, less STOP_SIDE, tells no side:
        // TAN's stop points are not that precise.
        const double right = right_of(seg, to_map(stop.pos));
        const auto way = ways_laid.find(links[g.link].way);
        const double half = way != ways_laid.end() ? way->second->width / 2.0 : 0.0;
        if (std::abs(right) < std::max(half - STOP_SIDE, STOP_SIDE)) continue;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            if (seg >= runs[r][0] && seg < runs[r][1]) ++sides[r][right > 0.0 ? 1 : 0];
        }
    }
    record["stops"] = std::move(stops);
    // The lane a bus keeps to on a one-way street: the left one where the line's stops along
    // that stretch stand on the left of travel (as on a contraflow bus lane), else the right.
    Json ways = Json::array();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const BusRoads::Link& l = links[path.segments[runs[r][0]].link];
        const auto way = ways_laid.find(l.way);
        const bool oneway = way != ways_laid.end() && way->second->oneway != 0;
        const int side = oneway && sides[r][0] > 0 && sides[r][1] == 0 ? -1 : 0;
        ways.push_back(Json::array({runs[r][0], runs[r][1], l.way, l.reversed, side}));
    }
    record["ways"] = std::move(ways);
    return record;
}

}  // namespace

std::string bus_vehicle(std::string_view ref) {
    if (ref == "4") return "busway";
    if (ref.size() == 2 && ref[0] == 'C' && ref[1] >= '1' && ref[1] <= '7') return "articule";
    return "standard";
}

Json bus_lines_json(const std::vector<TransitRoute>& routes, const BusRoads& roads, const CityModel& city,
                    const RoadNetwork& net) {
    const ServedGround area{inside_area(city, net), zone_area(city.zone), &roads};
    // The drawn carriageway of every way, for the kerbs the platforms stand on and its one-way.
    std::map<std::uint64_t, const TileRoad*> ways_laid;
    for (const Road& r : city.roads) ways_laid.try_emplace(r.info.id, &r.info);
    Json list = Json::array();
    for (const TransitRoute& route : routes) {
        if (route.mode != "bus" && route.mode != "busway") continue;
        Json record = route_record(route, roads, area, ways_laid);
        if (!record.is_null()) list.push_back(std::move(record));
    }
    return Json{{"routes", std::move(list)}};
}

Json bus_headways_json(const std::vector<TransitRoute>& routes) {
    Json weekday = Json::object(), sunday = Json::object();
    for (const TransitRoute& route : routes) {
        if (route.mode != "bus" && route.mode != "busway") continue;
        const Headways h = headways_of(route.ref);
        weekday[route.ref] = band_minutes(h.weekday);
        sunday[route.ref] = band_minutes(h.sunday);
    }
    return Json{{"weekday", {{"minutes", std::move(weekday)}}}, {"sunday", {{"minutes", std::move(sunday)}}}};
}

bool write_bus_lines(const CityModel& city, const RoadNetwork& net, const std::filesystem::path& data_dir) {
    const std::optional<std::vector<TransitRoute>> routes = read_transit_routes();
    if (!routes) return false;
    const BusRoads roads(net, city);
    return engine::io::write_json(data_dir / BUS_LINES_FILE, bus_lines_json(*routes, roads, city, net), "CityGen") &&
           engine::io::write_json(data_dir / BUS_HEADWAYS_FILE, bus_headways_json(*routes), "CityGen");
}

}  // namespace citygen
