/*
 * Drapes flat polygons over a height function by laying a square grid on them. Corner heights and
 * inside tests are computed once for the grid, then each cell is either emitted as two triangles
 * or clipped to the polygon, reduced by the holes that touch it and triangulated piece by piece.
 * All triangles end in add_triangle, which settles winding, normal and uvs. Plan coordinates stay
 * local to the caller's origin, and heights are looked up in world coordinates.
 */
#include "src/systems/terrain_mesher.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/geom/triangulate.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/terrain_manager.h"

namespace game {
namespace {

using engine::geom::Rect2;
using engine::geom::Ring;

// The rectangle lets a cell skip holes that cannot touch it before any clipping is done.
struct Hole {
    Ring polygon;  // local
    Rect2 rect;
};

// The square's intersection with the polygon: its outer outlines only.
std::vector<Ring> outer_parts(const Ring& square, std::span<const glm::dvec2> polygon) {
    std::vector<Ring> out;
    for (Ring& r : engine::geom::intersection(square, polygon)) {
        if (engine::geom::signed_area(r) > 0.0) out.push_back(std::move(r));
    }
    return out;
}

// Triangulates one simple piece, every vertex at its own height.
template <class HeightOf>
void add_piece(MeshArrays& out, const Ring& piece, const HeightOf& height_of, std::vector<glm::vec2>& local,
               std::vector<uint32_t>& indices, std::vector<uint32_t>& scratch) {
    if (piece.size() < 3) return;
    // Relative to the first point so that float precision holds far from the origin.
    const glm::dvec2 base = piece.front();
    local.clear();
    for (const glm::dvec2 p : piece) local.emplace_back(static_cast<float>(p.x - base.x), static_cast<float>(p.y - base.y));
    indices.clear();
    engine::geom::triangulate(local, 0, indices, scratch);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        // Triangulation works on the float copy, but its indices match `piece`, so positions and
        // heights come from the doubles.
        const glm::dvec2 a = piece[indices[t]], b = piece[indices[t + 1]], c = piece[indices[t + 2]];
        TerrainMesher::add_triangle(out, {a.x, height_of(a), a.y}, {b.x, height_of(b), b.y}, {c.x, height_of(c), c.y});
    }
}

}  // namespace

double TerrainMesher::height_at(glm::dvec2 xz) {
    // get_height_at would still apply ramps without a heightmap, over land at 0; this returns 0
    // before that.
    if (!TerrainManager::is_loaded()) return 0.0;
    return TerrainManager::get_height_at({xz.x, 0.0, xz.y});
}

void TerrainMesher::add_triangle(MeshArrays& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c) {
    glm::dvec3 n = glm::cross(b - a, c - a);
    // n.y is twice the triangle's area seen from above, so this also drops slivers under 0.0005 m²
    // in plan.
    if (std::abs(n.y) < 0.001) return;
    // Brings both windings to the one whose cross product points down. (0,0,0), (1,0,0), (1,0,1)
    // gives n.y = -1 and is kept; with the last two points exchanged n.y is 1, and they are
    // swapped back.
    if (n.y > 0.0) {
        std::swap(b, c);
        n = -n;
    }
    const glm::vec3 normal(glm::normalize(-n));
    for (const glm::dvec3& p : {a, b, c}) {
        out.vertices.emplace_back(p);
        out.normals.push_back(normal);
        out.uvs.emplace_back(static_cast<float>(p.x), static_cast<float>(p.z));
    }
}

Rect2 TerrainMesher::polygon_rect(std::span<const glm::dvec2> polygon) { return engine::geom::bounds_of(polygon); }

std::vector<Ring> TerrainMesher::subtract(const std::vector<Ring>& pieces, std::span<const glm::dvec2> hole) {
    std::vector<Ring> results;
    for (const Ring& piece : pieces) {
        if (piece.size() < 3) continue;
        std::vector<Ring> diff = engine::geom::difference(piece, hole);
        // A ring wound against the piece is the outline of a hole, which a single ring cannot
        // carry. An empty result passes this test too: the hole covered the piece and nothing is
        // left.
        const bool own_winding_only = std::all_of(diff.begin(), diff.end(), [&](const Ring& r) {
            return (engine::geom::signed_area(r) > 0.0) == (engine::geom::signed_area(piece) > 0.0);
        });
        if (own_winding_only) {
            for (Ring& r : diff) results.push_back(std::move(r));
            continue;
        }
        // The hole lies inside the piece: split the piece at the hole's mean x so that neither
        // half encloses it.
        double mid = 0.0;
        // A 10 × 10 piece around a square hole with x from 4 to 6 is split at 5: each half then
        // has its part of the hole on its edge, and the difference is a C shape with one outline.
        for (const glm::dvec2 p : hole) mid += p.x;
        mid /= static_cast<double>(hole.size());
        const Rect2 box = engine::geom::bounds_of(piece);
        const Ring west = {{box.min.x, box.min.y}, {mid, box.min.y}, {mid, box.max.y}, {box.min.x, box.max.y}};
        const Ring east = {{mid, box.min.y}, {box.max.x, box.min.y}, {box.max.x, box.max.y}, {mid, box.max.y}};
        for (const Ring& half : {west, east}) {
            // A split at the box's edge would give the same piece again: stop there.
            if (engine::geom::signed_area(half) <= 1e-9) continue;
            std::vector<Ring> parts = outer_parts(half, piece);
            // One part with the area of the whole piece means the split removed nothing; going on
            // would recurse on the same piece without end.
            if (parts.size() == 1 && std::abs(engine::geom::signed_area(parts[0]) - std::abs(engine::geom::signed_area(piece))) < 1e-9) {
                continue;
            }
            for (Ring& r : subtract(parts, hole)) results.push_back(std::move(r));
        }
    }
    return results;
}

