// Landmark buildings, squares, parks and railway grounds, the water pieces and the points
// kept clear of buildings.

#include <algorithm>

#include "tools/citygen/city_model.h"

namespace citygen {

namespace {

// Outer outlines run with a negative shoelace area in (x, z), holes with a positive one.
Ring oriented(Ring ring, bool outer) {
    if ((signed_area(ring) < 0.0) != outer) std::reverse(ring.begin(), ring.end());
    return ring;
}

bool keeps_streets_out(AreaKind kind) {
    return kind == AreaKind::park || kind == AreaKind::garden || kind == AreaKind::railway ||
           kind == AreaKind::cemetery || kind == AreaKind::forest;
}

}  // namespace

void lay_landmarks_and_areas(CityModel& city, LayoutContext& ctx) {
    for (std::size_t i = 0; i < city.bodies.size(); ++i) {
        if (city.bodies[i].landmark) continue;
        for (const auto& poly : city.bodies[i].polygons) city.water.push_back({i, oriented(to_map(poly), true)});
    }
    std::uint64_t id = 800000001;
    for (const LandmarkDef& d : landmarks()) {
        Building b;
        b.info.id = id++;
        b.info.kind = d.kind;
        b.info.levels = static_cast<std::uint8_t>(d.levels);
        b.info.roof_shape = d.roof;
        b.info.height = static_cast<float>(d.height);
        b.info.roof_height = static_cast<float>(d.roof_height);
        b.info.min_height = static_cast<float>(d.min_height);
        b.info.name = d.name;
        b.rings.push_back(oriented(to_map(d.ring), true));
        if (!d.hole.empty()) b.rings.push_back(oriented(to_map(d.hole), false));
        // A raised footbridge spans a street: it keeps plots away but not the street.
        if (d.min_height <= 0.0) ctx.landmarks.add(b.rings.front());
        ctx.built.add(b.rings.front());
        city.buildings.push_back(std::move(b));
    }
    id = 810000001;
    for (const AreaDef& d : areas()) {
        Area a;
        a.info.id = id++;
        a.info.kind = d.kind;
        a.info.name = d.name;
        a.rings.push_back(oriented(to_map(d.ring), true));
        a.tree_spacing = d.tree_spacing;
        if (keeps_streets_out(d.kind)) ctx.barriers.add(a.rings.front());
        else ctx.plazas.add(a.rings.front());
        city.areas.push_back(std::move(a));
    }
    for (const ClearPoint& c : clear_points()) ctx.clear.emplace_back(to_map(c.at), c.radius);
}

}  // namespace citygen
