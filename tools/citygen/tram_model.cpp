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

enum Material : unsigned { BODY, GLASS, LIGHT, CEILING, FLOOR, SEAT, POLE, DOOR, MATERIALS };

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

struct SectionPlan {
    const char* name;
    float length;
    std::vector<float> doors;               // door centres along z
    std::vector<std::array<float, 2>> seats;  // seat blocks: z from, z to (both sides)
    bool cab = false;                       // a driving end at -z
};

using Parts = std::array<MeshBuild, MATERIALS>;

void add_section(Parts& p, const SectionPlan& s) {
    const float hz = s.length * 0.5f;
    const float in = HALF_WIDTH - WALL;
    p[BODY].box({-HALF_WIDTH, 0.05f, -hz}, {HALF_WIDTH, FLOOR_TOP - 0.05f, hz});
    p[FLOOR].box({-in, FLOOR_TOP - 0.05f, -hz}, {in, FLOOR_TOP, hz});
    p[BODY].box({-HALF_WIDTH, CEILING_Y + 0.02f, -hz}, {HALF_WIDTH, ROOF, hz});
    p[CEILING].box({-in, CEILING_Y, -hz}, {in, CEILING_Y + 0.02f, hz});
    // Side walls: below the windows, the windows, above them; doors cut through all three.
    for (const float side : {-1.0f, 1.0f}) {
        const float x0 = side > 0 ? in : -HALF_WIDTH, x1 = side > 0 ? HALF_WIDTH : -in;
        float z = -hz;
        std::vector<float> cuts = s.doors;
        cuts.push_back(hz + DOOR_WIDTH * 0.5f);
        for (const float door : cuts) {
            const float z_end = std::min(hz, door - DOOR_WIDTH * 0.5f);
            if (z_end > z) {
                p[BODY].box({x0, FLOOR_TOP, z}, {x1, BELT, z_end});
                p[GLASS].box({x0 + 0.03f, BELT, z}, {x1 - 0.03f, WINDOW_TOP, z_end});
                p[BODY].box({x0, WINDOW_TOP, z}, {x1, CEILING_Y + 0.02f, z_end});
            }
            if (door < hz) {
                const float d0 = door - DOOR_WIDTH * 0.5f, d1 = door + DOOR_WIDTH * 0.5f;
                p[DOOR].box({x0 + 0.02f, FLOOR_TOP, d0}, {x1 - 0.02f, DOOR_TOP, d1});
                p[BODY].box({x0, DOOR_TOP, d0}, {x1, CEILING_Y + 0.02f, d1});
            }
            z = door + DOOR_WIDTH * 0.5f;
        }
    }
    for (const auto& [z0, z1] : s.seats) {
        for (const float side : {-1.0f, 1.0f}) {
            const float x0 = side > 0 ? 0.35f : -in, x1 = side > 0 ? in : -0.35f;
            p[SEAT].box({x0, FLOOR_TOP, z0}, {x1, FLOOR_TOP + 0.45f, z1});
            p[SEAT].box({x0, FLOOR_TOP + 0.45f, z1 - 0.08f}, {x1, FLOOR_TOP + 1.05f, z1});
        }
        // A pole at each end of the seat block, on the aisle.
        for (const float z : {z0 - 0.1f, z1 + 0.1f}) p[POLE].box({-0.02f, FLOOR_TOP, z - 0.02f}, {0.02f, CEILING_Y, z + 0.02f});
    }
    // The lamp strip along the ceiling.
    if (s.length > 1.0f) p[LIGHT].box({-0.15f, CEILING_Y - 0.03f, -hz + 0.3f}, {0.15f, CEILING_Y, hz - 0.3f});
    if (s.cab) {
        // Nose, windscreen, headlights and the partition behind the driver.
        p[BODY].box({-HALF_WIDTH, 0.05f, -hz - 0.1f}, {HALF_WIDTH, BELT, -hz});
        p[GLASS].box({-in, BELT, -hz - 0.08f}, {in, WINDOW_TOP + 0.2f, -hz});
        for (const float x : {-0.85f, 0.85f}) p[LIGHT].box({x - 0.15f, 0.7f, -hz - 0.12f}, {x + 0.15f, 0.85f, -hz - 0.1f});
        p[BODY].box({-in, FLOOR_TOP, -hz + 1.6f}, {in, CEILING_Y, -hz + 1.65f});
        p[SEAT].box({-0.3f, FLOOR_TOP, -hz + 0.5f}, {0.3f, FLOOR_TOP + 0.5f, -hz + 1.1f});
    }
}

std::unique_ptr<aiScene> tram_scene() {
    SceneBuild b({{"body", {0.88f, 0.89f, 0.9f, 1}},
                  {"glass", {0.25f, 0.32f, 0.38f, 0.45f}},
                  {"light", {1.0f, 0.97f, 0.9f, 1}},
                  {"ceiling", {0.92f, 0.92f, 0.9f, 1}},
                  {"floor", {0.3f, 0.3f, 0.32f, 1}},
                  {"seat", {0.1f, 0.45f, 0.35f, 1}},
                  {"pole", {0.75f, 0.75f, 0.1f, 1}},
                  {"door", {0.55f, 0.6f, 0.62f, 1}}});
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
            if (!parts[m].empty()) ids.push_back(b.mesh(parts[m], plan.name, m));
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
