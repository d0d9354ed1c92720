/*
 * Paints one picture of three stone bands stacked in v, tiling along u, and writes it as a PNG
 * with a JSON material that points to it. The band number ties the code together: a material name
 * gives it, it picks the row of the stone table the pixels are painted from, and it picks the
 * slice of v that a wall point is mapped into. The order of the table and the numbers returned for
 * names must therefore change together.
 */
#include "tools/citygen/chateau_atlas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/io/atomic_file.h"
#include "engine/io/json_file.h"
#include "tools/citygen/texture_noise.h"

namespace citygen {
namespace {

constexpr int WIDTH = 512;
constexpr int BAND = 256;
constexpr int BANDS = 3;
// Two texels in v, as the picture is 256 * 3 = 768 rows high.
constexpr float INSET = 2.0f / (BAND * BANDS);  // keeps a band's filtering off its neighbours

struct Stone {
    glm::vec3 base;     // sRGB 0..1
    // Must be even and divide WIDTH, or the half-block offset and the wrap across the width no
    // longer meet.
    int block_w;        // px
    float course_h;     // px
    glm::vec3 joint;
};

constexpr std::array<Stone, BANDS> STONES{{
    {{0.76f, 0.71f, 0.58f}, 32, 5.0f, {0.62f, 0.58f, 0.50f}},  // tuffeau, pale and fine
    {{0.52f, 0.50f, 0.47f}, 32, 5.0f, {0.36f, 0.35f, 0.34f}},  // granite
    {{0.22f, 0.24f, 0.29f}, 8, 2.0f, {0.12f, 0.13f, 0.16f}},   // slate, small overlapping rows
}};

}  // namespace

int chateau_band(std::string_view material) {
    if (material == "tuffeau") return 0;
    if (material == "ardoise") return 2;
    // Granite, and also the fallback for names not listed here.
    return 1;
}

glm::vec2 chateau_atlas_uv(int band, glm::vec3 p) {
    const float u = (p.x + p.z) / CHATEAU_ATLAS_WIDTH;
    // Rows count from the top of the picture, so the foot of a wall gets 1, the band's last rows.
    // Heights outside the range hold the edge value instead of running into another band.
    const float down = 1.0f - std::clamp(p.y / CHATEAU_ATLAS_HEIGHT, 0.0f, 1.0f);
    const float v0 = static_cast<float>(band) / BANDS + INSET;
    const float v1 = static_cast<float>(band + 1) / BANDS - INSET;
    return {u, v0 + (v1 - v0) * down};
}

engine::io::Image chateau_atlas() {
    engine::io::Image img;
    img.width = WIDTH;
    img.height = BAND * BANDS;
    img.channels = 3;
    img.bytes.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    for (int y = 0; y < img.height; ++y) {
        const int band = y / BAND;
        const Stone& s = STONES[static_cast<std::size_t>(band)];
        const float row = static_cast<float>(y % BAND) / s.course_h;
        const int course = static_cast<int>(row);
        const float in_course = row - static_cast<float>(course);
        for (int x = 0; x < WIDTH; ++x) {
            // Courses of blocks, every other course offset by half a block; the blocks repeat
            // across the width, so the walls tile along u.
            const int shifted = x + (course % 2) * (s.block_w / 2);
            // The modulo joins the block cut by the picture's edge: with 32 px blocks on an odd
            // course, x = 511 shifts to 527, block 16, which wraps to 0, the block x = 0 lies in.
            const int block = (shifted / s.block_w) % (WIDTH / s.block_w);
            const int in_block = shifted % s.block_w;
            // For slate, 2 px courses make every second row a joint.
            const bool joint = in_course < 1.0f / s.course_h || in_block == 0;
            const auto seed = static_cast<std::uint32_t>(band * 7919 + 13);
            const float shade = 0.88f + 0.22f * lattice(block, course, seed) +
                                0.06f * (tile_noise(static_cast<float>(x) / WIDTH, static_cast<float>(y % BAND) / BAND, 32, seed + 1) - 0.5f);
            const glm::vec3 c = joint ? s.joint : s.base * shade;
            std::uint8_t* out = &img.bytes[(static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)) * 3];
            for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
        }
    }
    return img;
}

bool write_chateau_material(const std::filesystem::path& data_dir) {
    const std::string base = CHATEAU_MATERIAL;
    // The picture goes first, so a failure here leaves no new JSON naming it.
    if (!engine::io::write_png(data_dir / (base + ".png"), chateau_atlas(), "CityGen")) return false;
    const engine::io::Json material{{"albedo_texture", "chateau_atlas.png"}, {"roughness", 0.92}, {"metallic", 0.0}};
    return engine::io::write_file_atomic(data_dir / (base + ".json"), material.dump(2) + "\n", "CityGen");
}

}  // namespace citygen
