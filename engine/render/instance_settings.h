#pragma once
// How a placed instance takes part in the passes.

namespace engine::render {

enum class ShadowCasting { on, off, shadows_only };

// Distances from the camera to the instance's box centre, metres. An end of 0 means no end.
// A visible instance stays visible within the margins beyond its range; a hidden one comes
// back only inside the range itself, so that objects at the edge do not flicker.
struct VisibilityRange {
    float begin = 0.0f;
    float end = 0.0f;
    float begin_margin = 0.0f;
    float end_margin = 0.0f;
};

}  // namespace engine::render
