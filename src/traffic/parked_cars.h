#pragma once
// ParkedCars: the car models and body colours shared by the parked cars and the traffic.

#include <array>

#include <glm/vec3.hpp>

namespace game {

class ParkedCars {
public:
    struct PaletteColour {
        glm::vec3 rgb{1.0F};
        float share = 0.0F;
    };

    static constexpr std::array<const char*, 6> MODELS = {"citadine", "compacte", "mini", "suv", "berline", "ludospace"};
    // Share of each model among the cars, summing to 1.
    static constexpr std::array<float, 6> MODEL_SHARE = {0.25F, 0.22F, 0.15F, 0.18F, 0.10F, 0.10F};
    // Body colours with their shares, summing to 1.
    static constexpr std::array<PaletteColour, 10> PALETTE = {{
        {{0.55F, 0.56F, 0.58F}, 0.20F},
        {{0.32F, 0.33F, 0.35F}, 0.14F},
        {{0.9F, 0.9F, 0.89F}, 0.24F},
        {{0.06F, 0.06F, 0.07F}, 0.17F},
        {{0.72F, 0.73F, 0.74F}, 0.08F},
        {{0.13F, 0.2F, 0.42F}, 0.07F},
        {{0.55F, 0.07F, 0.06F}, 0.05F},
        {{0.2F, 0.3F, 0.22F}, 0.02F},
        {{0.6F, 0.55F, 0.45F}, 0.02F},
        {{0.35F, 0.2F, 0.12F}, 0.01F},
    }};
};

}  // namespace game
