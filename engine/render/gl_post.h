#pragma once
// After the scene: glow, exposure and tone mapping, adjustments and colour grading, FXAA,
// and the bilinear enlargement from render scale to the final image.

#include <array>
#include <cstdint>
#include <vector>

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

    [[nodiscard]] bool valid() const {
        return downsample_ && blur_ && blur_both_ && blur_halve_[0] && blur_halve_[1] && fxaa_ && !tone_.empty() &&
               tone_[0].id;
    }
    // `lut` is a 3D texture of `lut_size`, or 0.
    void run(const EnvironmentSettings& environment, const GlTargets& targets, bool fxaa, GLuint lut, int lut_size);
    void draw_fullscreen() const;

private:
    void glow(const EnvironmentSettings& environment, const GlTargets& targets) const;
    void blur_and_halve(glm::ivec2 axis, GLuint source, glm::ivec2 source_size, int to) const;
    void tonemap(const EnvironmentSettings& environment, const GlTargets& targets, const GlColorTarget& into, GLuint lut,
                 int lut_size);

    // The tone map built for one set of effects (curve, glow levels of non-zero weight,
    // adjustments, lookup table), so that the pass reads and computes only what is in use.
    struct ToneProgram {
        uint32_t key = 0;
        GLuint id = 0;
        GLint exposure = -1, curve_white = -1, weights = -1, weight4 = -1, adjust = -1, lut_params = -1;
    };
    [[nodiscard]] const ToneProgram& tone_program(uint32_t key);

    GLuint vao_ = 0;
    GLuint downsample_ = 0;
    GLuint blur_ = 0;
    GLuint blur_both_ = 0;   // across and down in one pass, for the small levels
    // A zero-weight level's blur and the next level's halving, per axis: [1] where the level is
    // exactly twice the next along it, [0] otherwise.
    std::array<GLuint, 2> blur_halve_{};
    GLuint fxaa_ = 0;
    struct {
        GLint texel = -1, bright = -1, glow = -1;
    } down_;
    struct {
        GLint step = -1;
    } blur_at_;
    struct {
        GLint texel = -1;
    } blur_both_at_;
    struct HalveUniforms {
        GLint axis = -1, source_size = -1, ratio = -1;
    };
    std::array<HalveUniforms, 2> halve_;
    std::vector<ToneProgram> tone_;  // built when first used; the first, plain linear, at start
    struct {
        GLint texel = -1;
    } fxaa_at_;
};

}  // namespace engine::render
