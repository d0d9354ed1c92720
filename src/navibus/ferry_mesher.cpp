/*
 * Builds simple solids as loose triangles in a FerryMeshBuilder, then turns the same list into a
 * drawn mesh through commit() or a collision mesh through shape(). Boxes are the base of bars, and
 * bars the base of railings; slabs and tubes write their own faces. No vertex is shared between
 * triangles, which gives flat shading and lets colours change from face to face. Corner order
 * matters throughout, because commit() derives the normals from it.
 */
#include "src/navibus/ferry_mesher.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/geom/triangulate.h"

namespace game {

namespace {

// Holds the one material between calls; after clear_caches() empties it, the next material() call
// builds a new one.
std::shared_ptr<engine::Material>& shared_material() {
    static std::shared_ptr<engine::Material> m;
    return m;
}

}  // namespace

void FerryMeshBuilder::triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 colour) {
    positions.insert(positions.end(), {a, b, c});
    const glm::vec4 rgba(colour, 1.0f);
    colors.insert(colors.end(), {rgba, rgba, rgba});
}

void FerryMeshBuilder::quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 colour) {
    triangle(a, b, c, colour);
    triangle(a, c, d, colour);
}

std::shared_ptr<engine::Material> FerryMesher::material() {
    std::shared_ptr<engine::Material>& m = shared_material();
    if (!m) {
        engine::render::StandardMaterial s;
        s.use_vertex_color = true;
        s.roughness = ROUGHNESS;
        s.metallic = METALLIC;
        // Both faces are drawn because a tube has no bottom cap and its inside can be seen.
        s.cull = engine::render::CullMode::disabled;
        m = std::make_shared<engine::Material>(s);
    }
    return m;
}

void FerryMesher::clear_caches() { shared_material().reset(); }

std::shared_ptr<engine::Mesh> FerryMesher::commit(const FerryMeshBuilder& b) {
    // Fewer than three positions make no triangle, so callers must expect a null mesh.
    if (b.positions.size() < 3) return nullptr;
    engine::render::SurfaceArrays arrays;
    arrays.positions = b.positions;
    arrays.colors = b.colors;
    arrays.normals.resize(b.positions.size());
    for (size_t i = 0; i + 2 < b.positions.size(); i += 3) {
        const glm::vec3 n = glm::cross(b.positions[i + 1] - b.positions[i], b.positions[i + 2] - b.positions[i]);
        const float len = glm::length(n);
        // A triangle with no area has no direction of its own; pointing it up avoids dividing by
        // zero.
        const glm::vec3 unit = len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
        arrays.normals[i] = arrays.normals[i + 1] = arrays.normals[i + 2] = unit;
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(arrays, material()->id());
    return mesh;
}

std::shared_ptr<engine::physics::TriangleMesh> FerryMesher::shape(const FerryMeshBuilder& b) {
    auto mesh = std::make_shared<engine::physics::TriangleMesh>();
    mesh->vertices = b.positions;
    mesh->indices.resize(b.positions.size());
    // Vertices are already in triangle order, so the indices simply count up.
    for (size_t i = 0; i < mesh->indices.size(); ++i) mesh->indices[i] = static_cast<uint32_t>(i);
    return mesh;
}

void FerryMesher::box(FerryMeshBuilder& b, const engine::Transform3D& at, glm::vec3 size, glm::vec3 colour) {
    glm::vec3 c[8];
    for (int ix = 0; ix < 2; ++ix) {
        for (int iy = 0; iy < 2; ++iy) {
            for (int iz = 0; iz < 2; ++iz) {
                const glm::vec3 local((ix ? 0.5f : -0.5f) * size.x, (iy ? 0.5f : -0.5f) * size.y,
                                      (iz ? 0.5f : -0.5f) * size.z);
                // Each bit of the index picks a side: c[5] is +x, -y, +z.
                c[4 * ix + 2 * iy + iz] = at.xform(local);
            }
        }
    }
    // The faces follow as -x, +x, -y, +y, -z, +z, each wound so that its normal points out of the
    // box.
    b.quad(c[0], c[1], c[3], c[2], colour);
    b.quad(c[4], c[6], c[7], c[5], colour);
    b.quad(c[0], c[4], c[5], c[1], colour);
    b.quad(c[2], c[3], c[7], c[6], colour);
    b.quad(c[0], c[2], c[6], c[4], colour);
    b.quad(c[1], c[5], c[7], c[3], colour);
}

void FerryMesher::bar(FerryMeshBuilder& b, glm::vec3 from, glm::vec3 to, float width, glm::vec3 colour) {
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    // Also keeps the division below away from zero when both ends coincide.
    if (len < BAR_MIN) return;
    const glm::vec3 z = d / len;
    // A near-vertical bar is almost parallel to +y, and their cross product would vanish; +x
    // serves as the reference there, as for railing posts.
    const glm::vec3 up = std::abs(z.y) >= VERTICAL_BAR ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 x = glm::normalize(glm::cross(up, z));
    const glm::vec3 y = glm::cross(z, x);
    engine::Transform3D at;
    at.basis = glm::mat3(x, y, z);
    at.origin = (from + to) * 0.5f;
    // The box's z axis runs along the bar, so its length goes in the third size.
    box(b, at, {width, width, len}, colour);
}

void FerryMesher::slab(FerryMeshBuilder& b, std::span<const glm::vec2> ring, float y0, float y1, glm::vec3 top,
                       glm::vec3 side) {
    if (ring.size() < 3) return;
    std::vector<glm::vec2> pts(ring.begin(), ring.end());
    float area = 0.0f;  // shoelace in (x, z)
    for (size_t i = 0; i < pts.size(); ++i) {
        const glm::vec2 p = pts[i];
        const glm::vec2 q = pts[(i + 1) % pts.size()];
        area += p.x * q.y - q.x * p.y;
    }
    // A positive sum is the order the faces below count on; a ring given the other way round is
    // reversed, so callers may pass either. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and is
    // kept.
    if (area < 0.0f) std::reverse(pts.begin(), pts.end());
    std::vector<uint32_t> tris;
    std::vector<uint32_t> scratch;
    engine::geom::triangulate(pts, 0, tris, scratch);
    const auto at = [&](uint32_t i, float y) { return glm::vec3(pts[i].x, y, pts[i].y); };
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const uint32_t ia = tris[t], ib = tris[t + 1], ic = tris[t + 2];
        // Swapping the last two corners turns the top upward, while the bottom keeps the ring's
        // order and faces down.
        b.triangle(at(ia, y1), at(ic, y1), at(ib, y1), top);
        b.triangle(at(ia, y0), at(ib, y0), at(ic, y0), side);
    }
    for (size_t i = 0; i < pts.size(); ++i) {
        const uint32_t ia = static_cast<uint32_t>(i);
        // The modulo closes the wall from the last point back to the first.
        const uint32_t ib = static_cast<uint32_t>((i + 1) % pts.size());
        b.quad(at(ia, y0), at(ia, y1), at(ib, y1), at(ib, y0), side);
    }
}

