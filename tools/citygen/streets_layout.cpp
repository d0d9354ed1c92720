// The named streets of the city and the quays along the four banks of the Loire.

#include "tools/citygen/city_model.h"

namespace citygen {

namespace {

constexpr double QUAY_INLAND = 22.0;  // m from the water's edge to the quay's centre line
constexpr double QUAY_WIDTH = 12.0;   // m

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

void lay_quay(CityModel& city, LayoutContext& ctx, int bank, const std::vector<LonLat>& line, double side,
              std::uint64_t& id) {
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
        add_road_pieces(city, ctx, r, part, 20.0, id, [&](Vec2 p) {
            return ctx.dry(p, 7.0) && !ctx.landmarks.contains(p);
        });
        start = i;
    }
}

}  // namespace

void lay_streets(CityModel& city, LayoutContext& ctx) {
    std::uint64_t id = 700000001;
    for (const StreetDef& s : named_streets()) {
        add_road_pieces(city, ctx, street_road(s), to_map(s.points), 15.0, id, [&](Vec2 p) {
            return ctx.dry(p, 1.0) && !ctx.landmarks.contains(p);
        });
    }
    lay_quay(city, ctx, 0, north_bank(), 1.0, id);
    lay_quay(city, ctx, 1, island_north_shore(), -1.0, id);
    lay_quay(city, ctx, 2, island_south_shore(), 1.0, id);
    lay_quay(city, ctx, 3, south_bank(), -1.0, id);
}

}  // namespace citygen
