// The districts outside the real network's cover: a street grid over each one, service alleys
// and passages into the blocks, then the blocks cut into building plots along their streets
// (on worker threads, one block at a time, each with its own seed).

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "engine/core/rng.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/parallel.h"

namespace citygen {

namespace {

// Covers each district with a turned square grid, lays streets on its lines and alleys in its
// cells, then cuts the cells into building plots. lay_districts runs these steps in a fixed order,
// because the names must be collected before streets are added and the blocks are tested against
// the layout that is already there. Roads are laid on the calling thread with a writable
// LayoutContext; the blocks get it as const and are built in parallel, then merged in task order.
// Random streams start from the city seed plus a name or an index, so the thread count does not
// change the result.
constexpr double SIDEWALK = 2.5;  // m between a street's carriageway and the façades

// Converts grid coordinates (a along u, b along v) to map positions. The layout is computed in a
// and b and goes through at() only when points are needed, so the code below can treat every block
// as an axis-aligned rectangle.
struct Frame {
    Vec2 c, u, v;  // centre; unit vectors along the grid's bearing and across it
    [[nodiscard]] Vec2 at(double a, double b) const { return c + u * a + v * b; }
};

// Borrows the district and the network, so both must outlive it. Line k lies at a(k) and cell k
// spans a(k) to a(k + 1), which makes na + 1 lines for na cells.
struct Grid {
    const DistrictDef* def = nullptr;
    const RoadNetwork* net = nullptr;
    std::size_t index = 0;
    Frame frame;
    double a0 = 0.0, b0 = 0.0;  // first line positions, m
    int na = 0, nb = 0;         // number of cells along each axis
    [[nodiscard]] double a(int k) const { return a0 + k * def->block; }
    [[nodiscard]] double b(int l) const { return b0 + l * def->block; }
    // The turned grid sticks out of the district's longitude and latitude box, so this test does
    // the trimming. It also refuses points that the road network covers or that belong to another
    // region.
    [[nodiscard]] bool inside(Vec2 p) const {
        const LonLat g = to_lonlat(p);
        return g.lon >= def->west && g.lon <= def->east && g.lat >= def->south && g.lat <= def->north &&
               region_of(g) == def->region && !net->covers(g);
    }
};

Grid make_grid(const DistrictDef& d, const RoadNetwork& net, std::size_t index, std::uint64_t seed) {
    Grid g;
    g.def = &d;
    g.net = &net;
    g.index = index;
    const double br = d.bearing * std::numbers::pi / 180.0;
    g.frame.c = to_map({0.5 * (d.west + d.east), 0.5 * (d.south + d.north)});
    // Bearing 0 gives u = (0, -1) and v = (1, 0); the two stay perpendicular unit vectors for any
    // bearing, so the dot products below are distances in metres.
    g.frame.u = {std::sin(br), -std::cos(br)};
    g.frame.v = {std::cos(br), std::sin(br)};
    double amin = 1e30, amax = -1e30, bmin = 1e30, bmax = -1e30;
    for (const LonLat corner : {LonLat{d.west, d.south}, LonLat{d.east, d.south}, LonLat{d.east, d.north}, LonLat{d.west, d.north}}) {
        const Vec2 p = to_map(corner) - g.frame.c;
        amin = std::min(amin, p.dot(g.frame.u));
        amax = std::max(amax, p.dot(g.frame.u));
        bmin = std::min(bmin, p.dot(g.frame.v));
        bmax = std::max(bmax, p.dot(g.frame.v));
    }
    // Seeded by the district's name, so reordering the list leaves the grid offsets alone while
    // renaming a district shifts its grid.
    engine::Rng rng(engine::mix_seed(engine::stable_hash(d.name), seed));
    // The first line falls up to one block before the box and the cell count is rounded up, so the
    // grid reaches past both ends. With amin -250, amax 250, block 100 and a draw of 30, a0 is
    // -280 and na is ceil(5.3) = 6, giving lines from -280 to 320.
    g.a0 = amin - rng.range(0.0, d.block);
    g.b0 = bmin - rng.range(0.0, d.block);
    g.na = static_cast<int>(std::ceil((amax - g.a0) / d.block));
    g.nb = static_cast<int>(std::ceil((bmax - g.b0) / d.block));
    return g;
}

Road grid_road(const DistrictDef& d, const std::string& name, std::int8_t oneway) {
    Road r;
    r.info.kind = d.street;
    r.info.width = static_cast<float>(d.street_width);
    r.info.lanes = oneway != 0 ? 1 : 2;
    r.info.oneway = oneway;
    r.info.maxspeed = d.old_town ? 30 : 50;
    r.info.name = name;
    r.info.surface = d.street == RoadKind::living_street ? "sett" : "asphalt";
    r.info.flags = ROAD_LIT | ROAD_SIDEWALK_LEFT | ROAD_SIDEWALK_RIGHT;
    return r;
}

void lay_grid_line(CityModel& city, LayoutContext& ctx, const Grid& g, Vec2 p, Vec2 q, const Road& proto,
                   std::uint64_t& id) {
    const Vec2 mid = (p + q) * 0.5;
    // The midpoint decides for the whole side of a block: if it lies outside, nothing is laid,
    // even where an end is inside.
    if (!g.inside(mid)) return;
    // A named street already runs here.
    if (ctx.roads.parallel_near(mid, q - p, 0.5 * g.def->street_width + 8.0, 0.92)) return;
    // The id is passed by reference and runs on from call to call, which keeps the numbering
    // continuous over all lines and districts.
    add_road_pieces(city, ctx, proto, {p, q}, 12.0, id, [&](Vec2 s) { return g.inside(s) && ctx.street_free(s); });
}

// The names a generated street may take: those of the list that no real street of the city
// bears (the network's, the old town's, the hand-placed streets and quays already laid), so a
// player never meets a real name away from its real street.
std::vector<std::string> free_street_names(const CityModel& city, const LayoutContext& ctx, const RoadNetwork& net) {
    std::set<std::string> taken;
    // Both sides of the comparison go through street_name_key; comparing a raw name with a key
    // could miss a match.
    for (const NetworkStreet& s : net.streets) taken.insert(street_name_key(s.name));
    for (const Road& r : city.roads) taken.insert(street_name_key(r.info.name));
    for (const StreetDef& s : named_streets()) taken.insert(street_name_key(s.name));
    for (const std::string& n : ctx.surveyed_streets) taken.insert(street_name_key(n));
    std::vector<std::string> free;
    for (const std::string& n : street_names()) {
        if (!taken.contains(street_name_key(n))) free.push_back(n);
    }
    return free;
}

void lay_grid_streets(CityModel& city, LayoutContext& ctx, const Grid& g, const std::vector<std::string>& names,
                      std::uint64_t seed, std::uint64_t& id) {
    // Axis 0 lays the lines of constant a, stepping along b; axis 1 swaps the roles. Name and
    // direction are drawn once per line, so the pieces of a street stay consistent across gaps.
    for (int axis = 0; axis < 2; ++axis) {
        const int lines = axis == 0 ? g.na : g.nb;
        const int cells = axis == 0 ? g.nb : g.na;
        for (int k = 0; k <= lines; ++k) {
            // Each line has its own stream from district index, axis and line number, so a change
            // to one line's draws leaves the others as they were.
            engine::Rng rng(engine::mix_seed(engine::mix_seed(engine::mix_seed(seed, g.index), static_cast<std::uint64_t>(axis)), static_cast<std::uint64_t>(k)));
            // With no free names the upper bound would be -1; the max keeps the range at 0 to 0,
            // and the next line then leaves the street unnamed.
            const auto pick = rng.range_int(0, std::max<int64_t>(static_cast<int64_t>(names.size()) - 1, 0));
            const std::string name = names.empty() ? std::string() : names[static_cast<std::size_t>(pick)];
            const std::int8_t oneway = g.def->old_town && rng.chance(0.5) ? 1 : 0;
            const Road proto = grid_road(*g.def, name, oneway);
            for (int l = 0; l < cells; ++l) {
                const Vec2 p = axis == 0 ? g.frame.at(g.a(k), g.b(l)) : g.frame.at(g.a(l), g.b(k));
                const Vec2 q = axis == 0 ? g.frame.at(g.a(k), g.b(l + 1)) : g.frame.at(g.a(l + 1), g.b(k));
                lay_grid_line(city, ctx, g, p, q, proto, id);
            }
        }
    }
}

void lay_alleys(CityModel& city, LayoutContext& ctx, const Grid& g, std::uint64_t seed, std::uint64_t& id) {
    const DistrictDef& d = *g.def;
    const double inset = 0.5 * d.street_width + SIDEWALK;
    for (int k = 0; k < g.na; ++k) {
        for (int l = 0; l < g.nb; ++l) {
            const double am = 0.5 * (g.a(k) + g.a(k + 1));
            const double bm = 0.5 * (g.b(l) + g.b(l + 1));
            const Vec2 centre = g.frame.at(am, bm);
            if (!g.inside(centre) || !ctx.street_free(centre)) continue;
            engine::Rng rng(engine::mix_seed(engine::mix_seed(engine::mix_seed(seed, g.index), static_cast<std::uint64_t>(k)), static_cast<std::uint64_t>(l) + 7777U));
            Road r;
            r.info.surface = "asphalt";
            const auto ok = [&](Vec2 s) { return g.inside(s) && ctx.street_free(s); };
            // A lane needs room for two rows of the deepest plots and 16 m between the street
            // edges. Such a block also passes the courtyard test in build_block, since its
            // sidewalks take 5 m and the yard needs only 8.
            if (d.block - d.street_width > 2.0 * d.depth_max + 16.0 && rng.chance(0.35)) {
                r.info.kind = RoadKind::service;
                r.info.width = 3.5F;
                r.info.lanes = 1;
                // A dead end: it starts at the façade line on the a(k) side and stops at the
                // block's centre.
                add_road_pieces(city, ctx, r, {g.frame.at(g.a(k) + inset, bm), centre}, 10.0, id, ok);
            } else if (rng.chance(d.old_town ? 0.5 : 0.12)) {
                // Passages through the block, many in the old town.
                r.info.kind = RoadKind::footway;
                r.info.width = 3.0F;
                r.info.surface = "paving_stones";
                add_road_pieces(city, ctx, r, {g.frame.at(am, g.b(l) + inset), g.frame.at(am, g.b(l + 1) - inset)}, 10.0, id, ok);
                // The second passage crosses the first at the centre, so it is drawn only where
                // the first was chosen.
                if (d.old_town && rng.chance(0.4)) {
                    add_road_pieces(city, ctx, r, {g.frame.at(g.a(k) + inset, bm), g.frame.at(g.a(k + 1) - inset, bm)}, 10.0, id, ok);
                }
            }
        }
    }
}

struct BlockTask {
    const Grid* grid = nullptr;
    int k = 0, l = 0;
};

// Each block fills its own result, so the workers never append to the city's shared lists.
struct BlockResult {
    std::vector<Building> buildings;
    std::vector<Pitch> pitches;
    std::vector<Ring> courtyards;
};

// One row of plots along a street side, in the grid's a and b. Here na and nb are the components
// of the normal, not cell counts as in Grid.
struct RowPlan {
    double sa, sb;   // start, frame metres
    double da, db;   // direction along the row
    double na, nb;   // inward normal
    double length;   // m
    double depth;    // m
};

// Fills the row from its start with plots of random width and appends them to plots. frontage_min
// must be above zero, or the loop would not end.
void cut_row(const Grid& g, const RowPlan& row, engine::Rng& rng, std::vector<Ring>& plots) {
    const DistrictDef& d = *g.def;
    double x = 0.0;
    // The 0.8 matters only for the first plot, as later remainders are either zero or at least
    // frontage_min. With a minimum of 12 m, a 10 m row still gets one plot and a 9 m row gets
    // none.
    while (row.length - x >= d.frontage_min * 0.8) {
        double f = rng.range(d.frontage_min, d.frontage_max);
        // The last plot swallows a remainder too narrow for another, and a draw that overshoots is
        // cut back. With 17 m left, a minimum of 12 and a draw of 14, the 3 m over would be
        // useless, so the plot takes all 17.
        if (row.length - (x + f) < d.frontage_min) f = row.length - x;
        // Only the back wall varies, by up to a fifth; the fronts stay aligned on the street.
        const double depth = row.depth * rng.range(0.8, 1.0);
        const auto pt = [&](double along, double in) {
            return g.frame.at(row.sa + row.da * along + row.na * in, row.sb + row.db * along + row.nb * in);
        };
        plots.push_back({pt(x, 0.0), pt(x + f, 0.0), pt(x + f, depth), pt(x, depth)});
        x += f;
    }
}

// Runs on a worker thread, so it must change nothing but its own result. A block that is too small
// or whose centre is outside the district gives an empty result.
BlockResult build_block(const BlockTask& task, const LayoutContext& ctx, std::uint64_t seed, std::size_t task_index) {
    BlockResult out;
    const Grid& g = *task.grid;
    const DistrictDef& d = *g.def;
    const double inset = 0.5 * d.street_width + SIDEWALK;
    const double ua = g.a(task.k) + inset, ub = g.a(task.k + 1) - inset;
    const double va = g.b(task.l) + inset, vb = g.b(task.l + 1) - inset;
    const double lu = ub - ua, lv = vb - va;
    if (lu < 8.0 || lv < 8.0 || !g.inside(g.frame.at(0.5 * (ua + ub), 0.5 * (va + vb)))) return out;
    // task_index counts blocks over all districts in order, so a change in one grid's size reseeds
    // the blocks of the districts after it.
    engine::Rng rng(engine::mix_seed(engine::mix_seed(seed, 0xB10CU), task_index));
    const double depth = rng.range(d.depth_min, d.depth_max);
    std::vector<Ring> plots;
    // One depth serves the whole block, so the rows can be fitted at the corners. At depth 12 a
    // block needs more than 32 m on its shorter side to keep an open middle.
    const bool courtyard = std::min(lu, lv) > 2.0 * depth + 8.0;
    if (courtyard) {
        cut_row(g, {ua, va, 1, 0, 0, 1, lu, depth}, rng, plots);
        cut_row(g, {ub, vb, -1, 0, 0, -1, lu, depth}, rng, plots);
        // The first two rows own the corners. These two start one depth in and are two depths
        // shorter, so that no plots overlap there.
        cut_row(g, {ua, vb - depth, 0, -1, 1, 0, lv - 2.0 * depth, depth}, rng, plots);
        cut_row(g, {ub, va + depth, 0, 1, -1, 0, lv - 2.0 * depth, depth}, rng, plots);
    } else if (lu >= lv) {
        // Two rows back to back need more than 1.5 times the minimum depth. With depth_min 10, a
        // block 14 m deep gets one row running through it, and one 18 m deep gets two rows of 9 m.
        const bool two = lv > 1.5 * d.depth_min;
        cut_row(g, {ua, va, 1, 0, 0, 1, lu, two ? 0.5 * lv : lv}, rng, plots);
        if (two) cut_row(g, {ub, vb, -1, 0, 0, -1, lu, 0.5 * lv}, rng, plots);
    } else {
        const bool two = lu > 1.5 * d.depth_min;
        cut_row(g, {ua, vb, 0, -1, 1, 0, lv, two ? 0.5 * lu : lu}, rng, plots);
        if (two) cut_row(g, {ub, va, 0, 1, -1, 0, lv, 0.5 * lu}, rng, plots);
    }
    // Each block owns 256 ids, so numbers are unique without any shared counter: block 3 starts at
    // 100000768. More than 255 extra plots in a block would run into the next block's range.
    std::uint64_t id = 100000000ULL + task_index * 256ULL;
    for (Ring& ring : plots) {
        bool inside = true;
        for (const Vec2& p : ring) inside = inside && g.inside(p);
        // A rejected plot takes neither an id nor random draws, so dropping one also changes the
        // look of the buildings after it in the block.
        if (!inside || !ctx.plot_free(ring)) continue;
        // Gives every footprint the same winding, with a signed area that is not positive.
        if (signed_area(ring) > 0.0) std::reverse(ring.begin(), ring.end());
        Building b;
        b.info.id = id++;
        dress_building(b.info, d, rng);
        b.rings.push_back(std::move(ring));
        out.buildings.push_back(std::move(b));
    }
    if (!courtyard) return out;
    // Leaves 1 m behind the deepest possible plot, as cut_row never exceeds depth.
    const double ca = ua + depth + 1.0, cb = ub - depth - 1.0, cva = va + depth + 1.0, cvb = vb - depth - 1.0;
    if (cb - ca < 6.0 || cvb - cva < 6.0) return out;
    Ring yard{g.frame.at(ca, cva), g.frame.at(cb, cva), g.frame.at(cb, cvb), g.frame.at(ca, cvb)};
    if (!ctx.plot_free(yard)) return out;
    // The long side of a pitch always follows the a axis: a yard 20 m along a and 36 m along b
    // gets none.
    if (!d.old_town && cb - ca >= 36.0 && cvb - cva >= 20.0 && rng.chance(0.12)) {
        static const char* const SPORTS[] = {"basketball", "multi", "soccer", "tennis"};
        Pitch p;
        p.info.id = 900500000ULL + task_index;
        p.info.sport = SPORTS[rng.range_int(0, 3)];
        p.info.surface = p.info.sport == "soccer" ? "artificial_turf" : "asphalt";
        const double am = 0.5 * (ca + cb), bm = 0.5 * (cva + cvb);
        // At most 40 by 22 m, with at least 1 m free on every side: a 36 by 20 m yard gives a
        // pitch of 34 by 18 m.
        const double hl = std::min(20.0, 0.5 * (cb - ca) - 1.0), hw = std::min(11.0, 0.5 * (cvb - cva) - 1.0);
        p.ring = {g.frame.at(am - hl, bm - hw), g.frame.at(am + hl, bm - hw), g.frame.at(am + hl, bm + hw), g.frame.at(am - hl, bm + hw)};
        out.pitches.push_back(std::move(p));
    } else {
        // A yard that took a pitch is not returned, so it gets no courtyard trees.
        out.courtyards.push_back(std::move(yard));
    }
    return out;
}

}  // namespace

// Reads b.kind, so the kind must be set first. The ground floor is taller than the others: a house
// of 3 levels is 2.9 + 2 * 2.7 = 8.3 m high.
void set_storeys(TileBuilding& b, int levels) {
    double ground = 4.2, upper = 3.3;
    switch (b.kind) {
        case BuildingKind::house: ground = 2.9; upper = 2.7; break;
        case BuildingKind::industrial: ground = 5.0; upper = 4.0; break;
        case BuildingKind::commercial: ground = 3.6; upper = 3.0; break;
        default: break;
    }
    levels = std::max(levels, 1);
    // The count is stored in 8 bits; without the cap, 256 would wrap to 0.
    b.levels = static_cast<std::uint8_t>(std::min(levels, 255));
    b.height = static_cast<float>(ground + upper * (levels - 1));
}

void draw_roof(TileBuilding& b, const DistrictDef& d, engine::Rng& rng) {
    // One draw picks the shape by cumulative shares; in the old town that is 35% mansard, 40%
    // gabled, 10% hipped and 15% flat. Flat roofs leave roof_height untouched.
    const double r = rng.next_double();
    if (d.old_town && b.kind != BuildingKind::industrial) {
        if (r < 0.35) { b.roof_shape = RoofShape::mansard; b.roof_height = 3.0F; }
        else if (r < 0.75) { b.roof_shape = RoofShape::gabled; b.roof_height = static_cast<float>(rng.range(2.5, 4.0)); }
        else if (r < 0.85) { b.roof_shape = RoofShape::hipped; b.roof_height = static_cast<float>(rng.range(2.0, 3.5)); }
        else { b.roof_shape = RoofShape::flat; }
    } else {
        b.roof_shape = r < 0.8 ? RoofShape::flat : RoofShape::gabled;
        if (b.roof_shape == RoofShape::gabled) b.roof_height = static_cast<float>(rng.range(1.5, 3.0));
    }
}

int draw_levels(BuildingKind kind, const DistrictDef& d, engine::Rng& rng) {
    int levels = static_cast<int>(rng.range_int(d.levels_min, d.levels_max));
    // The cap is applied after the draw and wins over the district's minimum: a house where
    // levels_min is 5 gets 3.
    if (kind == BuildingKind::house) levels = std::min(levels, 3);
    if (kind == BuildingKind::industrial) levels = std::min(levels, 2);
    return levels;
}

// The order matters: storeys and roof both depend on the kind chosen first.
void dress_building(TileBuilding& b, const DistrictDef& d, engine::Rng& rng) {
    b.kind = rng.chance(d.other_share) ? d.other_kind : d.main_kind;
    set_storeys(b, draw_levels(b.kind, d, rng));
    draw_roof(b, d, rng);
}

// Returns the first match, so list order decides where districts overlap, and null outside them
// all. Unlike Grid::inside it ignores the network's cover. The pointer is into defs and lasts only
// as long as that vector is unchanged.
const DistrictDef* district_at(const std::vector<DistrictDef>& defs, Vec2 p) {
    const LonLat g = to_lonlat(p);
    for (const DistrictDef& d : defs) {
        if (g.lon >= d.west && g.lon <= d.east && g.lat >= d.south && g.lat <= d.north && region_of(g) == d.region) return &d;
    }
    return nullptr;
}

std::vector<Ring> lay_districts(CityModel& city, LayoutContext& ctx, const RoadNetwork& net, int threads) {
    // The grids point into defs and the tasks point into grids, so neither vector may grow once
    // the next stage has taken its addresses.
    const std::vector<DistrictDef> defs = districts();
    std::vector<Grid> grids;
    for (std::size_t i = 0; i < defs.size(); ++i) grids.push_back(make_grid(defs[i], net, i, city.seed));
    std::uint64_t id = 600000001;
    // Must come before the streets are laid; otherwise the generated names in city.roads would
    // count as taken.
    const std::vector<std::string> names = free_street_names(city, ctx, net);
    for (const Grid& g : grids) lay_grid_streets(city, ctx, g, names, city.seed, id);
    for (const Grid& g : grids) lay_alleys(city, ctx, g, city.seed, id);

    std::vector<BlockTask> tasks;
    for (const Grid& g : grids) {
        for (int k = 0; k < g.na; ++k) {
            for (int l = 0; l < g.nb; ++l) tasks.push_back({&g, k, l});
        }
    }
    // Sized up front so that each worker writes only its own element, without a lock or a
    // reallocation.
    std::vector<BlockResult> results(tasks.size());
    parallel_for(tasks.size(), threads, [&](std::size_t i) { results[i] = build_block(tasks[i], ctx, city.seed, i); });

    std::vector<Ring> courtyards;
    for (BlockResult& r : results) {
        for (Building& b : r.buildings) {
            // Filed before the move on the next line empties the building's rings. ctx.built is
            // written only here, once the parallel work is over.
            ctx.built.add(b.rings.front());
            city.buildings.push_back(std::move(b));
        }
        for (Pitch& p : r.pitches) city.pitches.push_back(std::move(p));
        for (Ring& y : r.courtyards) courtyards.push_back(std::move(y));
    }
    return courtyards;
}

}  // namespace citygen
