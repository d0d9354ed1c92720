/*
 * Builds flat roofs, ceilings and mansards as loose triangles appended to the caller's records.
 * Flat parts go through fill_triangles, which returns nothing for an outline it cannot cover
 * exactly, and then through _tri, which settles winding and normal whatever order the corners came
 * in. A mansard first asks inset_polygon for its top outline and falls back to a flat roof when
 * there is none. Tests run in double precision; only the ear clipping and the stored vertices use
 * floats.
 */
#include "src/systems/nantes_building_roofs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/geom/triangulate.h"

namespace game {

namespace {

// Twice the signed area of the triangle spanned by a and b; its sign gives the turning direction.
double cross(glm::dvec2 a, glm::dvec2 b) { return a.x * b.y - a.y * b.x; }

// −1, 0 or 1: the side of a–b that c lies on.
int side(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) {
    const double v = cross(b - a, c - a);
    return (v > 0.0) - (v < 0.0);
}

// Only a bounding-box test, so it is valid just for a p already known to lie on the line through a
// and b.
bool on_segment(glm::dvec2 a, glm::dvec2 b, glm::dvec2 p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether segments a–b and c–d cross or touch.
bool segments_meet(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d) {
    const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
    // Each segment has the other's ends on different sides. This also catches an end touching the
    // middle of the other segment, where one side is 0 and the other is not.
    if (s1 != s2 && s3 != s4) return true;
    // Left over are mostly collinear cases: for 0–2 and 1–3 on one line all four sides are 0, and
    // the overlap shows because 1 lies within 0–2.
    return (s1 == 0 && on_segment(a, b, c)) || (s2 == 0 && on_segment(a, b, d)) ||
           (s3 == 0 && on_segment(c, d, a)) || (s4 == 0 && on_segment(c, d, b));
}

// Whether two edges of the ring that are not neighbours cross or touch.
bool crosses_itself(std::span<const glm::dvec2> ring, std::span<const uint32_t> order) {
    // Every pair of edges is compared, so the cost grows with the square of the corner count. A
    // triangle has no edges apart from neighbours and never crosses itself.
    const std::size_t n = order.size();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::dvec2 a = ring[order[i]], b = ring[order[(i + 1) % n]];
        // Edge i's neighbours are i − 1 and i + 1; the last edge is the first one's neighbour.
        for (std::size_t k = i + 2; k < n; ++k) {
            if (i == 0 && k == n - 1) continue;
            if (segments_meet(a, b, ring[order[k]], ring[order[(k + 1) % n]])) return true;
        }
    }
    return false;
}

// Signed, and taken over `order` so that passed-over points play no part.
double ring_area(std::span<const glm::dvec2> ring, std::span<const uint32_t> order) {
    double sum = 0.0;
    for (std::size_t i = 0, n = order.size(); i < n; ++i) sum += cross(ring[order[i]], ring[order[(i + 1) % n]]);
    return 0.5 * sum;
}

}  // namespace

bool NantesBuildingRoofs::is_clockwise(std::span<const glm::dvec2> polygon) {
    return polygon.size() >= 3 && engine::geom::signed_area(polygon) < 0.0;
}

// The indices refer to `polygon` as given, repeated points included. An empty result means
// refused, and the triangles' winding is not to be relied on.
std::vector<uint32_t> NantesBuildingRoofs::fill_triangles(std::span<const glm::dvec2> polygon) {
    std::vector<uint32_t> out;
    // The corners that remain once repeated points are passed over.
    std::vector<uint32_t> order;
    order.reserve(polygon.size());
    for (uint32_t i = 0; i < polygon.size(); ++i) {
        if (!order.empty() && polygon[i] == polygon[order.back()]) continue;
        order.push_back(i);
    }
    while (order.size() > 1 && polygon[order.back()] == polygon[order.front()]) order.pop_back();
    if (order.size() < 3) return out;
    const double area = ring_area(polygon, order);
    // Written as a negated comparison so that a NaN area is refused too.
    if (!(std::abs(area) > 1e-9) || crosses_itself(polygon, order)) return out;

    // Ear clipping in single precision, about the first corner so that no metre is lost.
    const glm::dvec2 origin = polygon[order.front()];
    std::vector<glm::vec2> points;
    points.reserve(order.size());
    for (const uint32_t i : order) points.emplace_back(polygon[i] - origin);
    std::vector<uint32_t> local, scratch;
    engine::geom::triangulate(points, 0, local, scratch);

    // The ear clipper clips on when it finds no ear (outlines too thin for single precision):
    // triangles that do not exactly cover the polygon are refused rather than drawn outside it.
    double covered = 0.0;
    // Sizes are added without sign, so a triangle lying outside the outline or over another one
    // raises the sum instead of cancelling out.
    for (std::size_t t = 0; t + 2 < local.size(); t += 3) {
        const glm::dvec2 a = polygon[order[local[t]]], b = polygon[order[local[t + 1]]], c = polygon[order[local[t + 2]]];
        covered += std::abs(cross(b - a, c - a)) * 0.5;
    }
    // The tolerance is relative: for 100 m² the sum may differ by 0.01 m².
    if (std::abs(covered - std::abs(area)) > 1e-4 * std::abs(area)) return out;
    out.reserve(local.size());
    // The clipper numbered the reduced corner list; `order` leads back to the caller's indices.
    for (const uint32_t k : local) out.push_back(order[k]);
    return out;
}

void NantesBuildingRoofs::_tri(BuildingArrays& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::vec4 color,
                               bool up) {
    // The normal of a clockwise front is (c − a) × (b − a).
    glm::dvec3 n = glm::cross(c - a, b - a);
    // For a = (0, 0, 0), b = (1, 0, 0), c = (0, 0, 1) the normal is (0, 1, 0): kept when `up`,
    // while a downward triangle swaps b and c and negates it. Swapping without negating would
    // break the match between winding and normal.
    if ((n.y < 0.0) == up) {
        std::swap(b, c);
        n = -n;
    }
    const double len = glm::length(n);
    // A triangle without area has no direction to normalize, so it takes the plain vertical one
    // instead of dividing by zero.
    const glm::vec3 normal = len > 0.0 ? glm::vec3(n / len) : glm::vec3(0.0F, up ? 1.0F : -1.0F, 0.0F);
    for (const glm::dvec3& v : {a, b, c}) {
        out.vertices.emplace_back(v);
        out.normals.push_back(normal);
        out.uvs.emplace_back(static_cast<float>(v.x), static_cast<float>(v.z));
        out.colors.push_back(color);
    }
}

void NantesBuildingRoofs::_tri_up(BuildingArrays& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::vec4 color) {
    _tri(out, a, b, c, color, true);
}

void NantesBuildingRoofs::_tri_down(BuildingArrays& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::vec4 color) {
    _tri(out, a, b, c, color, false);
}

void NantesBuildingRoofs::_horizontal(BuildingArrays& out, std::span<const glm::dvec2> polygon, double y,
                                      glm::vec4 color, bool up) {
    // A refused polygon gives no triangles, so nothing is appended and the caller is not told.
    const std::vector<uint32_t> tris = fill_triangles(polygon);
    const auto at = [&](uint32_t i) { return glm::dvec3(polygon[i].x, y, polygon[i].y); };
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) _tri(out, at(tris[t]), at(tris[t + 1]), at(tris[t + 2]), color, up);
}

