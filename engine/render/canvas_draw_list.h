#pragma once
// What the 2D canvas hands to the renderer each frame: indexed triangles in window pixels
// (origin top left, y down), in draw order, each run of indices with its image and clip.

#include <cstdint>
#include <string>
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

// A fragment program of the game's own for some canvas triangles. `fragment` is GLSL that defines
// `vec4 shade(vec2 uv, vec4 color)`, given the vertex's image coordinates and colour; it returns
// the straight-alpha colour. Each float parameter is declared for it as a uniform of its name
// (`float`, `vec2`, `vec3` or `vec4` by its size); the one image parameter, if any, is a
// `sampler2D` of its name whose texels are read with texelFetch (an index, not a picture).
struct CanvasShaderParam {
    std::string name;
    int size = 1;  // floats, 1 to 4; 0 for the image
};

struct CanvasShader {
    uint64_t id = 0;                        // unique for the run, shared with the images' ids
    std::string name;                       // for the log
    std::string fragment;
    std::vector<CanvasShaderParam> params;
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
    const CanvasShader* shader = nullptr;  // nullptr: the canvas's own; else `image` is its image parameter
    uint32_t first_value = 0;              // in shader_values: 4 floats per parameter of the shader
};

struct CanvasDrawList {
    std::vector<CanvasVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<CanvasCommand> commands;
    std::vector<float> shader_values;  // the parameters of each shaded command, as they were drawn

    void clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
        shader_values.clear();
    }
};

}  // namespace engine::render
