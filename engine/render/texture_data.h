#pragma once
// Pixels handed to the server for a texture.

#include <cstdint>
#include <vector>

namespace engine::render {

enum class TextureFormat { rgba8, r8 };

struct TextureData {
    int width = 0;                // pixels
    int height = 0;               // pixels
    TextureFormat format = TextureFormat::rgba8;
    std::vector<uint8_t> pixels;  // row-major, top row first (row 0 is v = 0)
    bool srgb = true;             // colour data (decoded to linear when sampled); false for masks, normals
    bool mipmaps = true;          // build mip levels and filter between them
    bool filter = true;           // bilinear; false: nearest
    bool repeat = true;           // wrap coordinates; false: clamp to the edge
};

}  // namespace engine::render
