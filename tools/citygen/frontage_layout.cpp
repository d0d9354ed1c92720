// The buildings of the network's cover: rows of plots along both sides of every street, their
// fronts behind the sidewalk, each plot as deep and as wide as its district's houses. The
// plots are tried street after street in a fixed order, each one kept only where it touches
// no street, water, square, landmark or plot already placed.

#include <algorithm>

#include "tools/citygen/city_model.h"

namespace citygen {

namespace {

double sidewalk_of(RoadKind kind) {
    switch (kind) {
        case RoadKind::pedestrian: return 0.5;  // the street is the walk
        case RoadKind::living_street:
        case RoadKind::service: return 1.5;
        default: return 2.5;
    }
}

bool fronted(const Road& r) {
    const RoadKind k = r.info.kind;
    if ((r.info.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0) return false;
    return k != RoadKind::footway && k != RoadKind::cycleway && k != RoadKind::path && k != RoadKind::steps;
}

// The ring drawn in by `by` metres towards its centre, so that plots that share an edge do
// not count as overlapping.
Ring drawn_in(const Ring& ring, double by) {
    const Vec2 c = centroid(ring);
    Ring out = ring;
    for (Vec2& p : out) p = p + (c - p).normalized() * by;
    return out;
}

struct Frontage {
    const LayoutContext& ctx;
    const RingIndex& pitches;
    const std::vector<DistrictDef>& defs;
    const RoadNetwork& net;
};

bool plot_fits(const Frontage& f, const Ring& ring) {
    const Ring inner = drawn_in(ring, 0.1);
    return f.ctx.plot_free(ring) && !f.ctx.built.overlaps(inner) && !f.pitches.overlaps(inner);
}

// Plots along one side of one segment of a street.
void front_segment(CityModel& city, LayoutContext& ctx, const Frontage& f, Vec2 a, Vec2 b, double offset,
                   engine::Rng& rng, std::uint64_t& id) {
    const double len = (b - a).length();
    const Vec2 u = (b - a).normalized();
    const Vec2 n = u.left() * (offset > 0.0 ? 1.0 : -1.0);
    const double front = std::abs(offset);
    double s = 0.5;
    while (s < len - 4.0) {
        const Vec2 at = a + u * s;
        const DistrictDef* d = f.net.covers(to_lonlat(at)) ? district_at(f.defs, at) : nullptr;
        if (d == nullptr) {
            s += 4.0;
            continue;
        }
        double width = rng.range(d->frontage_min, d->frontage_max);
        if (len - s - width < 0.5 * d->frontage_min) width = len - s - 0.5;
        const double depth = rng.range(d->depth_min, d->depth_max);
        bool placed = false;
        for (const double deep : {depth, 0.6 * depth}) {
            if (width < 4.0 || deep < 6.0) break;
            Ring ring{at + n * front, at + u * width + n * front, at + u * width + n * (front + deep), at + n * (front + deep)};
            if (!plot_fits(f, ring)) continue;
            if (signed_area(ring) > 0.0) std::reverse(ring.begin(), ring.end());
            Building bld;
            bld.info.id = id++;
            dress_building(bld.info, *d, rng);
            ctx.built.add(ring);
            bld.rings.push_back(std::move(ring));
            city.buildings.push_back(std::move(bld));
            placed = true;
            break;
        }
        s += placed ? width : 2.0;
    }
}

}  // namespace

void lay_frontages(CityModel& city, LayoutContext& ctx, const RoadNetwork& net) {
    const std::vector<DistrictDef> defs = districts();
    RingIndex pitches;
    for (const PitchDef& p : named_pitches()) pitches.add(to_map(rect_around(p.centre, p.length, p.width, p.bearing)));
    const Frontage f{ctx, pitches, defs, net};
    const Rect zone = Rect{city.zone.min_x * TILE_SIZE_M, city.zone.min_y * TILE_SIZE_M, (city.zone.max_x + 1) * TILE_SIZE_M,
                           (city.zone.max_y + 1) * TILE_SIZE_M};
    engine::Rng rng(engine::mix_seed(engine::stable_hash("façades"), city.seed));
    std::uint64_t id = 200000001;
    const std::size_t count = city.roads.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Road& r = city.roads[i];
        if (!fronted(r) || !bounds_of(r.line).overlaps(zone)) continue;
        const double offset = 0.5 * r.info.width + sidewalk_of(r.info.kind);
        for (const double side : {1.0, -1.0}) {
            for (std::size_t k = 1; k < r.line.size(); ++k) {
                front_segment(city, ctx, f, r.line[k - 1], r.line[k], side * offset, rng, id);
            }
        }
    }
}

}  // namespace citygen
