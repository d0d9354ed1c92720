/*
 * Builds the street furniture and lamp models in code from boxes, frustums, struts and blobs, and
 * exports each family as one GLB file. For furniture, build fills one Part per surface at two
 * levels of detail, and furniture_collision supplies a simple solid to go with them. For lamps,
 * the function lamp fills a single Part whose vertex colours tell pole from glass. Both writers
 * gather the names of the nodes they add, then export the scene and read it back against those
 * names, so a write counts as done only when both steps succeed. Models are in metres with y up,
 * the ground at y = 0 except for the wall clock.
 */
#include "tools/citygen/furniture_models.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/citygen/model_mesh.h"
#include "tools/citygen/solid_shapes.h"

namespace citygen {

namespace {

// The values double as material indices, so their order must match the material list in
// write_furniture_models. SURFACES is the count and has to stay last.
enum Surface : unsigned { MATTE, METAL, BAG, GLOW, SURFACES };
using Parts = std::array<Part, SURFACES>;
using glm::vec3;
using glm::vec4;

// Alpha is 1 in these colours; what is see-through gets that from the fm_bag material, not from
// here.
constexpr vec4 GRANITE{0.55f, 0.54f, 0.52f, 1}, CONCRETE{0.72f, 0.70f, 0.66f, 1}, STEEL{0.45f, 0.46f, 0.48f, 1};
constexpr vec4 DARK{0.16f, 0.17f, 0.17f, 1}, WOOD{0.50f, 0.34f, 0.20f, 1}, GREEN{0.13f, 0.26f, 0.18f, 1};
constexpr vec4 BROWN{0.27f, 0.19f, 0.14f, 1}, RED{0.70f, 0.08f, 0.06f, 1}, GREY{0.55f, 0.56f, 0.57f, 1};
constexpr vec4 POSTER{0.86f, 0.84f, 0.78f, 1}, WHITE{0.95f, 0.95f, 0.93f, 1}, YELLOW{0.90f, 0.72f, 0.10f, 1};
constexpr vec4 GLASS{0.70f, 0.78f, 0.80f, 1}, LIGHT{1.0f, 0.85f, 0.6f, 1};

// A bench seat of slats along x at height y, from z0 to z1.
void slats(Part& p, float half, float y, float z0, float z1, int count, float thick, vec4 c) {
    // Each slat fills the middle 80 % of its share. Four slats from -0.25 to 0.2 have a pitch of
    // 0.1125 m, so each is 0.09 m wide with 0.0225 m between them. y is the top face.
    const float step = (z1 - z0) / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const float a = z0 + step * static_cast<float>(i);
        p.box({-half, y - thick, a + step * 0.1f}, {half, y, a + step * 0.9f}, c);
    }
}

// A backrest of slats along x, leaning back from (y0, z0) to (y1, z1).
void backrest(Part& p, float half, float y0, float z0, float y1, float z1, int count, vec4 c) {
    // The slats are upright boxes, and the lean comes from setting each further back than the one
    // below. With three of them, the first covers 0.05 to 0.28 of the height.
    for (int i = 0; i < count; ++i) {
        const float t0 = (static_cast<float>(i) + 0.15f) / static_cast<float>(count);
        const float t1 = (static_cast<float>(i) + 0.85f) / static_cast<float>(count);
        const float ya = y0 + (y1 - y0) * t0, yb = y0 + (y1 - y0) * t1;
        const float za = z0 + (z1 - z0) * t0, zb = z0 + (z1 - z0) * t1;
        // min and max keep the box corners in order whichever way the back leans, and the 0.015 on
        // either side gives an upright backrest some thickness.
        p.box({-half, ya, std::min(za, zb) - 0.015f}, {half, yb, std::max(za, zb) + 0.015f}, c);
    }
}

// Two frames, each 0.12 m in from an end: a leg at the front, one at the back and a rail whose top
// is at seat height.
void bench_legs(Part& p, float half, float seat, float depth, vec4 c) {
    for (const float x : {-half + 0.12f, half - 0.12f}) {
        p.box({x - 0.03f, 0.0f, -depth}, {x + 0.03f, seat, -depth + 0.06f}, c);
        p.box({x - 0.03f, 0.0f, depth - 0.06f}, {x + 0.03f, seat, depth}, c);
        p.box({x - 0.03f, seat - 0.06f, -depth}, {x + 0.03f, seat, depth}, c);
    }
}

// One model at one level: `lod` 0 near, 1 far (fewer facets and no small parts).
void build(std::string_view id, int lod, Parts& p) {
    // An id that matches no branch leaves the parts empty and its node without a mesh, so a new
    // entry in FURNITURE_IDS needs a branch here.
    const bool near = lod == 0;
    // Sides of a round part. Wide ones such as the poster column use twice as many, because their
    // corners show more.
    const int round = near ? 12 : 6;
    if (id == "bench_granite_curved") {
        // Granite blocks along a shallow arc, bowed toward -z.
        const int blocks = near ? 7 : 3;
        for (int i = 0; i < blocks; ++i) {
            const float x0 = -1.5f + 3.0f * static_cast<float>(i) / static_cast<float>(blocks);
            const float x1 = -1.5f + 3.0f * static_cast<float>(i + 1) / static_cast<float>(blocks);
            const float xm = 0.5f * (x0 + x1);
            // 2.25 is the square of the half length 1.5, so the bow is 0.15 m in the middle and
            // falls to nothing at the ends. With three blocks, the outer ones have xm = -1 and 1
            // and a bow of 0.083 m.
            const float bow = 0.15f * (1.0f - (xm * xm) / 2.25f);
            p[MATTE].box({x0, 0.0f, -0.2f - bow}, {x1, 0.48f, 0.3f - bow}, GRANITE);
        }
    } else if (id == "bench_steel_bars" || id == "bench_wood_backrest") {
        const bool steel = id == "bench_steel_bars";
        const vec4 seat = steel ? STEEL : WOOD;
        // A reference, so that the slats land directly in the part whose material suits them.
        Part& slat = steel ? p[METAL] : p[MATTE];
        bench_legs(p[METAL], 0.9f, 0.42f, 0.25f, DARK);
        if (near) {
            slats(slat, 0.9f, 0.45f, -0.25f, 0.2f, steel ? 7 : 4, 0.035f, seat);
            backrest(slat, 0.9f, 0.5f, 0.24f, 0.85f, 0.3f, steel ? 6 : 3, seat);
            // Uprights for the back, at the same x as the leg frames: 0.9 - 0.12 = 0.78. They have
            // to move if bench_legs changes its inset.
            for (const float x : {-0.78f, 0.78f}) p[METAL].box({x - 0.025f, 0.42f, 0.22f}, {x + 0.025f, 0.85f, 0.28f}, DARK);
        } else {
            // Far away, seat and back become two solid boards with nearly the same outline, so the
            // switch between levels does not change the silhouette.
            slat.box({-0.9f, 0.41f, -0.25f}, {0.9f, 0.45f, 0.2f}, seat);
            slat.box({-0.9f, 0.5f, 0.22f}, {0.9f, 0.85f, 0.3f}, seat);
        }
    } else if (id == "bench_granite_block" || id == "bench_concrete_block") {
        const vec4 c = id == "bench_granite_block" ? GRANITE : CONCRETE;
        // The near block stops at 0.42 to leave room for the narrower slab on top; the far one
        // goes to 0.45 itself, so both levels are equally high.
        p[MATTE].box({-0.9f, 0.0f, -0.25f}, {0.9f, near ? 0.42f : 0.45f, 0.25f}, c);
        if (near) p[MATTE].box({-0.88f, 0.42f, -0.23f}, {0.88f, 0.45f, 0.23f}, c);  // eased top edge
    } else if (id == "basket_cylinder") {
        frustum(p[METAL], {0, 0, 0}, 0.05f, 0.05f, 0.1f, 6, DARK);
        frustum(p[METAL], {0, 0.1f, 0}, 0.2f, 0.22f, 0.75f, round, GREEN);
        if (near) frustum(p[METAL], {0, 0.85f, 0}, 0.23f, 0.23f, 0.05f, round, DARK);  // rim
    } else if (id == "basket_bag") {
        // A post with a hoop, the clear bag hanging from it in front.
        p[METAL].box({-0.03f, 0.0f, 0.2f}, {0.03f, 0.95f, 0.25f}, DARK);
        frustum(p[METAL], {0, 0.82f, 0}, 0.2f, 0.2f, 0.03f, round, DARK);
        // The bag reaches from 0.3 to 0.82 m, where the hoop holds it.
        frustum(p[BAG], {0, 0.3f, 0}, 0.13f, 0.19f, 0.52f, round, WHITE);
    } else if (id == "bike_half_moon") {
        // A tube bent in a half circle in the y-z plane.
        const int steps = near ? 10 : 5;
        // The arch rises 0.5 m above its legs and spans 0.3 m to either side. At a quarter turn,
        // sin is 1 and the top lies at 0.5 + 0.3 = 0.8 m.
        for (int i = 0; i < steps; ++i) {
            const float a0 = 3.14159265f * static_cast<float>(i) / static_cast<float>(steps);
            const float a1 = 3.14159265f * static_cast<float>(i + 1) / static_cast<float>(steps);
            strut(p[METAL], {0, 0.5f * std::sin(a0) + 0.3f, 0.3f * std::cos(a0)}, {0, 0.5f * std::sin(a1) + 0.3f, 0.3f * std::cos(a1)},
                  0.03f, 0.03f, near ? 6 : 4, STEEL);
        }
        // The legs end at 0.3 m, where the arch begins and ends.
        for (const float z : {-0.3f, 0.3f}) strut(p[METAL], {0, 0, z}, {0, 0.3f, z}, 0.03f, 0.03f, near ? 6 : 4, STEEL);
    } else if (id == "bike_triangle") {
        const vec3 a{0, 0, -0.35f}, b{0, 0, 0.35f}, top{0, 0.75f, 0.05f};
        strut(p[METAL], a, top, 0.02f, 0.02f, near ? 6 : 4, STEEL);
        strut(p[METAL], b, top, 0.02f, 0.02f, near ? 6 : 4, STEEL);
        // The bar meets the sloping tubes. At 0.3 m, 0.4 of the way up, the tube from b is at z =
        // 0.35 - 0.4 x 0.3 = 0.23.
        if (near) strut(p[METAL], {0, 0.3f, -0.21f}, {0, 0.3f, 0.23f}, 0.015f, 0.015f, 4, STEEL);
    } else if (id == "bollard_thin") {
        frustum(p[METAL], {0, 0, 0}, 0.04f, 0.04f, 1.0f, round, DARK);
        // 2 mm wider than the post, since two surfaces at the same radius would flicker. The bands
        // and posters of other models stand out for the same reason.
        if (near) frustum(p[MATTE], {0, 0.85f, 0}, 0.042f, 0.042f, 0.05f, round, WHITE);  // reflective band
    } else if (id == "bollard_brown") {
        frustum(p[METAL], {0, 0, 0}, 0.05f, 0.045f, 0.92f, round, BROWN);
        blob(p[METAL], {0, 0.94f, 0}, {0.05f, 0.05f, 0.05f}, near ? 4 : 2, round, BROWN);
    } else if (id == "bollard_bevel") {
        p[MATTE].box({-0.08f, 0.0f, -0.08f}, {0.08f, 0.52f, 0.08f}, GRANITE);
        // A four-sided frustum takes its radius to the corners: 0.08 x 1.414 = 0.113 matches the
        // square post below. The far level runs to a point, which saves the small top face.
        frustum(p[MATTE], {0, 0.52f, 0}, 0.113f, near ? 0.04f : 0.0f, 0.08f, 4, GRANITE);
    } else if (id == "bollard_fluted") {
        frustum(p[METAL], {0, 0, 0}, 0.085f, 0.085f, 0.12f, round, DARK);
        frustum(p[METAL], {0, 0.12f, 0}, 0.075f, 0.065f, 0.95f, near ? 16 : 8, DARK);
        frustum(p[METAL], {0, 1.07f, 0}, 0.08f, 0.0f, 0.13f, round, DARK);
    } else if (id == "bollard_rising") {
        frustum(p[METAL], {0, 0, 0}, 0.1f, 0.1f, 0.7f, round, STEEL);
        if (near) frustum(p[MATTE], {0, 0.55f, 0}, 0.102f, 0.102f, 0.07f, round, YELLOW);
        frustum(p[METAL], {0, 0, 0}, 0.17f, 0.17f, 0.02f, round, DARK);  // the ring in the pavement
    } else if (id == "fire_hydrant") {
        frustum(p[METAL], {0, 0, 0}, 0.13f, 0.13f, 0.08f, round, RED);
        frustum(p[METAL], {0, 0.08f, 0}, 0.11f, 0.1f, 0.72f, round, RED);
        frustum(p[METAL], {0, 0.8f, 0}, 0.11f, 0.03f, 0.15f, round, RED);
        if (near) {
            // The side outlets are the same strut mirrored in x.
            for (const float x : {-1.0f, 1.0f}) strut(p[METAL], {0, 0.6f, 0}, {x * 0.2f, 0.6f, 0}, 0.04f, 0.04f, 6, RED);
        }
    } else if (id == "cabinet_green" || id == "cabinet_grey") {
        const bool green = id == "cabinet_green";
        const float hx = green ? 0.45f : 0.4f, hz = green ? 0.18f : 0.17f, h = green ? 1.3f : 1.15f;
        const vec4 c = green ? GREEN : GREY;
        p[METAL].box({-hx, 0.0f, -hz}, {hx, h, hz}, c);
        // The lip adds 0.05 m, bringing the green cabinet to 1.35 m and the grey one to 1.2 m, the
        // heights furniture_collision uses.
        p[METAL].box({-hx - 0.02f, h, -hz - 0.02f}, {hx + 0.02f, h + 0.05f, hz + 0.02f}, c);  // roof lip
        if (near) {
            // Door and lock are on the +z face, which makes that the front.
            p[METAL].box({-0.005f, 0.08f, hz}, {0.005f, h - 0.08f, hz + 0.005f}, DARK);  // door split
            p[METAL].box({0.03f, 0.6f, hz}, {0.06f, 0.7f, hz + 0.02f}, DARK);           // lock
        }
    } else if (id == "morris_column") {
        // Each tier starts where the last one ends: 0.35, then 2.55, then 2.67. A changed height
        // has to be carried on to the tiers above it.
        frustum(p[METAL], {0, 0, 0}, 0.66f, 0.62f, 0.35f, round * 2, GREEN);
        frustum(p[MATTE], {0, 0.35f, 0}, 0.6f, 0.6f, 2.2f, round * 2, POSTER);
        frustum(p[METAL], {0, 2.55f, 0}, 0.64f, 0.64f, 0.12f, round * 2, GREEN);
        blob(p[METAL], {0, 2.67f, 0}, {0.62f, 0.3f, 0.62f}, near ? 4 : 2, round * 2, GREEN);
        if (near) frustum(p[METAL], {0, 2.9f, 0}, 0.06f, 0.0f, 0.1f, 8, GREEN);
    } else if (id == "poster_panel") {
        for (const float x : {-0.55f, 0.55f}) p[METAL].box({x - 0.05f, 0.0f, -0.05f}, {x + 0.05f, 0.8f, 0.05f}, DARK);
        p[METAL].box({-0.68f, 0.8f, -0.09f}, {0.68f, 2.6f, 0.09f}, DARK);
        // The posters are printed paper behind glass: matte, lit by the sun, not glowing.
        for (const float z : {-1.0f, 1.0f}) p[MATTE].box({-0.6f, 0.88f, z * 0.09f - 0.005f}, {0.6f, 2.52f, z * 0.09f + 0.005f}, POSTER);
    } else if (id == "clock_pole") {
        frustum(p[METAL], {0, 0, 0}, 0.12f, 0.08f, 0.3f, round, DARK);
        frustum(p[METAL], {0, 0.3f, 0}, 0.06f, 0.06f, 2.2f, round, DARK);
        p[METAL].box({-0.3f, 2.5f, -0.08f}, {0.3f, 3.0f, 0.08f}, DARK);
        for (const float z : {-1.0f, 1.0f}) p[GLOW].box({-0.22f, 2.53f, z * 0.08f - 0.005f}, {0.22f, 2.97f, z * 0.08f + 0.005f}, WHITE);
    } else if (id == "clock_wall") {
        // On a wall at z = 0, the clock held out toward +z.
        p[METAL].box({-0.08f, -0.15f, 0.0f}, {0.08f, 0.15f, 0.04f}, DARK);
        p[METAL].box({-0.02f, -0.02f, 0.04f}, {0.02f, 0.02f, 0.45f}, DARK);
        // A strut this short and thick serves as a drum, with its round faces toward -x and +x.
        strut(p[METAL], {-0.08f, 0, 0.55f}, {0.08f, 0, 0.55f}, 0.3f, 0.3f, round * 2, DARK);
        // Longer than the drum by 0.01 m at each end and 0.04 m smaller in radius, so a lit dial
        // shows on both faces inside a dark rim.
        strut(p[GLOW], {-0.09f, 0, 0.55f}, {0.09f, 0, 0.55f}, 0.26f, 0.26f, round * 2, WHITE);
    } else if (id == "bus_shelter") {
        // Posts, a back panel 0.6 m behind the origin, a side panel, the roof, a bench, the light.
        for (const float x : {-1.9f, 1.9f}) {
            // The rear posts carry the outline and stay at both levels, while the front ones are
            // dropped far away.
            p[METAL].box({x - 0.04f, 0.0f, -0.64f}, {x + 0.04f, 2.4f, -0.56f}, STEEL);
            if (near) p[METAL].box({x - 0.04f, 0.0f, 0.36f}, {x + 0.04f, 2.4f, 0.44f}, STEEL);
        }
        // Panes go into the BAG part because its material is the translucent one.
        p[BAG].box({-1.86f, 0.1f, -0.62f}, {1.86f, 2.35f, -0.58f}, GLASS);
        p[BAG].box({1.88f, 0.1f, -0.56f}, {1.92f, 2.35f, 0.2f}, GLASS);
        p[METAL].box({-1.95f, 2.4f, -0.75f}, {1.95f, 2.5f, 0.75f}, STEEL);
        p[MATTE].box({-1.2f, 0.44f, -0.56f}, {0.6f, 0.48f, -0.25f}, WOOD);
        if (near) {
            for (const float x : {-1.1f, 0.5f}) p[METAL].box({x - 0.03f, 0.0f, -0.5f}, {x + 0.03f, 0.44f, -0.3f}, DARK);
            p[GLOW].box({-1.5f, 2.37f, -0.3f}, {1.5f, 2.4f, -0.2f}, LIGHT);
        }
    } else if (id == "bus_stop_pole") {
        frustum(p[METAL], {0, 0, 0}, 0.05f, 0.045f, 2.9f, round, GREY);
        p[MATTE].box({-0.02f, 2.3f, -0.3f}, {0.02f, 2.85f, 0.3f}, WHITE);  // the stop's flag
        if (near) {
            // Thicker than the flag by 5 mm on each face, so that the stripe shows from both
            // sides.
            p[MATTE].box({-0.025f, 2.7f, -0.29f}, {0.025f, 2.83f, 0.29f}, GREEN);
            p[METAL].box({0.05f, 1.2f, -0.2f}, {0.12f, 1.7f, 0.2f}, GREY);  // the timetable case
        }
    }
}

}  // namespace

