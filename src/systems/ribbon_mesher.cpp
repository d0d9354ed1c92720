/*
 * Turns polylines into triangle lists for strips and curbs. The builders first get a sideways
 * vector per point from side_vectors, then emit two triangles per segment; ribbons and curbs that
 * follow a surface are subdivided beforehand, so that heights are sampled often enough along them.
 * The builders append to the caller's arrays, so several strips can share one surface, and
 * to_surface finally changes the winding for the renderer. Each vertex needs an entry in every
 * array in use, or that attribute is lost for the whole surface.
 */
#include "src/systems/ribbon_mesher.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene3d/mesh.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/terrain_mesher.h"

namespace game {
namespace {

// The second component of a ground point is world z, not height.
glm::vec3 at_height(glm::dvec2 p, double h) {
    return {static_cast<float>(p.x), static_cast<float>(h), static_cast<float>(p.y)};
}

// Appends a triangle turned clockwise seen from above, with an up normal whatever the slope.
void add_tri(MeshArrays& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc) {
    // A positive y here means counter-clockwise seen from above. The uvs swap along with their
    // corners, or the texture would be mirrored across the triangle.
    if (glm::cross(b - a, c - a).y > 0.0F) {
        std::swap(b, c);
        std::swap(ub, uc);
    }
    out.vertices.insert(out.vertices.end(), {a, b, c});
    out.normals.insert(out.normals.end(), 3, glm::vec3(0.0F, 1.0F, 0.0F));
    out.uvs.insert(out.uvs.end(), {ua, ub, uc});
}

// One segment of a level or edged ribbon: corners l1, r1 at p1 and l2, r2 at p2.
struct RibbonSegment {
    glm::vec3 l1, r1, l2, r2;
    float s1 = 0.0F;  // v at p1: distance along / width
    float s2 = 0.0F;
};

void add_segment(MeshArrays& out, const RibbonSegment& seg, glm::vec4 color) {
    add_tri(out, seg.l1, seg.r1, seg.l2, {0.0F, seg.s1}, {1.0F, seg.s1}, {0.0F, seg.s2});
    add_tri(out, seg.r1, seg.r2, seg.l2, {1.0F, seg.s1}, {1.0F, seg.s2}, {0.0F, seg.s2});
    // add_tri writes no colours, so the six for both triangles are added here to keep the arrays
    // level.
    out.colors.insert(out.colors.end(), 6, color);
}

}  // namespace

engine::render::SurfaceArrays RibbonMesher::to_surface(const MeshArrays& arrays, bool turn) {
    engine::render::SurfaceArrays s;
    // Leftover vertices that do not fill a triangle are dropped.
    const size_t n = arrays.vertices.size() - arrays.vertices.size() % 3;
    // An attribute is copied only when its count matches the vertices. A partly filled array is
    // left out whole rather than read past its end.
    const bool with_normals = arrays.normals.size() == arrays.vertices.size();
    const bool with_uvs = arrays.uvs.size() == arrays.vertices.size();
    const bool with_colors = arrays.colors.size() == arrays.vertices.size();
    const bool with_uv2s = arrays.uv2s.size() == arrays.vertices.size();
    s.positions.reserve(n);
    // Each triangle's second and third vertices swap: clockwise from above becomes the
    // renderer's counter-clockwise front face.
    const size_t second = turn ? 2 : 1;
    // With turn, the order is t, t + 2, t + 1; without it, t, t + 1, t + 2. All attributes move
    // with their vertex.
    for (size_t t = 0; t < n; t += 3) {
        for (const size_t i : {t, t + second, t + 3 - second}) {
            s.positions.push_back(arrays.vertices[i]);
            if (with_normals) s.normals.push_back(arrays.normals[i]);
            if (with_uvs) s.uvs.push_back(arrays.uvs[i]);
            if (with_colors) s.colors.push_back(arrays.colors[i]);
            if (with_uv2s) s.uv2s.push_back(arrays.uv2s[i]);
        }
    }
    return s;
}

std::shared_ptr<engine::Mesh> RibbonMesher::to_mesh(const MeshArrays& arrays, engine::render::MaterialId material) {
    auto mesh = std::make_shared<engine::Mesh>();
    if (arrays.vertices.size() >= 3) mesh->add_surface(to_surface(arrays), material);
    return mesh;
}

double RibbonMesher::surface_height(glm::dvec2 w, bool on_bridge, glm::dvec2 along, double deck_rise,
                                    const GroundFunction* ground) {
    // Both a null pointer and an empty function fall back to the terrain; calling an empty
    // std::function would throw.
    const double g = ground && *ground ? (*ground)(w) : TerrainMesher::height_at(w);
    if (!on_bridge) return g;
    return BridgeDecks::deck_height_at(w, g, along, deck_rise);
}

void RibbonMesher::add_ribbon(MeshArrays& out, std::span<const glm::dvec2> points, double width,
                              const RibbonOptions& o) {
    const std::vector<glm::dvec2> pts = subdivide(points, MAX_SEGMENT);
    // Checked after subdividing, because points that all coincide collapse into a single one.
    if (pts.size() < 2 || width <= 0.0) return;
    const std::vector<glm::dvec2> side = side_vectors(pts);
    const double half = width / 2.0;
    double along = 0.0;
    for (size_t j = 0; j + 1 < pts.size(); ++j) {
        const glm::dvec2 p1 = pts[j];
        const glm::dvec2 p2 = pts[j + 1];
        const glm::dvec2 dir = p2 - p1;
        const double seg = glm::length(dir);
        // One height, read on the centre line, serves both edges, which keeps the ribbon level
        // across. The origin is added only for this lookup; the vertices stay local.
        const double h1 = surface_height(p1 + o.origin, o.on_bridge, dir, o.deck_rise, o.ground) + o.height_offset;
        const double h2 = surface_height(p2 + o.origin, o.on_bridge, dir, o.deck_rise, o.ground) + o.height_offset;
        // Neighbouring segments use the same side vector at their shared point, so their corners
        // meet in plan even in a bend. Dividing the distance by the width keeps the texture's
        // proportions: at 2 m wide, a 6 m line is cut into two 3 m pieces and v runs 0, 1.5, 3.
        add_segment(out,
                    {at_height(p1 + side[j] * half, h1), at_height(p1 - side[j] * half, h1),
                     at_height(p2 + side[j + 1] * half, h2), at_height(p2 - side[j + 1] * half, h2),
                     static_cast<float>(along / width), static_cast<float>((along + seg) / width)},
                    o.color);
        along += seg;
    }
}

void RibbonMesher::add_ribbon_edges(MeshArrays& out, std::span<const glm::dvec2> pts, double width,
                                    std::span<const double> left, std::span<const double> right, glm::vec4 color) {
    // Heights are matched to points by index, so the line is not subdivided here; callers wanting
    // finer steps must subdivide before computing the heights. Too few heights on either side adds
    // nothing.
    if (pts.size() < 2 || width <= 0.0 || left.size() < pts.size() || right.size() < pts.size()) return;
    const std::vector<glm::dvec2> side = side_vectors(pts);
    const double half = width / 2.0;
    double along = 0.0;
    for (size_t j = 0; j + 1 < pts.size(); ++j) {
        const glm::dvec2 p1 = pts[j];
        const glm::dvec2 p2 = pts[j + 1];
        const double seg = glm::length(p2 - p1);
        add_segment(out,
                    {at_height(p1 + side[j] * half, left[j]), at_height(p1 - side[j] * half, right[j]),
                     at_height(p2 + side[j + 1] * half, left[j + 1]), at_height(p2 - side[j + 1] * half, right[j + 1]),
                     static_cast<float>(along / width), static_cast<float>((along + seg) / width)},
                    color);
        along += seg;
    }
}

void RibbonMesher::add_curb(MeshArrays& out, std::span<const glm::dvec2> points, double width, double base,
                            double top, const RibbonOptions& options) {
    RibbonOptions face = options;
    // The ribbon that forms the top face takes its offset from top, which is why the caller's own
    // value has no effect.
    face.height_offset = top;
    add_ribbon(out, points, width, face);
    // The same subdivision as inside add_ribbon, so that the walls' upper corners fall on the
    // corners of the top face.
    const std::vector<glm::dvec2> pts = subdivide(points, MAX_SEGMENT);
    if (pts.size() < 2) return;
    const std::vector<glm::dvec2> side = side_vectors(pts);
    const glm::vec2 uv0(0.0F);
    for (const double sign : {1.0, -1.0}) {
        for (size_t j = 0; j + 1 < pts.size(); ++j) {
            const glm::dvec2 dir = pts[j + 1] - pts[j];
            const glm::dvec2 o1 = pts[j] + side[j] * (width / 2.0 * sign);
            const glm::dvec2 o2 = pts[j + 1] + side[j + 1] * (width / 2.0 * sign);
            // Heights come from the centre line, not from under the wall, to match the level top
            // face; read at o1 and o2, they would open gaps on sloping ground.
            const double g1 = surface_height(pts[j] + options.origin, options.on_bridge, dir, options.deck_rise, options.ground);
            const double g2 = surface_height(pts[j + 1] + options.origin, options.on_bridge, dir, options.deck_rise, options.ground);
            const glm::vec3 a = at_height(o1, g1 + base), b = at_height(o2, g2 + base);
            const glm::vec3 c = at_height(o2, g2 + top), d = at_height(o1, g1 + top);
            glm::dvec2 n2 = side[j] + side[j + 1];
            // Opposite side vectors cancel out, and normalizing a zero vector would give NaN.
            if (glm::length(n2) > 1e-9) n2 = glm::normalize(n2);
            const glm::vec3 n(static_cast<float>(n2.x * sign), 0.0F, static_cast<float>(n2.y * sign));
            const auto outward = [&](glm::vec3 p, glm::vec3 q, glm::vec3 r) {
                if (glm::dot(glm::cross(q - p, r - p), n) > 0.0F) out.vertices.insert(out.vertices.end(), {p, q, r});
                else out.vertices.insert(out.vertices.end(), {p, r, q});
            };
            outward(a, b, c);
            outward(a, c, d);
            out.normals.insert(out.normals.end(), 6, n);
            out.uvs.insert(out.uvs.end(), 6, uv0);
            out.colors.insert(out.colors.end(), 6, options.color);
        }
    }
}

std::vector<glm::dvec2> RibbonMesher::side_vectors(std::span<const glm::dvec2> points) {
    std::vector<glm::dvec2> side(points.size(), glm::dvec2(0.0));
    for (size_t j = 0; j + 1 < points.size(); ++j) {
        const glm::dvec2 d = points[j + 1] - points[j];
        // Segments under 0.1 mm have no reliable direction and add nothing to their points.
        if (glm::dot(d, d) < 1e-8) continue;
        // Travel along +x gives left = (0, -1). At the corner of (0, 0), (10, 0), (10, 10) the
        // lefts (0, -1) and (1, 0) add up to about (0.71, -0.71) once normalized. The length stays
        // 1 with no mitre correction, so strips narrow in bends instead of growing spikes.
        const glm::dvec2 left = glm::normalize(glm::dvec2(d.y, -d.x));
        side[j] += left;
        side[j + 1] += left;
    }
    for (glm::dvec2& s : side) {
        // Where the line turns straight back the sum is near zero and is left so, as it has no
        // direction to scale.
        if (glm::length(s) > 0.001) s = glm::normalize(s);
    }
    return side;
}

std::vector<glm::dvec2> RibbonMesher::trim(std::span<const glm::dvec2> points, double start, double end) {
    std::vector<glm::dvec2> out;
    double total = 0.0;
    for (size_t i = 0; i + 1 < points.size(); ++i) total += glm::length(points[i + 1] - points[i]);
    // Nothing is returned unless more than 0.5 m would remain, which spares callers tiny stubs.
    if (total <= start + end + 0.5) return out;
    // Both cuts are distances from the first point. For (0, 0), (10, 0), (20, 0) with start 3 and
    // end 4, stop is 16: the first segment yields x = 3 and 10, the second x = 16.
    const double stop = total - end;
    double d = 0.0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const glm::dvec2 a = points[i];
        const glm::dvec2 b = points[i + 1];
        const double seg = glm::length(b - a);
        if (seg < 1e-6) continue;
        if (d + seg > start && d < stop) {
            const double t0 = std::clamp((start - d) / seg, 0.0, 1.0);
            const double t1 = std::clamp((stop - d) / seg, 0.0, 1.0);
            // Only the first kept segment adds its start; later ones begin where the previous one
            // ended.
            if (out.empty()) out.push_back(a + (b - a) * t0);
            out.push_back(a + (b - a) * t1);
        }
        d += seg;
    }
    return out;
}

