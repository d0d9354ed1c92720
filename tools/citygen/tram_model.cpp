#include "tools/citygen/tram_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "tools/citygen/model_mesh.h"

namespace citygen {

namespace {

enum Material : unsigned { BODY, GLASS, LIGHT, CEILING, FLOOR, SEAT, POLE, DOOR, LIVERY, EQUIPMENT, SEAL, MATERIALS };

// Body measures, metres; the interior file's rooms stand inside them.
constexpr float HALF_WIDTH = 1.2f;   // the body is 2.4 m wide
constexpr float WALL = 0.1f;         // the room's walls stand 1.1 m from the centre line
constexpr float FLOOR_TOP = 0.35f;
constexpr float CEILING_Y = 2.9f;
constexpr float ROOF = 3.3f;
constexpr float ROOF_RADIUS = 0.32f;  // the roof's rounded edges
constexpr float BELT = 1.05f;        // windows from here
constexpr float WINDOW_TOP = 2.45f;
constexpr float DOOR_WIDTH = 1.3f;
constexpr float DOOR_TOP = 2.3f;
constexpr float SKIRT_TOP = 0.75f;   // the network's green band runs along the foot of the body
constexpr float CAB_FRONT = 1.2f;    // m behind the cab's end where its straight sides begin
constexpr float PILLAR_PITCH = 1.45f;  // m between the window band's pillars

struct SectionPlan {
    const char* name;
    float length;
    std::vector<float> doors;               // door centres along z
    std::vector<std::array<float, 2>> seats;  // seat blocks: z from, z to (both sides)
    bool cab = false;                       // a driving end at -z
};

using Parts = std::array<Part, MATERIALS>;

const glm::vec4 NO_COLOUR(1.0f);

// The half width of the body at height y: the sides, rounded into the roof.
float half_width_at(float y) {
    const float corner = ROOF - ROOF_RADIUS;
    if (y <= corner) return HALF_WIDTH;
    const float d = std::min(y - corner, ROOF_RADIUS);
    return HALF_WIDTH - ROOF_RADIUS + std::sqrt(ROOF_RADIUS * ROOF_RADIUS - d * d);
}

// The roof's cross-section from the eaves up, its edges rounded.
std::vector<glm::vec2> roof_profile(float eaves) { return roof_section(HALF_WIDTH, eaves, ROOF, ROOF_RADIUS, 4); }

// One row of the cab's front, bottom to top: its height, where the face stands on the centre
// line and where it meets the sides, and the material of the band from this row to the next.
struct FrontRow {
    float y, tip, side;
    Material band;
};

// The cab's front: a rounded nose below the belt, the windscreen leaning back above it, the
// sign's dark housing leaning at the sign's own angle, the roof rounding over it; rounded in
// plan, its sides closed back to where the straight sides begin.
void add_front(Parts& p, float hz) {
    const float e = -hz;
    const std::array<FrontRow, 7> rows = {{{0.05f, e - 0.40f, e, LIVERY},
                                          {0.45f, e - 0.47f, e, LIVERY},
                                          {SKIRT_TOP, e - 0.48f, e, BODY},
                                          {BELT, e - 0.42f, e + 0.02f, GLASS},
                                          {2.62f, e + 0.715f, e + 0.9f, SEAL},
                                          {3.12f, e + 0.98f, e + 1.1f, BODY},
                                          {ROOF, e + CAB_FRONT - 0.01f, e + CAB_FRONT - 0.01f, BODY}}};
    constexpr int COLUMNS = 8;
    const float back = e + CAB_FRONT;
    const glm::vec3 inside(0.0f, 1.6f, e + 2.5f);
    const auto at = [](const FrontRow& r, float t) {  // t from -1 (left side) to 1
        const float hw = half_width_at(r.y);
        return glm::vec3(t * hw, r.y, r.side + (r.tip - r.side) * (1.0f - t * t));
    };
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const FrontRow& a = rows[i];
        const FrontRow& b = rows[i + 1];
        Part& face = p[a.band];
        for (int c = 0; c < COLUMNS; ++c) {
            const float t0 = -1.0f + 2.0f * static_cast<float>(c) / COLUMNS, t1 = -1.0f + 2.0f * static_cast<float>(c + 1) / COLUMNS;
            face.quad(at(a, t0), at(a, t1), at(b, t1), at(b, t0), inside, NO_COLOUR);
        }
        // The sides from the face back to the straight sides: the driver's side windows in
        // the windscreen's band.
        Part& side = p[a.band == SEAL ? BODY : a.band];
        for (const float t : {-1.0f, 1.0f}) {
            const glm::vec3 pa = at(a, t), pb = at(b, t);
            side.quad(pa, pb, {pb.x, pb.y, back}, {pa.x, pa.y, back}, inside, NO_COLOUR);
        }
    }
    // The underside of the nose.
    for (int c = 0; c < COLUMNS; ++c) {
        const float t0 = -1.0f + 2.0f * static_cast<float>(c) / COLUMNS, t1 = -1.0f + 2.0f * static_cast<float>(c + 1) / COLUMNS;
        const glm::vec3 a = at(rows[0], t0), b = at(rows[0], t1);
        p[LIVERY].quad(a, b, {b.x, b.y, back}, {a.x, a.y, back}, inside, NO_COLOUR);
    }
    // The windscreen's dark frame along its foot, its wipers' rest, and the headlights low on
    // the nose, either side.
    for (const float x : {-1.0f, 1.0f}) {
        const float t = 0.62f * x;
        const glm::vec3 lamp = at(rows[1], t) * 0.4f + at(rows[2], t) * 0.6f;
        p[LIGHT].box({lamp.x - 0.16f, lamp.y - 0.06f, lamp.z - 0.03f}, {lamp.x + 0.16f, lamp.y + 0.06f, lamp.z + 0.06f}, NO_COLOUR);
    }
    for (int c = 0; c < COLUMNS; ++c) {
        const float t0 = -1.0f + 2.0f * static_cast<float>(c) / COLUMNS, t1 = -1.0f + 2.0f * static_cast<float>(c + 1) / COLUMNS;
        const glm::vec3 a = at(rows[3], t0), b = at(rows[3], t1);
        const glm::vec3 lift(0.0f, 0.08f, 0.055f), out(0.0f, 0.0f, -0.015f);
        p[SEAL].quad(a + out, b + out, b + lift + out, a + lift + out, inside, NO_COLOUR);
    }
}

// Roof equipment: a pantograph on the middle car, a rounded fairing over the cab's gear.
void add_roof(Parts& p, const SectionPlan& s) {
    const float hz = s.length * 0.5f;
    if (s.length < 1.0f) return;
    if (!s.cab) {
        // The base frame on its insulators, the lower and upper arms raised toward the line,
        // the collector bow across.
        p[EQUIPMENT].box({-0.5f, ROOF + 0.08f, -0.6f}, {0.5f, ROOF + 0.16f, 0.6f}, NO_COLOUR);
        for (const float x : {-0.4f, 0.4f}) {
            for (const float z : {-0.5f, 0.5f}) p[EQUIPMENT].box({x - 0.04f, ROOF, z - 0.04f}, {x + 0.04f, ROOF + 0.08f, z + 0.04f}, NO_COLOUR);
        }
        const auto arm = [&](glm::vec2 from_yz, glm::vec2 to_yz) {
            for (const float x : {-0.25f, 0.25f}) {
                loft(p[EQUIPMENT], {{from_yz.y, {{x - 0.025f, from_yz.x - 0.025f}, {x + 0.025f, from_yz.x - 0.025f}, {x + 0.025f, from_yz.x + 0.025f}, {x - 0.025f, from_yz.x + 0.025f}}},
                                   {to_yz.y, {{x - 0.02f, to_yz.x - 0.02f}, {x + 0.02f, to_yz.x - 0.02f}, {x + 0.02f, to_yz.x + 0.02f}, {x - 0.02f, to_yz.x + 0.02f}}}},
                     true, NO_COLOUR);
            }
        };
        arm({ROOF + 0.15f, -0.45f}, {ROOF + 0.65f, 0.35f});
        arm({ROOF + 0.65f, 0.35f}, {ROOF + 1.05f, -0.25f});
        p[EQUIPMENT].box({-0.8f, ROOF + 1.03f, -0.32f}, {0.8f, ROOF + 1.08f, -0.18f}, NO_COLOUR);
        for (const float x : {-0.8f, 0.8f}) p[EQUIPMENT].box({x - 0.06f, ROOF + 0.98f, -0.3f}, {x + 0.06f, ROOF + 1.03f, -0.2f}, NO_COLOUR);
        return;
    }
    const std::vector<glm::vec2> fairing = rounded(0.75f, ROOF - 0.05f, ROOF + 0.32f, 0.14f, 2);
    loft(p[EQUIPMENT], {{hz - 3.4f, rounded(0.6f, ROOF - 0.05f, ROOF + 0.2f, 0.1f, 2)}, {hz - 3.0f, fairing}, {hz - 1.2f, fairing},
                        {hz - 0.9f, rounded(0.6f, ROOF - 0.05f, ROOF + 0.2f, 0.1f, 2)}},
         true, NO_COLOUR);
}

// A bellows: the dark folds of the gangway between two cars, on the green underframe.
void add_bellows(Parts& p, float hz) {
    p[LIVERY].box({-HALF_WIDTH, 0.05f, -hz}, {HALF_WIDTH, FLOOR_TOP - 0.05f, hz}, NO_COLOUR);
    p[FLOOR].box({-(HALF_WIDTH - WALL), FLOOR_TOP - 0.05f, -hz}, {HALF_WIDTH - WALL, FLOOR_TOP, hz}, NO_COLOUR);
    p[CEILING].box({-(HALF_WIDTH - WALL), CEILING_Y, -hz}, {HALF_WIDTH - WALL, CEILING_Y + 0.02f, hz}, NO_COLOUR);
    constexpr int FOLDS = 5;
    for (int k = 0; k < FOLDS; ++k) {
        const float z0 = -hz + 2.0f * hz * static_cast<float>(k) / FOLDS, z1 = -hz + 2.0f * hz * static_cast<float>(k + 1) / FOLDS;
        const float in = k % 2 == 0 ? 0.0f : 0.05f;
        for (const float side : {-1.0f, 1.0f}) {
            const float x0 = side > 0 ? HALF_WIDTH - WALL : -(HALF_WIDTH - 0.04f - in), x1 = side > 0 ? HALF_WIDTH - 0.04f - in : -(HALF_WIDTH - WALL);
            p[SEAL].box({x0, FLOOR_TOP - 0.05f, z0}, {x1, CEILING_Y + 0.02f, z1}, NO_COLOUR);
        }
        p[SEAL].box({-(HALF_WIDTH - 0.04f - in), CEILING_Y + 0.02f, z0}, {HALF_WIDTH - 0.04f - in, ROOF - 0.02f - in, z1}, NO_COLOUR);
    }
    // The roof's cover plate over the gangway, at the cars' height.
    p[BODY].box({-0.7f, ROOF - 0.04f, -hz}, {0.7f, ROOF, hz}, NO_COLOUR);
}

// The window band of a stretch of side wall from z0 to z1: the glass, its dark pillars.
void add_windows(Parts& p, float x0, float x1, float z0, float z1) {
    p[GLASS].box({x0 + 0.03f, BELT, z0}, {x1 - 0.03f, WINDOW_TOP, z1}, NO_COLOUR);
    const float length = z1 - z0;
    const int panes = std::max(1, static_cast<int>(std::lround(length / PILLAR_PITCH)));
    for (int k = 1; k < panes; ++k) {
        const float z = z0 + length * static_cast<float>(k) / static_cast<float>(panes);
        p[SEAL].box({x0 + 0.01f, BELT, z - 0.05f}, {x1 - 0.01f, WINDOW_TOP, z + 0.05f}, NO_COLOUR);
    }
    // The rubber along the windows' foot and head.
    p[SEAL].box({x0 + 0.01f, BELT - 0.04f, z0}, {x1 - 0.01f, BELT, z1}, NO_COLOUR);
    p[SEAL].box({x0 + 0.01f, WINDOW_TOP, z0}, {x1 - 0.01f, WINDOW_TOP + 0.04f, z1}, NO_COLOUR);
}

void add_section(Parts& p, const SectionPlan& s) {
    const float hz = s.length * 0.5f;
    const float in = HALF_WIDTH - WALL;
    if (s.length < 1.0f) {
        add_bellows(p, hz);
        return;
    }
    // A cab's straight sides, ceiling and roof begin behind its front.
    const float start = s.cab ? -hz + CAB_FRONT : -hz;
    p[LIVERY].box({-HALF_WIDTH, 0.05f, -hz}, {HALF_WIDTH, FLOOR_TOP - 0.05f, hz}, NO_COLOUR);
    p[FLOOR].box({-in, FLOOR_TOP - 0.05f, -hz}, {in, FLOOR_TOP, hz}, NO_COLOUR);
    loft(p[BODY], {{start, roof_profile(CEILING_Y + 0.02f)}, {hz, roof_profile(CEILING_Y + 0.02f)}}, true, NO_COLOUR);
    p[CEILING].box({-in, CEILING_Y, start}, {in, CEILING_Y + 0.02f, hz}, NO_COLOUR);
    // Side walls: below the windows, the windows, above them; doors cut through all three.
    for (const float side : {-1.0f, 1.0f}) {
        const float x0 = side > 0 ? in : -HALF_WIDTH, x1 = side > 0 ? HALF_WIDTH : -in;
        float z = start;
        std::vector<float> cuts = s.doors;
        cuts.push_back(hz + DOOR_WIDTH * 0.5f);
        for (const float door : cuts) {
            const float z_end = std::min(hz, door - DOOR_WIDTH * 0.5f);
            if (z_end > z) {
                p[LIVERY].box({x0, FLOOR_TOP, z}, {x1, SKIRT_TOP, z_end}, NO_COLOUR);
                p[BODY].box({x0, SKIRT_TOP, z}, {x1, BELT, z_end}, NO_COLOUR);
                add_windows(p, x0, x1, z, z_end);
                p[BODY].box({x0, WINDOW_TOP, z}, {x1, CEILING_Y + 0.02f, z_end}, NO_COLOUR);
            }
            if (door < hz) {
                // Two leaves meeting at the door's centre, the dark frame round the opening.
                const float d0 = door - DOOR_WIDTH * 0.5f, d1 = door + DOOR_WIDTH * 0.5f;
                p[DOOR].box({x0 + 0.02f, FLOOR_TOP, d0}, {x1 - 0.02f, DOOR_TOP, door - 0.01f}, NO_COLOUR);
                p[DOOR].box({x0 + 0.02f, FLOOR_TOP, door + 0.01f}, {x1 - 0.02f, DOOR_TOP, d1}, NO_COLOUR);
                p[BODY].box({x0, DOOR_TOP, d0}, {x1, CEILING_Y + 0.02f, d1}, NO_COLOUR);
                for (const float edge : {d0, d1}) p[SEAL].box({x0 - 0.005f, FLOOR_TOP, edge - 0.03f}, {x1 + 0.005f, DOOR_TOP, edge + 0.03f}, NO_COLOUR);
            }
            z = door + DOOR_WIDTH * 0.5f;
        }
    }
    for (const auto& [z0, z1] : s.seats) {
        for (const float side : {-1.0f, 1.0f}) {
            const float x0 = side > 0 ? 0.35f : -in, x1 = side > 0 ? in : -0.35f;
            p[SEAT].box({x0, FLOOR_TOP, z0}, {x1, FLOOR_TOP + 0.45f, z1}, NO_COLOUR);
            p[SEAT].box({x0, FLOOR_TOP + 0.45f, z1 - 0.08f}, {x1, FLOOR_TOP + 1.05f, z1}, NO_COLOUR);
        }
        // A pole at each end of the seat block, on the aisle.
        for (const float z : {z0 - 0.1f, z1 + 0.1f}) p[POLE].box({-0.02f, FLOOR_TOP, z - 0.02f}, {0.02f, CEILING_Y, z + 0.02f}, NO_COLOUR);
    }
    // The lamp strip along the ceiling.
    p[LIGHT].box({-0.15f, CEILING_Y - 0.03f, start + 0.3f}, {0.15f, CEILING_Y, hz - 0.3f}, NO_COLOUR);
    if (s.cab) {
        // The front, the partition behind the driver and the driver's seat.
        add_front(p, hz);
        p[SEAL].box({-in, FLOOR_TOP, -hz + 1.6f}, {in, CEILING_Y, -hz + 1.65f}, NO_COLOUR);
        p[SEAT].box({-0.3f, FLOOR_TOP, -hz + 0.5f}, {0.3f, FLOOR_TOP + 0.5f, -hz + 1.1f}, NO_COLOUR);
    }
    add_roof(p, s);
}

std::unique_ptr<aiScene> tram_scene() {
    SceneBuild b({{"body", {0.88f, 0.89f, 0.9f, 1}},
                  {"glass", {0.25f, 0.32f, 0.38f, 0.45f}},
                  {"light", {1.0f, 0.97f, 0.9f, 1}},
                  {"ceiling", {0.92f, 0.92f, 0.9f, 1}},
                  {"floor", {0.3f, 0.3f, 0.32f, 1}},
                  {"seat", {0.1f, 0.45f, 0.35f, 1}},
                  {"pole", {0.75f, 0.75f, 0.1f, 1}},
                  {"door", {0.05f, 0.32f, 0.12f, 1}},
                  {"livree", {0.0f, 0.26f, 0.07f, 1}},
                  {"equipement", {0.16f, 0.17f, 0.18f, 1}},
                  {"joint", {0.03f, 0.03f, 0.035f, 1}}});
    const std::array<SectionPlan, 3> plans = {{
        {"Cab", 9.0f, {0.4f}, {{1.6f, 3.8f}}, true},
        {"Middle", 7.5f, {-2.3f, 2.3f}, {{-1.0f, 1.0f}}, false},
        {"Bellows", 0.5f, {}, {}, false},
    }};
    // The three side by side in the file; the game takes each node alone, with its own frame.
    float x = 0.0f;
    for (const SectionPlan& plan : plans) {
        Parts parts;
        add_section(parts, plan);
        std::vector<unsigned> ids;
        for (unsigned m = 0; m < MATERIALS; ++m) {
            if (!parts[m].mesh.empty()) ids.push_back(b.mesh(parts[m].mesh, plan.name, m));
        }
        b.node(plan.name, {x, 0.0f, 0.0f}, ids);
        x += 4.0f;
    }
    return b.finish();
}

}  // namespace

bool write_tram_model(const std::filesystem::path& data_dir) {
    static constexpr std::array<const char*, 3> NODES = {"Cab", "Middle", "Bellows"};
    return export_glb(*tram_scene(), data_dir, TRAM_MODEL) && model_reads_back(data_dir, TRAM_MODEL, NODES);
}

bool write_sign_font(const std::filesystem::path& data_dir) {
    const std::optional<std::string> face = engine::io::read_file(SIGN_FONT_STAND_IN);
    if (!face || face->empty()) {
        engine::log::warning("CityGen", std::string("police des girouettes absente : ") + SIGN_FONT_STAND_IN +
                                            " (paquet fonts-dejavu-extra)");
        return false;
    }
    const std::filesystem::path path = data_dir / SIGN_FONT;
    return engine::io::make_dirs(path.parent_path(), "CityGen") && engine::io::write_file_atomic(path, *face, "CityGen");
}

}  // namespace citygen
