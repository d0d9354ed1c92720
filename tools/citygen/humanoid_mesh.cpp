/*
 * Builds the humanoid's surface in the rest pose as triangles, with every vertex tied to a single
 * bone and body part. Two finer levels share one path that lofts rings of vertices into tubes and
 * ellipsoids, while the coarsest uses a few prisms and boxes. Both append to one mesh through a
 * builder that adds vertices first, then triangles that sum their normals into the corners, and
 * lastly scales those sums to unit length. Pieces overlap or sink into each other instead of
 * sharing vertices, so open ends are left where another piece hides them. Bone choice per ring
 * decides where the body can bend.
 */
#include "tools/citygen/humanoid_mesh.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

namespace citygen {

namespace {

constexpr float PI = 3.14159265358979f;

// One cross-section of a lofted piece: an ellipse of half axes `u` and `v` around `c`, its
// vertices bound to `bone`.
struct Ring {
    glm::vec3 c;
    // The half axes hold direction and size together, so a vertex is simply c + cos(t) * u +
    // sin(t) * v. They should be perpendicular for the ring to be an ellipse with these half
    // sizes.
    glm::vec3 u;
    glm::vec3 v;
    int bone;
};

// Appends pieces to a mesh it doesn't own; both references must outlive it. Indices count from the
// start of the whole mesh, so each piece notes the vertex count before adding its own.
struct Builder {
    HumanoidMesh& m;
    const Outfit& outfit;

    // The five arrays run in parallel and must grow together: a vertex's index is its place in all
    // of them. The normal starts at zero because triangles add to it.
    unsigned vertex(glm::vec3 p, int bone, BodyPart part) {
        m.positions.push_back(p);
        m.normals.push_back(glm::vec3(0.0f));
        m.colors.push_back(outfit.colours[static_cast<size_t>(part)]);
        m.bone.push_back(bone);
        m.part.push_back(part);
        return static_cast<unsigned>(m.positions.size() - 1);
    }

    // A triangle facing away from `inside`; its normal is added to its corners'.
    void triangle(unsigned a, unsigned b, unsigned c, glm::vec3 inside) {
        const glm::vec3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[c];
        // The cross product is left at its full length, twice the triangle's area, so larger faces
        // weigh more in a smoothed normal.
        glm::vec3 n = glm::cross(pb - pa, pc - pa);
        // Callers needn't care about corner order: if the normal points toward `inside`, two
        // corners are swapped and the normal is turned with them. This holds only if `inside` lies
        // behind the face, as it does for convex pieces. A triangle without area keeps its order
        // and adds nothing.
        if (glm::dot(n, (pa + pb + pc) / 3.0f - inside) < 0.0f) {
            std::swap(b, c);
            n = -n;
        }
        m.indices.insert(m.indices.end(), {a, b, c});
        for (const unsigned k : {a, b, c}) m.normals[k] += n;
    }

    // A fan closing a ring, flat, facing away from `inside`.
    void cap(const Ring& r, int sides, BodyPart part, glm::vec3 inside) {
        const unsigned centre = vertex(r.c, r.bone, part);
        // The rim is made anew rather than taken from the loft's last ring, so the cap's normals
        // don't mix with those of the tube and the edge stays sharp. A cap costs `sides` + 1
        // vertices and `sides` triangles.
        const auto first = static_cast<unsigned>(m.positions.size());
        for (int k = 0; k < sides; ++k) {
            const float t = 2.0f * PI * static_cast<float>(k) / static_cast<float>(sides);
            vertex(r.c + std::cos(t) * r.u + std::sin(t) * r.v, r.bone, part);
        }
        for (int k = 0; k < sides; ++k) {
            triangle(centre, first + static_cast<unsigned>(k), first + static_cast<unsigned>((k + 1) % sides), inside);
        }
    }

