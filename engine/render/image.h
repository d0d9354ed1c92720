#pragma once
// An 8-bit RGBA picture read back from a viewport, top row first.

#include <cstdint>
#include <vector>

namespace engine::render {

struct Image {
    int width = 0;               // pixels
    int height = 0;              // pixels
    std::vector<uint8_t> rgba;   // width * height * 4 bytes

    [[nodiscard]] bool is_empty() const { return width <= 0 || height <= 0; }
};

}  // namespace engine::render
