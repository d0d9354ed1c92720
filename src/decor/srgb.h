#pragma once
// An 8-bit sRGB channel as the linear value the shaders work in.

#include <cmath>

namespace game {

[[nodiscard]] inline float srgb8_to_linear(int c8) {
    const float c = static_cast<float>(c8) / 255.0F;
    return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}

}  // namespace game
