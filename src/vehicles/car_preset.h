#pragma once
// CarPreset: the body measures of one car kind or parked model, from data/vehicles/<kind>.json
// or data/vehicles/parked/<model>.json. Read through CarPresets, which checks every key.

#include <glm/vec3.hpp>

namespace game {

struct CarPreset {
    glm::vec3 color{0.5f, 0.5f, 0.5f};  // "color", linear RGB 0..1
    double mass = 1200.0;               // "mass", kg
    double clearance = 0.15;            // "clearance", m
    double wheel_radius = 0.32;         // "wheel_radius", m
    double width = 1.8;                 // "width", m
    double height = 1.5;                // "height", m
    double length = 4.2;                // "length", m
    glm::vec3 box{1.8f, 1.5f, 4.2f};    // "box" of a parked model (width, height, length), m
};

}  // namespace game