void FerryMesher::tube(FerryMeshBuilder& b, glm::vec2 at, float radius, float y0, float y1, glm::vec3 colour,
                       int sides) {
    sides = std::max(sides, 3);
    const auto rim = [&](int k, float y) {
        const double a = 2.0 * std::numbers::pi * k / sides;
        return glm::vec3(at.x + radius * static_cast<float>(std::cos(a)), y, at.y + radius * static_cast<float>(std::sin(a)));
    };
    const glm::vec3 centre(at.x, y1, at.y);
    for (int k = 0; k < sides; ++k) {
        // At the last side, k + 1 equals `sides`, a full turn, which brings the wall back to its
        // start.
        b.quad(rim(k, y0), rim(k, y1), rim(k + 1, y1), rim(k + 1, y0), colour);
        b.triangle(centre, rim(k + 1, y1), rim(k, y1), colour);
    }
}

int FerryMesher::post_count(float length, float post_step) {
    // Bounded before the cast: a railing of any length gets at most MAX_POSTS posts.
    const float steps = std::ceil(length / std::max(post_step, 0.01f) - 1e-6f);
    // A 6 m railing at 1.5 m has 4 steps and 5 posts. A zero length still counts one step, so
    // railing() never divides by zero.
    const int n = steps >= 1.0f ? static_cast<int>(std::min(steps, static_cast<float>(MAX_POSTS - 1))) : 1;
    return n + 1;
}

void FerryMesher::railing(FerryMeshBuilder& b, glm::vec3 from, glm::vec3 to, float height, glm::vec3 colour,
                          float post_step) {
    // The offset is vertical even on a slope: rails run parallel to the line while posts stay
    // upright.
    const glm::vec3 up(0.0f, height, 0.0f);
    bar(b, from + up, to + up, TOP_RAIL, colour);
    bar(b, from + up * 0.5f, to + up * 0.5f, MID_RAIL, colour);
    // Posts share the length evenly: 5 m at 1.5 m gives 4 intervals of 1.25 m.
    const int n = post_count(glm::length(to - from), post_step) - 1;
    for (int k = 0; k <= n; ++k) {
        const glm::vec3 p = from + (to - from) * (static_cast<float>(k) / static_cast<float>(n));
        bar(b, p, p + up, POST, colour);
    }
}

}  // namespace game
