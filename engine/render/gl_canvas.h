#pragma once
// Draws the 2D canvas over a finished image: straight alpha, clip rectangles, images uploaded
// again only when their version changes.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "engine/render/canvas_draw_list.h"

namespace engine::render {

class GlCanvas {
public:
    GlCanvas();
    ~GlCanvas();
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    [[nodiscard]] bool valid() const { return program_ != 0; }
    // Draws into the bound framebuffer of `size` pixels.
    void draw(const CanvasDrawList& list, glm::ivec2 size);

private:
    struct CachedImage {
        GLuint texture = 0;
        uint32_t version = 0;
        int width = 0, height = 0, channels = 0;
        uint64_t last_used = 0;
    };

    struct CachedShader {
        GLuint program = 0;            // 0 when it did not build: its triangles are left out
        GLint size_at = -1;
        std::vector<GLint> params_at;  // per parameter
    };

    // Binds the command's program and parameters; false when it has none that works.
    bool use_shader(const CanvasCommand& command, const CanvasDrawList& list, glm::ivec2 size);
    [[nodiscard]] CachedShader& shader_program(const CanvasShader& shader);
    [[nodiscard]] GLuint image_texture(const CanvasImage& image);
    void upload(CachedImage& cached, const CanvasImage& image) const;
    void forget_unused();

    GLuint program_ = 0;
    GLint size_at_ = -1;
    GLint mode_at_ = -1;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t vbo_capacity_ = 0, ibo_capacity_ = 0;  // bytes
    std::unordered_map<uint64_t, CachedImage> images_;
    std::unordered_map<uint64_t, CachedShader> shaders_;
    uint64_t frame_ = 0;
};

}  // namespace engine::render