    // A smooth piece through the rings, closed at either end as asked.
    void loft(const std::vector<Ring>& rings, int sides, BodyPart part, bool close_first = true, bool close_last = true) {
        // Needs at least two rings: `last` would wrap round on an empty list, and a single ring
        // has no axis to tell a cap's inner side. The rings should go in order along the piece.
        const auto start = static_cast<unsigned>(m.positions.size());
        for (const Ring& r : rings) {
            for (int k = 0; k < sides; ++k) {
                const float t = 2.0f * PI * static_cast<float>(k) / static_cast<float>(sides);
                vertex(r.c + std::cos(t) * r.u + std::sin(t) * r.v, r.bone, part);
            }
        }
        // The remainder joins the last side to the first: with 12 sides, k = 12 gives corner 0
        // again, so the tube closes without a doubled seam.
        const auto at = [&](size_t ring, int k) { return start + static_cast<unsigned>(ring * sides + static_cast<size_t>(k % sides)); };
        for (size_t i = 0; i + 1 < rings.size(); ++i) {
            // The inner point is taken afresh for each span, midway between its two centres, so a
            // piece that shifts or bends along its way still gets its faces turned outward.
            const glm::vec3 inside = (rings[i].c + rings[i + 1].c) * 0.5f;
            for (int k = 0; k < sides; ++k) {
                triangle(at(i, k), at(i + 1, k), at(i + 1, k + 1), inside);
                triangle(at(i, k), at(i + 1, k + 1), at(i, k + 1), inside);
            }
        }
        const size_t last = rings.size() - 1;
        const glm::vec3 axis = rings[last].c - rings[0].c;
        // A cap is flat, so its own centre would lie in its plane and tell no side. The point is
        // moved 1% of the axis into the piece, forward from the first ring and back from the last.
        if (close_first) cap(rings[0], sides, part, rings[0].c + axis * 0.01f);
        if (close_last) cap(rings[last], sides, part, rings[last].c - axis * 0.01f);
        // Runs after the caps, so that their vertices are brought to unit length as well.
        smooth(start, static_cast<unsigned>(m.positions.size()));
    }

    // An ellipsoid around `c` whose `up` axis has half length `ry`, from latitude `from` to
    // `to` (radians; ±π/2 at the poles).
    void ellipsoid(glm::vec3 c, glm::vec3 up, float rx, float ry, float rz, int bone, int stacks, int slices, BodyPart part,
                   float from = -PI / 2.0f, float to = PI / 2.0f) {
        up = glm::normalize(up);
        const glm::vec3 x(1.0f, 0.0f, 0.0f);
        // `up` must not lie along x, or this product is zero and can't be normalised. It should
        // also have no x part, as in the calls here, so that the three axes stay perpendicular.
        const glm::vec3 z = glm::normalize(glm::cross(x, up));
        std::vector<Ring> rings;
        for (int i = 0; i <= stacks; ++i) {
            const float lat = from + (to - from) * static_cast<float>(i) / static_cast<float>(stacks);
            // At a pole the cosine falls to zero and the ring would shrink to one point, leaving
            // triangles without area or normal. Keeping 2% of the radius avoids that.
            const float k = std::max(std::cos(lat), 0.02f);
            rings.push_back({c + up * (ry * std::sin(lat)), x * (rx * k), z * (rz * k), bone});
        }
        // An end is capped only where the latitudes stop short of its pole. The hair, from -0.12
        // to π/2, gets a cap under its rim and none at the crown.
        loft(rings, slices, part, from > -PI / 2.0f + 0.01f, to < PI / 2.0f - 0.01f);
    }

    void smooth(unsigned from, unsigned to) {
        for (unsigned k = from; k < to; ++k) {
            const float len = glm::length(m.normals[k]);
            // A vertex whose normals cancelled out, or that no triangle with area touched, gets a
            // plain upward normal instead of a division by zero.
            m.normals[k] = len > 1e-12f ? m.normals[k] / len : glm::vec3(0.0f, 1.0f, 0.0f);
        }
    }

