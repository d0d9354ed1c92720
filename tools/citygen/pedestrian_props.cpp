#include "tools/citygen/pedestrian_props.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace citygen {

namespace {

constexpr float PI = 3.14159265358979f;
const glm::vec4 TONE{1.0f, 1.0f, 1.0f, 1.0f};  // the game tints the whole accessory

// Two unit vectors across `axis`.
void across(glm::vec3 axis, glm::vec3& u, glm::vec3& v) {
    const glm::vec3 ref = std::abs(axis.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    u = glm::normalize(glm::cross(axis, ref));
    v = glm::cross(axis, u);
}

// A round tube from `a` (radius `ra`) to `b` (radius `rb`), closed at both ends.
void tube(Part& p, glm::vec3 a, glm::vec3 b, float ra, float rb, int sides) {
    const glm::vec3 axis = glm::normalize(b - a);
    glm::vec3 u, v;
    across(axis, u, v);
    const glm::vec3 mid = (a + b) * 0.5f;
    for (int k = 0; k < sides; ++k) {
        const float t0 = 2.0f * PI * static_cast<float>(k) / static_cast<float>(sides);
        const float t1 = 2.0f * PI * static_cast<float>(k + 1) / static_cast<float>(sides);
        const glm::vec3 d0 = std::cos(t0) * u + std::sin(t0) * v, d1 = std::cos(t1) * u + std::sin(t1) * v;
        if (rb > 0.0f) {
            p.quad(a + d0 * ra, a + d1 * ra, b + d1 * rb, b + d0 * rb, mid, TONE);
            p.tri(b, b + d0 * rb, b + d1 * rb, b - axis, TONE);
        } else {
            p.tri(a + d0 * ra, a + d1 * ra, b, mid, TONE);
        }
        p.tri(a, a + d0 * ra, a + d1 * ra, a + axis, TONE);
    }
}

// A tube through the points in turn, of one radius.
void rod(Part& p, const std::vector<glm::vec3>& points, float r, int sides) {
    for (size_t i = 0; i + 1 < points.size(); ++i) tube(p, points[i], points[i + 1], r, r, sides);
}

// A band of an ellipsoid around `c` (half axes `r`, y up) between two latitudes and two
// longitudes (radians; longitude 0 toward +x, π/2 toward +z); both faces when `two_sided`.
void dome(Part& p, glm::vec3 c, glm::vec3 r, float lat0, float lat1, float lon0, float lon1, int stacks, int slices,
          bool two_sided = false) {
    const auto at = [&](int i, int k) {
        const float lat = lat0 + (lat1 - lat0) * static_cast<float>(i) / static_cast<float>(stacks);
        const float lon = lon0 + (lon1 - lon0) * static_cast<float>(k) / static_cast<float>(slices);
        return c + glm::vec3(r.x * std::cos(lat) * std::cos(lon), r.y * std::sin(lat), r.z * std::cos(lat) * std::sin(lon));
    };
    for (int i = 0; i < stacks; ++i) {
        for (int k = 0; k < slices; ++k) {
            const glm::vec3 a = at(i, k), b = at(i, k + 1), d = at(i + 1, k + 1), e = at(i + 1, k);
            const glm::vec3 face = (a + b + d + e) * 0.25f;
            const glm::vec3 out = glm::normalize(face - c);
            for (const float side : {1.0f, -1.0f}) {
                if (side < 0.0f && !two_sided) break;
                const glm::vec3 inside = face - side * out * 0.05f;
                if (glm::length(d - e) < 1e-5f) {
                    p.tri(a, b, d, inside, TONE);  // at the pole
                } else {
                    p.quad(a, b, d, e, inside, TONE);
                }
            }
        }
    }
}

// A wheel's ring around an axis along x: a rectangular section from `inner` to `outer`,
// `half` either side of `c`.
void ring(Part& p, glm::vec3 c, float inner, float outer, float half, int sides) {
    const glm::vec3 x(half, 0.0f, 0.0f);
    for (int k = 0; k < sides; ++k) {
        const float t0 = 2.0f * PI * static_cast<float>(k) / static_cast<float>(sides);
        const float t1 = 2.0f * PI * static_cast<float>(k + 1) / static_cast<float>(sides);
        const glm::vec3 d0(0.0f, std::sin(t0), std::cos(t0)), d1(0.0f, std::sin(t1), std::cos(t1));
        const glm::vec3 inside = c + glm::normalize(d0 + d1) * (0.5f * (inner + outer));
        p.quad(c + d0 * outer + x, c + d1 * outer + x, c + d1 * outer - x, c + d0 * outer - x, inside, TONE);
        p.quad(c + d0 * inner + x, c + d1 * inner + x, c + d1 * inner - x, c + d0 * inner - x, inside, TONE);
        for (const float s : {1.0f, -1.0f}) {
            p.quad(c + d0 * inner + s * x, c + d0 * outer + s * x, c + d1 * outer + s * x, c + d1 * inner + s * x, inside, TONE);
        }
    }
}

// A small solid wheel across x: a tyre with its hub.
void castor(Part& p, glm::vec3 c, float radius, float half) { tyre(p, c, radius, half, 1.0f, 10, TONE, TONE); }

// A rounded block from `z0` to `z1` whose cross-sections (x across, y up) are rounded
// rectangles; `shrink` narrows its last section, as a soft bag's back.
void block(Part& p, float z0, float z1, float half, float bottom, float top, float r, float shrink = 0.0f) {
    const float zm = z0 + (z1 - z0) * 0.7f;
    loft(p,
         {{z0, rounded(half, bottom, top, r, 2)},
          {zm, rounded(half, bottom, top, r, 2)},
          {z1, rounded(half - shrink, bottom + shrink, top - shrink, r, 2)}},
         true, TONE);
}

void backpack(Part& p) {
    block(p, -0.14f, -0.29f, 0.15f, -0.2f, 0.22f, 0.06f, 0.025f);
    block(p, -0.285f, -0.33f, 0.11f, -0.17f, 0.03f, 0.04f, 0.015f);  // the front pocket
    rod(p, {{-0.05f, 0.22f, -0.2f}, {-0.03f, 0.26f, -0.2f}, {0.03f, 0.26f, -0.2f}, {0.05f, 0.22f, -0.2f}}, 0.008f, 4);
    for (const float x : {-0.09f, 0.09f}) {
        // The straps over the shoulders and down the chest.
        rod(p, {{x, 0.2f, -0.15f}, {x, 0.205f, 0.04f}, {x * 1.05f, 0.1f, 0.118f}, {x * 1.1f, -0.04f, 0.118f}}, 0.012f, 4);
    }
}

void shoulder_bag(Part& p) {
    // The bag on the right hip, built centred and moved over there, and its strap across the
    // chest and over the left shoulder.
    block(p, -0.02f, 0.1f, 0.07f, -0.35f, -0.12f, 0.03f, 0.01f);
    for (glm::vec3& v : p.mesh.positions) v.x -= 0.15f;
    rod(p, {{-0.17f, -0.13f, 0.07f}, {-0.1f, 0.0f, 0.12f}, {0.03f, 0.14f, 0.115f}, {0.09f, 0.2f, 0.04f}, {0.09f, 0.2f, -0.1f},
            {-0.02f, 0.05f, -0.125f}, {-0.15f, -0.12f, -0.01f}},
        0.01f, 4);
}

void scarf(Part& p) {
    std::vector<glm::vec3> loop;
    for (int k = 0; k <= 12; ++k) {
        const float t = 2.0f * PI * static_cast<float>(k) / 12.0f;
        loop.push_back({0.085f * std::cos(t), 0.015f + 0.01f * std::sin(t), 0.005f + 0.08f * std::sin(t)});
    }
    rod(p, loop, 0.03f, 6);
    p.box({0.01f, -0.2f, 0.085f}, {0.07f, 0.0f, 0.11f}, TONE);  // the end hanging in front
}

void beanie(Part& p) {
    dome(p, {0.0f, 0.1f, 0.0f}, {0.1f, 0.135f, 0.108f}, 0.0f, PI / 2.0f, 0.0f, 2.0f * PI, 4, 14);
    tube(p, {0.0f, 0.085f, 0.0f}, {0.0f, 0.13f, 0.0f}, 0.106f, 0.104f, 14);  // the turned-up edge
}

void headphones(Part& p) {
    std::vector<glm::vec3> band;
    for (int k = 0; k <= 8; ++k) {
        const float t = PI * static_cast<float>(k) / 8.0f;
        band.push_back({0.108f * std::cos(t), 0.085f + 0.135f * std::sin(t), 0.0f});
    }
    rod(p, band, 0.012f, 4);
    for (const float s : {-1.0f, 1.0f}) tube(p, {0.085f * s, 0.07f, 0.0f}, {0.118f * s, 0.07f, 0.0f}, 0.042f, 0.038f, 10);
}

void cap(Part& p) {
    dome(p, {0.0f, 0.11f, 0.0f}, {0.1f, 0.12f, 0.108f}, 0.0f, PI / 2.0f, 0.0f, 2.0f * PI, 4, 14);
    // The peak ahead, a thin plate dipping a little toward its edge.
    const int n = 6;
    for (int k = 0; k < n; ++k) {
        const float t0 = PI * static_cast<float>(k) / n, t1 = PI * static_cast<float>(k + 1) / n;
        const auto edge = [](float t) { return glm::vec3(0.095f * std::cos(t), 0.1f, 0.1f + 0.09f * std::sin(t)); };
        const auto root = [](float t) { return glm::vec3(0.095f * std::cos(t), 0.115f, 0.1f + 0.01f * std::sin(t)); };
        for (const float dy : {0.0f, -0.008f}) {
            const glm::vec3 off(0.0f, dy, 0.0f);
            p.quad(root(t0) + off, root(t1) + off, edge(t1) + off, edge(t0) + off, glm::vec3(0.0f, dy < 0.0f ? 1.0f : -1.0f, 0.15f), TONE);
        }
    }
}

void hood(Part& p) {
    // Round the back and sides of the head, open at the face (+z), down to the neck.
    dome(p, {0.0f, 0.07f, -0.02f}, {0.125f, 0.175f, 0.135f}, -0.55f, PI / 2.0f, PI / 2.0f + 0.75f, PI / 2.0f - 0.75f + 2.0f * PI, 6,
         12, true);
    tube(p, {0.0f, -0.02f, -0.11f}, {0.0f, -0.1f, -0.13f}, 0.07f, 0.05f, 8);  // its fold behind the neck
}

void shopping_bag(Part& p) {
    loft(p,
         {{-0.17f, {{0.05f, -0.4f}, {0.06f, -0.12f}, {-0.06f, -0.12f}, {-0.05f, -0.4f}}},
          {0.17f, {{0.05f, -0.4f}, {0.06f, -0.12f}, {-0.06f, -0.12f}, {-0.05f, -0.4f}}}},
         true, TONE);
    for (const float x : {-0.035f, 0.035f}) {
        rod(p, {{x, -0.12f, -0.09f}, {x, -0.03f, -0.05f}, {x, 0.0f, 0.0f}, {x, -0.03f, 0.05f}, {x, -0.12f, 0.09f}}, 0.007f, 4);
    }
}

void umbrella(Part& p) {
    tube(p, {0.0f, -0.02f, 0.0f}, {0.0f, 0.97f, 0.0f}, 0.008f, 0.008f, 6);
    rod(p, {{0.0f, -0.02f, 0.0f}, {0.0f, -0.09f, 0.0f}, {0.0f, -0.12f, 0.03f}, {0.0f, -0.1f, 0.06f}}, 0.012f, 6);  // the crook
    tube(p, {0.0f, 0.97f, 0.0f}, {0.0f, 1.03f, 0.0f}, 0.01f, 0.0f, 6);  // the tip
    // Eight ribbed panels from the crown, each sagging between its ribs; seen from under too.
    const glm::vec3 crown(0.0f, 0.97f, 0.0f);
    constexpr int RIBS = 8;
    for (int k = 0; k < RIBS; ++k) {
        const float t0 = 2.0f * PI * static_cast<float>(k) / RIBS, t1 = 2.0f * PI * static_cast<float>(k + 1) / RIBS;
        const float tm = 0.5f * (t0 + t1);
        const glm::vec3 r0(0.5f * std::cos(t0), 0.78f, 0.5f * std::sin(t0)), r1(0.5f * std::cos(t1), 0.78f, 0.5f * std::sin(t1));
        const glm::vec3 dip(0.46f * std::cos(tm), 0.8f, 0.46f * std::sin(tm));
        const glm::vec3 half(0.25f * std::cos(tm), 0.9f, 0.25f * std::sin(tm));
        for (const float side : {1.0f, -1.0f}) {
            const glm::vec3 below = side > 0.0f ? glm::vec3(0.0f, 0.3f, 0.0f) : glm::vec3(0.0f, 3.0f, 0.0f);
            p.tri(crown, r0, half, below, TONE);
            p.tri(crown, half, r1, below, TONE);
            p.tri(r0, dip, half, below, TONE);
            p.tri(half, dip, r1, below, TONE);
        }
        tube(p, crown, r0 + glm::vec3(0.0f, -0.005f, 0.0f), 0.005f, 0.004f, 3);  // the rib
    }
}

void phone(Part& p) { loft(p, {{-0.07f, rounded(0.035f, -0.01f, 0.0f, 0.004f, 1)}, {0.07f, rounded(0.035f, -0.01f, 0.0f, 0.004f, 1)}}, true, TONE); }

// The push bar across, its ends at the two grips, and a side tube down from each end.
void push_bar(Part& p, float down_to_z, float down_to_y) {
    const glm::vec3 left = PUSH_GRIP + glm::vec3(0.02f, 0.0f, 0.0f);
    const glm::vec3 right(-left.x, left.y, left.z);
    tube(p, right, left, 0.018f, 0.018f, 8);
    for (const glm::vec3 end : {left, right}) tube(p, end, {end.x * 1.05f, down_to_y, down_to_z}, 0.012f, 0.012f, 6);
}

void pram(Part& p) {
    push_bar(p, 0.55f, 0.62f);
    for (const float x : {-0.24f, 0.24f}) {
        for (const float z : {0.5f, 1.0f}) castor(p, {x, 0.11f, z}, 0.11f, 0.02f);
        rod(p, {{x * 0.92f, 0.11f, 0.5f}, {x * 0.92f, 0.4f, 0.7f}, {x * 0.92f, 0.11f, 1.0f}}, 0.012f, 6);
    }
    // The carrycot, its front lower, and the hood folded back over its rear half.
    loft(p,
         {{0.5f, rounded(0.26f, 0.4f, 0.74f, 0.1f, 2)},
          {0.58f, rounded(0.27f, 0.38f, 0.76f, 0.11f, 2)},
          {0.98f, rounded(0.27f, 0.38f, 0.72f, 0.11f, 2)},
          {1.08f, rounded(0.25f, 0.42f, 0.66f, 0.09f, 2)}},
         true, TONE);
    dome(p, {0.0f, 0.74f, 0.72f}, {0.265f, 0.26f, 0.24f}, 0.0f, PI / 2.0f, PI, 2.0f * PI, 4, 10, true);
}

void trolley(Part& p) {
    push_bar(p, 0.44f, 0.86f);
    // The basket, wider at the back, its sides and floor seen from both faces; its rim.
    const float y0 = 0.46f, y1 = 0.86f, z0 = 0.44f, z1 = 1.0f, wb = 0.25f, wf = 0.2f;
    const glm::vec3 corners[8] = {{wb, y0, z0}, {-wb, y0, z0}, {-wf, y0 + 0.04f, z1}, {wf, y0 + 0.04f, z1},
                                  {wb, y1, z0}, {-wb, y1, z0}, {-wf, y1, z1},        {wf, y1, z1}};
    const int faces[5][4] = {{0, 1, 2, 3}, {0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}};
    const glm::vec3 centre(0.0f, 0.5f * (y0 + y1), 0.5f * (z0 + z1));
    for (const auto& f : faces) {
        const glm::vec3 a = corners[f[0]], b = corners[f[1]], c = corners[f[2]], d = corners[f[3]];
        const glm::vec3 mid = (a + b + c + d) * 0.25f;
        p.quad(a, b, c, d, centre, TONE);
        p.quad(a, b, c, d, mid + (mid - centre) * 2.0f, TONE);
    }
    rod(p, {corners[4], corners[5], corners[6], corners[7], corners[4]}, 0.01f, 4);
    // The chassis and its four castors.
    for (const float x : {-0.2f, 0.2f}) {
        rod(p, {{x, 0.1f, 0.42f}, {x, 0.1f, 1.02f}}, 0.012f, 5);
        tube(p, {x, 0.1f, 0.46f}, {x * 1.1f, y0, z0 + 0.02f}, 0.012f, 0.012f, 5);
        for (const float z : {0.45f, 0.98f}) castor(p, {x, 0.055f, z}, 0.055f, 0.015f);
    }
}

void bike(Part& p) {
    const glm::vec3 rear(-0.14f, 0.33f, -0.1f), front(-0.14f, 0.33f, 1.0f);
    for (const glm::vec3 axle : {rear, front}) {
        ring(p, axle, 0.295f, 0.33f, 0.016f, 20);
        tube(p, axle - glm::vec3(0.04f, 0.0f, 0.0f), axle + glm::vec3(0.04f, 0.0f, 0.0f), 0.02f, 0.02f, 8);
        for (int k = 0; k < 4; ++k) {
            const float t = PI * static_cast<float>(k) / 4.0f;
            const glm::vec3 d(0.0f, 0.295f * std::sin(t), 0.295f * std::cos(t));
            tube(p, axle - d, axle + d, 0.003f, 0.003f, 3);  // the spokes
        }
    }
    const glm::vec3 crank(-0.14f, 0.3f, 0.36f), seat(-0.14f, 0.82f, 0.2f), head_top(-0.14f, 0.86f, 0.74f), head_foot(-0.14f, 0.66f, 0.8f);
    const float r = 0.018f;
    tube(p, head_foot, crank, r, r, 6);     // the down tube
    tube(p, crank, seat, r, r, 6);          // the seat tube
    tube(p, seat, head_top, r, r, 6);       // the top tube
    tube(p, head_foot, head_top, r, r, 6);  // the head tube
    tube(p, crank, rear, 0.012f, 0.012f, 5);
    tube(p, seat, rear, 0.012f, 0.012f, 5);
    tube(p, head_foot, front, 0.014f, 0.014f, 5);  // the fork
    tube(p, crank - glm::vec3(0.09f, 0.0f, 0.0f), crank + glm::vec3(0.09f, 0.0f, 0.0f), 0.025f, 0.025f, 8);
    // The saddle on its post, the stem and the handlebar with its grips swept back.
    tube(p, seat, seat + glm::vec3(0.0f, 0.08f, -0.02f), 0.012f, 0.012f, 5);
    const size_t saddle = p.mesh.positions.size();
    loft(p,
         {{0.06f, rounded(0.03f, 0.89f, 0.92f, 0.01f, 1)},
          {0.2f, rounded(0.09f, 0.89f, 0.935f, 0.02f, 1)},
          {0.26f, rounded(0.08f, 0.89f, 0.93f, 0.02f, 1)}},
         true, TONE);
    for (size_t v = saddle; v < p.mesh.positions.size(); ++v) p.mesh.positions[v].x += seat.x;
    const glm::vec3 bar_centre = 0.5f * (BIKE_GRIP_LEFT + BIKE_GRIP_RIGHT) + glm::vec3(0.0f, 0.0f, 0.1f);
    tube(p, head_top, bar_centre, 0.014f, 0.014f, 5);
    rod(p, {BIKE_GRIP_LEFT + glm::vec3(0.03f, 0.0f, 0.0f), BIKE_GRIP_LEFT + glm::vec3(-0.02f, 0.0f, 0.1f), BIKE_GRIP_RIGHT + glm::vec3(0.02f, 0.0f, 0.1f),
            BIKE_GRIP_RIGHT + glm::vec3(-0.03f, 0.0f, 0.0f)},
        0.012f, 6);
}

}  // namespace

MeshBuild accessory_mesh(std::string_view name) {
    Part p;
    if (name == "sac_a_dos") backpack(p);
    else if (name == "sac_bandouliere") shoulder_bag(p);
    else if (name == "echarpe") scarf(p);
    else if (name == "bonnet") beanie(p);
    else if (name == "casque") headphones(p);
    else if (name == "casquette") cap(p);
    else if (name == "capuche") hood(p);
    else if (name == "cabas") shopping_bag(p);
    else if (name == "parapluie") umbrella(p);
    else if (name == "telephone") phone(p);
    else if (name == "poussette") pram(p);
    else if (name == "caddie") trolley(p);
    else if (name == "velo") bike(p);
    else if (name == "laisse") p.box({-0.005f, -0.005f, 0.0f}, {0.005f, 0.005f, 1.0f}, TONE);
    return p.mesh;
}

}  // namespace citygen
