/*
 * Builds one bus section from boxes, a lofted roof and wheels, sorted by surface into the caller's
 * `BusSectionBuild`. `add_bus_section` settles the heights and the axle positions first, then cuts
 * the door and arch openings out of each side with `stretches` and fills in what is left. Painted
 * geometry goes through `Painter`, which keeps a part number and a tone beside each vertex it
 * adds; glass goes straight into its mesh and gets neither. The section is centred on z = 0 with
 * its front toward -z, and its wheels stand on y = 0.
 */
#include "tools/citygen/transit_bus_body.h"

#include <algorithm>
#include <cmath>

namespace citygen {

namespace {

constexpr float WALL = 0.12f;
constexpr float DOOR_WIDTH = 1.3f;
constexpr float ARCH = 0.62f;         // m either side of an axle the wheel arch opens
// Has to clear the wheel: a radius of 0.5 m reaches 1.0 m, and the liner's crown starts at 1.04 m.
constexpr float ARCH_TOP = 1.08f;
constexpr float ROOF_RADIUS = 0.28f;
constexpr float PILLAR_PITCH = 1.35f;  // m between the side windows' pillars

// Adds to one surface, each vertex with its part and tone.
struct Painter {
    BusSectionBuild& b;

    // Call it straight after adding geometry, with `from` the vertex count before. The resizes
    // bring both lists to that count, so the new entries line up with the new vertices and the
    // lists end as long as the positions.
    void mark(BusSurface s, size_t from, BusBodyPart part, float v) {
        const size_t n = b.mesh[s].positions.size();
        b.uvs[s].resize(from);
        b.tones[s].resize(from);
        for (size_t k = from; k < n; ++k) {
            b.uvs[s].push_back({static_cast<float>(part), v});
            b.tones[s].push_back(bus_tone(part));
        }
    }
    void box(BusSurface s, glm::vec3 lo, glm::vec3 hi, BusBodyPart part, float v = 0.0f) {
        // Drops boxes that are empty or inverted on an axis, so callers can pass spans that shrank
        // to nothing. It also means lo and hi must come in order, or the box silently vanishes.
        if (hi.x - lo.x < 1e-4f || hi.y - lo.y < 1e-4f || hi.z - lo.z < 1e-4f) return;
        const size_t from = b.mesh[s].positions.size();
        b.mesh[s].box(lo, hi);
        mark(s, from, part, v);
    }
    // A coloured part's faces, each of its colours standing for one of two parts.
    void part(BusSurface s, const Part& p, BusBodyPart first, BusBodyPart second = BUS_PAINT) {
        const size_t from = b.mesh[s].positions.size();
        MeshBuild& m = b.mesh[s];
        const auto base = static_cast<unsigned>(from);
        m.positions.insert(m.positions.end(), p.mesh.positions.begin(), p.mesh.positions.end());
        m.normals.insert(m.normals.end(), p.mesh.normals.begin(), p.mesh.normals.end());
        // The part's indices count from its own first vertex, so they are shifted past the
        // vertices already here.
        for (const unsigned k : p.mesh.indices) m.indices.push_back(base + k);
        mark(s, from, first, 0.0f);
        for (size_t k = 0; k < p.colors.size(); ++k) {
            // The colour is only a marker here: red above 0.5 picks `second`, anything else keeps
            // `first`. The tone that is stored comes from `bus_tone`.
            if (p.colors[k].r > 0.5f) {
                b.uvs[s][from + k].x = static_cast<float>(second);
                b.tones[s][from + k] = bus_tone(second);
            }
        }
    }
    // The sign face: its u across from the viewer's left (+x, the bus facing -z) to right.
    void sign(glm::vec3 lo, glm::vec3 hi) {
        const size_t from = b.mesh[BUS_SIGN_SURFACE].positions.size();
        b.mesh[BUS_SIGN_SURFACE].box(lo, hi);
        mark(BUS_SIGN_SURFACE, from, BUS_SIGN, 0.0f);
        for (size_t k = from; k < b.mesh[BUS_SIGN_SURFACE].positions.size(); ++k) {
            const glm::vec3 p = b.mesh[BUS_SIGN_SURFACE].positions[k];
            const float u = (hi.x - p.x) / (hi.x - lo.x), v = (p.y - lo.y) / (hi.y - lo.y);
            // The part number and the position share one float: u runs from 6.6 at +x to 7.4 at
            // -x, so rounding it still gives BUS_SIGN (7).
            b.uvs[BUS_SIGN_SURFACE][k] = {static_cast<float>(BUS_SIGN) - 0.4f + 0.8f * u, v};
        }
    }
};

// Where the wheels stand: each axle moved clear of the doors' openings.
std::vector<float> axles_of(const VehicleSectionPlan& s) {
    const float hz = s.length * 0.5f;
    std::vector<float> out;
    for (const float from_front : s.axles) {
        float z = -hz + from_front;
        for (const float d : s.doors) {
            // Half the door, half the arch and 2 cm between them: 0.65 + 0.62 + 0.02 = 1.29 m. In
            // the 9.6 m BwFront, the axle 7.8 m from the front starts at z = 3.0, only 0.4 m from
            // the door at 2.6, and moves to 3.89.
            const float clear = DOOR_WIDTH * 0.5f + ARCH + 0.02f;
            if (std::abs(z - d) < clear) z = d + (z < d ? -clear : clear);
        }
        // Keeps the whole arch at least 0.1 m inside the section's ends. std::clamp needs its
        // bounds in order, so a section must be at least 1.44 m long.
        out.push_back(std::clamp(z, -hz + ARCH + 0.1f, hz - ARCH - 0.1f));
    }
    return out;
}

// The stretches of [z0, z1] left once the spans given are cut out.
std::vector<std::array<float, 2>> stretches(float z0, float z1, std::vector<std::array<float, 2>> cuts) {
    // Sorted by start, so one sweep is enough; the cuts are taken by value because of this.
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::array<float, 2>> out;
    float z = z0;
    for (const auto& c : cuts) {
        if (c[0] > z) out.push_back({z, std::min(c[0], z1)});
        // The max keeps z from stepping back when a cut lies inside an earlier one. For -6 to 6
        // with cuts -5.25 to -3.95 and 3.25 to 4.55, the result is -6 to -5.25, -3.95 to 3.25 and
        // 4.55 to 6.
        z = std::max(z, c[1]);
    }
    if (z1 > z) out.push_back({z, z1});
    return out;
}

}  // namespace

glm::vec4 bus_tone(BusBodyPart part) {
    switch (part) {
    case BUS_PAINT: return {0.93f, 0.94f, 0.95f, 1.0f};
    case BUS_BAND: return {0.05f, 0.055f, 0.06f, 1.0f};
    case BUS_DOOR: return {0.90f, 0.91f, 0.92f, 1.0f};
    case BUS_DOOR_GLAZING: return {0.10f, 0.12f, 0.14f, 1.0f};
    case BUS_ROOF: return {0.80f, 0.81f, 0.83f, 1.0f};
    case BUS_SKIRT: return {0.12f, 0.12f, 0.13f, 1.0f};
    case BUS_FRONT: return {0.06f, 0.065f, 0.07f, 1.0f};
    case BUS_STRIPE: return {0.0f, 0.58f, 0.34f, 1.0f};
    case BUS_SIGN: return {0.02f, 0.02f, 0.025f, 1.0f};
    case BUS_LAMP: return {0.95f, 0.93f, 0.85f, 1.0f};
    case BUS_TAIL: return {0.75f, 0.05f, 0.04f, 1.0f};
    case BUS_TYRE: return {0.04f, 0.04f, 0.045f, 1.0f};
    case BUS_HUB: return {0.55f, 0.56f, 0.58f, 1.0f};
    case BUS_SEAT: return {0.10f, 0.28f, 0.42f, 1.0f};
    case BUS_FLOOR: return {0.30f, 0.31f, 0.33f, 1.0f};
    // The count of parts, not a part itself; it falls through to plain white.
    case BUS_PARTS: break;
    }
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

void add_bus_section(BusSectionBuild& b, const VehicleModelPlan& v, const VehicleSectionPlan& s, bool rear, int detail) {
    Painter paint{b};
    const float hw = v.width * 0.5f, hz = s.length * 0.5f, in = hw - WALL;
    const float floor = v.floor, top = v.height;
    // With a floor at 0.34 m and a height of 3.2 m: belt 1.24, window top min(2.85, 2.39) = 2.39,
    // eaves 2.64. The min leaves at least 0.35 m over the windows on a low body.
    const float belt = floor + 0.9f, window_top = std::min(top - 0.35f, floor + 2.05f), eaves = window_top + 0.25f;
    const float stripe = floor + 0.3f;
    // The far level is four stacked boxes, without openings, wheels, sign or lamps.
    if (detail == 2) {
        paint.box(BUS_BODY_SURFACE, {-hw, 0.3f, -hz}, {hw, stripe, hz}, BUS_STRIPE);
        paint.box(BUS_BODY_SURFACE, {-hw, stripe, -hz}, {hw, belt, hz}, BUS_PAINT);
        b.mesh[BUS_GLASS_SURFACE].box({-hw, belt, -hz}, {hw, window_top, hz});
        paint.box(BUS_BODY_SURFACE, {-hw, window_top, -hz}, {hw, top, hz}, BUS_ROOF);
        return;
    }
    const std::vector<float> axles = axles_of(s);
    // The underframe between the arches, the roof.
    paint.box(BUS_BODY_SURFACE, {-in, 0.3f, -hz}, {in, floor, hz}, BUS_SKIRT);
    Part roof;
    // Black throughout, so `Painter::part` reads every vertex as BUS_ROOF.
    loft(roof, {{-hz, roof_section(hw, eaves, top, ROOF_RADIUS, 3)}, {hz, roof_section(hw, eaves, top, ROOF_RADIUS, 3)}}, true, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    paint.part(BUS_BODY_SURFACE, roof, BUS_ROOF);
    for (const float side : {-1.0f, 1.0f}) {
        // x0 is the smaller x on either side, as `Painter::box` requires.
        const float x0 = side > 0 ? in : -hw, x1 = side > 0 ? hw : -in;
        // With doors on the right only, the -x side gets an unbroken wall. The axles were still
        // moved clear of the doors, so the arches match on both sides.
        std::vector<float> doors = side > 0 || !v.doors_right_only ? s.doors : std::vector<float>{};
        std::sort(doors.begin(), doors.end());
        std::vector<std::array<float, 2>> door_spans, arch_spans;
        for (const float d : doors) door_spans.push_back({d - DOOR_WIDTH * 0.5f, d + DOOR_WIDTH * 0.5f});
        for (const float a : axles) arch_spans.push_back({a - ARCH, a + ARCH});
        std::vector<std::array<float, 2>> low_cuts = door_spans;
        low_cuts.insert(low_cuts.end(), arch_spans.begin(), arch_spans.end());
        // Below the belt: the green stripe at the foot, white above it, the arches cut out.
        for (const auto& [z0, z1] : stretches(-hz, hz, low_cuts)) {
            paint.box(BUS_BODY_SURFACE, {x0, 0.3f, z0}, {x1, stripe, z1}, BUS_STRIPE);
            paint.box(BUS_BODY_SURFACE, {x0, stripe, z0}, {x1, belt, z1}, BUS_PAINT);
        }
        for (const auto& [z0, z1] : arch_spans) {
            paint.box(BUS_BODY_SURFACE, {x0, ARCH_TOP, z0}, {x1, belt, z1}, BUS_PAINT);
            // The arch's liner: its inner wall and its crown over the wheel.
            const float liner = side > 0 ? hw - 0.42f : -hw + 0.38f;
            // `liner` is the panel's lower x, hence the two offsets: with its 0.04 m thickness,
            // the inner face lies 0.42 m in from the body's side on both sides.
            paint.box(BUS_BODY_SURFACE, {liner, 0.3f, z0}, {liner + 0.04f, ARCH_TOP, z1}, BUS_SKIRT);
            paint.box(BUS_BODY_SURFACE, {side > 0 ? liner : x0, ARCH_TOP - 0.04f, z0}, {side > 0 ? x1 : liner + 0.04f, ARCH_TOP, z1}, BUS_SKIRT);
        }
        // The window band, its pillars, and the panel over it.
        for (const auto& [z0, z1] : stretches(-hz, hz, door_spans)) {
            // The glass is set in 2 cm and the pillars 1 cm, so the pillars stand proud of it and
            // their faces don't coincide.
            b.mesh[BUS_GLASS_SURFACE].box({x0 + 0.02f, belt, z0}, {x1 - 0.02f, window_top, z1});
            // Rounds to the pane count nearest the pitch: a 3.7 m stretch gives 2.74, so 3 panes
            // and 4 pillars. At least one pane keeps the division below valid.
            const int panes = std::max(1, static_cast<int>(std::lround((z1 - z0) / PILLAR_PITCH)));
            for (int k = 0; k <= panes; ++k) {
                const float z = z0 + (z1 - z0) * static_cast<float>(k) / static_cast<float>(panes);
                // Clamped to the stretch, so the end pillars are half as wide and don't reach into
                // a door opening.
                paint.box(BUS_BODY_SURFACE, {x0 + 0.01f, belt, std::max(z0, z - 0.06f)}, {x1 - 0.01f, window_top, std::min(z1, z + 0.06f)}, BUS_BAND);
            }
            paint.box(BUS_BODY_SURFACE, {x0, window_top, z0}, {x1, eaves, z1}, BUS_PAINT);
        }
        // The doors: two leaves each, white framed and glazed, under a white lintel.
        for (const auto& [d0, d1] : door_spans) {
            const float mid = (d0 + d1) * 0.5f;
            for (const float way : {-1.0f, 1.0f}) {
                // The leaves meet with a 2 cm gap at the middle of the opening.
                const float l0 = way < 0 ? d0 : mid + 0.01f, l1 = way < 0 ? mid - 0.01f : d1;
                // `way` goes into v on all four pieces of a leaf, so they carry the same sliding
                // direction; the lintel keeps 0.
                paint.box(BUS_BODY_SURFACE, {x0 + 0.03f, floor, l0}, {x1 - 0.03f, floor + 0.55f, l1}, BUS_DOOR, way);
                paint.box(BUS_BODY_SURFACE, {x0 + 0.04f, floor + 0.55f, l0 + 0.04f}, {x1 - 0.04f, window_top, l1 - 0.04f}, BUS_DOOR_GLAZING, way);
                paint.box(BUS_BODY_SURFACE, {x0 + 0.03f, floor + 0.55f, l0}, {x1 - 0.03f, window_top, l0 + 0.04f}, BUS_DOOR, way);
                paint.box(BUS_BODY_SURFACE, {x0 + 0.03f, floor + 0.55f, l1 - 0.04f}, {x1 - 0.03f, window_top, l1}, BUS_DOOR, way);
            }
            paint.box(BUS_BODY_SURFACE, {x0, window_top, d0}, {x1, eaves, d1}, BUS_PAINT);
        }
    }
    if (s.cab) {
        // The front: the bumper low, a white panel with the headlights, the windscreen in its dark
        // frame up to the sign face, the roof's rounded brow over it.
        paint.box(BUS_BODY_SURFACE, {-hw, 0.3f, -hz - 0.15f}, {hw, 0.62f, -hz}, BUS_SKIRT);
        paint.box(BUS_BODY_SURFACE, {-hw, 0.62f, -hz - 0.1f}, {hw, 0.95f, -hz}, BUS_PAINT);
        paint.box(BUS_BODY_SURFACE, {-hw, 0.95f, -hz - 0.09f}, {hw, 1.0f, -hz}, BUS_FRONT);
        b.mesh[BUS_GLASS_SURFACE].box({-in, 1.0f, -hz - 0.12f}, {in, window_top + 0.1f, -hz});
        for (const float x : {-1.0f, 1.0f}) paint.box(BUS_BODY_SURFACE, {x < 0 ? -hw : in, 1.0f, -hz - 0.1f}, {x < 0 ? -in : hw, eaves + 0.25f, -hz}, BUS_FRONT);
        paint.box(BUS_BODY_SURFACE, {-in, window_top + 0.1f, -hz - 0.1f}, {in, eaves + 0.25f, -hz}, BUS_FRONT);
        // `sign` divides by the face's width and height, without the check in `box`. The cap on
        // window_top leaves the face at least 0.35 - 0.27 = 0.08 m high.
        paint.sign({-in + 0.15f, window_top + 0.15f, -hz - 0.13f}, {in - 0.15f, top - 0.12f, -hz});
        for (const float x : {-hw + 0.38f, hw - 0.38f}) {
            paint.box(BUS_LIGHTS_SURFACE, {x - 0.18f, 0.7f, -hz - 0.14f}, {x + 0.18f, 0.84f, -hz - 0.1f}, BUS_LAMP);
        }
    }
    if (rear) {
        // The back: the engine's grille low, the rear window, the lamps at the corners.
        paint.box(BUS_BODY_SURFACE, {-hw, 0.3f, hz - 0.08f}, {hw, 0.55f, hz}, BUS_SKIRT);
        paint.box(BUS_BODY_SURFACE, {-in, 0.55f, hz - 0.06f}, {in, belt + 0.2f, hz}, BUS_PAINT);
        b.mesh[BUS_GLASS_SURFACE].box({-in + 0.2f, belt + 0.2f, hz - 0.05f}, {in - 0.2f, window_top, hz});
        for (const float x : {-1.0f, 1.0f}) {
            const float x0 = x < 0 ? -in : in - 0.2f, x1 = x < 0 ? -in + 0.2f : in;
            paint.box(BUS_BODY_SURFACE, {x0, belt + 0.2f, hz - 0.06f}, {x1, window_top, hz}, BUS_FRONT);
            paint.box(BUS_LIGHTS_SURFACE, {x < 0 ? -hw + 0.05f : hw - 0.3f, 0.65f, hz - 0.02f}, {x < 0 ? -hw + 0.3f : hw - 0.05f, 1.2f, hz}, BUS_TAIL);
        }
        paint.box(BUS_BODY_SURFACE, {-in, window_top, hz - 0.06f}, {in, eaves, hz}, BUS_PAINT);
    }
    for (const float z : axles) {
        for (const float x : {-hw + 0.22f, hw - 0.22f}) {
            Part wheel;
            // The centre sits one radius up, so the tyre touches y = 0. Black and white mark tyre
            // and hub for `Painter::part`.
            tyre(wheel, {x, v.wheel_radius, z}, v.wheel_radius, 0.14f, x > 0.0f ? 1.0f : -1.0f, detail == 0 ? 16 : 10,
                 glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), glm::vec4(1.0f));
            paint.part(BUS_TYRE_SURFACE, wheel, BUS_TYRE, BUS_HUB);
        }
    }
    if (detail > 0) return;
    // Inside: the floor, seat rows on both sides between the doors, the ceiling lamps.
    paint.box(BUS_INSIDE_SURFACE, {-in, floor - 0.02f, -hz}, {in, floor, hz}, BUS_FLOOR);
    // Rows stand 0.9 m apart, starting 2.6 m behind the front of a cab section to leave the
    // driver's end free.
    for (float z = -hz + (s.cab ? 2.6f : 0.8f); z < hz - 0.6f; z += 0.9f) {
        // Skips rows within 1.05 m of a door's centre, on both sides of the aisle. The 12 m Std
        // section keeps rows at -3.4, -2.5, -1.6, -0.7 and 2.0.
        const bool at_door = std::any_of(s.doors.begin(), s.doors.end(), [&](float d) { return std::abs(z - d) < DOOR_WIDTH * 0.5f + 0.4f; });
        if (at_door) continue;
        for (const float side : {-1.0f, 1.0f}) {
            const float x0 = side > 0 ? 0.3f : -in, x1 = side > 0 ? in : -0.3f;
            paint.box(BUS_INSIDE_SURFACE, {x0, floor, z - 0.25f}, {x1, floor + 0.45f, z + 0.25f}, BUS_SEAT);
            // The backrest is at the cushion's rear edge, so the seats face forward.
            paint.box(BUS_INSIDE_SURFACE, {x0, floor + 0.45f, z + 0.2f}, {x1, floor + 1.05f, z + 0.27f}, BUS_SEAT);
        }
    }
    paint.box(BUS_LIGHTS_SURFACE, {-0.2f, window_top + 0.2f, -hz + 0.4f}, {0.2f, window_top + 0.25f, hz - 0.4f}, BUS_LAMP);
}

}  // namespace citygen