    // A box from `a` to `b`, `w` and `d` half sizes across: the coarse level's pieces.
    void box(int bone, glm::vec3 a, glm::vec3 b, float w, float d, BodyPart part) {
        const glm::vec3 axis = glm::normalize(b - a);
        // The reference must not run along the axis, or the cross product vanishes. Past 0.9 the
        // axis is close to z, so x serves instead. For an upright piece `side` then lies along x
        // and `depth` along z; for one along x, `side` is vertical.
        const glm::vec3 ref = std::abs(axis.z) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
        const glm::vec3 side = glm::normalize(glm::cross(ref, axis)) * w;
        const glm::vec3 depth = glm::normalize(glm::cross(axis, side)) * d;
        const glm::vec3 c = (a + b) * 0.5f;
        const glm::vec3 half = (b - a) * 0.5f;
        // Each row holds the way from the centre to a face, then the two half edges spanning it.
        // Faces don't share corners, which gives 24 vertices and 12 triangles and keeps every face
        // flat.
        const glm::vec3 faces[6][3] = {{half, side, depth},  {-half, depth, side}, {side, depth, half},
                                       {-side, half, depth}, {depth, half, side},  {-depth, side, half}};
        for (const auto& f : faces) {
            const glm::vec3 corners[4] = {c + f[0] - f[1] - f[2], c + f[0] + f[1] - f[2], c + f[0] + f[1] + f[2],
                                          c + f[0] - f[1] + f[2]};
            unsigned v[4];
            for (int i = 0; i < 4; ++i) {
                v[i] = vertex(corners[i], bone, part);
                m.normals[v[i]] = glm::normalize(f[0]);
            }
            // The normal is already right here, but triangle() adds its own unscaled one to it.
            // The value is kept aside and put back, since a box isn't passed to smooth().
            const auto before = m.normals[v[0]];
            triangle(v[0], v[1], v[2], c);
            triangle(v[0], v[2], v[3], c);
            for (const unsigned k : v) m.normals[k] = before;
        }
    }

