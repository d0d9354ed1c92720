#pragma once
// Draws the 2D canvas over a finished image: straight alpha, clip rectangles, images uploaded
// again only when their version changes.

#include <cstdint>
#include <unordered_map>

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

    [[nodiscard]] GLuint image_texture(const CanvasImage& image);
    void upload(CachedImage& cached, const CanvasImage& image) const;
    void forget_unused();

    GLuint program_ = 0;
    GLint size_at_ = -1;
    GLint mode_at_ = -1;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t vbo_capacity_ = 0, ibo_capacity_ = 0;  // bytes
    std::unordered_map<uint64_t, CachedImage> images_;
    uint64_t frame_ = 0;
};

}  // namespace engine::render
