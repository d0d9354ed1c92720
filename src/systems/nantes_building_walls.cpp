/*
 * Turns footprints, passages and posts into wall triangles. add_walls walks an outline with the
 * outside on its left, describes each edge as a WallPiece, splits it where passages meet it and
 * hands the parts to _wall, which works out corners and UVs and leaves the appending to _quad. The
 * passage sides join this path at _wall with their own pieces, and the posts join it at add_walls
 * as small squares. Results gather in the caller's BuildingArrays records, so several calls can
 * fill the same record one after another.
 */
#include "src/systems/nantes_building_walls.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/systems/building_passages.h"

namespace game {

namespace {

// The z part of the 3D cross product: zero for parallel vectors, and 1 for (1, 0) with (0, 1).
// edge_cuts divides by it to intersect two segments.
double cross(glm::dvec2 a, glm::dvec2 b) { return a.x * b.y - a.y * b.x; }

// The normal to the left of a direction in the (x, z) plane, as a level 3D vector.
glm::vec3 left_normal(glm::dvec2 dir) { return {static_cast<float>(-dir.y), 0.0F, static_cast<float>(dir.x)}; }

}  // namespace

void NantesBuildingWalls::_quad(BuildingArrays& out, const glm::vec3 (&corners)[4], const glm::vec2 (&uvs)[4],
                                const WallPiece& piece) {
    // Corners 0 and 2 are written twice because the triangles share no vertices. Each pass must
    // append to all six arrays, or later vertices would pair with the wrong attributes; custom
    // takes four floats per vertex where the others take one element.
    for (const int k : {0, 2, 1, 0, 3, 2}) {
        out.vertices.push_back(corners[k]);
        out.normals.push_back(piece.normal);
        out.uvs.push_back(uvs[k]);
        out.uv2s.push_back(piece.uv2);
        out.colors.push_back(piece.color);
        out.custom.insert(out.custom.end(), {piece.custom.x, piece.custom.y, piece.custom.z, piece.custom.w});
    }
}

void NantesBuildingWalls::_wall(BuildingArrays& out, const WallPiece& piece, double u0, double u1, double y0, double y1) {
    const glm::dvec2 p0 = piece.start + piece.dir * u0, p1 = piece.start + piece.dir * u1;
    const auto fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1);
    const glm::vec3 corners[4] = {{p0.x, fy0, p0.y}, {p1.x, fy0, p1.y}, {p1.x, fy1, p1.y}, {p0.x, fy1, p0.y}};
    const auto fu0 = static_cast<float>(u0), fu1 = static_cast<float>(u1);
    // v counts metres from the building's base, not from the foot of this piece. It is therefore
    // -0.6 at the bottom of a 0.6 m foundation, and the pieces of a cut edge keep one continuous
    // UV mapping.
    const auto v0 = static_cast<float>(y0 - piece.base), v1 = static_cast<float>(y1 - piece.base);
    const glm::vec2 uvs[4] = {{fu0, v0}, {fu1, v0}, {fu1, v1}, {fu0, v1}};
    _quad(out, corners, uvs, piece);
}

void NantesBuildingWalls::add_walls(BuildingArrays& out, std::span<const glm::dvec2> polygon, double base,
                                    double height, glm::vec4 color) {
    add_walls(out, polygon, base, height, color, WallOptions{});
}