    // A prism of `sides` faces from `a` to `b`, its half sizes across (`w` one way, `d` the
    // other) `at_a` and `at_b` at either end, smooth round its sides and closed where asked:
    // the far level's rounder pieces.
    void prism(int bone, glm::vec3 a, glm::vec3 b, glm::vec2 at_a, glm::vec2 at_b, BodyPart part, int sides, bool cap_a,
               bool cap_b) {
        const glm::vec3 axis = glm::normalize(b - a);
        const glm::vec3 ref = std::abs(axis.z) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
        const glm::vec3 side = glm::normalize(glm::cross(ref, axis));
        const glm::vec3 depth = glm::normalize(glm::cross(axis, side));
        const glm::vec3 c = (a + b) * 0.5f;
        const auto point = [&](glm::vec3 end, glm::vec2 half, int k) {
            // The half step turns flat sides, not corners, toward ±`side`. With six sides the
            // corners stand at 30°, 90°, 150° and so on, so the piece reaches all of `half.y` but
            // only cos 30° = 0.87 of `half.x`.
            const float t = 2.0f * PI * (static_cast<float>(k) + 0.5f) / static_cast<float>(sides);
            return end + std::cos(t) * half.x * side + std::sin(t) * half.y * depth;
        };
        const auto start = static_cast<unsigned>(m.positions.size());
        for (int k = 0; k < sides; ++k) vertex(point(a, at_a, k), bone, part);
        for (int k = 0; k < sides; ++k) vertex(point(b, at_b, k), bone, part);
        const auto n = static_cast<unsigned>(sides);
        for (unsigned k = 0; k < n; ++k) {
            const unsigned l = (k + 1) % n;
            triangle(start + k, start + n + k, start + n + l, c);
            triangle(start + k, start + n + l, start + l, c);
        }
        for (const bool first : {true, false}) {
            if (!(first ? cap_a : cap_b)) continue;
            const auto ring = static_cast<unsigned>(m.positions.size());
            // The end's corners are added again so that the rim stays sharp against the smooth
            // sides. The fan starts from its first corner and needs no centre: six sides take four
            // triangles.
            for (int k = 0; k < sides; ++k) vertex(first ? point(a, at_a, k) : point(b, at_b, k), bone, part);
            for (unsigned k = 1; k + 1 < n; ++k) triangle(ring, ring + k, ring + k + 1, c);
        }
        smooth(start, static_cast<unsigned>(m.positions.size()));
    }
};

glm::vec3 across_x(float r) { return {r, 0.0f, 0.0f}; }
glm::vec3 across_y(float r) { return {0.0f, r, 0.0f}; }
glm::vec3 across_z(float r) { return {0.0f, 0.0f, r}; }

// The coarsest level: the trunk (down to a coat's hem), the head and its hair (down the back
// when long), each limb a six-sided prism narrowing toward its end, the hands, a skirt, and
// each foot as one box.
void coarse(Builder& b, const HumanoidRig& rig) {
    const Outfit& o = b.outfit;
    constexpr int SIDES = 6;
    // Makes up for part of what the corners cut away: across `side` a six-sided prism reaches 1.08
    // * 0.87 = 0.94 of the half size given.
    constexpr float ROUND = 1.08f;  // a prism's half sizes, for the box's width it replaces
    // The result of find goes straight to rest_position, so the rig must have every bone named
    // here.
    const auto at = [&](const std::string& bone) { return rig.rest_position(rig.find(bone)); };
    const float g = o.girth, top = o.girth * o.puffy;
    const float hw = 0.155f * o.hips * g;
    const glm::vec3 hips = at("Hips"), neck = at("Neck");
    // A coat draws the trunk down to its hem, at the same height as in body(): a coat of 0.4 ends
    // at 0.98 - 0.4 = 0.58.
    const glm::vec3 waist = o.coat > 0.0f ? glm::vec3(hips.x, 0.98f - o.coat, hips.z) : hips;
    const float foot_w = o.coat > 0.0f ? hw * 1.2f * o.puffy : hw;
    // The whole trunk follows the hips at this level, so turns of the spine bones above don't bend
    // it.
    b.prism(rig.find("Hips"), waist, neck, glm::vec2(foot_w, 0.105f * top) * ROUND, glm::vec2(0.17f * o.shoulders * top, 0.1f * top) * ROUND,
            BodyPart::top, SIDES, true, true);
    if (o.skirt) {
        b.prism(rig.find("Hips"), {0.0f, 1.0f, 0.0f}, {0.0f, 0.56f, 0.01f}, {hw * 1.08f, 0.115f * g}, {hw * 1.35f, 0.165f * g},
                BodyPart::bottom, SIDES, false, false);
    }
    const int head = rig.find("Head");
    const glm::vec3 h = at("Head");
    // The skull is open at the top, 0.17 above the joint, because the hair below runs from 0.13 to
    // 0.205 around it and closes over it.
    b.prism(head, h, h + glm::vec3(0.0f, 0.17f * o.head, 0.0f), glm::vec2(0.085f, 0.1f) * o.head * ROUND,
            glm::vec2(0.08f, 0.095f) * o.head * ROUND, BodyPart::skin, SIDES, true, false);
    b.prism(head, h + glm::vec3(0.0f, 0.13f * o.head, 0.01f), h + glm::vec3(0.0f, 0.205f * o.head, 0.01f),
            glm::vec2(0.095f, 0.11f) * o.head * ROUND, glm::vec2(0.08f, 0.095f) * o.head * ROUND, BodyPart::hair, SIDES, false, true);
    if (o.long_hair) {
        // Behind the head (+z in this space, the face being toward -z).
        b.box(head, h + glm::vec3(0.0f, -0.02f, 0.075f) * o.head, h + glm::vec3(0.0f, 0.15f, 0.085f) * o.head, 0.085f * o.head,
              0.035f * o.head, BodyPart::hair);
    }
    for (const std::string side : {"Left", "Right"}) {
        const glm::vec3 arm = at(side + "Arm"), hand = at(side + "Hand");
        // One prism runs from shoulder to wrist and follows the upper arm alone, so a bent elbow
        // doesn't show. The leg below does the same with the thigh.
        b.prism(rig.find(side + "Arm"), arm, hand, glm::vec2(0.055f * top), glm::vec2(0.04f * top), BodyPart::top, SIDES, false, true);
        const float s = arm.x > 0.0f ? 1.0f : -1.0f;
        b.box(rig.find(side + "Hand"), hand, hand + glm::vec3(0.1f * s, 0.0f, 0.0f), 0.025f, 0.045f, BodyPart::skin);
        const glm::vec3 up = at(side + "UpLeg"), foot = at(side + "Foot");
        b.prism(rig.find(side + "UpLeg"), up, foot, glm::vec2(0.08f * g), glm::vec2(0.048f * g), BodyPart::bottom, SIDES, false, true);
        b.box(rig.find(side + "Foot"), foot, at(side + "Toe_End"), 0.05f, 0.04f, BodyPart::shoes);
    }
}

void body(Builder& b, const HumanoidRig& rig, int detail) {
    const Outfit& o = b.outfit;
    // The side count sets most of the cost: a sleeve of six rings with one cap takes 5 * 24 + 12 =
    // 132 triangles at 12 sides, and 77 at 7.
    const int limb = detail == 0 ? 12 : 7;
    const int trunk = detail == 0 ? 16 : 8;
    const auto bone = [&](const std::string& name) { return rig.find(name); };
    const float g = o.girth, top = o.girth * o.puffy;
    const float hw = 0.155f * o.hips * g, sw = 0.17f * o.shoulders * top;
    const int hips = bone("Hips"), spine = bone("Spine"), spine1 = bone("Spine1"), chest = bone("Spine2");

    // The pelvis (trousers or skirt) and the trunk (the top), the trunk over the waistband.
    b.loft({{{0, 0.85f, 0}, across_x(0.13f * o.hips * g), across_z(0.095f * g), hips},
            {{0, 0.94f, 0}, across_x(hw * 1.05f), across_z(0.11f * g), hips},
            {{0, 1.06f, 0}, across_x(hw), across_z(0.105f * g), hips}},
           trunk, BodyPart::bottom);
    // The top starts at 1.02, below the pelvis's upper end at 1.06, and slightly wider: 1.03 of
    // `hw` against about 1.017 there. At 1.16 only half the shoulder factor counts, so shoulders
    // of 1.2 widen the waist by 1.1.
    b.loft({{{0, 1.02f, 0}, across_x(hw * 1.03f * o.puffy), across_z(0.11f * top), spine},
            {{0, 1.16f, 0}, across_x(0.148f * top * (0.5f + 0.5f * o.shoulders)), across_z(0.103f * top), spine1},
            {{0, 1.30f, -0.005f}, across_x(sw * 0.96f), across_z(0.115f * top), chest},
            {{0, 1.42f, 0}, across_x(sw), across_z(0.102f * top), chest},
            {{0, 1.475f, 0.005f}, across_x(sw * 0.55f), across_z(0.07f * top), chest}},
           trunk, BodyPart::top);
    if (o.coat > 0.0f) {
        const float hem = 0.98f - o.coat;
        // The coat follows the hips as one stiff piece and doesn't part with the legs. It starts
        // at 1.08 inside no cap, being open at the top, and widens toward the hem.
        b.loft({{{0, 1.08f, 0}, across_x(hw * 1.07f * o.puffy), across_z(0.115f * top), hips},
                {{0, hem, 0.01f}, across_x(hw * 1.25f * o.puffy), across_z(0.145f * top), hips}},
               trunk, BodyPart::top, false, true);
    }
    if (o.skirt) {
        b.loft({{{0, 1.0f, 0}, across_x(hw * 1.08f), across_z(0.115f * g), hips},
                {{0, 0.56f, 0.01f}, across_x(hw * 1.35f), across_z(0.165f * g), hips}},
               trunk, BodyPart::bottom, false, true);
    }

    // The neck, the head with its ears and nose, and the hair over the crown (lower behind).
    const int neck = bone("Neck"), head = bone("Head");
    const float hs = o.head;
    // Both ends stay open, the lower one sunk in the trunk, which reaches 1.475, and the upper one
    // in the head. The two rings follow different bones, so the neck stretches between them as the
    // head turns.
    b.loft({{{0, 1.42f, 0.01f}, across_x(0.05f), across_z(0.05f), neck}, {{0, 1.61f, 0.01f}, across_x(0.047f), across_z(0.047f), head}},
           limb, BodyPart::skin, false, false);
    // The centre rises with the head's size so that the chin stays put: its height is 1.57 - 0.017
    // * `hs`, or 1.553 at size 1 and 1.550 at 1.2. A larger head grows upward, not into the neck.
    const glm::vec3 face(0.0f, 1.57f + 0.095f * hs, 0.005f);
    b.ellipsoid(face, {0, 1, 0}, 0.082f * hs, 0.112f * hs, 0.098f * hs, head, detail == 0 ? 10 : 6, trunk, BodyPart::skin);
    // The axis leans back by about 24°, so at size 1 the rim lies some 0.04 lower behind than at
    // its middle, and as much higher over the face. The half axes exceed the head's, which keeps
    // the hair outside the skin.
    b.ellipsoid(face + glm::vec3(0.0f, 0.006f, 0.006f), {0.0f, 1.0f, 0.45f}, 0.092f * hs, 0.116f * hs, 0.106f * hs, head,
                detail == 0 ? 6 : 3, trunk, BodyPart::hair, -0.12f, PI / 2.0f);
    if (o.long_hair) {
        b.loft({{face + glm::vec3(0.0f, 0.03f, 0.05f) * hs, across_x(0.088f * hs), across_z(0.06f * hs), head},
                {face + glm::vec3(0.0f, -0.14f, 0.075f) * hs, across_x(0.085f * hs), across_z(0.045f * hs), head},
                {face + glm::vec3(0.0f, -0.22f, 0.085f) * hs, across_x(0.07f * hs), across_z(0.03f * hs), head}},
               limb, BodyPart::hair);
    }
    // The nose and ears are built only at the finest level, as is the thumb further down. The nose
    // starts open at 0.092 before the centre, within the head's 0.098, and ends closed at 0.118.
    if (detail == 0) {
        b.loft({{face + glm::vec3(0.0f, -0.01f, -0.092f) * hs, across_x(0.016f * hs), across_y(0.022f * hs), head},
                {face + glm::vec3(0.0f, -0.03f, -0.118f) * hs, across_x(0.009f * hs), across_y(0.008f * hs), head}},
               6, BodyPart::skin, false, true);
        for (const float x : {-1.0f, 1.0f}) {
            b.ellipsoid(face + glm::vec3(0.082f * x, -0.005f, 0.01f) * hs, {0, 1, 0}, 0.014f * hs, 0.03f * hs, 0.02f * hs, head, 4,
                        8, BodyPart::skin);
        }
    }

    for (const std::string side : {"Left", "Right"}) {
        const int arm = bone(side + "Arm"), fore = bone(side + "ForeArm"), hand = bone(side + "Hand");
        // The sign mirrors the fixed x distances below. Only the arm's height and side come from
        // the rig, so those distances, and the rings where the bone changes, must be kept in step
        // with its joints.
        const float s = rig.rest_position(arm).x > 0.0f ? 1.0f : -1.0f;  // the side the arm lies on
        const float y = rig.rest_position(arm).y;
        // The sleeve from inside the shoulder to the cuff, the hand and its thumb (palm down).
        b.loft({{{0.11f * s, y - 0.01f, 0}, across_y(0.06f * top), across_z(0.06f * top), arm},
                {{0.18f * s, y, 0}, across_y(0.058f * top), across_z(0.056f * top), arm},
                {{0.31f * s, y, 0}, across_y(0.05f * top), across_z(0.05f * top), arm},
                {{0.44f * s, y, 0}, across_y(0.044f * top), across_z(0.044f * top), fore},
                {{0.60f * s, y, 0}, across_y(0.039f * top), across_z(0.039f * top), fore},
                {{0.67f * s, y, 0}, across_y(0.036f * top), across_z(0.036f * top), fore}},
               limb, BodyPart::top, false, true);
        // The wrist starts at 0.655, inside the cuff that ends at 0.67, and passes to the hand's
        // bone at 0.70, so a turning hand leaves no gap at the sleeve.
        b.loft({{{0.655f * s, y, 0}, across_y(0.026f), across_z(0.03f), fore}, {{0.70f * s, y, 0}, across_y(0.024f), across_z(0.034f), hand}},
               limb, BodyPart::skin, false, false);
        b.ellipsoid({0.745f * s, y - 0.004f, 0.0f}, {0, 1, 0}, 0.058f, 0.021f, 0.045f, hand, detail == 0 ? 5 : 3, limb,
                    BodyPart::skin);
        if (detail == 0) {
            b.loft({{{0.70f * s, y - 0.005f, -0.03f}, across_y(0.014f), across_x(0.014f), hand},
                    {{0.735f * s, y - 0.01f, -0.07f}, across_y(0.011f), across_x(0.011f), hand}},
                   6, BodyPart::skin, false, true);
        }

        // The leg in the trousers, its lower rings following the shin.
        const int up = bone(side + "UpLeg"), leg = bone(side + "Leg"), foot = bone(side + "Foot"), toe = bone(side + "ToeBase");
        const float x = rig.rest_position(up).x;
        // The top ring is open inside the pelvis. The bone changes between 0.63 and 0.51, so the
        // knee's bend is taken up by the faces of that span alone.
        b.loft({{{x, 0.96f, 0}, across_x(0.088f * g), across_z(0.092f * g), up},
                {{x, 0.80f, 0}, across_x(0.08f * g), across_z(0.085f * g), up},
                {{x, 0.63f, 0}, across_x(0.064f * g), across_z(0.068f * g), up},
                {{x, 0.51f, 0}, across_x(0.056f * g), across_z(0.06f * g), leg},
                {{x, 0.39f, 0.008f}, across_x(0.056f * g), across_z(0.062f * g), leg},
                {{x, 0.20f, 0}, across_x(0.043f * g), across_z(0.045f * g), leg},
                {{x, 0.11f, 0}, across_x(0.041f * g), across_z(0.043f * g), leg}},
               limb, BodyPart::bottom, false, true);
        // The shoe from heel to toe, the front bending with the toes.
        const int front = detail == 0 ? toe : foot;
        // Each ring's half height nearly equals its centre's height, which sets the sole on the
        // ground: 0.062 - 0.062 = 0 under the ankle, 0.026 - 0.022 = 0.004 at the tip. The ankle
        // ring reaches up to 0.124 and covers the trouser end at 0.11.
        b.loft({{{x, 0.048f, 0.062f}, across_x(0.043f), across_y(0.046f), foot},
                {{x, 0.062f, 0.0f}, across_x(0.05f), across_y(0.062f), foot},
                {{x, 0.05f, -0.08f}, across_x(0.053f), across_y(0.05f), foot},
                {{x, 0.036f, -0.15f}, across_x(0.049f), across_y(0.036f), front},
                {{x, 0.026f, -0.2f}, across_x(0.03f), across_y(0.022f), front}},
               limb, BodyPart::shoes);
    }
}

}  // namespace

HumanoidMesh humanoid_mesh(const HumanoidRig& rig, int detail, const Outfit& outfit) {
    HumanoidMesh m;
    Builder b{m, outfit};
    // Any level from 2 upward gives the coarse body, so a larger number is no error.
    if (detail >= 2) {
        coarse(b, rig);
    } else {
        body(b, rig, detail);
    }
    return m;
}

}  // namespace citygen
