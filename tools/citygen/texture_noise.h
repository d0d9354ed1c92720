#pragma once
// Noise for the generator's tiling textures: value noise on the unit square that wraps at its
// edges, the same on every machine, and the tangent-space normal map of a wrapping height field.

#include <cstdint>
#include <vector>

#include "engine/io/image.h"

namespace citygen {

// A value in [0, 1] on the integer lattice.
[[nodiscard]] float lattice(int x, int y, std::uint32_t seed);
// Smooth value noise of `period` cells across the unit square, wrapping at its edges.
[[nodiscard]] float tile_noise(float u, float v, int period, std::uint32_t seed);
// The normals (x right, y up the image, RGB) of a size × size height field that wraps, its
// heights in units of `depth` metres over texels of `texel` metres.
[[nodiscard]] engine::io::Image normal_map(const std::vector<float>& heights, int size, float depth, float texel);

}  // namespace citygen
