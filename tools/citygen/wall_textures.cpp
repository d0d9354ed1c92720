/*
 * Builds the grey and normal-map images of a wall surface from one procedural height field and
 * writes them as PNG pairs. grain() gives the raw height at a point, height_field() samples and
 * normalises it, and both image functions start from that same field, so their details line up.
 * Nothing is cached: each image computes its field afresh.
 */
#include "tools/citygen/wall_textures.h"

#include "tools/citygen/texture_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace citygen {
namespace {

// The grain at a point of the 4 m square: broad stains, sand-sized grain, a few pits.
float grain(float u, float v) {
    float g = 0.0F;
    float amplitude = 0.5F;
    float total = 0.0F;
    for (int octave = 0; octave < 6; ++octave) {
        g += amplitude * tile_noise(u, v, 4 << octave, 17U + static_cast<uint32_t>(octave));
        total += amplitude;
        amplitude *= 0.55F;
    }
    // Dividing by the summed amplitudes keeps the octaves' weighted mean in the range of the noise
    // itself.
    g /= total;
    const float pit = tile_noise(u, v, 160, 91U);
    // Only noise above 0.82 digs a pit: 0.91 lowers the grain by 0.125, 1.0 by the full 0.25.
    return g - 0.25F * std::max(pit - 0.82F, 0.0F) / 0.18F;
}

std::vector<float> height_field(int size) {
    std::vector<float> h(static_cast<size_t>(size) * static_cast<size_t>(size));
    const float step = 1.0F / static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            h[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                grain((static_cast<float>(x) + 0.5F) * step, (static_cast<float>(y) + 0.5F) * step);
        }
    }
    // Brought about mid grey, its contrast raised.
    double sum = 0.0;
    for (const float v : h) sum += v;
    const auto mean = static_cast<float>(sum / static_cast<double>(h.size()));
    // A height 0.1 above the mean becomes 0.66. The clamp matters to wall_detail(), whose rounding
    // to a byte needs values from 0 to 1.
    for (float& v : h) v = std::clamp(0.5F + (v - mean) * 1.6F, 0.0F, 1.0F);
    return h;
}

}  // namespace

engine::io::Image wall_detail(int size) {
    engine::io::Image image;
    image.width = size;
    image.height = size;
    image.channels = 1;
    const std::vector<float> h = height_field(size);
    image.bytes.resize(h.size());
    std::transform(h.begin(), h.end(), image.bytes.begin(),
                   [](float g) { return static_cast<std::uint8_t>(std::lround(g * 255.0F)); });
    return image;
}

engine::io::Image wall_normal(int size) {
    // Slopes of a relief 4 mm deep across the 4 m square, whatever the size.
    return normal_map(height_field(size), size, 0.004F, 4.0F / static_cast<float>(size));
}

bool write_wall_textures(const std::filesystem::path& dir) {
    const std::filesystem::path folder = dir / "assets" / "textures" / "walls";
    // Stops at the first failed write; files already written stay on disk.
    return std::all_of(WALL_TEXTURE_SIZES.begin(), WALL_TEXTURE_SIZES.end(), [&folder](int size) {
        const std::string n = std::to_string(size);
        return engine::io::write_png(folder / ("walls_detail_" + n + ".png"), wall_detail(size), "CityGen") &&
               engine::io::write_png(folder / ("walls_normal_" + n + ".png"), wall_normal(size), "CityGen");
    });
}

}  // namespace citygen