// These solids are kept by hand next to the shapes in build, and nothing ties the two together. A
// model that changes size there needs its numbers changed here too.
FurnitureCollision furniture_collision(std::string_view id) {
    using C = FurnitureCollision;
    // Full sizes first, then the centre. A solid standing on the ground therefore has its centre
    // at about half its height.
    const auto box = [](float sx, float sy, float sz, float cx, float cy, float cz) { return C{C::BOX, sx, sy, sz, 0, 0, cx, cy, cz}; };
    const auto cyl = [](float r, float h, float cy) { return C{C::CYLINDER, 0, 0, 0, r, h, 0, cy, 0}; };
    if (id == "bench_granite_curved") return box(3.0f, 0.5f, 0.6f, 0, 0.25f, 0.05f);
    if (id == "bench_steel_bars" || id == "bench_wood_backrest") return box(1.8f, 0.85f, 0.6f, 0, 0.42f, 0);
    if (id == "bench_granite_block" || id == "bench_concrete_block") return box(1.8f, 0.45f, 0.5f, 0, 0.22f, 0);
    if (id == "basket_cylinder") return cyl(0.22f, 0.9f, 0.45f);
    if (id == "bollard_thin" || id == "bollard_brown") return cyl(0.05f, 1.0f, 0.5f);
    if (id == "bollard_bevel") return box(0.16f, 0.6f, 0.16f, 0, 0.3f, 0);
    if (id == "bollard_fluted") return box(0.16f, 1.2f, 0.16f, 0, 0.6f, 0);
    if (id == "bollard_rising") return cyl(0.1f, 0.7f, 0.35f);
    if (id == "fire_hydrant") return cyl(0.12f, 0.95f, 0.47f);
    if (id == "cabinet_green") return box(0.9f, 1.35f, 0.38f, 0, 0.67f, 0);
    if (id == "cabinet_grey") return box(0.8f, 1.2f, 0.36f, 0, 0.6f, 0);
    if (id == "morris_column") return cyl(0.62f, 3.0f, 1.5f);
    // Reaches down to the ground, so the gap between the two legs is closed as well.
    if (id == "poster_panel") return box(1.36f, 2.6f, 0.2f, 0, 1.3f, 0);
    // Follows the pole alone; the clock case, from 2.5 m up, sticks out beyond it.
    if (id == "clock_pole") return cyl(0.08f, 3.0f, 1.5f);
    // Covers just the back panel, from z = -0.7 to -0.5, which leaves the space under the roof
    // open to walk into.
    if (id == "bus_shelter") return box(3.9f, 2.5f, 0.2f, 0, 1.25f, -0.6f);
    if (id == "bus_stop_pole") return cyl(0.05f, 2.9f, 1.45f);
    // Reached by ids without an entry above, such as basket_bag, both bike stands and clock_wall.
    return {};
}

