// The hand-placed streets, the roads of the bus lines beyond the network and the quays along
// the four banks of the Loire, where the real network has none: outside its cover, and for the
// old town's pedestrian streets and the quays' promenades inside it.

#include <algorithm>
#include <map>
#include <set>

#include "tools/citygen/city_model.h"
#include "tools/citygen/old_town.h"

namespace citygen {

namespace {

constexpr double QUAY_INLAND = 22.0;  // m from the water's edge to the quay's centre line
constexpr double QUAY_WIDTH = 12.0;   // m
constexpr double BUS_STREET_JOIN = 20.0;  // m from a bus street's first piece to the network's node

// Where a street of the network runs along, within `gap` metres.
bool network_along(const LayoutContext& ctx, const RoadNetwork& net, Vec2 p, Vec2 dir, double gap) {
    return net.covers(to_lonlat(p)) && ctx.roads.parallel_near(p, dir, gap, 0.75);
}

// Adds a hand-placed road where `ok` allows it and no street of the network runs along.
template <class Ok>
void lay_where_free(CityModel& city, LayoutContext& ctx, const RoadNetwork& net, const Road& proto, const Polyline& line,
                    double gap, std::uint64_t& id, Ok ok) {
    const Polyline samples = resample(line, 3.0);
    std::vector<bool> keep(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Vec2 dir = samples[std::min(i + 1, samples.size() - 1)] - samples[i > 0 ? i - 1 : 0];
        keep[i] = ok(samples[i]) && ctx.band_free(samples[i], 0.5 * proto.info.width) &&
                  !network_along(ctx, net, samples[i], dir, gap);
    }
    for (Polyline& piece : cut_line(samples, keep, 15.0)) {
        Road r = proto;
        r.info.id = id++;
        r.line = std::move(piece);
        register_road(city, ctx, std::move(r));
    }
}

Road street_road(const StreetDef& s) {
    Road r;
    r.info.kind = s.kind;
    r.info.width = static_cast<float>(s.width);
    r.info.lanes = s.lanes;
    r.info.oneway = s.oneway;
    r.info.maxspeed = s.maxspeed;
    r.info.name = s.name;
    const bool walk = s.kind == RoadKind::pedestrian || s.kind == RoadKind::footway;
    r.info.surface = walk ? "paving_stones" : "asphalt";
    r.info.flags = ROAD_LIT;
    r.trees = s.trees;
    if (!walk) r.info.flags |= ROAD_SIDEWALK_LEFT | ROAD_SIDEWALK_RIGHT;
    return r;
}

void lay_quay(CityModel& city, LayoutContext& ctx, const RoadNetwork& net, int bank, const std::vector<LonLat>& line,
              double side, std::uint64_t& id) {
    const Polyline axis = resample(offset_polyline(to_map(line), side * QUAY_INLAND), 6.0);
    // One road per stretch of the same name.
    std::size_t start = 0;
    for (std::size_t i = 1; i <= axis.size(); ++i) {
        const bool end = i == axis.size();
        const std::string name = quay_name(bank, to_lonlat(axis[start]).lon);
        if (!end && quay_name(bank, to_lonlat(axis[i]).lon) == name) continue;
        Polyline part(axis.begin() + static_cast<std::ptrdiff_t>(start), axis.begin() + static_cast<std::ptrdiff_t>(i));
        if (!end) part.push_back(axis[i]);
        Road r;
        r.info.kind = RoadKind::secondary;
        r.info.width = static_cast<float>(QUAY_WIDTH);
        r.info.lanes = 2;
        r.info.maxspeed = 50;
        r.info.name = name;
        r.info.surface = "asphalt";
        r.info.flags = ROAD_LIT | ROAD_SIDEWALK_LEFT | ROAD_SIDEWALK_RIGHT;
        r.trees = true;
        lay_where_free(city, ctx, net, r, part, 25.0, id, [&](Vec2 p) {
            return ctx.dry(p, 7.0) && !ctx.landmarks.contains(p);
        });
        start = i;
    }
}

}  // namespace

std::string street_name_key(std::string_view name) {
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (name.compare(i, 3, "\u2019") == 0) {
            i += 2;
            c = ' ';
        }
        if (c == '-' || c == '\'') c = ' ';
        if (c == ' ' && (key.empty() || key.back() == ' ')) continue;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

void clear_astray_names(CityModel& city, const RoadNetwork& net, const OldTown& town) {
    std::set<std::uint64_t> real_ways;
    std::map<std::string, std::vector<std::pair<Vec2, Vec2>>> courses;  // by name key
    const auto add = [&](std::uint64_t id, const std::string& name, const std::vector<LonLat>& points) {
        real_ways.insert(id);
        if (name.empty()) return;
        auto& c = courses[street_name_key(name)];
        for (std::size_t i = 1; i < points.size(); ++i) c.emplace_back(to_map(points[i - 1]), to_map(points[i]));
    };
    for (const NetworkStreet& s : net.streets) add(s.way, s.name, s.points);
    for (const OldTownWay& w : town.ways) add(w.id, w.name, w.points);
    for (Road& r : city.roads) {
        if (r.info.name.empty() || real_ways.contains(r.info.id)) continue;
        const auto it = courses.find(street_name_key(r.info.name));
        if (it == courses.end()) continue;
        Polyline samples = resample(r.line, 10.0);
        samples.push_back(r.line.back());
        const bool astray = std::any_of(samples.begin(), samples.end(), [&](Vec2 p) {
            return std::none_of(it->second.begin(), it->second.end(),
                                [&](const auto& s) { return distance_to_segment(p, s.first, s.second) <= ASTRAY_NAME; });
        });
        if (astray) r.info.name.clear();
    }
}

void lay_streets(CityModel& city, LayoutContext& ctx, const RoadNetwork& net) {
    std::uint64_t id = 700000001;
    for (const StreetDef& s : named_streets()) {
        // The network holds every car street of its cover; the pedestrian ones it lacks.
        const bool walk = s.kind == RoadKind::pedestrian || s.kind == RoadKind::footway;
        // The surveyed old town lays its own real streets.
        if (walk && ctx.surveyed_streets.contains(s.name)) continue;
        lay_where_free(city, ctx, net, street_road(s), to_map(s.points), 0.5 * s.width + 3.0, id, [&](Vec2 p) {
            return ctx.dry(p, 1.0) && !ctx.landmarks.contains(p) && (walk || !net.covers(to_lonlat(p)));
        });
    }
    lay_quay(city, ctx, net, 0, city.banks.north, 1.0, id);
    lay_quay(city, ctx, net, 1, city.banks.island_north, -1.0, id);
    lay_quay(city, ctx, net, 2, city.banks.island_south, 1.0, id);
    lay_quay(city, ctx, net, 3, city.banks.south, -1.0, id);
    // The bus streets number on their own: the other streets keep their numbers.
    std::uint64_t bus_id = 710000001;
    // A bus street starts on the network's last node, inside its cover: the piece laid nearest
    // it is drawn on to it.
    for (const StreetDef& s : bus_streets()) {
        Road r = street_road(s);
        r.bus = true;
        const std::size_t first = city.roads.size();
        lay_where_free(city, ctx, net, r, to_map(s.points), 0.5 * s.width + 3.0, bus_id, [&](Vec2 p) {
            return ctx.dry(p, 1.0) && !ctx.landmarks.contains(p) && !net.covers(to_lonlat(p));
        });
        const Vec2 start = to_map(s.points.front());
        for (std::size_t i = first; i < city.roads.size(); ++i) {
            Polyline& line = city.roads[i].line;
            const double gap = (line.front() - start).length();
            if (gap > 0.01 && gap < BUS_STREET_JOIN) line.insert(line.begin(), start);
        }
    }
}

}  // namespace citygen
