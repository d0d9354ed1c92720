// The shop fronts of NantesBuildingWalls: shop points attached to façade edges.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "src/systems/cell_grid.h"
#include "src/systems/nantes_building_walls.h"

namespace game {

namespace {

// The best edge found so far for one shop. The distance starts at SHOP_REACH and is compared
// strictly, so a façade exactly 6 m away is not taken; building stays -1 until an edge is
// accepted.
struct Candidate {
    int building = -1;
    int edge = 0;
    double distance = NantesBuildingWalls::SHOP_REACH;
    double along = 0.0;  // m from the edge's start to its point nearest the shop
};

// Offers every edge of the footprint to the candidate: a strictly nearer edge replaces it.
void consider(Candidate& best, std::span<const glm::dvec2> poly, int building, glm::dvec2 p) {
    for (std::size_t e = 0, n = poly.size(); e < n; ++e) {
        const glm::dvec2 a = poly[e], b = poly[(e + 1) % n];
        const glm::dvec2 ab = b - a;
        const double len2 = glm::dot(ab, ab);
        // The clamp keeps the foot on the edge: on a 10 m edge, a shop 12 m along gives t = 1, the
        // end point. A zero-length edge takes t = 0 instead of dividing by zero.
        const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        const glm::dvec2 foot = a + ab * t;
        const double d = glm::length(p - foot);
        if (d < best.distance) best = {building, static_cast<int>(e), d, glm::length(foot - a)};
    }
}

}  // namespace

ShopAssignment NantesBuildingWalls::assign_shops(std::span<const engine::geom::Ring> polygons,
                                                 std::span<const BuildingTags::Shop> shops) {
    ShopAssignment result;
    if (shops.empty()) return result;
    CellGrid grid(SHOP_CELL);
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i].size() < 3) continue;
        // Growing the box by the reach lets a lookup at the shop's own position also find
        // buildings it stands outside of. The stored index is the position in the caller's list,
        // even when shorter rings are skipped.
        grid.add(engine::geom::bounds_of(polygons[i]).grown(SHOP_REACH), static_cast<uint32_t>(i));
    }
    for (const BuildingTags::Shop& shop : shops) {
        Candidate best;
        bool inside = false;
        for (const uint32_t i : grid.at(shop.pos)) {
            const engine::geom::Ring& poly = polygons[i];
            // The footprint that holds the point takes the shop whatever façade lies nearer.
            const bool holds = engine::geom::point_in_polygon(poly, shop.pos);
            // After one footprint holds the shop, only others that also hold it may still compete
            // on distance.
            if (inside && !holds) continue;
            if (holds && !inside) {
                inside = true;
                // Infinity discards a nearer façade seen earlier and lifts the 6 m limit, so a
                // shop point 9 m deep inside a large building still gets an edge.
                best.distance = std::numeric_limits<double>::infinity();
            }
            consider(best, poly, static_cast<int>(i), shop.pos);
        }
        if (best.building < 0) continue;
        const engine::geom::Ring& poly = polygons[static_cast<std::size_t>(best.building)];
        const auto e = static_cast<std::size_t>(best.edge);
        const double length = glm::length(poly[(e + 1) % poly.size()] - poly[e]);
        const double half = shop.kind == BuildingTags::SHOP_OFFICE ? SHOP_HALF_WIDTH * 0.5 : SHOP_HALF_WIDTH;
        // On a 10 m edge with the foot at 1 m, a shop covers 0 to 4.2 m and an office 0 to 2.6 m.
        add_shop_range(result, best.building, best.edge, std::max(best.along - half, 0.0),
                       std::min(best.along + half, length), shop.kind);
    }
    return result;
}

void NantesBuildingWalls::add_shop_range(ShopAssignment& result, int building, int edge, double u0, double u1, int kind) {
    EdgeShops& edges = result[building];
    const auto it = edges.find(edge);
    if (it == edges.end()) {
        edges.emplace(edge, ShopRange{u0, u1, kind});
        return;
    }
    ShopRange& r = it->second;
    // The hull also covers a gap between fronts: 0 to 4 m and 7 to 10 m become 0 to 10 m.
    r.from = std::min(r.from, u0);
    r.to = std::max(r.to, u1);
    if (r.kind == BuildingTags::SHOP_VACANT && kind != BuildingTags::SHOP_VACANT) r.kind = kind;
}

int NantesBuildingWalls::longest_edge(std::span<const glm::dvec2> polygon) {
    int best = 0;
    double best_length = -1.0;
    for (std::size_t i = 0, n = polygon.size(); i < n; ++i) {
        // A length that is not a number never compares greater, so such an edge is passed over.
        const double length = glm::length(polygon[(i + 1) % n] - polygon[i]);
        if (length > best_length) {
            best = static_cast<int>(i);
            best_length = length;
        }
    }
    return best;
}

}  // namespace game
