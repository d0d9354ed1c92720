#pragma once
// WetNoise: the hashed noise the materials' wet look samples, as the 256 × 256 one-byte
// texture "wet_noise_table" built once per run, and the same smoothed value noise on the
// processor. Class-level, main thread only.

#include <cstdint>
#include <span>

#include <glm/vec2.hpp>

#include "engine/render/render_handles.h"

namespace game {

class WetNoise {
public:
    static constexpr int SIZE = 256;

    // The hash of a lattice point, 0 to 1.
    [[nodiscard]] static double node_value(int x, int y);
    // The table, row by row: byte y × 256 + x.
    [[nodiscard]] static std::span<const uint8_t> image();
    // Builds the texture the first time and sets the global to it on every call; none without
    // a renderer.
    static engine::render::TextureId install();
    // Smoothed value noise, 0 to 1, repeating every 256 units both ways.
    [[nodiscard]] static double noise(glm::dvec2 p);
};

}  // namespace game
