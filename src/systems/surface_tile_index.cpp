/*
 * Turns a tile's roads, paved squares and pitches into an index that answers height queries.
 * `build_surface_index` first gathers the road and square triangles into one flat list, then files
 * them by cell in two passes over that list, and last adds the pitches as drapes, which stay
 * outside the grid. A reader takes the cell from `cell_of`, walks that cell's slice of `items` and
 * tests each candidate with `triangle_height`. Nothing is shared between builds, and the triangle
 * list must not change once it is filed, since `items` holds positions in it.
 */
#include "src/systems/surface_tile_index.h"

#include <algorithm>
#include <cmath>

#include "engine/map/map_surfaces.h"
#include "src/systems/pitch_layout.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tile_ground_shaper.h"

namespace game {
namespace {

using engine::map::STREET_MARGIN;

// Plan points carry world z in their y component; this is where they become x, height, z.
glm::vec3 at(glm::dvec2 p, double h) { return {static_cast<float>(p.x), static_cast<float>(h), static_cast<float>(p.y)}; }

engine::geom::Ring ring_of(const engine::map::TileRing& ring) {
    engine::geom::Ring out;
    out.reserve(ring.size());
    for (const engine::map::TilePoint& q : ring) out.emplace_back(q.x, q.z);
    return out;
}

void add_road(std::vector<glm::vec3>& tris, const engine::map::TileRoad& road, glm::dvec2 origin) {
    const RoadMeshProfile profile = TileGroundShaper::road_profile(road, {origin.x, 0.0, origin.y});
    const std::vector<glm::dvec2>& pts = profile.points;
    // The profile has its own point list, so its length is checked again here: the caps below read
    // `pts.size() - 2`.
    if (pts.size() < 2) return;
    const std::vector<glm::dvec2> side = RibbonMesher::side_vectors(pts);
    const double half = road.width / 2.0;
    const double lift = SurfaceHeight::ROAD_LIFT;
    for (size_t j = 0; j + 1 < pts.size(); ++j) {
        const glm::vec3 l1 = at(pts[j] + side[j] * half, profile.left[j] + lift);
        const glm::vec3 r1 = at(pts[j] - side[j] * half, profile.right[j] + lift);
        const glm::vec3 l2 = at(pts[j + 1] + side[j + 1] * half, profile.left[j + 1] + lift);
        const glm::vec3 r2 = at(pts[j + 1] - side[j + 1] * half, profile.right[j + 1] + lift);
        // Each stretch is a quad cut along the r1–l2 diagonal. Left and right edges have their own
        // heights, so the two halves need not lie in one plane.
        tris.insert(tris.end(), {l1, r1, l2, r1, r2, l2});
    }
    // Half discs round both ends, from the left edge round the end to the right edge.
    const double cap_lift = lift - engine::map::ROAD_CAP_DROP;
    const int segments = engine::map::ROAD_CAP_SEGMENTS;
    for (const bool first : {true, false}) {
        const size_t end = first ? 0 : pts.size() - 1;
        const size_t next = first ? 1 : pts.size() - 2;
        const glm::dvec2 c = pts[end];
        glm::dvec2 outward = c - pts[next];
        const double len = glm::length(outward);
        // Two coinciding end points give no direction to round the cap towards, and the division
        // below would produce NaN.
        if (len < 1e-9) continue;
        outward /= len;
        glm::dvec2 left(outward.y, -outward.x);
        // Outward points backwards at the first end, so its perpendicular is flipped to stay on
        // the same side of the road. For a road along +x, `left` is (0, -1) at both ends.
        if (first) left = -left;
        const double hl = profile.left[end] + cap_lift;
        const double hr = profile.right[end] + cap_lift;
        const glm::vec3 centre = at(c, (hl + hr) / 2.0);
        glm::vec3 previous{};
        for (int k = 0; k <= segments; ++k) {
            const double a = M_PI * k / segments;
            // The angle sweeps from left (0) through outward (half pi) to right (pi), and the
            // height is blended by the same cosine. With hl = 10.0 and hr = 10.4 the tip stands at
            // 10.2, the height of the fan's centre.
            const glm::vec3 point =
                at(c + (left * std::cos(a) + outward * std::sin(a)) * half, hl + (hr - hl) * (1.0 - std::cos(a)) / 2.0);
            if (k > 0) tris.insert(tris.end(), {centre, previous, point});
            previous = point;
        }
    }
}

// The paved squares of the tile, walked on where they are drawn: draped over the ground as the
// tile's ground covers are, their holes left out.
void add_squares(std::vector<glm::vec3>& tris, const engine::map::TileData& data, glm::dvec2 origin) {
    for (const engine::map::TileArea& area : data.areas) {
        if (area.kind != engine::map::AreaKind::pedestrian || area.rings.empty()) continue;
        std::vector<engine::geom::Ring> holes;
        for (size_t i = 1; i < area.rings.size(); ++i) holes.push_back(ring_of(area.rings[i]));
        MeshArrays arrays;
        DrapeOptions options;
        options.origin = origin;
        options.height_offset = engine::map::AREA_LIFT;
        options.extra_holes = holes;
        TerrainMesher::mesh_polygon(arrays, ring_of(area.rings.front()), TileGroundShaper::COVER_CELL, options);
        // The vertices are taken as a plain triangle list; a remainder of one or two is cut off so
        // that later triangles keep starting at multiples of 3.
        tris.insert(tris.end(), arrays.vertices.begin(), arrays.vertices.end() - static_cast<std::ptrdiff_t>(arrays.vertices.size() % 3));
    }
}

// Tests the first ring of each building; further rings are not read, so a point inside one of
// those still counts as indoors.
bool indoor(const engine::map::TileData& data, glm::dvec2 p) {
    for (const engine::map::TileBuilding& b : data.buildings) {
        if (b.rings.empty() || b.rings.front().size() < 3) continue;
        if (engine::geom::point_in_polygon(ring_of(b.rings.front()), p)) return true;
    }
    return false;
}

void add_drapes(SurfaceTileIndex& index, const engine::map::TileData& data) {
    for (const engine::map::TilePitch& pitch : data.pitches) {
        if (pitch.points.size() < 3) continue;
        SurfaceDrape d;
        glm::dvec2 centre(0.0);
        for (const engine::map::TilePoint& q : pitch.points) {
            d.poly.emplace_back(q.x, q.z);
            centre += d.poly.back();
        }
        centre /= static_cast<double>(d.poly.size());
        // The test point is the mean of the corners. A pitch under a roof gets no drape, since a
        // drape is set from the ground outside.
        if (indoor(data, centre)) continue;
        d.rect = engine::geom::bounds_of(d.poly);
        d.offset = pitch.sport == "skateboard" ? engine::map::SKATEPARK_SLAB : engine::map::PITCH_SLAB;
        index.drapes.push_back(std::move(d));
    }
    // The pads under the table-tennis tables stand at the pitch's height, wherever they reach.
    for (const engine::map::TilePitch& pitch : data.pitches) {
        if (pitch.sport != "table_tennis" || pitch.points.size() < 3) continue;
        for (const PitchEquipment& table : PitchLayout::equipment(PitchOutline::of(pitch))) {
            const std::array<glm::dvec2, 4> pad = PitchLayout::table_pad(table.pos, table.dir);
            SurfaceDrape d;
            d.poly.assign(pad.begin(), pad.end());
            d.rect = engine::geom::bounds_of(d.poly);
            d.offset = engine::map::PITCH_SLAB;
            index.drapes.push_back(std::move(d));
        }
    }
}

}  // namespace

int SurfaceTileIndex::cell_of(glm::dvec2 local) const {
    const auto clamp_cell = [this](double v) {
        // Measured from the grid's edge, which lies one margin outside the tile: a point 20 m in
        // from that edge falls in cell floor(20 / 8) = 2. Points beyond the grid land in its
        // border cells.
        return std::clamp(static_cast<int>(std::floor((v + STREET_MARGIN) / CELL)), 0, n - 1);
    };
    return clamp_cell(local.y) * n + clamp_cell(local.x);
}

SurfaceTileIndex build_surface_index(const engine::map::TileData& data, glm::dvec2 origin) {
    SurfaceTileIndex index;
    index.origin = origin;
    const double size = data.tile_size > 0.0F ? data.tile_size : 0.0;
    // Rounded up so the last cell reaches the far margin, and at least 1 so that `cell_of` has a
    // valid range to clamp to.
    index.n = std::max(1, static_cast<int>(std::ceil((size + 2.0 * STREET_MARGIN) / SurfaceTileIndex::CELL)));
    for (const engine::map::TileRoad& road : data.roads) {
        if (road.points.size() >= 2 && road.width > 0.0F) add_road(index.tris, road, origin);
    }
    add_squares(index.tris, data, origin);
    const size_t cells = static_cast<size_t>(index.n) * index.n;
    index.starts.assign(cells + 1, 0);
    // Each triangle is filed in every cell of its bounding box: count, prefix, then fill.
    const auto range = [&](size_t t, int& x0, int& x1, int& z0, int& z1) {
        const glm::vec3 a = index.tris[t], b = index.tris[t + 1], c = index.tris[t + 2];
        const int k0 = index.cell_of({std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z})});
        const int k1 = index.cell_of({std::max({a.x, b.x, c.x}), std::max({a.z, b.z, c.z})});
        x0 = k0 % index.n, z0 = k0 / index.n, x1 = k1 % index.n, z1 = k1 / index.n;
    };
    int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    for (size_t t = 0; t + 2 < index.tris.size(); t += 3) {
        range(t, x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z) {
            // Counts go one slot late so the running sum turns them into first slots. One triangle
            // in cells 0 and 2 of four gives 0,1,0,1,0, then 0,1,1,2,2: cell 0 owns slot 0, cell 1
            // nothing, cell 2 slot 1.
            for (int x = x0; x <= x1; ++x) ++index.starts[static_cast<size_t>(z) * index.n + x + 1];
        }
    }
    for (size_t k = 1; k <= cells; ++k) index.starts[k] += index.starts[k - 1];
    index.items.resize(index.starts[cells]);
    // A copy serves as the write cursors, leaving `starts` intact for queries.
    std::vector<uint32_t> next(index.starts.begin(), index.starts.end() - 1);
    for (size_t t = 0; t + 2 < index.tris.size(); t += 3) {
        range(t, x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) index.items[next[static_cast<size_t>(z) * index.n + x]++] = static_cast<uint32_t>(t);
        }
    }
    add_drapes(index, data);
    return index;
}

// Solves for the weights u and v of b and c. With a = (0, 10, 0), b = (4, 12, 0), c = (0, 10, 4)
// and q = (1, 1), den is 16, u and v are 0.25, and the height is 10.5. Dividing by the signed area
// makes both windings work. `height` is left untouched on false.
bool triangle_height(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::dvec2 q, double& height) {
    const glm::dvec2 e1(b.x - a.x, b.z - a.z), e2(c.x - a.x, c.z - a.z), w(q.x - a.x, q.y - a.z);
    const double den = e1.x * e2.y - e2.x * e1.y;
    if (std::abs(den) < 1e-9) return false;
    const double u = (w.x * e2.y - e2.x * w.y) / den;
    const double v = (e1.x * w.y - w.x * e1.y) / den;
    // The small tolerance lets a point on an edge shared by two triangles match despite rounding,
    // instead of slipping between them.
    constexpr double EPS = 0.0001;
    if (u < -EPS || v < -EPS || u + v > 1.0 + EPS) return false;
    height = a.y + u * (b.y - a.y) + v * (c.y - a.y);
    return true;
}

}  // namespace game
