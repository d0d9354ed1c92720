// The buildings of the network's cover: rows of plots along both sides of every street, their
// fronts behind the sidewalk, each plot as deep and as wide as its district's houses. The
// plots are tried street after street in a fixed order, each one kept only where it touches
// no street, water, square, landmark or plot already placed.

#include <algorithm>
#include <cmath>

#include "tools/citygen/city_model.h"

namespace citygen {

namespace {

constexpr double PASSAGE_STEP = 22.0;   // m between the points where a passage may start
constexpr double PASSAGE_DEPTH = 14.0;  // m, least distance from a street to such a point

double sidewalk_of(RoadKind kind) {
    switch (kind) {
        case RoadKind::pedestrian:
        case RoadKind::footway: return 1.6;  // the street is the walk; plots keep 1.5 m off any road
        case RoadKind::living_street:
        case RoadKind::service: return 2.0;
        default: return 2.5;
    }
}

bool fronted(const Road& r) {
    const RoadKind k = r.info.kind;
    if ((r.info.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0) return false;
    return k != RoadKind::cycleway && k != RoadKind::path && k != RoadKind::steps;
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

// A plot of `depth` metres behind the front line from `at` to `to`, kept when it fits.
bool place_plot(CityModel& city, LayoutContext& ctx, const Frontage& f, const DistrictDef& d, Vec2 at, Vec2 to, Vec2 n,
                double front, double depth, engine::Rng& rng, std::uint64_t& id) {
    Ring ring{at + n * front, to + n * front, to + n * (front + depth), at + n * (front + depth)};
    if (!plot_fits(f, ring)) return false;
    if (signed_area(ring) > 0.0) std::reverse(ring.begin(), ring.end());
    Building bld;
    bld.info.id = id++;
    dress_building(bld.info, d, rng);
    ctx.built.add(ring);
    bld.rings.push_back(std::move(ring));
    city.buildings.push_back(std::move(bld));
    return true;
}

// Plots along one side of a street, `offset` metres from its centre line (negative: to the
// right), and in the old town often a second row behind the first.
void front_line(CityModel& city, LayoutContext& ctx, const Frontage& f, const Polyline& line, double offset,
                engine::Rng& rng, std::uint64_t& id) {
    const double len = polyline_length(line);
    const double front = std::abs(offset);
    double s = 0.5;
    while (s < len - 4.0) {
        const Vec2 at = point_along(line, s);
        const DistrictDef* d = f.net.covers(to_lonlat(at)) ? district_at(f.defs, at) : nullptr;
        if (d == nullptr) {
            s += 4.0;
            continue;
        }
        double width = rng.range(d->frontage_min, d->frontage_max);
        if (len - s - width < 0.5 * d->frontage_min) width = len - s - 0.5;
        const double depth = rng.range(d->depth_min, d->depth_max);
        const Vec2 to = point_along(line, s + width);
        const Vec2 u = (to - at).normalized();
        // Across a sharp bend the plot would not face the street.
        if (width < 4.0 || (to - at).length() < 0.85 * width) {
            s += 2.0;
            continue;
        }
        const Vec2 n = u.left() * (offset > 0.0 ? 1.0 : -1.0);
        const bool houses = d->main_kind == BuildingKind::house;
        // Some houses give way to a garden on the street.
        if (houses && rng.chance(0.3)) {
            s += width;
            continue;
        }
        double placed = 0.0;
        for (const double deep : {depth, 0.6 * depth}) {
            if (place_plot(city, ctx, f, *d, at, to, n, front, deep, rng, id)) {
                placed = deep;
                break;
            }
        }
        if (placed > 0.0 && !houses && rng.chance(d->old_town ? 0.5 : 0.25)) {
            (void)place_plot(city, ctx, f, *d, at, to, n, front + placed, rng.range(d->depth_min, d->depth_max), rng, id);
        }
        // Houses stand apart, with their gardens between them.
        s += placed > 0.0 ? width + (houses ? rng.range(4.0, 12.0) : 0.0) : 2.0;
    }
}

// A footway through a block from the street on one side to the street on the other, at a
// point deep inside it; the one of six directions with the shortest way through.
void lay_passage(CityModel& city, LayoutContext& ctx, Vec2 p, std::uint64_t& id) {
    constexpr double STEP = 3.0, REACH = 90.0;
    // The surveyed quarter has its own real passages.
    const auto open = [&](Vec2 q) {
        return ctx.street_free(q) && !ctx.built.contains(q) && !ctx.near_clear_point(q, 0.0) && !ctx.surveyed.contains(q);
    };
    double best = 1e30;
    Polyline way;
    for (int k = 0; k < 6; ++k) {
        const double a = k * 3.14159265358979323846 / 6.0;
        const Vec2 u{std::cos(a), std::sin(a)};
        double ends[2] = {0.0, 0.0};
        bool ok = true;
        for (int side = 0; side < 2 && ok; ++side) {
            const Vec2 dir = side == 0 ? u : u * -1.0;
            double t = STEP;
            while (t < REACH && ctx.roads.clearance(p + dir * t, 8.0) > 0.0) {
                if (!open(p + dir * t)) ok = false;
                t += STEP;
            }
            ok = ok && t < REACH;
            ends[side] = t;
        }
        if (ok && ends[0] + ends[1] < best && !ctx.built.overlaps(segment_box(p - u * ends[1], p + u * ends[0], 1.6)) &&
            !ctx.landmarks.overlaps(segment_box(p - u * ends[1], p + u * ends[0], 1.6))) {
            best = ends[0] + ends[1];
            way = {p - u * ends[1], p + u * ends[0]};
        }
    }
    if (way.empty()) return;
    Road r;
    r.info.id = id++;
    r.info.kind = RoadKind::footway;
    r.info.width = 3.0F;
    r.info.surface = "paving_stones";
    r.info.flags = ROAD_LIT;
    r.line = std::move(way);
    register_road(city, ctx, std::move(r));
}

}  // namespace

void lay_frontages(CityModel& city, LayoutContext& ctx, const RoadNetwork& net) {
    const std::vector<DistrictDef> defs = districts();
    const Rect zone = Rect{city.zone.min_x * TILE_SIZE_M, city.zone.min_y * TILE_SIZE_M, (city.zone.max_x + 1) * TILE_SIZE_M,
                           (city.zone.max_y + 1) * TILE_SIZE_M};
    // Passages through the deep blocks first, many in the old town, so that plots line them too.
    engine::Rng rng(engine::mix_seed(engine::stable_hash("passages"), city.seed));
    std::uint64_t passage_id = 660000001;
    for (double z = zone.min_z + 0.5 * PASSAGE_STEP; z < zone.max_z; z += PASSAGE_STEP) {
        for (double x = zone.min_x + 0.5 * PASSAGE_STEP; x < zone.max_x; x += PASSAGE_STEP) {
            const Vec2 p{x + rng.range(-8.0, 8.0), z + rng.range(-8.0, 8.0)};
            const DistrictDef* d = net.covers(to_lonlat(p)) ? district_at(defs, p) : nullptr;
            if (d == nullptr || !rng.chance(d->old_town ? 1.0 : 0.3)) continue;
            if (ctx.roads.clearance(p, 30.0) < PASSAGE_DEPTH || !ctx.street_free(p) || ctx.surveyed.contains(p)) continue;
            lay_passage(city, ctx, p, passage_id);
        }
    }
    RingIndex pitches;
    for (const PitchDef& p : named_pitches()) pitches.add(to_map(rect_around(p.centre, p.length, p.width, p.bearing)));
    const Frontage f{ctx, pitches, defs, net};
    // Each street draws its plots from its own seed (its way and where it starts), so that a
    // street laid or left out somewhere does not redraw the plots of every street after it.
    const std::uint64_t seed = engine::mix_seed(engine::stable_hash("façades"), city.seed);
    std::uint64_t id = 200000001;
    const std::size_t count = city.roads.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Road& r = city.roads[i];
        if (!fronted(r) || !bounds_of(r.line).overlaps(zone)) continue;
        const auto start = static_cast<std::uint64_t>(std::llround(r.line.front().x * 10.0)) * 0x9E3779B97F4A7C15ULL ^
                           static_cast<std::uint64_t>(std::llround(r.line.front().z * 10.0));
        engine::Rng rng(engine::mix_seed(engine::mix_seed(seed, r.info.id), start));
        const double offset = 0.5 * r.info.width + sidewalk_of(r.info.kind);
        front_line(city, ctx, f, r.line, offset, rng, id);
        front_line(city, ctx, f, r.line, -offset, rng, id);
    }
}

}  // namespace citygen
