#pragma once
// Per-frame counters of what a viewport drew. Both back ends compute them from the same
// frame plan, so they agree whether or not anything reaches a screen.

#include <cstdint>

namespace engine::render {

struct PassStats {
    uint32_t draw_calls = 0;
    uint32_t objects = 0;      // instances drawn (counted once per cascade in the shadow pass)
    uint64_t primitives = 0;   // triangles, multiplied by instance counts

    friend bool operator==(const PassStats&, const PassStats&) = default;
};

struct RenderStats {
    PassStats visible;
    PassStats shadow;
    PassStats canvas;          // the 2D overlay (interface), drawn over the main viewport only
    int width_3d = 0, height_3d = 0;  // pixels the 3D was drawn at, before it fills the viewport

    friend bool operator==(const RenderStats&, const RenderStats&) = default;
};

}  // namespace engine::render
