#pragma once
// What the 2D canvas hands to the renderer each frame: indexed triangles in window pixels
// (origin top left, y down), in draw order, each run of indices with its image and clip.

#include <cstdint>
#include <vector>

namespace engine::render {

// A CPU-side image the canvas owns (glyph atlas, texture). The renderer uploads it again
// whenever `version` changes; `id` is unique for the run.
struct CanvasImage {
    uint64_t id = 0;
    int width = 0;                 // pixels
    int height = 0;                // pixels
    int channels = 4;              // 1 (coverage, drawn as white with alpha) or 4 (RGBA, straight alpha)
    std::vector<uint8_t> pixels;   // row-major, top row first
    uint32_t version = 0;
};

struct CanvasVertex {
    float x = 0, y = 0;            // window pixels
    float u = 0, v = 0;            // image coordinates in 0..1 (ignored without an image)
    uint32_t rgba = 0xffffffff;    // straight alpha, 0xRRGGBBAA
};

struct CanvasClip {
    int x = 0, y = 0, width = -1, height = -1;  // pixels; width < 0 means no clip
};

struct CanvasCommand {
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    const CanvasImage* image = nullptr;  // nullptr: untextured; owned by the canvas, valid for the frame
    CanvasClip clip;
};

struct CanvasDrawList {
    std::vector<CanvasVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<CanvasCommand> commands;

    void clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};

}  // namespace engine::render
