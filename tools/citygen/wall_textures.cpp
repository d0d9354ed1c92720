#include "tools/citygen/wall_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace citygen {
namespace {

// A value on the integer lattice, the same on every machine.
float lattice(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343U ^ static_cast<uint32_t>(y) * 0xd8163841U ^ seed * 0xcb1ab31fU;
    h ^= h >> 13;
    h *= 0x5bd1e995U;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffffU) / static_cast<float>(0xffffffU);
}

// Smooth value noise of `period` cells across the unit square, wrapping at its edges.
float noise(float u, float v, int period, uint32_t seed) {
    const float x = u * static_cast<float>(period);
    const float y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const auto wrap = [period](int i) { return ((i % period) + period) % period; };
    const float sx = fx * fx * (3.0F - 2.0F * fx);
    const float sy = fy * fy * (3.0F - 2.0F * fy);
    const float a = lattice(wrap(x0), wrap(y0), seed);
    const float b = lattice(wrap(x0 + 1), wrap(y0), seed);
    const float c = lattice(wrap(x0), wrap(y0 + 1), seed);
    const float d = lattice(wrap(x0 + 1), wrap(y0 + 1), seed);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}

// The grain at a point of the 4 m square: broad stains, sand-sized grain, a few pits.
float grain(float u, float v) {
    float g = 0.0F;
    float amplitude = 0.5F;
    float total = 0.0F;
    for (int octave = 0; octave < 6; ++octave) {
        g += amplitude * noise(u, v, 4 << octave, 17U + static_cast<uint32_t>(octave));
        total += amplitude;
        amplitude *= 0.55F;
    }
    g /= total;
    const float pit = noise(u, v, 160, 91U);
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
    engine::io::Image image;
    image.width = size;
    image.height = size;
    image.channels = 3;
    const std::vector<float> h = height_field(size);
    image.bytes.resize(h.size() * 3);
    // Slopes of a relief 4 mm deep across the 4 m square, whatever the size.
    const float depth = 0.004F;
    const float texel = 4.0F / static_cast<float>(size);
    const auto at = [&h, size](int x, int y) {
        x = (x + size) % size;
        y = (y + size) % size;
        return h[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
    };
    size_t i = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (at(x + 1, y) - at(x - 1, y)) * depth / (2.0F * texel);
            // Rows run down the image while the wall's height runs up it.
            const float dy = (at(x, y - 1) - at(x, y + 1)) * depth / (2.0F * texel);
            const glm::vec3 n = glm::normalize(glm::vec3(-dx, -dy, 1.0F));
            for (int k = 0; k < 3; ++k) image.bytes[i++] = static_cast<std::uint8_t>(std::lround((n[k] * 0.5F + 0.5F) * 255.0F));
        }
    }
    return image;
}

bool write_wall_textures(const std::filesystem::path& dir) {
    const std::filesystem::path folder = dir / "assets" / "textures" / "walls";
    return std::all_of(WALL_TEXTURE_SIZES.begin(), WALL_TEXTURE_SIZES.end(), [&folder](int size) {
        const std::string n = std::to_string(size);
        return engine::io::write_png(folder / ("walls_detail_" + n + ".png"), wall_detail(size), "CityGen") &&
               engine::io::write_png(folder / ("walls_normal_" + n + ".png"), wall_normal(size), "CityGen");
    });
}

}  // namespace citygen
