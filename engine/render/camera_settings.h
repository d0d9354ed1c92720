#pragma once
// A camera looks along its transform's -Z axis, +Y up.

#include <cstdint>

namespace engine::render {

// Render layers: an instance is seen by a camera when one of its layers is in the camera's
// cull mask. Layer n (1 to 20) is bit n - 1.
constexpr int RENDER_LAYER_COUNT = 20;
constexpr uint32_t ALL_RENDER_LAYERS = (1u << RENDER_LAYER_COUNT) - 1u;
[[nodiscard]] constexpr uint32_t render_layer_bit(int layer) {
    return layer >= 1 && layer <= RENDER_LAYER_COUNT ? 1u << (layer - 1) : 0u;
}

enum class Projection { perspective, orthographic };

struct CameraSettings {
    Projection projection = Projection::perspective;
    float fov = 75.0f;     // perspective: vertical field of view, degrees
    float size = 10.0f;    // orthographic: visible height, metres
    float near = 0.05f;    // metres
    float far = 4000.0f;   // metres
    uint32_t cull_mask = ALL_RENDER_LAYERS;  // render layers this camera sees
};

}  // namespace engine::render
