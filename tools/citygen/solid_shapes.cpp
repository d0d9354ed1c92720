/*
 * Builds simple closed solids and two-sided cards out of triangles and quads added to the caller's
 * part. Upright frustums are struts along y, and struts take their cross-section from two vectors
 * set across their axis. Each face is passed with a reference point behind it, inside the solid,
 * which tells its outer side from its inner one.
 */
#include "tools/citygen/solid_shapes.h"

#include <cmath>
#include <vector>

#include <glm/glm.hpp>

namespace citygen {

namespace {

constexpr float TAU = 6.2831853f;

// Two unit vectors across `axis`.
void across(glm::vec3 axis, glm::vec3& u, glm::vec3& v) {
    // Crossing with y would vanish for a near-vertical axis, so x takes over within about 26
    // degrees of it.
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    u = glm::normalize(glm::cross(helper, axis));
    // Already of unit length, provided that axis is.
    v = glm::cross(axis, u);
}

}  // namespace

void strut(Part& part, glm::vec3 a, glm::vec3 b, float r0, float r1, int sides, glm::vec4 colour) {
    const glm::vec3 d = b - a;
    // Ends closer than 0.01 mm add nothing, which also keeps normalize from dividing by zero.
    if (glm::dot(d, d) < 1e-10f || sides < 3) return;
    const glm::vec3 axis = glm::normalize(d);
    glm::vec3 u, v;
    across(axis, u, v);
    const glm::vec3 mid = (a + b) * 0.5f;
    std::vector<glm::vec3> lo, hi;
    for (int i = 0; i < sides; ++i) {
        // The half step puts facets, not corners, square to u and v: four sides have corners at
        // 45, 135, 225 and 315 degrees. The radii reach the corners.
        const float t = TAU * (static_cast<float>(i) + 0.5f) / static_cast<float>(sides);
        const glm::vec3 r = u * std::cos(t) + v * std::sin(t);
        lo.push_back(a + r * r0);
        hi.push_back(b + r * r1);
    }
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        // A vanishing r1 makes a cone: the upper corners coincide, so each side is one triangle to
        // b and the cap there is left out.
        if (r1 > 1e-5f) {
            part.quad(lo[i], lo[j], hi[j], hi[i], mid, colour);
        } else {
            part.tri(lo[i], lo[j], b, mid, colour);
        }
        if (r0 > 1e-5f) part.tri(a, lo[j], lo[i], a + axis * 0.01f, colour);
        if (r1 > 1e-5f) part.tri(b, hi[i], hi[j], b - axis * 0.01f, colour);
    }
}

void frustum(Part& part, glm::vec3 base, float r0, float r1, float height, int sides, glm::vec4 colour) {
    strut(part, base, base + glm::vec3(0, height, 0), r0, r1, sides, colour);
}

void blob(Part& part, glm::vec3 centre, glm::vec3 radii, int rings, int sides, glm::vec4 colour) {
    if (rings < 2 || sides < 3) return;
    const auto at = [&](int ring, int side) {
        const float phi = 3.14159265f * static_cast<float>(ring) / static_cast<float>(rings);
        // Odd rings turn by half a facet, so the corners of neighbouring rings are staggered.
        const float t = TAU * (static_cast<float>(side) + 0.5f * static_cast<float>(ring % 2)) / static_cast<float>(sides);
        return centre + glm::vec3(radii.x * std::sin(phi) * std::cos(t), radii.y * std::cos(phi), radii.z * std::sin(phi) * std::sin(t));
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const glm::vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            // At the poles a ring shrinks to a point, so two corners of the quad coincide and a
            // triangle is enough.
            if (r == 0) part.tri(a, c, d, centre, colour);
            else if (r == rings - 1) part.tri(a, b, d, centre, colour);
            else part.quad(a, b, c, d, centre, colour);
        }
    }
}

void card(Part& part, glm::vec3 a, glm::vec3 b, float height, glm::vec4 colour) {
    const glm::vec3 up(0, height, 0);
    // Needs a nonzero height and ends that are not one above the other, or the cross product has
    // no direction.
    const glm::vec3 n = glm::normalize(glm::cross(b - a, up));
    const glm::vec3 mid = (a + b) * 0.5f + up * 0.5f;
    part.quad(a, b, b + up, a + up, mid - n, colour);
    part.quad(a, b, b + up, a + up, mid + n, colour);
}

}  // namespace citygen
