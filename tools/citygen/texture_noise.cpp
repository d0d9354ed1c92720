/*
 * Makes tiling noise from an integer hash and turns wrapping height fields into RGB normal maps.
 * The noise blends the hashed values of a cell's four corners, and both the noise and the normals
 * wrap their indices, so opposite edges of a texture meet without a seam. There is no stored
 * state: a result depends on the arguments alone.
 */
#include "tools/citygen/texture_noise.h"

#include <cmath>

#include <glm/glm.hpp>

namespace citygen {

float lattice(int x, int y, std::uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343U ^ static_cast<uint32_t>(y) * 0xd8163841U ^ seed * 0xcb1ab31fU;
    h ^= h >> 13;
    h *= 0x5bd1e995U;
    h ^= h >> 15;
    // 24 bits are as many as a float holds exactly, so both 0 and 1 can be reached.
    return static_cast<float>(h & 0xffffffU) / static_cast<float>(0xffffffU);
}

float tile_noise(float u, float v, int period, std::uint32_t seed) {
    const float x = u * static_cast<float>(period);
    const float y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    // The remainder of a negative int is negative in C++, hence the second step: with period 4, -1
    // becomes 3 and 4 becomes 0. The period must be positive.
    const auto wrap = [period](int i) { return ((i % period) + period) % period; };
    const float sx = fx * fx * (3.0F - 2.0F * fx);
    const float sy = fy * fy * (3.0F - 2.0F * fy);
    const float a = lattice(wrap(x0), wrap(y0), seed);
    const float b = lattice(wrap(x0 + 1), wrap(y0), seed);
    const float c = lattice(wrap(x0), wrap(y0 + 1), seed);
    const float d = lattice(wrap(x0 + 1), wrap(y0 + 1), seed);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}

// Needs size * size heights, stored row by row.
engine::io::Image normal_map(const std::vector<float>& heights, int size, float depth, float texel) {
    engine::io::Image image;
    image.width = size;
    image.height = size;
    image.channels = 3;
    image.bytes.resize(heights.size() * 3);
    const auto at = [&heights, size](int x, int y) {
        // Adding size once is enough because the loops below step at most one texel outside.
        x = (x + size) % size;
        y = (y + size) % size;
        return heights[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
    };
    size_t i = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (at(x + 1, y) - at(x - 1, y)) * depth / (2.0F * texel);
            // Rows run down the image while the surface's v runs up it.
            const float dy = (at(x, y - 1) - at(x, y + 1)) * depth / (2.0F * texel);
            const glm::vec3 n = glm::normalize(glm::vec3(-dx, -dy, 1.0F));
            // Maps [-1, 1] to [0, 255] with rounding, so flat ground is stored as 128, 128, 255.
            for (int k = 0; k < 3; ++k) image.bytes[i++] = static_cast<std::uint8_t>(std::lround((n[k] * 0.5F + 0.5F) * 255.0F));
        }
    }
    return image;
}

}  // namespace citygen
