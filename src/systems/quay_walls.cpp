/*
 * Derives walls and quay strips from the outlines of quay water. edges_in is the base of both
 * products: it clips each ring edge to a rectangle, probes the water on both sides and keeps the
 * edges with deep water on exactly one. From these, collision_faces makes tile-local triangles and
 * slabs makes walkable surfaces in world coordinates, both with heights from top_at, so what is
 * drawn and what is walked on agree. The water map itself is shared between threads behind a mutex
 * and handed out as a shared pointer.
 */
#include "src/systems/quay_walls.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "src/systems/quay_ladders.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/water_map.h"

namespace game {
namespace {

using engine::geom::Rect2;
using engine::geom::Ring;

bool deep_at(const WaterMap& water, glm::dvec2 p) {
    const WaterBody* body = water.body_at({p.x, 0.0, p.y});
    return body && body->depth >= WaterMap::SWIM_DEPTH;
}

// The part of a-b inside the rectangle; nothing when it misses.
std::optional<std::pair<glm::dvec2, glm::dvec2>> clip(glm::dvec2 a, glm::dvec2 b, const Rect2& r) {
    // Keeps the span t0..t1 of the segment that lies inside all four sides. For a = (-5, 2), b =
    // (15, 2) and a rectangle from (0, 0) to (10, 10), the left side gives t0 = -5 / -20 = 0.25
    // and the right side t1 = 15 / 20 = 0.75, so the result runs from (0, 2) to (10, 2).
    double t0 = 0.0;
    double t1 = 1.0;
    const glm::dvec2 d = b - a;
    const double p[4] = {-d.x, d.x, -d.y, d.y};
    const double q[4] = {a.x - r.min.x, r.max.x - a.x, a.y - r.min.y, r.max.y - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside it or not limited by
        // it, and dividing would be by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return std::nullopt;
    }
    return std::pair{a + d * t0, a + d * t1};
}

void add_quad(std::vector<glm::vec3>& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::dvec3 d, glm::dvec2 origin) {
    const glm::dvec3 o(origin.x, 0.0, origin.y);
    // The origin is subtracted in double precision before narrowing to float, which keeps large
    // world coordinates from losing detail.
    for (const glm::dvec3& p : {a, b, c, a, c, d}) out.emplace_back(p - o);
}

std::mutex water_lock;
std::shared_ptr<const WaterMap> held_water;

}  // namespace

void QuayWalls::use_water(std::shared_ptr<const WaterMap> water) {
    std::lock_guard lock(water_lock);
    held_water = std::move(water);
}

std::shared_ptr<const WaterMap> QuayWalls::water() {
    std::lock_guard lock(water_lock);
    return held_water;
}

bool QuayWalls::has_walls_in(const Rect2& rect) {
    // This copy keeps the map alive during the loop even if use_water replaces it meanwhile. Only
    // bodies are tested, not edges, so true does not promise a wall.
    const std::shared_ptr<const WaterMap> w = water();
    if (!w) return false;
    for (const WaterBody* body : w->bodies_in(rect)) {
        if (QuayLadders::is_quay_water(*body)) return true;
    }
    return false;
}

double QuayWalls::top_at(glm::dvec2 p, glm::dvec2 inland, double level) {
    // The ground is read inland because at the shore itself it already slopes towards the bed.
    return std::max(TerrainMesher::height_at(p + inland * QUAY_PROBE), level + QuayLadders::WALL_MIN_ABOVE);
}

std::vector<QuayWallEdge> QuayWalls::edges_in(const WaterMap& water, const Rect2& rect) {
    std::vector<QuayWallEdge> out;
    for (const WaterBody* body : water.bodies_in(rect)) {
        if (!QuayLadders::is_quay_water(*body)) continue;
        for (const WaterPolygon& poly : body->polygons) {
            std::vector<Ring> rings{WaterMap::ring_to_local(poly.outer, {0.0, 0.0})};
            for (const Ring& h : poly.holes) rings.push_back(WaterMap::ring_to_local(h, {0.0, 0.0}));
            for (const Ring& ring : rings) {
                for (size_t i = 0; i < ring.size(); ++i) {
                    const auto part = clip(ring[i], ring[(i + 1) % ring.size()], rect);
                    if (!part) continue;
                    const glm::dvec2 e = part->second - part->first;
                    const double len = glm::length(e);
                    // Drops slivers, such as an edge touching only a corner of the rectangle, and
                    // protects the divisions by length here and in slabs.
                    if (len < 0.01) continue;
                    const glm::dvec2 side(e.y / len, -e.x / len);
                    const glm::dvec2 mid = (part->first + part->second) * 0.5;
                    const bool left = deep_at(water, mid + side * SIDE_PROBE);
                    const bool right = deep_at(water, mid - side * SIDE_PROBE);
                    // Deep water on both sides is no shore, and on neither side there is nothing
                    // to wall off.
                    if (left == right) continue;
                    // An edge along +x has side (0, -1); with deep water there, inland becomes (0,
                    // 1).
                    out.push_back({part->first, part->second, left ? -side : side, body->level, body->depth});
                }
            }
        }
    }
    return out;
}

std::vector<glm::vec3> QuayWalls::collision_faces(const WaterMap& water, glm::dvec2 origin, double size) {
    std::vector<glm::vec3> out;
    const Rect2 tile{origin, origin + glm::dvec2(size)};
    for (const QuayWallEdge& e : edges_in(water, tile)) {
        const double ta = top_at(e.a, e.inland, e.level);
        const double tb = top_at(e.b, e.inland, e.level);
        // With the surface at 10 m and a depth of 4 m, the foot stands at 5 m.
        const double foot = e.level - e.depth - BELOW_BED;
        const glm::dvec3 a_top(e.a.x, ta, e.a.y);
        const glm::dvec3 b_top(e.b.x, tb, e.b.y);
        add_quad(out, {e.a.x, foot, e.a.y}, {e.b.x, foot, e.b.y}, b_top, a_top, origin);
        const glm::dvec2 ia = e.a + e.inland * STRIP;
        const glm::dvec2 ib = e.b + e.inland * STRIP;
        add_quad(out, a_top, b_top, {ib.x, tb, ib.y}, {ia.x, ta, ia.y}, origin);
    }
    return out;
}

std::vector<GlobalSlab> QuayWalls::slabs(const WaterMap& water) {
    std::vector<GlobalSlab> out;
    const Rect2 everywhere{glm::dvec2(-1e9), glm::dvec2(1e9)};
    for (const QuayWallEdge& e : edges_in(water, everywhere)) {
        const double ta = top_at(e.a, e.inland, e.level);
        const double tb = top_at(e.b, e.inland, e.level);
        GlobalSlab s;
        s.poly = {e.a, e.b, e.b + e.inland * STRIP, e.a + e.inland * STRIP};
        s.rect = engine::geom::bounds_of(s.poly);
        const glm::dvec2 a = e.a;
        const glm::dvec2 ab = e.b - e.a;
        const double len2 = glm::dot(ab, ab);
        // Projects p onto the edge, so the height varies along the wall but not across the strip:
        // with tops of 2 m and 4 m, a point beside the middle gets 3 m. Past the ends the nearer
        // top holds. Captures are by value because the function outlives the edge.
        s.height = [a, ab, len2, ta, tb](glm::dvec2 p) {
            const double t = std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0);
            return ta + (tb - ta) * t;
        };
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace game