// Adds up to three nodes per id: _lod0, _lod1 and, where there is a solid, _collision. All sit at
// the origin, so a reader picks them by name.
bool write_furniture_models(const std::filesystem::path& data_dir) {
    SceneBuild b({{"fm_matte", {0.7f, 0.7f, 0.7f, 1}},
                  {"fm_metal", {0.5f, 0.5f, 0.52f, 1}},
                  {"fm_bag", {1.0f, 1.0f, 1.0f, 0.55f}},
                  {"fm_glow", {1.0f, 0.51f, 0.12f, 1}}});
    std::vector<std::string> names;
    for (const std::string_view id : FURNITURE_IDS) {
        for (int lod = 0; lod < 2; ++lod) {
            Parts parts;
            build(id, lod, parts);
            const std::string name = std::string(id) + "_lod" + std::to_string(lod);
            std::vector<unsigned> meshes;
            for (unsigned s = 0; s < SURFACES; ++s) {
                // Surfaces a model does not use are skipped. s is passed on as the material index,
                // which is why the enum and the material list must agree.
                if (!parts[s].mesh.empty()) meshes.push_back(b.mesh(parts[s].mesh, name, s, parts[s].colors));
            }
            b.node(name, {0, 0, 0}, meshes);
            names.push_back(name);
        }
        const FurnitureCollision c = furniture_collision(id);
        // Leaves out the collision node and its name, so the read-back does not look for one.
        if (c.kind == FurnitureCollision::NONE) continue;
        Part solid;
        if (c.kind == FurnitureCollision::BOX) {
            solid.box({c.cx - 0.5f * c.sx, c.cy - 0.5f * c.sy, c.cz - 0.5f * c.sz}, {c.cx + 0.5f * c.sx, c.cy + 0.5f * c.sy, c.cz + 0.5f * c.sz}, GREY);
        } else {
            // A frustum starts at its base, while the record holds the centre, hence half the
            // height is taken off: 1.5 - 1.5 = 0 for clock_pole.
            frustum(solid, {c.cx, c.cy - 0.5f * c.height, c.cz}, c.radius, c.radius, c.height, 8, GREY);
        }
        const std::string name = std::string(id) + "_collision";
        b.node(name, {0, 0, 0}, {b.mesh(solid.mesh, name, MATTE)});
        names.push_back(name);
    }
    // The pointers are taken only once names is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<const char*> nodes;
    for (const std::string& n : names) nodes.push_back(n.c_str());
    return export_glb(*b.finish(), data_dir, FURNITURE_MODEL) && model_reads_back(data_dir, FURNITURE_MODEL, nodes);
}

