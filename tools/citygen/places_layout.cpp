// Landmark buildings, squares, parks and railway grounds, the water pieces and the points
// kept clear of buildings.

#include <algorithm>

#include "engine/geom/polygon2d.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/old_town.h"

namespace citygen {

namespace {

engine::geom::Ring to_geom(const Ring& ring) {
    engine::geom::Ring out;
    out.reserve(ring.size());
    for (const Vec2& p : ring) out.emplace_back(p.x, p.z);
    return out;
}

// A water outline with its islands cut out, in simple pieces: a piece that holds an island is
// split at the island's mean x first, so that no piece encloses it.
std::vector<Ring> without_islands(const Ring& outer, const std::vector<Ring>& islands) {
    std::vector<engine::geom::Ring> pieces = {to_geom(outer)};
    for (const Ring& island : islands) {
        const engine::geom::Ring hole = to_geom(island);
        const engine::geom::Rect2 hole_box = engine::geom::bounds_of(hole);
        double mid = 0.0;
        for (const glm::dvec2 p : hole) mid += p.x;
        mid /= static_cast<double>(hole.size());
        std::vector<engine::geom::Ring> next;
        for (engine::geom::Ring& piece : pieces) {
            const engine::geom::Rect2 box = engine::geom::bounds_of(piece);
            if (!box.intersects(hole_box)) {
                next.push_back(std::move(piece));
                continue;
            }
            const engine::geom::Ring halves[2] = {
                {{box.min.x, box.min.y}, {mid, box.min.y}, {mid, box.max.y}, {box.min.x, box.max.y}},
                {{mid, box.min.y}, {box.max.x, box.min.y}, {box.max.x, box.max.y}, {mid, box.max.y}}};
            for (const engine::geom::Ring& half : halves) {
                for (const engine::geom::Ring& part : engine::geom::intersection(half, piece)) {
                    if (engine::geom::signed_area(part) <= 0.0) continue;
                    for (engine::geom::Ring& cut : engine::geom::difference(part, hole)) {
                        if (engine::geom::signed_area(cut) > 0.0) next.push_back(std::move(cut));
                    }
                }
            }
        }
        pieces = std::move(next);
    }
    std::vector<Ring> out;
    for (const engine::geom::Ring& piece : pieces) {
        Ring r;
        for (const glm::dvec2 p : piece) r.push_back({p.x, p.y});
        out.push_back(oriented(std::move(r), true));
    }
    return out;
}

bool keeps_streets_out(AreaKind kind) {
    return kind == AreaKind::park || kind == AreaKind::garden || kind == AreaKind::railway ||
           kind == AreaKind::cemetery || kind == AreaKind::forest;
}

// Whether a set of outlines stands clear of every street laid so far, on dry ground and off
// the landmarks already placed.
bool site_free(const LayoutContext& ctx, const std::vector<Ring>& rings, double clearance, bool avoid_landmarks) {
    for (const Ring& r : rings) {
        if (ctx.roads.clearance(r, 30.0) <= clearance) return false;
        if (avoid_landmarks && ctx.landmarks.overlaps(r)) return false;
        for (const Vec2& p : r) {
            if (!ctx.dry(p, 1.0)) return false;
        }
        if (!ctx.dry(centroid(r), 1.0)) return false;
    }
    return true;
}

std::vector<Ring> moved(const std::vector<Ring>& rings, Vec2 centre, Vec2 by, double scale) {
    std::vector<Ring> out = rings;
    for (Ring& r : out) {
        for (Vec2& p : r) p = centre + (p - centre) * scale + by;
    }
    return out;
}

// Moves the outlines (all by the same offset, shrunk a little if nothing else fits) to the
// nearest site clear of the streets, searching up to 150 m away. They stay where they are when
// they are clear already or no site is found.
std::vector<Ring> off_the_streets(const LayoutContext& ctx, const std::vector<Ring>& rings, double clearance,
                                  bool avoid_landmarks) {
    if (site_free(ctx, rings, clearance, avoid_landmarks)) return rings;
    Vec2 centre;
    for (const Ring& r : rings) centre = centre + centroid(r) * (1.0 / static_cast<double>(rings.size()));
    for (const double scale : {1.0, 0.85, 0.7, 0.55, 0.4}) {
        for (double radius = 4.0; radius <= 150.0; radius += 4.0) {
            const int steps = std::max(8, static_cast<int>(radius / 4.0) * 4);
            for (int k = 0; k < steps; ++k) {
                const double a = 2.0 * 3.14159265358979323846 * k / steps;
                const std::vector<Ring> candidate = moved(rings, centre, Vec2{std::cos(a), std::sin(a)} * radius, scale);
                if (site_free(ctx, candidate, clearance, avoid_landmarks)) return candidate;
            }
        }
    }
    return rings;
}

}  // namespace

void lay_water(CityModel& city) {
    for (std::size_t i = 0; i < city.bodies.size(); ++i) {
        if (city.bodies[i].landmark) continue;
        const WaterBodyDef& body = city.bodies[i];
        for (std::size_t k = 0; k < body.polygons.size(); ++k) {
            std::vector<Ring> islands;
            if (k < body.holes.size()) {
                for (const auto& hole : body.holes[k]) islands.push_back(to_map(hole));
            }
            if (islands.empty()) {
                city.water.push_back({i, oriented(to_map(body.polygons[k]), true)});
                continue;
            }
            for (Ring& piece : without_islands(to_map(body.polygons[k]), islands)) city.water.push_back({i, std::move(piece)});
        }
    }
}

void lay_landmarks_and_areas(CityModel& city, LayoutContext& ctx) {
    std::uint64_t id = 800000001;
    // Where the old town's survey holds the real buildings and squares, the hand-placed ones go.
    std::vector<LandmarkDef> defs = landmarks();
    std::erase_if(defs, [](const LandmarkDef& d) { return left_to_old_town(d.ring); });
    // The parts of one landmark follow one another in the list and move together.
    std::vector<std::vector<Ring>> sites;
    for (std::size_t i = 0; i < defs.size();) {
        std::size_t j = i;
        std::vector<Ring> outlines;
        while (j < defs.size() && defs[j].name == defs[i].name) outlines.push_back(to_map(defs[j++].ring));
        const bool raised = defs[i].min_height > 0.0;
        outlines = raised || defs[i].under_model ? outlines : off_the_streets(ctx, outlines, 1.5, true);
        for (std::size_t k = i; k < j; ++k) {
            sites.push_back({outlines[k - i]});
            if (!defs[k].hole.empty()) {
                // The courtyard moves with its outline.
                const Ring hand = to_map(defs[k].ring);
                const Vec2 by = centroid(outlines[k - i]) - centroid(hand);
                const double scale = std::sqrt(std::abs(signed_area(outlines[k - i]) / signed_area(hand)));
                sites.back().push_back(moved({to_map(defs[k].hole)}, centroid(hand), by, scale).front());
            }
            // A raised footbridge spans a street: it keeps plots away but not the street.
            if (!raised) ctx.landmarks.add(outlines[k - i]);
        }
        i = j;
    }
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const LandmarkDef& d = defs[i];
        Building b;
        b.info.id = id++;
        b.info.kind = d.kind;
        b.info.levels = static_cast<std::uint8_t>(d.levels);
        b.info.roof_shape = d.roof;
        b.info.height = static_cast<float>(d.height);
        b.info.roof_height = static_cast<float>(d.roof_height);
        b.info.min_height = static_cast<float>(d.min_height);
        b.info.name = d.name;
        b.rings.push_back(oriented(sites[i][0], true));
        if (sites[i].size() > 1) b.rings.push_back(oriented(sites[i][1], false));
        ctx.built.add(b.rings.front());
        city.buildings.push_back(std::move(b));
    }
    id = 810000001;
    for (const AreaDef& d : areas()) {
        if (d.kind == AreaKind::pedestrian && left_to_old_town(d.ring)) continue;
        Area a;
        a.info.id = id++;
        a.info.kind = d.kind;
        a.info.name = d.name;
        // Railway grounds are crossed by streets on bridges and level crossings.
        const Ring hand = to_map(d.ring);
        a.rings.push_back(oriented(d.kind == AreaKind::railway ? hand : off_the_streets(ctx, {hand}, 0.0, false).front(), true));
        a.tree_spacing = d.tree_spacing;
        if (keeps_streets_out(d.kind)) ctx.barriers.add(a.rings.front());
        else ctx.plazas.add(a.rings.front());
        city.areas.push_back(std::move(a));
    }
    for (const ClearPoint& c : clear_points()) ctx.clear.emplace_back(to_map(c.at), c.radius);
}

}  // namespace citygen
