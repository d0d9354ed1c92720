#pragma once
// The framebuffers of one viewport: the HDR scene at render scale, two LDR images at render
// scale (tone mapped, then smoothed), the glow chain, and the final image at full size that
// the window shows and screenshots read.

#include <array>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace engine::render {

constexpr int GLOW_LEVELS = 5;

struct GlColorTarget {
    GLuint fbo = 0;
    GLuint color = 0;
    glm::ivec2 size{0};
};

class GlTargets {
public:
    GlTargets() = default;
    ~GlTargets();
    GlTargets(const GlTargets&) = delete;
    GlTargets& operator=(const GlTargets&) = delete;

    // Resizes when needed; false when the framebuffers are incomplete (on every later call
    // too, until the sizes change). `rebuilt` tells whether this call made them.
    bool ensure(glm::ivec2 scene_size, glm::ivec2 output_size, bool* rebuilt = nullptr);

    [[nodiscard]] const GlColorTarget& hdr() const { return hdr_; }
    [[nodiscard]] const GlColorTarget& ldr(int i) const { return ldr_[i]; }
    [[nodiscard]] const GlColorTarget& output() const { return output_; }
    [[nodiscard]] const GlColorTarget& glow(int level, int i) const { return glow_[level][i]; }
    [[nodiscard]] bool has_image() const { return has_image_; }
    void set_has_image() { has_image_ = true; }

    // GPU time of the viewport's passes, read a few frames late so that the CPU never waits.
    void begin_timing();
    void end_timing();
    [[nodiscard]] float render_time_ms() const { return render_time_ms_; }

private:
    void release();

    GlColorTarget hdr_;
    GLuint depth_ = 0;
    std::array<GlColorTarget, 2> ldr_{};
    GlColorTarget output_;
    std::array<std::array<GlColorTarget, 2>, GLOW_LEVELS> glow_{};
    glm::ivec2 scene_size_{0};
    glm::ivec2 output_size_{0};
    bool has_image_ = false;
    bool complete_ = false;
    std::array<GLuint, 3> queries_{};
    std::array<bool, 3> query_pending_{};
    int next_query_ = 0;
    float render_time_ms_ = 0.0f;
};

}  // namespace engine::render
