#include "tools/citygen/tram_model.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "tools/citygen/model_mesh.h"

namespace citygen {

namespace {

enum Material : unsigned { BODY, GLASS, LIGHT, CEILING, FLOOR, SEAT, POLE, DOOR, LIVERY, EQUIPMENT, MATERIALS };

// Body measures, metres; the interior file's rooms stand inside them.
constexpr float HALF_WIDTH = 1.2f;   // the body is 2.4 m wide
constexpr float WALL = 0.1f;         // the room's walls stand 1.1 m from the centre line
constexpr float FLOOR_TOP = 0.35f;
constexpr float CEILING_Y = 2.9f;
constexpr float ROOF = 3.3f;
constexpr float BELT = 1.05f;        // windows from here
constexpr float WINDOW_TOP = 2.45f;
constexpr float DOOR_WIDTH = 1.3f;
constexpr float DOOR_TOP = 2.3f;
constexpr float SKIRT_TOP = 0.75f;   // the network's green band runs along the foot of the body
constexpr float NOSE = 0.5f;         // m the cab's rounded nose reaches beyond its section

struct SectionPlan {
    const char* name;
    float length;
    std::vector<float> doors;               // door centres along z
    std::vector<std::array<float, 2>> seats;  // seat blocks: z from, z to (both sides)
    bool cab = false;                       // a driving end at -z
};

using Parts = std::array<Part, MATERIALS>;

const glm::vec4 NO_COLOUR(1.0f);

// The cab's rounded nose below the belt, its windscreen leaning back to the roof, headlights
// and the green band on the nose.
void add_nose(Parts& p, float hz) {
    const float z0 = -hz, z1 = -hz - NOSE * 0.6f, z2 = -hz - NOSE;
    loft(p[LIVERY], {{z0, rounded(HALF_WIDTH, 0.05f, SKIRT_TOP, 0.2f, 3)}, {z1, rounded(HALF_WIDTH - 0.08f, 0.1f, SKIRT_TOP, 0.2f, 3)},
                     {z2, rounded(HALF_WIDTH - 0.3f, 0.2f, SKIRT_TOP - 0.05f, 0.2f, 3)}},
         true, NO_COLOUR);
    loft(p[BODY], {{z0, rounded(HALF_WIDTH, SKIRT_TOP, BELT, 0.12f, 2)}, {z1, rounded(HALF_WIDTH - 0.08f, SKIRT_TOP, BELT - 0.03f, 0.12f, 2)},
                   {z2, rounded(HALF_WIDTH - 0.3f, SKIRT_TOP - 0.05f, BELT - 0.1f, 0.12f, 2)}},
         true, NO_COLOUR);
    // The windscreen: from the nose's top up to the roof's front edge, and its side panes.
    const float top = WINDOW_TOP + 0.3f;
    const glm::vec3 inside(0.0f, 1.5f, -hz + 1.0f);
    const glm::vec3 bl(-(HALF_WIDTH - 0.32f), BELT - 0.1f, z2 + 0.02f), br(HALF_WIDTH - 0.32f, BELT - 0.1f, z2 + 0.02f);
    const glm::vec3 tl(-(HALF_WIDTH - 0.1f), top, z0 - 0.02f), tr(HALF_WIDTH - 0.1f, top, z0 - 0.02f);
    p[GLASS].quad(bl, br, tr, tl, inside, NO_COLOUR);
    for (const float x : {-1.0f, 1.0f}) {
        const glm::vec3 low(x * (HALF_WIDTH - 0.32f), BELT - 0.1f, z2 + 0.02f), foot(x * (HALF_WIDTH - 0.02f), BELT, z0);
        p[GLASS].tri(low, foot, {x * (HALF_WIDTH - 0.1f), top, z0 - 0.02f}, inside, NO_COLOUR);
        p[LIGHT].box({x * 0.55f - 0.14f, 0.5f, z2 - 0.01f}, {x * 0.55f + 0.14f, 0.62f, z2 + 0.04f}, NO_COLOUR);
    }
    // The roof's front lip over the windscreen, under the sign.
    p[BODY].box({-(HALF_WIDTH - 0.1f), top, z0 - 0.04f}, {HALF_WIDTH - 0.1f, ROOF, z0}, NO_COLOUR);
}

// Roof equipment: a pantograph folded on the middle car, boxes on the others.
void add_roof(Parts& p, const SectionPlan& s) {
    const float hz = s.length * 0.5f;
    if (s.length < 1.0f) return;
    if (!s.cab) {
        p[EQUIPMENT].box({-0.5f, ROOF, -0.6f}, {0.5f, ROOF + 0.12f, 0.6f}, NO_COLOUR);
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
        return;
    }
    p[EQUIPMENT].box({-0.7f, ROOF, hz - 3.2f}, {0.7f, ROOF + 0.3f, hz - 1.0f}, NO_COLOUR);
}

void add_section(Parts& p, const SectionPlan& s) {
    const float hz = s.length * 0.5f;
    const float in = HALF_WIDTH - WALL;
    p[LIVERY].box({-HALF_WIDTH, 0.05f, -hz}, {HALF_WIDTH, FLOOR_TOP - 0.05f, hz}, NO_COLOUR);
    p[FLOOR].box({-in, FLOOR_TOP - 0.05f, -hz}, {in, FLOOR_TOP, hz}, NO_COLOUR);
    p[BODY].box({-HALF_WIDTH, CEILING_Y + 0.02f, -hz}, {HALF_WIDTH, ROOF, hz}, NO_COLOUR);
    p[CEILING].box({-in, CEILING_Y, -hz}, {in, CEILING_Y + 0.02f, hz}, NO_COLOUR);
    // Side walls: below the windows, the windows, above them; doors cut through all three.
    for (const float side : {-1.0f, 1.0f}) {
        const float x0 = side > 0 ? in : -HALF_WIDTH, x1 = side > 0 ? HALF_WIDTH : -in;
        float z = -hz;
        std::vector<float> cuts = s.doors;
        cuts.push_back(hz + DOOR_WIDTH * 0.5f);
        for (const float door : cuts) {
            const float z_end = std::min(hz, door - DOOR_WIDTH * 0.5f);
            if (z_end > z) {
                p[LIVERY].box({x0, FLOOR_TOP, z}, {x1, SKIRT_TOP, z_end}, NO_COLOUR);
                p[BODY].box({x0, SKIRT_TOP, z}, {x1, BELT, z_end}, NO_COLOUR);
                p[GLASS].box({x0 + 0.03f, BELT, z}, {x1 - 0.03f, WINDOW_TOP, z_end}, NO_COLOUR);
                p[BODY].box({x0, WINDOW_TOP, z}, {x1, CEILING_Y + 0.02f, z_end}, NO_COLOUR);
            }
            if (door < hz) {
                const float d0 = door - DOOR_WIDTH * 0.5f, d1 = door + DOOR_WIDTH * 0.5f;
                p[DOOR].box({x0 + 0.02f, FLOOR_TOP, d0}, {x1 - 0.02f, DOOR_TOP, d1}, NO_COLOUR);
                p[BODY].box({x0, DOOR_TOP, d0}, {x1, CEILING_Y + 0.02f, d1}, NO_COLOUR);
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
    if (s.length > 1.0f) p[LIGHT].box({-0.15f, CEILING_Y - 0.03f, -hz + 0.3f}, {0.15f, CEILING_Y, hz - 0.3f}, NO_COLOUR);
    if (s.cab) {
        // The nose and the partition behind the driver.
        add_nose(p, hz);
        p[BODY].box({-in, FLOOR_TOP, -hz + 1.6f}, {in, CEILING_Y, -hz + 1.65f}, NO_COLOUR);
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
                  {"door", {0.55f, 0.6f, 0.62f, 1}},
                  {"livree", {0.0f, 0.26f, 0.07f, 1}},
                  {"equipement", {0.16f, 0.17f, 0.18f, 1}}});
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