void NantesBuildingRoofs::add_ceiling(BuildingArrays& out, std::span<const glm::dvec2> polygon, double y, glm::vec4 color) {
    _horizontal(out, polygon, y, color, false);
}

void NantesBuildingRoofs::add_flat_roof(BuildingArrays& out, std::span<const glm::dvec2> polygon, double z,
                                        glm::vec4 color) {
    _horizontal(out, polygon, z, color, true);
}

bool NantesBuildingRoofs::add_mansard(BuildingArrays& out, BuildingArrays& flat_out, std::span<const glm::dvec2> polygon,
                                      double z) {
    return add_mansard(out, flat_out, polygon, z, MansardSettings{});
}

// With the default rise, a 10 × 8 m outline at z = 9 gets a 6 × 4 m top at 12. A 6 × 5 m one would
// keep 2 of its 30 m², under the 0.15 share, so it gets the flat roof and `out` stays untouched.
bool NantesBuildingRoofs::add_mansard(BuildingArrays& out, BuildingArrays& flat_out, std::span<const glm::dvec2> polygon,
                                      double z, const MansardSettings& settings) {
    const engine::geom::Ring top = inset_polygon(polygon, MANSARD_INSET);
    if (top.empty()) {
        add_flat_roof(flat_out, polygon, z, settings.flat);
        return false;
    }
    const double ridge = z + settings.roof_height;
    for (std::size_t i = 0, n = polygon.size(); i < n; ++i) {
        // inset_polygon gives one point per corner in the same order, so index i names the eaves
        // corner and the top corner above it. Each edge's pan is the four-sided face oi, oj, tj,
        // ti, split along oi–tj.
        const std::size_t j = (i + 1) % n;
        const glm::dvec3 oi(polygon[i].x, z, polygon[i].y), oj(polygon[j].x, z, polygon[j].y);
        const glm::dvec3 ti(top[i].x, ridge, top[i].y), tj(top[j].x, ridge, top[j].y);
        _tri_up(out, oi, oj, tj, settings.pans);
        _tri_up(out, oi, tj, ti, settings.pans);
    }
    add_flat_roof(flat_out, top, ridge, settings.flat);
    return true;
}

