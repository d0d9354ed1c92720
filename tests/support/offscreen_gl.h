#pragma once
// The settings of an off-screen OpenGL server for picture tests: a frame of the given size,
// no vsync. A test skips itself when the server it gets is not GL.

#include "engine/render/render_server.h"

namespace test_support {

[[nodiscard]] inline engine::render::RenderServerSettings offscreen_gl(int width, int height) {
    engine::render::RenderServerSettings s;
    s.backend = engine::render::BackendChoice::gl;
    s.offscreen = true;
    s.width = width;
    s.height = height;
    s.vsync = false;
    return s;
}

}  // namespace test_support