std::vector<glm::dvec2> RibbonMesher::offset_polyline(std::span<const glm::dvec2> points, double distance) {
    std::vector<glm::dvec2> out;
    if (points.size() < 2) return out;
    const std::vector<glm::dvec2> side = side_vectors(points);
    out.reserve(points.size());
    // One point out per point in, so indices still match the input; a negative distance goes to
    // the right.
    for (size_t i = 0; i < points.size(); ++i) out.push_back(points[i] + side[i] * distance);
    return out;
}

std::vector<glm::dvec2> RibbonMesher::subdivide(std::span<const glm::dvec2> points, double max_len) {
    std::vector<glm::dvec2> out;
    if (points.empty()) return out;
    out.push_back(points.front());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const glm::dvec2 a = points[i];
        const glm::dvec2 b = points[i + 1];
        const double len = glm::length(b - a);
        if (len <= 0.0) continue;
        // Rounding up keeps pieces within max_len: 10 m at a limit of 4 gives 3 pieces of about
        // 3.33 m. The 1 mm floor guards against a zero or negative limit. Original corners are
        // kept, but indices no longer match the input.
        const int n = std::max(1, static_cast<int>(std::ceil(len / std::max(max_len, 1e-3))));
        for (int k = 1; k <= n; ++k) out.push_back(a + (b - a) * (static_cast<double>(k) / n));
    }
    return out;
}

}  // namespace game
