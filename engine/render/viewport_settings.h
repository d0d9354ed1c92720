#pragma once
// Choices a viewport makes about its final image.

namespace engine::render {

// Screen-space antialiasing, run at render scale before the enlargement.
enum class ScreenAa { off, fxaa };

}  // namespace engine::render
