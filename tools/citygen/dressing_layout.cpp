// Named pitches, paths across the parks, and the trees: alignments along the quays and the
// cours, groves in the parks and a few trees in the courtyards.

#include <algorithm>
#include <cmath>

#include "engine/core/rng.h"
#include "tools/citygen/city_model.h"

namespace citygen {

namespace {

// Adds the named pitches, then park paths and trees, street trees and courtyard trees.
// lay_dressing files the pitches as landmarks first, because the later steps consult the context
// to keep trees off them. One random stream runs through parks, streets and yards in that order,
// so an extra draw in an early step changes every tree after it.
constexpr double STREET_TREE_STEP = 9.0;  // m between trees of an alignment

// Takes two draws per tree, height first. The crown follows the height: a 12 m tree gets a radius
// of 3 to 4.2 m.
void add_tree(CityModel& city, Vec2 p, std::uint8_t species, engine::Rng& rng) {
    Tree t;
    t.pos = p;
    t.species = species;
    t.height = static_cast<float>(rng.range(8.0, 20.0));
    t.crown_radius = static_cast<float>(t.height * rng.range(0.25, 0.35));
    city.trees.push_back(t);
}

bool tree_spot_free(const LayoutContext& ctx, Vec2 p) {
    return ctx.dry(p, 2.0) && ctx.roads.clearance(p, 12.0) > 0.8 && !ctx.built.contains(p) &&
           !ctx.landmarks.contains(p);
}

void lay_street_trees(CityModel& city, const LayoutContext& ctx, engine::Rng& rng) {
    const std::size_t count = city.roads.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The reference stays valid because the loop only adds to city.trees, never to city.roads.
        const Road& r = city.roads[i];
        if (!r.trees || (r.info.flags & ROAD_BRIDGE) != 0) continue;
        // rfind with position 0 matches only at the start of the name. Other roads choose by id,
        // so one road keeps one species: id 7 leaves 1 and gets species 3.
        const auto species = static_cast<std::uint8_t>(r.info.name.rfind("Quai", 0) == 0 || r.info.name.rfind("Cours", 0) == 0
                                                           ? 0
                                                           : (r.info.id % 3 == 0 ? 1 : (r.info.id % 3 == 1 ? 3 : 9)));
        for (const double side : {1.0, -1.0}) {
            // Trees stand 2 m outside the road's edge, so a 10 m road has them 7 m from its axis.
            const Polyline edge = offset_polyline(r.line, side * (0.5 * r.info.width + 2.0));
            const double len = polyline_length(edge);
            // Keeps clear of both ends: an edge of 30 m gets trees at 4, 13 and 22 m.
            for (double s = 4.0; s < len - 2.0; s += STREET_TREE_STEP) {
                const Vec2 p = point_along(edge, s);
                if (tree_spot_free(ctx, p) && !ctx.plazas.contains(p)) add_tree(city, p, species, rng);
            }
        }
    }
}

// area refers into city.areas, so nothing in here may add an area.
void lay_park(CityModel& city, LayoutContext& ctx, const Area& area, std::uint64_t& path_id, engine::Rng& rng) {
    const Ring& ring = area.rings.front();
    const Rect box = bounds_of(ring);
    // The absolute value makes the size test work for either winding.
    if (std::abs(signed_area(ring)) > 6000.0) {
        // Two crossing paths through the middle.
        const Vec2 c = centroid(ring);
        // The paths run parallel and perpendicular to the outline's first edge, so its first two
        // points must differ.
        const Vec2 e = (ring[1] - ring[0]).normalized();
        const double reach = std::max(box.max_x - box.min_x, box.max_z - box.min_z);
        Road path;
        path.info.kind = RoadKind::footway;
        path.info.width = 3.0F;
        path.info.surface = "compacted";
        path.info.name = area.info.name;
        for (const Vec2 dir : {e, e.left()}) {
            // Each line is drawn too long on purpose, 240 m for a box of 120 by 80, and the
            // predicate limits it to dry ground inside the ring.
            add_road_pieces(city, ctx, path, {c - dir * reach, c + dir * reach}, 10.0, path_id,
                            [&](Vec2 p) { return point_in_ring(ring, p) && ctx.dry(p, 1.0); });
        }
    }
    // Besides meaning no grove, a spacing of zero would keep the loops below from advancing. The
    // paths are already laid by then.
    if (area.tree_spacing <= 0.0) return;
    static const std::uint8_t MIX[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};
    for (double z = box.min_z + 4.0; z < box.max_z; z += area.tree_spacing) {
        for (double x = box.min_x + 4.0; x < box.max_x; x += area.tree_spacing) {
            // The jitter stays under half a step: at 10 m spacing a tree moves up to 3.5 m, so
            // neighbours in a row stay at least 3 m apart.
            const Vec2 p{x + rng.range(-0.35, 0.35) * area.tree_spacing, z + rng.range(-0.35, 0.35) * area.tree_spacing};
            // The upper bound must match the ten entries of MIX. Species 8 is left out, so the
            // index is not the species: index 8 gives 9.
            const std::uint8_t species = MIX[rng.range_int(0, 9)];
            // The chance comes last, so it is drawn only for usable spots, a quarter of which stay
            // empty.
            if (!point_in_ring(ring, p) || !tree_spot_free(ctx, p) || rng.chance(0.25)) continue;
            add_tree(city, p, species, rng);
        }
    }
}

}  // namespace

void lay_dressing(CityModel& city, LayoutContext& ctx, const std::vector<Ring>& courtyards) {
    for (const PitchDef& d : named_pitches()) {
        Pitch p;
        p.info.id = d.id;
        p.info.name = d.name;
        p.info.sport = d.sport;
        p.info.surface = d.surface;
        p.info.flags = d.flags;
        p.ring = to_map(rect_around(d.centre, d.length, d.width, d.bearing));
        if (signed_area(p.ring) > 0.0) std::reverse(p.ring.begin(), p.ring.end());
        city.pitches.push_back(std::move(p));
    }
    // Also covers the pitches made in the district blocks, whose winding was not set there. The
    // named ones are already turned and pass unchanged.
    for (Pitch& p : city.pitches) {
        if (signed_area(p.ring) > 0.0) std::reverse(p.ring.begin(), p.ring.end());
        ctx.landmarks.add(p.ring);  // trees and paths keep off the pitches
    }
    engine::Rng rng(engine::mix_seed(engine::stable_hash("arbres"), city.seed));
    std::uint64_t path_id = 690000001;
    const std::size_t area_count = city.areas.size();
    for (std::size_t i = 0; i < area_count; ++i) {
        const AreaKind k = city.areas[i].info.kind;
        if (k == AreaKind::park || k == AreaKind::garden) lay_park(city, ctx, city.areas[i], path_id, rng);
    }
    lay_street_trees(city, ctx, rng);
    for (const Ring& yard : courtyards) {
        // n counts attempts, not trees: a point outside the yard or in a building is dropped
        // without another try.
        const int n = std::abs(signed_area(yard)) > 400.0 ? static_cast<int>(rng.range_int(1, 3)) : (rng.chance(0.4) ? 1 : 0);
        const Rect b = bounds_of(yard);
        for (int i = 0; i < n; ++i) {
            // The box must be at least 6 m wide each way, or the limits would cross; the yards
            // from build_block meet this.
            const Vec2 p{rng.range(b.min_x + 3.0, b.max_x - 3.0), rng.range(b.min_z + 3.0, b.max_z - 3.0)};
            if (point_in_ring(yard, p) && !ctx.built.contains(p)) add_tree(city, p, 7, rng);
        }
    }
}

}  // namespace citygen
