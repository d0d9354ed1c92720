/*
 * Turns an underpass record into drawable meshes and collision triangles by joining cross sections
 * along its axis. Stations are chosen first, each becomes a Section, and neighbouring sections are
 * then linked by quads for the floor, the walls and, under the cover, the slab and ceiling. The
 * portal walls come last, from two sections taken at the openings. QuadWriter emits all of it: it
 * shifts points to the centre, settles the winding and appends collision to the face list of the
 * result being built.
 */
#include "src/systems/underpass_mesher.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

namespace {

// One cross section at station s. The points c, l and r lie in the world plane; tc, tl and tr are
// the upper heights at those same points.
struct Section {
    double s = 0.0;
    glm::dvec2 c{0.0}, l{0.0}, r{0.0};
    double floor = 0.0;
    double tl = 0.0, tr = 0.0, tc = 0.0;
    double ceiling = 0.0;
};

// With up or down, quad may reverse the corner order to get that facing; with any it keeps the
// order given, which vertical walls need.
enum class Facing { any, up, down };

bool in_covered(const UnderpassRecord& u, double s) { return s >= u.s0 - 0.01 && s <= u.s1 + 0.01; }

Section section_at(const UnderpassRecord& u, double s) {
    Section x;
    x.s = s;
    x.c = Underpasses::point_at(u, s);
    const glm::dvec2 d = Underpasses::dir_at(u, s);
    // For a direction of (1, 0) this gives (0, -1), so l lies towards negative z and r towards
    // positive z.
    const glm::dvec2 left(d.y, -d.x);
    x.l = x.c + left * u.half;
    x.r = x.c - left * u.half;
    x.floor = Underpasses::profile_at(u, UnderpassProfile::floor, s);
    // Lower bound of the three tops: the slab under the cover, the floor in the open cut. A wall
    // top therefore cannot drop below the floor beside it.
    const double low = in_covered(u, s) ? Underpasses::profile_at(u, UnderpassProfile::slab, s) : x.floor;
    const double ground_c = Underpasses::ground_at(x.c);
    x.tl = std::max(Underpasses::ground_at(x.l), low);
    x.tr = std::max(Underpasses::ground_at(x.r), low);
    x.tc = std::max(ground_c, low);
    const double roof = std::max(low, ground_c);
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp
    // requires. With a floor of 5, a roof of 9 and a profile value of 9.4, the ceiling becomes 9.
    x.ceiling = std::clamp(Underpasses::profile_at(u, UnderpassProfile::ceiling, s), x.floor, std::max(roof, x.floor));
    return x;
}

// The stations of the body: the cut stretch's ends, the profile stations between them and the
// covered stretch's ends.
std::vector<double> stations(const UnderpassRecord& u) {
    std::vector<double> out{u.c0};
    for (const double s : u.samples) {
        if (s > u.c0 + 0.05 && s < u.c1 - 0.05) out.push_back(s);
    }
    // The samples are thinned and may lack s0 or s1. Adding them makes the slab start and stop at
    // the openings instead of at the nearest sample.
    for (const double s : {u.s0, u.s1}) {
        if (s <= u.c0 + 0.05 || s >= u.c1 - 0.05) continue;
        const bool present = std::any_of(out.begin(), out.end(), [s](double o) { return std::abs(o - s) < 1e-6; });
        if (!present) out.push_back(s);
    }
    out.push_back(u.c1);
    std::sort(out.begin(), out.end());
    return out;
}

// Emits the quad (a, b, c, d) as (a, b, c) and (a, c, d) into a mesh, the collision list or both.
class QuadWriter {
public:
    QuadWriter(glm::dvec2 centre, std::vector<glm::vec3>& faces) : centre_(centre), faces_(faces) {}

    // A point of the world plane at a world height, relative to the centre.
    [[nodiscard]] glm::dvec3 at(glm::dvec2 w, double h) const { return {w.x - centre_.x, h, w.y - centre_.y}; }

    void quad(std::array<glm::dvec3, 4> q, MeshArrays* mesh, bool collides, Facing facing) const {
        // A positive y means counter-clockwise seen from above. Swapping corners 1 and 3 reverses
        // both triangles and keeps their shared diagonal from 0 to 2.
        const double y = glm::cross(q[1] - q[0], q[2] - q[0]).y;
        // Clockwise seen from above faces up.
        if ((facing == Facing::up && y > 0.0) || (facing == Facing::down && y < 0.0)) std::swap(q[1], q[3]);
        const std::array<glm::dvec3, 6> tri = {q[0], q[1], q[2], q[0], q[2], q[3]};
        if (collides) {
            for (const glm::dvec3& p : tri) faces_.emplace_back(p);
        }
        if (!mesh) return;
        // A floor quad that changes by 0.3 m between stations stays flat and is mapped by x and z;
        // a wall 3 m high is steep and is mapped by height.
        const bool steep = std::abs(q[1].y - q[0].y) + std::abs(q[3].y - q[0].y) > 0.5;
        for (size_t t = 0; t < tri.size(); t += 3) {
            // The second edge comes first in the product, so a clockwise triangle gets an upward
            // normal. A triangle without area takes straight up, which avoids a division by zero.
            const glm::dvec3 n = glm::cross(tri[t + 2] - tri[t], tri[t + 1] - tri[t]);
            const double len = glm::length(n);
            const glm::vec3 normal = len > 1e-12 ? glm::vec3(n / len) : glm::vec3(0.0F, 1.0F, 0.0F);
            for (size_t k = t; k < t + 3; ++k) {
                const glm::dvec3& p = tri[k];
                mesh->vertices.emplace_back(p);
                mesh->normals.push_back(normal);
                mesh->uvs.push_back(steep ? glm::vec2(static_cast<float>(p.x + p.z), static_cast<float>(p.y))
                                          : glm::vec2(static_cast<float>(p.x), static_cast<float>(p.z)));
            }
        }
    }

