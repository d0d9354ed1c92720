#include "src/systems/platform_collider.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/geom/triangulate.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tram_line.h"

namespace game {
namespace {

// The ring without repeated points (its closing point among them).
engine::geom::Ring distinct(std::span<const glm::dvec2> ring) {
    engine::geom::Ring out;
    for (const glm::dvec2 p : ring) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        if (out.empty() || glm::length(p - out.back()) > 1e-6) out.push_back(p);
    }
    while (out.size() > 1 && glm::length(out.front() - out.back()) <= 1e-6) out.pop_back();
    return out;
}

glm::vec3 local(glm::dvec2 p, double y, glm::dvec2 origin) {
    return {static_cast<float>(p.x - origin.x), static_cast<float>(y), static_cast<float>(p.y - origin.y)};
}

}  // namespace

engine::geom::Ring PlatformCollider::inset(std::span<const glm::dvec2> ring, double run) {
    const engine::geom::Ring pts = distinct(ring);
    const size_t n = pts.size();
    if (n < 3) return {};
    const double area = engine::geom::signed_area(pts);
    if (std::abs(area) < 1e-9) return {};
    const double turn = area > 0.0 ? 1.0 : -1.0;
    // The interior lies to the left of each edge of a counter-clockwise ring.
    const auto inward = [turn](glm::dvec2 d) { return glm::dvec2(-d.y, d.x) * turn; };
    engine::geom::Ring out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2 p = pts[(i + n - 1) % n], v = pts[i], q = pts[(i + 1) % n];
        const glm::dvec2 n1 = inward(glm::normalize(v - p));
        const glm::dvec2 n2 = inward(glm::normalize(q - v));
        const glm::dvec2 sum = n1 + n2;
        if (glm::length(sum) < 1e-6) return {};  // a spike folding back on itself
        const glm::dvec2 mid = glm::normalize(sum);
        const double reach = run / std::max(glm::dot(mid, n1), 1.0 / MAX_MITRE);
        out.push_back(v + mid * reach);
    }
    // Too thin: an edge turned round, or the ring turned inside out.
    for (size_t i = 0; i < n; ++i) {
        if (glm::dot(out[(i + 1) % n] - out[i], pts[(i + 1) % n] - pts[i]) <= 0.0) return {};
    }
    const double shrunk = engine::geom::signed_area(out);
    if (shrunk * turn <= 0.0 || std::abs(shrunk) < 0.1 * std::abs(area)) return {};
    return out;
}

void PlatformCollider::add_faces(std::vector<glm::vec3>& out, const GlobalSlab& slab, glm::dvec2 origin) {
    if (!slab.height) return;
    const engine::geom::Ring ring = distinct(slab.poly);
    if (ring.size() < 3) return;
    // A platform larger than any line record may hold is not drawn, and stands nothing either.
    const engine::geom::Rect2 bounds = engine::geom::bounds_of(ring);
    if (!(std::abs(engine::geom::signed_area(ring)) <= TramLine::MAX_PLATFORM_AREA) ||
        !(std::max(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y) <= TramLine::MAX_PLATFORM_SPAN)) {
        return;
    }
    // A platform too narrow for the slopes stands upright edges.
    engine::geom::Ring top = inset(ring, EDGE_RUN);
    if (top.empty()) top = ring;
    const size_t n = ring.size();
    // The slab's height at each top corner; a slab that answers none stands nothing.
    for (const glm::dvec2 p : top) {
        if (!std::isfinite(slab.height(p))) return;
    }
    // The level top, cut into CELL squares so that it follows the slab's heights as the drawn
    // platform does; every piece is triangulated whole, however thin.
    const engine::geom::Rect2 box = engine::geom::bounds_of(top);
    const glm::dvec2 g(std::floor(box.min.x / CELL) * CELL, std::floor(box.min.y / CELL) * CELL);
    std::vector<glm::vec2> flat;
    std::vector<uint32_t> indices, scratch;
    for (double z = g.y; z < box.max.y; z += CELL) {
        for (double x = g.x; x < box.max.x; x += CELL) {
            const engine::geom::Ring square = {{x, z}, {x + CELL, z}, {x + CELL, z + CELL}, {x, z + CELL}};
            for (const engine::geom::Ring& piece : engine::geom::intersection(square, top)) {
                if (piece.size() < 3) continue;
                flat.clear();
                for (const glm::dvec2 p : piece) flat.emplace_back(static_cast<float>(p.x - x), static_cast<float>(p.y - z));
                indices.clear();
                engine::geom::triangulate(flat, 0, indices, scratch);
                for (const uint32_t k : indices) out.push_back(local(piece[k], slab.height(piece[k]), origin));
            }
        }
    }
    // The edges, from the ground at the drawn outline up to the top's edge, in pieces of at
    // most CELL along so that each piece is near plane where the top's height changes along it.
    const auto foot_at = [](glm::dvec2 p, double top_y) {
        return std::clamp(TerrainMesher::height_at(p) - FOOT_DEPTH, top_y - MAX_DROP, top_y);
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const int pieces = std::max(1, static_cast<int>(std::ceil(glm::length(ring[j] - ring[i]) / CELL)));
        glm::dvec2 foot0 = ring[i], top0 = top[i];
        double high0 = slab.height(top0), low0 = foot_at(foot0, high0);
        for (int k = 1; k <= pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            const glm::dvec2 foot1 = ring[i] + (ring[j] - ring[i]) * t, top1 = top[i] + (top[j] - top[i]) * t;
            const double high1 = slab.height(top1), low1 = foot_at(foot1, high1);
            const glm::vec3 a = local(foot0, low0, origin), b = local(foot1, low1, origin);
            const glm::vec3 c = local(top1, high1, origin), d = local(top0, high0, origin);
            out.insert(out.end(), {a, b, c, a, c, d});
            foot0 = foot1;
            top0 = top1;
            high0 = high1;
            low0 = low1;
        }
    }
}

}  // namespace game
