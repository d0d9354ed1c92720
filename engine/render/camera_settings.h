#pragma once
// A camera looks along its transform's -Z axis, +Y up.

namespace engine::render {

enum class Projection { perspective, orthographic };

struct CameraSettings {
    Projection projection = Projection::perspective;
    float fov = 75.0f;     // perspective: vertical field of view, degrees
    float size = 10.0f;    // orthographic: visible height, metres
    float near = 0.05f;    // metres
    float far = 4000.0f;   // metres
};

}  // namespace engine::render