namespace {

// Both lamp colours are white and differ only in alpha, which here marks the kind of part and not
// how see-through it is.
constexpr vec4 POLE{1, 1, 1, 1};      // takes the pole colour
constexpr vec4 LAMP_GLASS{1, 1, 1, 0};  // glows at night

// A luminaire hanging at the end of an arm: a flat housing with its glass under it.
void luminaire(Part& p, vec3 at, float half_x, float half_z) {
    // The housing lies 0.02 to 0.14 m above the given point and the glass straddles it, 15 %
    // smaller so that the housing frames it.
    p.box({at.x - half_x, at.y + 0.02f, at.z - half_z}, {at.x + half_x, at.y + 0.14f, at.z + half_z}, POLE);
    p.box({at.x - half_x * 0.85f, at.y - 0.02f, at.z - half_z * 0.85f}, {at.x + half_x * 0.85f, at.y + 0.02f, at.z + half_z * 0.85f}, LAMP_GLASS);
}

// A lantern standing at `at` (its foot): glass body and a cap.
void lantern(Part& p, vec3 at, float r, float h, int sides) {
    // The glass widens upward from 0.6 r to r, and the cap overhangs it by a tenth. The whole
    // lantern is h + 0.12 m high.
    frustum(p, at, r * 0.6f, r, h, sides, LAMP_GLASS);
    frustum(p, at + vec3(0, h, 0), r * 1.1f, 0.02f, 0.12f, sides, POLE);
}

// The heads of the table: single, and the twin models' second head at +z.
void lamp(std::string_view name, bool twin, Part& p) {
    const int n = 8;
    if (name == "mast_top") {
        frustum(p, {0, 0, 0}, 0.1f, 0.06f, 7.9f, n, POLE);
        // A single head hangs toward -z, the side that a lamp's heading turns to the road. The
        // twin repeats it at +z.
        for (const float side : twin ? std::vector<float>{-1.0f, 1.0f} : std::vector<float>{-1.0f}) {
            // The arm runs from the pole toward either side, so min and max put the lower z in the
            // first corner.
            p.box({-0.03f, 7.82f, std::min(0.0f, side * 0.4f)}, {0.03f, 7.88f, std::max(0.0f, side * 0.4f)}, POLE);
            luminaire(p, {0, 7.85f - 0.1f, side * 0.45f}, 0.14f, 0.2f);
        }
    } else if (name == "mast_arm") {
        frustum(p, {0, 0, 0}, 0.11f, 0.07f, 8.0f, n, POLE);
        for (const float side : twin ? std::vector<float>{-1.0f, 1.0f} : std::vector<float>{-1.0f}) {
            strut(p, {0, 7.7f, 0}, {0, 7.95f, side * 1.2f}, 0.04f, 0.03f, 6, POLE);
            // The housing begins at 1.5 - 0.32 = 1.18 m, just short of the arm's tip at 1.2 m, so
            // the two overlap and no gap shows.
            luminaire(p, {0, 7.8f, side * 1.5f}, 0.16f, 0.32f);
        }
    } else if (name == "mast_bent") {
        frustum(p, {0, 0, 0}, 0.11f, 0.07f, 7.3f, n, POLE);
        // Each piece starts at the point and radius where the last one ended, which keeps the bend
        // closed.
        strut(p, {0, 7.3f, 0}, {0, 7.8f, -0.4f}, 0.07f, 0.06f, n, POLE);
        strut(p, {0, 7.8f, -0.4f}, {0, 7.9f, -1.2f}, 0.06f, 0.05f, n, POLE);
        luminaire(p, {0, 7.75f, -1.45f}, 0.15f, 0.3f);
    } else if (name == "pixel") {
        p.box({-0.08f, 0.0f, -0.08f}, {0.08f, 8.5f, 0.08f}, POLE);
        for (const float side : twin ? std::vector<float>{-1.0f, 1.0f} : std::vector<float>{-1.0f}) {
            p.box({-0.1f, 8.38f, side > 0 ? 0.08f : -0.75f}, {0.1f, 8.5f, side > 0 ? 0.75f : -0.08f}, POLE);
            // Lies right under the arm, its top at the arm's lower face of 8.38 m, and starts away
            // from the pole.
            p.box({-0.08f, 8.33f, side > 0 ? 0.25f : -0.7f}, {0.08f, 8.38f, side > 0 ? 0.7f : -0.25f}, LAMP_GLASS);
        }
    } else if (name == "post_top") {
        frustum(p, {0, 0, 0}, 0.07f, 0.05f, 3.1f, n, POLE);
        lantern(p, {0, 3.1f, 0}, 0.2f, 0.3f, n);
    } else if (name == "corolle") {
        frustum(p, {0, 0, 0}, 0.07f, 0.05f, 3.3f, n, POLE);
        // The glass opens upward like a cup, from 0.08 to 0.4 m, and the lid above it is slightly
        // wider.
        frustum(p, {0, 3.3f, 0}, 0.08f, 0.4f, 0.15f, 12, LAMP_GLASS);
        frustum(p, {0, 3.45f, 0}, 0.42f, 0.3f, 0.05f, 12, POLE);
    } else if (name == "graslin") {
        // A cast pole with a stepped base and a six-sided lantern.
        frustum(p, {0, 0, 0}, 0.22f, 0.16f, 0.8f, n, POLE);
        // The shaft is thinner than the base it stands on, which makes the step. 0.8 + 6.1 + 0.1
        // puts the lantern's foot at 7.0 m.
        frustum(p, {0, 0.8f, 0}, 0.1f, 0.07f, 6.1f, n, POLE);
        frustum(p, {0, 6.9f, 0}, 0.12f, 0.12f, 0.1f, 6, POLE);
        lantern(p, {0, 7.0f, 0}, 0.3f, 0.6f, 6);
    } else if (name == "projector") {
        frustum(p, {0, 0, 0}, 0.14f, 0.09f, 8.6f, n, POLE);
        p.box({-0.25f, 8.3f, -0.45f}, {0.25f, 8.65f, -0.1f}, POLE);
        // The glass is a thin plate on the -z face of the housing, so this lamp shines sideways
        // and not down.
        p.box({-0.2f, 8.32f, -0.47f}, {0.2f, 8.6f, -0.45f}, LAMP_GLASS);
    } else if (name == "wall_lantern") {
        // On a wall at z = 0, held out toward -z.
        p.box({-0.1f, 4.25f, -0.03f}, {0.1f, 4.6f, 0.0f}, POLE);
        strut(p, {0, 4.45f, 0}, {0, 4.5f, -0.65f}, 0.025f, 0.02f, 6, POLE);
        // The glass spans 4.05 to 4.35 m and the cap ends at 4.47 m, just under the end of the arm
        // at 4.5 m. The mounting height is part of the model, so its origin stays at ground level.
        lantern(p, {0, 4.05f, -0.65f}, 0.15f, 0.3f, 6);
    } else if (name == "facade") {
        p.box({-0.08f, 5.85f, -0.03f}, {0.08f, 6.1f, 0.0f}, POLE);
        strut(p, {0, 6.0f, 0}, {0, 6.0f, -0.7f}, 0.03f, 0.03f, 6, POLE);
        luminaire(p, {0, 5.9f, -0.9f}, 0.12f, 0.25f);
    } else if (name == "bollard") {
        frustum(p, {0, 0, 0}, 0.1f, 0.1f, 0.8f, n, POLE);
        frustum(p, {0, 0.8f, 0}, 0.09f, 0.09f, 0.15f, n, LAMP_GLASS);
        frustum(p, {0, 0.95f, 0}, 0.11f, 0.08f, 0.05f, n, POLE);
    } else if (name == "globe") {
        frustum(p, {0, 0, 0}, 0.08f, 0.05f, 3.6f, n, POLE);
        // Its centre is one radius above the pole's top: 3.6 + 0.25 = 3.85.
        blob(p, {0, 3.85f, 0}, {0.25f, 0.25f, 0.25f}, 5, 10, LAMP_GLASS);
    } else if (name == "inground") {
        frustum(p, {0, 0, 0}, 0.16f, 0.16f, 0.03f, 10, POLE);
        frustum(p, {0, 0.03f, 0}, 0.12f, 0.12f, 0.02f, 10, LAMP_GLASS);
    } else if (name == "cube_lantern") {
        frustum(p, {0, 0, 0}, 0.07f, 0.06f, 3.95f, n, POLE);
        p.box({-0.2f, 3.95f, -0.2f}, {0.2f, 4.35f, 0.2f}, LAMP_GLASS);
        p.box({-0.22f, 4.35f, -0.22f}, {0.22f, 4.4f, 0.22f}, POLE);
    }
}

}  // namespace