    // A quad in the mesh with collision, and its mirror (2, 1, 4, 3) in the mesh only.
    void both_sides(const std::array<glm::dvec3, 4>& q, MeshArrays& mesh) const {
        quad(q, &mesh, true, Facing::any);
        quad({q[1], q[0], q[3], q[2]}, &mesh, false, Facing::any);
    }

private:
    glm::dvec2 centre_;
    std::vector<glm::vec3>& faces_;
};

void side(const QuadWriter& w, const Section& A, const Section& B, bool left, UnderpassMeshes& out) {
    const glm::dvec2 pa = left ? A.l : A.r;
    const glm::dvec2 pb = left ? B.l : B.r;
    const double ta = left ? A.tl : A.tr;
    const double tb = left ? B.tl : B.tr;
    w.both_sides({w.at(pa, ta), w.at(pb, tb), w.at(pb, B.floor - UnderpassMesher::WALL_FOOT),
                  w.at(pa, A.floor - UnderpassMesher::WALL_FOOT)},
                 out.walls);
    const auto outward = [](glm::dvec2 p, glm::dvec2 c) {
        const glm::dvec2 d = p - c;
        const double len = glm::length(d);
        // A wall point that coincides with the centre has no outward direction and stays where it
        // is.
        return len > 1e-9 ? p + d / len * UnderpassMesher::RIM : p;
    };
    const glm::dvec2 oa = outward(pa, A.c);
    const glm::dvec2 ob = outward(pb, B.c);
    w.quad({w.at(pa, ta), w.at(pb, tb), w.at(ob, Underpasses::ground_at(ob)), w.at(oa, Underpasses::ground_at(oa))},
           nullptr, true, Facing::up);
}

void covered_pair(const QuadWriter& w, const Section& A, const Section& B, UnderpassMeshes& out) {
    // The top is split along the centre line, so it can follow ground that is higher or lower
    // there than at the edges.
    w.quad({w.at(A.l, A.tl), w.at(B.l, B.tl), w.at(B.c, B.tc), w.at(A.c, A.tc)}, &out.slab, true, Facing::up);
    w.quad({w.at(A.c, A.tc), w.at(B.c, B.tc), w.at(B.r, B.tr), w.at(A.r, A.tr)}, &out.slab, true, Facing::up);
    w.quad({w.at(A.l, A.ceiling), w.at(A.r, A.ceiling), w.at(B.r, B.ceiling), w.at(B.l, B.ceiling)}, &out.slab, true,
           Facing::down);
}

}  // namespace

UnderpassMeshes UnderpassMesher::build(const UnderpassRecord& u, glm::dvec2 centre) {
    UnderpassMeshes out;
    if (u.axis.size() < 2) return out;
    const QuadWriter w(centre, out.faces);
    const std::vector<double> at = stations(u);
    std::vector<Section> sections;
    sections.reserve(at.size());
    for (const double s : at) sections.push_back(section_at(u, s));

    for (size_t k = 0; k + 1 < sections.size(); ++k) {
        const Section& A = sections[k];
        const Section& B = sections[k + 1];
        w.quad({w.at(A.l, A.floor - FLOOR_DROP), w.at(B.l, B.floor - FLOOR_DROP), w.at(B.r, B.floor - FLOOR_DROP),
                w.at(A.r, A.floor - FLOOR_DROP)},
               &out.floor, true, Facing::up);
        side(w, A, B, true, out);
        side(w, A, B, false, out);
        // Both sections must lie in the covered stretch, with the same 1 cm tolerance as
        // in_covered.
        if (A.s >= u.s0 - 0.01 && B.s <= u.s1 + 0.01) covered_pair(w, A, B, out);
    }

    for (const double s : {u.s0, u.s1}) {
        const Section S = section_at(u, s);
        // With 5 cm or less between the top and the ceiling there is no portal wall to build at
        // this opening.
        if (S.tc - S.ceiling <= 0.05) continue;
        w.both_sides({w.at(S.l, S.tl), w.at(S.r, S.tr), w.at(S.r, S.ceiling), w.at(S.l, S.ceiling)}, out.walls);
    }
    return out;
}

}  // namespace game