engine::geom::Ring NantesBuildingRoofs::inset_polygon(std::span<const glm::dvec2> polygon, double distance) {
    engine::geom::Ring out;
    const std::size_t n = polygon.size();
    if (n < 3) return out;
    const bool clockwise = is_clockwise(polygon);
    // The inward normal of a unit direction: to its left on a counter-clockwise outline.
    const auto inward = [clockwise](glm::dvec2 d) { return clockwise ? glm::dvec2(d.y, -d.x) : glm::dvec2(-d.y, d.x); };
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::dvec2 prev = polygon[(i + n - 1) % n], here = polygon[i], next = polygon[(i + 1) % n];
        const double l_in = glm::length(here - prev), l_out = glm::length(next - here);
        // A repeated point, the first one repeated at the end included, fails here, although
        // fill_triangles would pass over it.
        if (!(l_in > 0.0) || !(l_out > 0.0)) return {};
        const glm::dvec2 n_in = inward((here - prev) / l_in), n_out = inward((next - here) / l_out);
        const glm::dvec2 bisector = n_in + n_out;
        const double length = glm::length(bisector);
        // The two unit normals nearly cancel where the outline doubles back on itself; dividing by
        // this length would then give a meaningless direction.
        if (length < MIN_BISECTOR) return {};
        const glm::dvec2 unit = bisector / length;
        const double cosine = glm::dot(unit, n_in);
        // The corner moves by distance / cosine: at a right angle 2 m becomes about 2.83 m along
        // the diagonal, and the limit of 0.35 holds any move under about 2.86 times the distance.
        if (cosine < MIN_COSINE) return {};
        out.push_back(here + unit * (distance / cosine));
    }
    const double before = engine::geom::signed_area(polygon), after = engine::geom::signed_area(out);
    // No corner is skipped here, so the crossing test gets the plain order 0 to n − 1.
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    // Corners were moved one by one, so the outline as a whole is checked only now. Filling it
    // here also means that add_mansard can rely on its flat top producing triangles.
    if (is_clockwise(out) != clockwise || after == 0.0 || crosses_itself(out, order) ||
        fill_triangles(out).empty() || std::abs(after) < MIN_INSET_AREA * std::abs(before)) {
        return {};
    }
    return out;
}

}  // namespace game