void NantesBuildingWalls::add_walls(BuildingArrays& out, std::span<const glm::dvec2> polygon, double base,
                                    double height, glm::vec4 color, const WallOptions& options) {
    const std::size_t n = polygon.size();
    if (n < 3) return;
    // Walls face left of the walk: a counter-clockwise footprint is walked backwards.
    const bool reversed = !NantesBuildingRoofs::is_clockwise(polygon);
    // The modulo closes the ring, so point(n) is point(0) again. Reversed with n = 4, the walk
    // visits points 3, 2, 1, 0.
    const auto point = [&](std::size_t k) { return polygon[reversed ? n - 1 - k % n : k % n]; };
    // custom.x holds style + 16 × shop code. The remainder drops a code already there, so the
    // edge's own code can be added below: 35 gives style 3.
    const float style = std::fmod(options.custom.x, 16.0F);
    const double top = base + height, bottom = base - options.foundation;
    for (std::size_t i = 0; i < n; ++i) {
        const glm::dvec2 a = point(i), b = point(i + 1);
        const double length = glm::length(b - a);
        if (length < MIN_EDGE) continue;
        // The second UV holds the size of the whole edge, and all pieces cut from it share that
        // value.
        WallPiece piece{a, (b - a) / length, {}, {options.plain ? 1.0F : static_cast<float>(length), static_cast<float>(height)},
                        color, options.custom, base};
        piece.normal = left_normal(piece.dir);
        // Shop fronts are kept in the caller's edge numbering, measured from the caller's start.
        const int edge = reversed ? static_cast<int>((2 * n - 2 - i) % n) : static_cast<int>(i);
        // For n = 4 walked backwards, i = 0 runs from point 3 to point 2, which is the caller's
        // edge (8 - 2 - 0) % 4 = 2.
        if (options.shops != nullptr) {
            const auto shop = options.shops->find(edge);
            if (shop != options.shops->end()) {
                const ShopRange& r = shop->second;
                // A backwards walk starts at the caller's end point, so the range is mirrored: 1
                // to 4 m on a 10 m edge becomes 6 to 9 m.
                const double from = reversed ? length - r.to : r.from;
                const double to = reversed ? length - r.from : r.to;
                piece.custom = {style + 16.0F * static_cast<float>(r.kind), options.custom.y, static_cast<float>(from),
                                static_cast<float>(to)};
            }
        }
        if (options.openings.empty()) {
            _wall(out, piece, 0.0, length, bottom, top);
            continue;
        }
        // Cutting wherever an opening's outline meets the edge leaves each piece either behind a
        // given opening or clear of it, so one probe at the middle can stand for the whole piece.
        const std::vector<double> cuts = edge_cuts(a, b, options.openings);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const double t0 = cuts[k], t1 = cuts[k + 1];
            // Repeated cuts give pieces of zero length, which end here.
            if ((t1 - t0) * length < MIN_PIECE) continue;
            // The piece stands on the highest ceiling of the passages just behind its middle.
            const glm::dvec2 probe = a + (b - a) * (0.5 * (t0 + t1)) - glm::dvec2(piece.normal.x, piece.normal.z) * PROBE;
            double foot = bottom;
            for (const WallOpening& o : options.openings) {
                if (engine::geom::point_in_polygon(o.poly, probe)) foot = std::max(foot, o.ceil);
            }
            // A passage that reaches the eaves, or comes within 1 cm of them, leaves no wall above
            // it. With a ceiling at 3.5 m and the top at 12 m, the piece spans 3.5 to 12 m and has
            // no foundation.
            if (foot >= top - MIN_PIECE) continue;
            _wall(out, piece, t0 * length, t1 * length, foot, top);
        }
    }
}

std::vector<double> NantesBuildingWalls::edge_cuts(glm::dvec2 a, glm::dvec2 b, std::span<const WallOpening> openings) {
    std::vector<double> cuts = {0.0, 1.0};
    const glm::dvec2 ab = b - a;
    const double len2 = glm::dot(ab, ab);
    for (const WallOpening& o : openings) {
        for (std::size_t i = 0, n = o.poly.size(); i < n; ++i) {
            const glm::dvec2 p = o.poly[i], q = o.poly[(i + 1) % n];
            const glm::dvec2 pq = q - p;
            const double denom = cross(ab, pq);
            // Parallel edges never cut: a crossing along a shared line has no single fraction.
            if (std::abs(denom) > 1e-12 * std::sqrt(len2 * glm::dot(pq, pq))) {
                // Solves a + t·ab = p + s·pq. For an edge from (0, 0) to (10, 0) and a side from
                // (3, -1) to (3, 1), denom is 20, t = 6 / 20 = 0.3 and s = 10 / 20 = 0.5, so the
                // edge is cut at 3 m. The test above also turns away zero-length segments, which
                // keeps denom away from zero.
                const double t = cross(p - a, pq) / denom, s = cross(p - a, ab) / denom;
                if (t >= 0.0 && t <= 1.0 && s >= 0.0 && s <= 1.0) cuts.push_back(std::clamp(t, 0.0, 1.0));
            }
            // An opening side lying along the façade is parallel and gives no crossing, so its
            // corners have to supply the cuts. A corner can add a fraction the crossing already
            // gave.
            if (len2 > 0.0) {
                const double t = std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0);
                if (glm::length(a + ab * t - p) <= ON_EDGE) cuts.push_back(t);
            }
        }
    }
    // add_walls reads neighbouring entries as the two ends of a piece, which needs rising order.
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

