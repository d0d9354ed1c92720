// Pitched roofs of the old centre as a lidar survey would give them: gabled, hipped and mansard
// roofs raised from the footprint, the gutter at the wall height, the triangles' heights in the
// terrain's frame. Only footprints that are (nearly) four-sided get one; the game builds the
// others' roofs itself.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "tools/citygen/building_export.h"

namespace citygen {

namespace {

using engine::io::Json;
using Quad = std::array<Vec2, 4>;

constexpr double MIN_FILL = 0.9;          // footprint area over its fitted rectangle's, at least
constexpr double MOST_JOG = 0.5;          // m, the farthest a footprint's corner lies off that rectangle's sides
constexpr double DEFAULT_RISE = 3.0;      // m, when the tiles give none
constexpr double MANSARD_BREAK = 0.8;     // share of the rise at the mansard's break line
constexpr double MANSARD_INSET = 0.22;    // share of the way to the centre of the break line

struct Vertex {
    Vec2 p;
    double h;
};

// The four corners the roof stands on, the long sides first (0-1 and 2-3); nullopt for a
// footprint too far from a four-sided shape.
std::optional<Quad> roof_quad(const Ring& ring) {
    Quad q;
    const double area = std::abs(signed_area(ring));
    if (area < 20.0) return std::nullopt;
    if (ring.size() == 4) {
        for (std::size_t i = 0; i < 4; ++i) q[i] = ring[i];
        // A convex quadrilateral only: every turn the same way.
        double sign = 0.0;
        for (std::size_t i = 0; i < 4; ++i) {
            const double t = (q[(i + 1) % 4] - q[i]).cross(q[(i + 2) % 4] - q[(i + 1) % 4]);
            if (sign * t < 0.0 || std::abs(t) < 1e-9) return std::nullopt;
            sign = t;
        }
    } else {
        // The smallest rectangle along one of the footprint's edges.
        double best = 1e300;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const Vec2 u = (ring[(k + 1) % ring.size()] - ring[k]).normalized();
            if (u.length() < 0.5) continue;
            const Vec2 v = u.left();
            double a0 = 1e300, a1 = -1e300, b0 = 1e300, b1 = -1e300;
            for (const Vec2& p : ring) {
                a0 = std::min(a0, p.dot(u));
                a1 = std::max(a1, p.dot(u));
                b0 = std::min(b0, p.dot(v));
                b1 = std::max(b1, p.dot(v));
            }
            if ((a1 - a0) * (b1 - b0) < best) {
                best = (a1 - a0) * (b1 - b0);
                q = {u * a0 + v * b0, u * a1 + v * b0, u * a1 + v * b1, u * a0 + v * b1};
            }
        }
        if (area < MIN_FILL * best) return std::nullopt;
        for (const Vec2& p : ring) {
            double off = 1e300;
            for (std::size_t i = 0; i < 4; ++i) off = std::min(off, distance_to_segment(p, q[i], q[(i + 1) % 4]));
            if (off > MOST_JOG) return std::nullopt;
        }
        for (const Vec2& c : q) {
            double off = 1e300;
            for (std::size_t i = 0; i < ring.size(); ++i) off = std::min(off, distance_to_segment(c, ring[i], ring[(i + 1) % ring.size()]));
            if (off > MOST_JOG) return std::nullopt;
        }
    }
    const double side_a = (q[1] - q[0]).length() + (q[3] - q[2]).length();
    const double side_b = (q[2] - q[1]).length() + (q[0] - q[3]).length();
    if (side_b > side_a) q = {q[1], q[2], q[3], q[0]};
    return q;
}

// The roof's triangles over the corners, the gutter at `gutter` (world height).
std::vector<std::array<Vertex, 3>> roof_triangles(const Quad& q, RoofShape shape, double gutter, double rise) {
    std::vector<std::array<Vertex, 3>> tris;
    const auto at = [&](Vec2 p, double h) { return Vertex{p, h}; };
    const auto quad = [&](Vertex a, Vertex b, Vertex c, Vertex d) {
        tris.push_back({a, b, c});
        tris.push_back({a, c, d});
    };
    const Vertex c0 = at(q[0], gutter), c1 = at(q[1], gutter), c2 = at(q[2], gutter), c3 = at(q[3], gutter);
    if (shape == RoofShape::mansard) {
        const Vec2 mid = (q[0] + q[1] + q[2] + q[3]) * 0.25;
        std::array<Vertex, 4> top;
        for (std::size_t i = 0; i < 4; ++i) top[i] = at(q[i] + (mid - q[i]) * MANSARD_INSET, gutter + MANSARD_BREAK * rise);
        const std::array<Vertex, 4> low = {c0, c1, c2, c3};
        for (std::size_t i = 0; i < 4; ++i) quad(low[i], low[(i + 1) % 4], top[(i + 1) % 4], top[i]);
        quad(top[0], top[1], top[2], top[3]);
        return tris;
    }
    // The ridge runs along the long sides, between the middles of the short ones.
    Vec2 r0 = (q[3] + q[0]) * 0.5, r1 = (q[1] + q[2]) * 0.5;
    if (shape == RoofShape::hipped) {
        const double half_width = 0.25 * ((q[3] - q[0]).length() + (q[2] - q[1]).length());
        const double pull = std::min(half_width, 0.45 * (r1 - r0).length());
        const Vec2 dir = (r1 - r0).normalized();
        r0 = r0 + dir * pull;
        r1 = r1 - dir * pull;
    }
    const Vertex t0 = at(r0, gutter + rise), t1 = at(r1, gutter + rise);
    quad(c0, c1, t1, t0);
    quad(c2, c3, t0, t1);
    // The ends: hips, or the gables' upright triangles.
    tris.push_back({c1, c2, t1});
    tris.push_back({c3, c0, t0});
    return tris;
}

}  // namespace

bool write_lidar_roofs(const std::vector<BuildingFacts>& facts, const Terrain& terrain, const std::filesystem::path& dir) {
    Json roofs = Json::object();
    std::set<std::string> keys;
    for (const BuildingFacts& f : facts) {
        const TileBuilding& b = f.building->info;
        const bool sloped = b.roof_shape == RoofShape::gabled || b.roof_shape == RoofShape::hipped || b.roof_shape == RoofShape::mansard;
        if (f.quarter != Quarter::old_town || !sloped || b.min_height > 0.0F || !b.name.empty() || f.building->rings.size() > 1) continue;
        const std::optional<Quad> q = roof_quad(f.outline);
        if (!q) continue;
        // The walls rise from the lowest ground under the footprint.
        double ground = 1e300;
        for (const Vec2& p : f.outline) ground = std::min(ground, terrain.height(to_lonlat(p)));
        const double rise = b.roof_height > 0.0F ? b.roof_height : DEFAULT_RISE;
        Json t = Json::array();
        for (const std::array<Vertex, 3>& tri : roof_triangles(*q, b.roof_shape, ground + b.height, rise)) {
            for (const Vertex& v : tri) {
                const LonLat g = to_lonlat(v.p);
                t.push_back(degrees(g.lon));
                t.push_back(degrees(g.lat));
                t.push_back(rounded(v.h, 100.0));
            }
        }
        char key[64];
        std::snprintf(key, sizeof key, "%.7f,%.7f", f.centre.lon, f.centre.lat);
        if (!keys.insert(key).second) continue;
        roofs[key] = Json{{"g", rounded(b.height, 100.0)}, {"t", std::move(t)}};
    }
    Json doc = Json::object();
    doc["roofs"] = std::move(roofs);
    return write_json_gz(dir / LIDAR_ROOFS_FILE, doc);
}

}  // namespace citygen