void TerrainMesher::mesh_polygon(MeshArrays& out, std::span<const glm::dvec2> polygon, double cell, const DrapeOptions& o) {
    if (polygon.size() < 3 || !(cell > 0.0)) return;
    const Rect2 bounds = polygon_rect(polygon);
    // Grid lines sit on multiples of `cell` from the local origin, so polygons meshed with the
    // same origin and cell share grid corners. With min x = -3.2 and cell 2 the grid starts at -4;
    // a max x of 5 then needs 5 columns.
    const glm::dvec2 g(std::floor(bounds.min.x / cell) * cell, std::floor(bounds.min.y / cell) * cell);
    const int nx = static_cast<int>(std::ceil((bounds.max.x - g.x) / cell));
    const int nz = static_cast<int>(std::ceil((bounds.max.y - g.y) / cell));
    if (nx <= 0 || nz <= 0 || static_cast<int64_t>(nx) * nz > 50'000'000) return;

    std::vector<Hole> holes;
    if (o.use_cuts) {
        // Cuts are in world coordinates: the query rectangle is moved out to them, and each cut is
        // moved back by the origin.
        for (const auto& cut : LandmarkExclusions::ground_cuts_in(bounds.moved(o.origin))) {
            Hole h;
            h.polygon.reserve(cut->polygon.size());
            for (const glm::dvec2 p : cut->polygon) h.polygon.push_back(p - o.origin);
            h.rect = cut->rect.moved(-o.origin);
            holes.push_back(std::move(h));
        }
    }
    for (const Ring& extra : o.extra_holes) {
        if (extra.size() >= 3) holes.push_back({extra, polygon_rect(extra)});
    }

    const auto height_of = [&](glm::dvec2 local) {
        const glm::dvec2 w = local + o.origin;
        const double h = o.height_fn && *o.height_fn ? (*o.height_fn)(w) : height_at(w);
        return h + o.height_offset;
    };

    // Corners once each, shared by the cells around them.
    const int stride = nx + 1;
    std::vector<double> corner_height(static_cast<size_t>(stride) * (nz + 1));
    std::vector<uint8_t> corner_inside(corner_height.size());
    for (int j = 0; j <= nz; ++j) {
        for (int i = 0; i <= nx; ++i) {
            const glm::dvec2 c = g + glm::dvec2(i, j) * cell;
            const size_t k = static_cast<size_t>(j) * stride + i;
            corner_inside[k] = engine::geom::point_in_polygon(polygon, c) ? 1 : 0;
            corner_height[k] = height_of(c);
        }
    }

    std::vector<glm::vec2> local;
    std::vector<uint32_t> indices, scratch;
    std::vector<const Hole*> cell_holes;
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            const size_t k00 = static_cast<size_t>(j) * stride + i;
            const size_t k10 = k00 + 1, k01 = k00 + stride, k11 = k01 + 1;
            const int inside = corner_inside[k00] + corner_inside[k10] + corner_inside[k01] + corner_inside[k11];
            if (inside == 0) continue;
            const glm::dvec2 p00 = g + glm::dvec2(i, j) * cell;
            const glm::dvec2 p10 = p00 + glm::dvec2(cell, 0.0), p11 = p00 + glm::dvec2(cell, cell), p01 = p00 + glm::dvec2(0.0, cell);
            const Rect2 square_rect{p00, p11};
            cell_holes.clear();
            for (const Hole& h : holes) {
                if (h.rect.intersects(square_rect)) cell_holes.push_back(&h);
            }
            const Ring square = {p00, p10, p11, p01};
            // Four corners inside count as a cell covered whole, so the stored corner heights
            // serve and nothing is clipped.
            if (cell_holes.empty() && inside == 4) {
                const auto at = [&](glm::dvec2 p, size_t k) { return glm::dvec3(p.x, corner_height[k], p.y); };
                add_triangle(out, at(p00, k00), at(p10, k10), at(p11, k11));
                add_triangle(out, at(p00, k00), at(p11, k11), at(p01, k01));
                continue;
            }
            std::vector<Ring> pieces = inside == 4 ? std::vector<Ring>{square} : outer_parts(square, polygon);
            // Each hole is taken from what the earlier ones left, so holes may overlap.
            for (const Hole* h : cell_holes) pieces = subtract(pieces, h->polygon);
            for (const Ring& piece : pieces) add_piece(out, piece, height_of, local, indices, scratch);
        }
    }
}

}  // namespace game