// Lamps get neither a far level nor a collision solid: one node per name, and a second with _twin
// for those listed in TWIN_LAMPS.
bool write_lamp_models(const std::filesystem::path& data_dir) {
    // A single material is enough because the vertex colours separate pole and glass.
    SceneBuild b({{"lampadaire", {0.8f, 0.8f, 0.8f, 1}}});
    std::vector<std::string> names;
    for (const std::string_view name : LAMP_NAMES) {
        for (const bool twin : {false, true}) {
            bool has_twin = false;
            // A name may be listed as a twin only if its branch in lamp looks at the twin flag;
            // otherwise the second node would be a copy of the first.
            for (const std::string_view t : TWIN_LAMPS) has_twin = has_twin || t == name;
            if (twin && !has_twin) continue;
            Part p;
            lamp(name, twin, p);
            const std::string node = std::string(name) + (twin ? "_twin" : "");
            b.node(node, {0, 0, 0}, {b.mesh(p.mesh, node, 0, p.colors)});
            names.push_back(node);
        }
    }
    std::vector<const char*> nodes;
    for (const std::string& n : names) nodes.push_back(n.c_str());
    // The file is read back only if the export succeeded.
    return export_glb(*b.finish(), data_dir, LAMP_MODEL) && model_reads_back(data_dir, LAMP_MODEL, nodes);
}

}  // namespace citygen