void NantesBuildingWalls::add_opening_sides(BuildingArrays& out, BuildingArrays& ceiling_out,
                                            std::span<const glm::dvec2> polygon, double base,
                                            std::span<const WallOpening> openings, const OpeningSideLook& look) {
    const double bottom = base - look.foundation;
    for (std::size_t oi = 0; oi < openings.size(); ++oi) {
        const WallOpening& o = openings[oi];
        const bool clockwise = NantesBuildingRoofs::is_clockwise(o.poly);
        // An opening whose ceiling is not above the wall bottom gets no sides, though its ceiling
        // is still added after the loop.
        for (std::size_t i = 0, n = o.poly.size(); i < n && o.ceil > bottom; ++i) {
            const glm::dvec2 p = o.poly[i], q = o.poly[(i + 1) % n];
            const double length = glm::length(q - p);
            if (length < MIN_EDGE) continue;
            const glm::dvec2 mid = 0.5 * (p + q), dir = (q - p) / length;
            // The passage's mouth on the façade has no side wall.
            if (BuildingPassages::distance_to_outline(mid, polygon) <= BuildingPassages::ON_FACADE) continue;
            // The opening's inside lies to the right of a clockwise edge and to the left of the
            // other winding. Stepping the opposite way puts the test point just past the edge,
            // outside the opening.
            const glm::dvec2 into = clockwise ? glm::dvec2(dir.y, -dir.x) : glm::dvec2(-dir.y, dir.x);
            const glm::dvec2 beyond = mid - into * BuildingPassages::ON_FACADE;
            if (!engine::geom::point_in_polygon(polygon, beyond)) continue;
            bool shared = false;
            for (std::size_t k = 0; k < openings.size() && !shared; ++k) {
                // With equal ceilings both openings see the edge as shared, so neither builds a
                // wall between them.
                shared = k != oi && openings[k].ceil >= o.ceil && engine::geom::point_in_polygon(openings[k].poly, beyond);
            }
            if (shared) continue;
            // Walked so that the wall's left, its face, looks into the opening.
            const glm::dvec2 start = clockwise ? q : p, walk = clockwise ? -dir : dir;
            const WallPiece piece{start, walk, left_normal(walk), {1.0F, static_cast<float>(o.ceil - base)},
                                  look.color, look.custom, base};
            _wall(out, piece, 0.0, length, bottom, o.ceil);
        }
        NantesBuildingRoofs::add_ceiling(ceiling_out, o.poly, o.ceil, look.ceiling_color);
    }
}

std::vector<glm::dvec2> NantesBuildingWalls::post_positions(std::span<const glm::dvec2> polygon) {
    engine::geom::Ring ring = NantesBuildingRoofs::inset_polygon(polygon, POST_INSET);
    if (ring.empty()) ring.assign(polygon.begin(), polygon.end());
    std::vector<glm::dvec2> out;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const glm::dvec2 a = ring[i], b = ring[(i + 1) % n];
        const double length = glm::length(b - a);
        // A repeated point's corner already holds the next edge's first post.
        if (length == 0.0 && n > 1) continue;
        // Posts stand at the start of each gap, and the end corner is left to the next edge. A 20
        // m edge gives ceil(20 / 8) = 3 posts about 6.67 m apart. A ring of one point has length 0
        // and still gets one post through the minimum of 1.
        const int count = std::max(1, static_cast<int>(std::ceil(length / POST_SPACING)));
        for (int k = 0; k < count; ++k) out.push_back(a + (b - a) * (static_cast<double>(k) / count));
    }
    return out;
}

std::vector<glm::dvec2> NantesBuildingWalls::add_posts(BuildingArrays& out, std::span<const glm::dvec2> polygon,
                                                       const PostSettings& settings) {
    std::vector<glm::dvec2> positions = post_positions(polygon);
    const double h = POST_SIZE * 0.5;
    WallOptions options;
    options.custom = settings.custom;
    // add_walls starts at base - foundation, so this difference puts the foot at settings.bottom:
    // base 10 and bottom 7 give 3. Passing the base itself keeps the posts' UVs measured from the
    // building's base.
    options.foundation = settings.base - settings.bottom;
    options.plain = true;
    for (const glm::dvec2 p : positions) {
        const glm::dvec2 square[4] = {{p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h}};
        add_walls(out, square, settings.base, settings.top - settings.base, settings.color, options);
    }
    return positions;
}

}  // namespace game
