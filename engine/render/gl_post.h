#pragma once
// After the scene: glow, exposure and tone mapping, adjustments and colour grading, FXAA,
// and the bilinear enlargement from render scale to the final image.

#include <epoxy/gl.h>

#include "engine/render/environment_settings.h"
#include "engine/render/gl_targets.h"

namespace engine::render {

class GlPost {
public:
    GlPost();
    ~GlPost();
    GlPost(const GlPost&) = delete;
    GlPost& operator=(const GlPost&) = delete;

    [[nodiscard]] bool valid() const { return downsample_ && blur_ && blur_halve_ && tonemap_ && fxaa_; }
    // `lut` is a 3D texture of `lut_size`, or 0.
    void run(const EnvironmentSettings& environment, const GlTargets& targets, bool fxaa, GLuint lut, int lut_size);
    void draw_fullscreen() const;

private:
    void glow(const EnvironmentSettings& environment, const GlTargets& targets) const;
    void tonemap(const EnvironmentSettings& environment, const GlTargets& targets, const GlColorTarget& into, GLuint lut,
                 int lut_size) const;

    GLuint vao_ = 0;
    GLuint downsample_ = 0;
    GLuint blur_ = 0;
    GLuint blur_halve_ = 0;  // a zero-weight level's blur and the next level's halving, per axis
    GLuint tonemap_ = 0;
    GLuint fxaa_ = 0;
    struct {
        GLint texel = -1, bright = -1, glow = -1;
    } down_;
    struct {
        GLint step = -1;
    } blur_at_;
    struct {
        GLint axis = -1, source_size = -1, ratio = -1;
    } halve_;
    struct {
        GLint tonemap = -1, exposure = -1, glow_on = -1, weights = -1, weight4 = -1, adjust = -1, lut_params = -1;
    } tone_;
    struct {
        GLint texel = -1;
    } fxaa_at_;
};

}  // namespace engine::render
