#pragma once
// The back end of runs without a display: the frame is planned (so statistics, culling and
// visibility ranges behave as on screen) and nothing is drawn.

#include "engine/render/render_backend.h"

namespace engine::render {

class NullBackend final : public RenderBackend {
public:
    [[nodiscard]] bool is_gl() const override { return false; }
};

}  // namespace engine::render
