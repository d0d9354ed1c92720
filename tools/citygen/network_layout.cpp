// The streets of the real network, and the roads that join the generated districts to its
// dead ends where its cover stops.

#include <algorithm>
#include <map>
#include <set>

#include "tools/citygen/city_model.h"

namespace citygen {

namespace {

constexpr double JOIN_EDGE = 150.0;   // m: dead ends this near the cover's edge are joined outward
constexpr double JOIN_REACH = 160.0;  // m, longest joining road

// The street must begin with one of the prefixes, capital and trailing space included, so "Quai de
// la Fosse" gets trees while a "Rue du Quai" does not. Service and pedestrian ways are ruled out
// first, whatever their name.
bool lined_with_trees(const NetworkStreet& s) {
    if (s.kind == RoadKind::service || s.kind == RoadKind::pedestrian) return false;
    for (const char* prefix : {"Cours ", "Boulevard ", "Quai ", "Allée ", "Avenue "}) {
        if (s.name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Copies the street's attributes and turns its points into map metres, without registering
// anything. With on_deck set, the road is also flagged as a bridge and raised to layer 1.
Road network_road(const NetworkStreet& s, bool on_deck) {
    Road r;
    r.info.id = s.way;
    r.info.kind = s.kind;
    r.info.width = static_cast<float>(s.width);
    r.info.lanes = s.lanes;
    r.info.oneway = s.oneway;
    r.info.maxspeed = s.maxspeed;
    r.info.name = s.name;
    r.info.surface = s.kind == RoadKind::pedestrian ? "paving_stones" : (s.kind == RoadKind::living_street ? "sett" : "asphalt");
    r.info.flags = ROAD_LIT;
    if (s.kind != RoadKind::pedestrian && s.kind != RoadKind::service) r.info.flags |= ROAD_SIDEWALK_LEFT | ROAD_SIDEWALK_RIGHT;
    if (on_deck) {
        r.info.flags |= ROAD_BRIDGE;
        r.info.layer = 1;
    }
    r.trees = lined_with_trees(s);
    r.line = to_map(s.points);
    return r;
}

// The zone's tile bounds in metres, grown by the margin. The max tile belongs to the zone, hence
// the + 1: tiles 3 to 5 span three tiles, not two.
Rect zone_rect(const Zone& z, double margin) {
    return Rect{z.min_x * TILE_SIZE_M, z.min_y * TILE_SIZE_M, (z.max_x + 1) * TILE_SIZE_M, (z.max_y + 1) * TILE_SIZE_M}.grown(margin);
}

// Metres from a point inside the cover to its nearest edge.
double to_cover_edge(const RoadNetwork& net, LonLat p) {
    // A degree of longitude shrinks with the cosine of the latitude: at 47.2° it is about 75.6 km
    // against 111.32 km for latitude.
    const double kx = 111320.0 * std::cos(p.lat * 3.14159265358979323846 / 180.0);
    return std::min({(p.lon - net.west) * kx, (net.east - p.lon) * kx, (p.lat - net.south) * 111320.0,
                     (net.north - p.lat) * 111320.0});
}

}  // namespace

// Registers each street whose bounding box touches the zone grown by 300 m, so streets just beyond
// the zone are laid too.
void lay_network(CityModel& city, LayoutContext& ctx, const RoadNetwork& net, const std::vector<NetworkBridge>& bridges) {
    std::set<std::string> decks;
    for (const NetworkBridge& b : bridges) decks.insert(b.name);
    const Rect zone = zone_rect(city.zone, 300.0);
    for (const NetworkStreet& s : net.streets) {
        // Being a bridge is not enough to get a deck: the name must also be among the given
        // bridges. Otherwise the street is laid as an ordinary road.
        Road r = network_road(s, s.bridge() && decks.contains(s.name));
        if (!bounds_of(r.line).overlaps(zone)) continue;
        register_road(city, ctx, std::move(r));
    }
}

// Links dead ends near the cover's edge to the nearest road outside it. The outside roads must
// already be in city.roads, since they are read from there.
void join_network_edge(CityModel& city, LayoutContext& ctx, const RoadNetwork& net) {
    // Dead ends: nodes at the end of one street and nowhere else.
    std::map<std::uint64_t, int> seen;
    for (const NetworkStreet& s : net.streets) {
        // An end counts 1 and a passage 2, so only a total of exactly 1 is a dead end. Two streets
        // meeting end to end give 2, a T junction 3, and a closed loop 2 at its own start.
        for (std::size_t i = 0; i < s.nodes.size(); ++i) seen[s.nodes[i]] += (i == 0 || i + 1 == s.nodes.size()) ? 1 : 2;
    }
    // The car roads laid outside the cover, by their points.
    std::vector<std::pair<Vec2, std::size_t>> outside;
    for (std::size_t i = 0; i < city.roads.size(); ++i) {
        const Road& r = city.roads[i];
        const RoadKind k = r.info.kind;
        if (k == RoadKind::footway || k == RoadKind::service || k == RoadKind::pedestrian || (r.info.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0) continue;
        // Points every 10 m let a join land along a road, not just at its vertices. They are
        // gathered before any join is added, so one join never becomes the target of another.
        for (const Vec2& p : resample(r.line, 10.0)) {
            if (!net.covers(to_lonlat(p))) outside.emplace_back(p, i);
        }
    }
    const Rect zone = zone_rect(city.zone, 0.0);
    std::uint64_t id = 650000001;
    for (const NetworkStreet& s : net.streets) {
        if (s.bridge()) continue;
        for (const std::size_t end : {std::size_t{0}, s.nodes.size() - 1}) {
            const LonLat g = s.points[end];
            const Vec2 p = to_map(g);
            if (seen[s.nodes[end]] != 1 || !zone.contains(p) || to_cover_edge(net, g) > JOIN_EDGE) continue;
            const std::pair<Vec2, std::size_t>* best = nullptr;
            for (const auto& o : outside) {
                if ((o.first - p).length() < JOIN_REACH && (best == nullptr || (o.first - p).length() < (best->first - p).length())) best = &o;
            }
            if (best == nullptr) continue;
            Road r;
            r.info.kind = s.kind == RoadKind::service ? RoadKind::service : RoadKind::residential;
            r.info.width = static_cast<float>(std::min(s.width, 7.0));
            r.info.lanes = 2;
            r.info.maxspeed = s.maxspeed;
            r.info.name = s.name;
            r.info.surface = "asphalt";
            r.info.flags = ROAD_LIT | ROAD_SIDEWALK_LEFT | ROAD_SIDEWALK_RIGHT;
            // The join must run over open ground all the way.
            const Polyline line{p, best->first};
            // Sampled every 3 m: one wet, landmark or barrier point anywhere rejects the join, and
            // no second-best target is tried.
            bool open = true;
            for (const Vec2& q : resample(line, 3.0)) open = open && ctx.dry(q, 1.0) && !ctx.landmarks.contains(q) && !ctx.barriers.contains(q);
            // The box leaves 1 m beyond each side of the road: a 7 m road is tested 4.5 m either
            // way from its axis.
            if (!open || ctx.built.overlaps(segment_box(p, best->first, 0.5 * r.info.width + 1.0))) continue;
            r.info.id = id++;
            r.line = line;
            register_road(city, ctx, std::move(r));
        }
    }
}

}  // namespace citygen
