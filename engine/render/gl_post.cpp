#include "engine/render/gl_post.h"

#include <algorithm>
#include <string>

#include "engine/render/gl_program.h"
#include "engine/render/gl_shader_sources.h"

namespace engine::render {
namespace {

void bind_texture(GLenum unit, GLuint texture, GLenum target = GL_TEXTURE_2D) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(target, texture);
}

void sampler(GLuint program, const char* name, int unit) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, name), unit);
}

// The shader's filmic and ACES curves, at the white point they are divided by.
float curve_at_white(ToneMapper curve, float white) {
    const float x = std::max(white, 1.0f);
    if (curve == ToneMapper::filmic) {
        const float A = 0.22f, B = 0.30f, C = 0.10f, D = 0.20f, E = 0.01f, F = 0.30f;
        const float w = x * 2.0f;
        return ((w * (A * w + C * B) + D * E) / (w * (A * w + B) + D * F)) - E / F;
    }
    if (curve == ToneMapper::aces) return std::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f);
    return 1.0f;
}

// Levels of at most this many texels are blurred in one pass rather than two: there the
// pass's own cost outweighs its twenty-five fetches a texel.
constexpr int SMALL_LEVEL_TEXELS = 160 * 90;

void target(const GlColorTarget& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.size.x, t.size.y);
}

}  // namespace

GlPost::GlPost() {
    glGenVertexArrays(1, &vao_);
    const std::string vs = glsl::FULLSCREEN_VERTEX;
    downsample_ = build_program(vs, glsl::GLOW_DOWNSAMPLE_FRAGMENT, "glow");
    blur_ = build_program(vs, glsl::GLOW_BLUR_FRAGMENT, "flou");
    blur_both_ = build_program(vs, glsl::GLOW_BLUR_BOTH_FRAGMENT, "flou d'un coup");
    const std::string halve = glsl::GLOW_BLUR_HALVE_FRAGMENT;
    blur_halve_[0] = build_program(vs, "#version 330 core\n" + halve, "flou et réduction");
    blur_halve_[1] = build_program(vs, "#version 330 core\n#define BY_TWO\n" + halve, "flou et réduction par deux");
    (void)tone_program(0);
    fxaa_ = build_program(vs, glsl::FXAA_FRAGMENT, "fxaa");
    if (!valid()) return;
    sampler(downsample_, "u_source", 0);
    down_ = {glGetUniformLocation(downsample_, "u_source_texel"), glGetUniformLocation(downsample_, "u_bright_pass"),
             glGetUniformLocation(downsample_, "u_glow")};
    sampler(blur_, "u_source", 0);
    blur_at_.step = glGetUniformLocation(blur_, "u_step");
    sampler(blur_both_, "u_source", 0);
    blur_both_at_.texel = glGetUniformLocation(blur_both_, "u_texel");
    for (size_t i = 0; i < blur_halve_.size(); ++i) {
        const GLuint p = blur_halve_[i];
        sampler(p, "u_source", 0);
        halve_[i] = {glGetUniformLocation(p, "u_axis"), glGetUniformLocation(p, "u_source_size"),
                     glGetUniformLocation(p, "u_ratio")};
    }
    sampler(fxaa_, "u_source", 0);
    fxaa_at_.texel = glGetUniformLocation(fxaa_, "u_texel");
}

GlPost::~GlPost() {
    for (const GLuint p : {downsample_, blur_, blur_both_, blur_halve_[0], blur_halve_[1], fxaa_}) {
        if (p) glDeleteProgram(p);
    }
    for (const ToneProgram& t : tone_) {
        if (t.id) glDeleteProgram(t.id);
    }
    glDeleteVertexArrays(1, &vao_);
}

void GlPost::draw_fullscreen() const {
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlPost::run(const EnvironmentSettings& environment, const GlTargets& targets, bool fxaa, GLuint lut, int lut_size) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    if (environment.glow.enabled) glow(environment, targets);
    // Without scaling, the last pass writes the final image itself.
    const bool same_size = targets.ldr(0).size == targets.output().size;
    if (!fxaa && same_size) {
        tonemap(environment, targets, targets.output(), lut, lut_size);
        return;
    }
    tonemap(environment, targets, targets.ldr(0), lut, lut_size);
    int last = 0;
    if (fxaa) {
        target(same_size ? targets.output() : targets.ldr(1));
        glUseProgram(fxaa_);
        const glm::ivec2 size = targets.ldr(0).size;
        glUniform2f(fxaa_at_.texel, 1.0f / static_cast<float>(size.x), 1.0f / static_cast<float>(size.y));
        bind_texture(0, targets.ldr(0).color);
        draw_fullscreen();
        if (same_size) return;
        last = 1;
    }
    const GlColorTarget& from = targets.ldr(last);
    const GlColorTarget& to = targets.output();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
    glBlitFramebuffer(0, 0, from.size.x, from.size.y, 0, 0, to.size.x, to.size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

void GlPost::glow(const EnvironmentSettings& environment, const GlTargets& targets) const {
    const GlowSettings& g = environment.glow;
    // A level adds its blur times its weight to the image; one of weight zero is not blurred
    // itself, only passed on to the next level as if it had been.
    int used = 0;  // levels up to the last one of non-zero weight
    for (int level = 0; level < GLOW_LEVELS; ++level) {
        if (g.levels[static_cast<size_t>(level)] * g.intensity != 0.0f) used = level + 1;
    }
    glUseProgram(downsample_);
    glUniform4f(down_.glow, g.hdr_threshold, g.hdr_scale * g.strength, g.bloom, environment.exposure);
    GLuint source = targets.hdr().color;
    glm::ivec2 source_size = targets.hdr().size;
    bool blurred = true;  // whether the level below holds its blurred image
    for (int level = 0; level < GLOW_LEVELS; ++level) {
        const GlColorTarget& out = targets.glow(level, 0);
        if (level >= used) {
            // Read by the tone map with a weight of zero: black rather than an old frame.
            target(out);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            continue;
        }
        // A small level is halved into its second target and blurred from there in one pass.
        const bool blur_here = g.levels[static_cast<size_t>(level)] * g.intensity != 0.0f;
        const bool in_one = blur_here && out.size.x * out.size.y <= SMALL_LEVEL_TEXELS;
        const GlColorTarget& halved = in_one ? targets.glow(level, 1) : out;
        if (blurred) {
            target(halved);
            glUseProgram(downsample_);
            glUniform2f(down_.texel, 0.5f / static_cast<float>(source_size.x), 0.5f / static_cast<float>(source_size.y));
            glUniform1i(down_.bright, level == 0 ? 1 : 0);
            bind_texture(0, source);
            draw_fullscreen();
        } else {
            // The level below, blurred and halved in one pass per axis: across into the corner
            // of its second target, then down into this level.
            const GlColorTarget& half = targets.glow(level - 1, 1);
            const glm::ivec2 across_size{out.size.x, source_size.y};
            glBindFramebuffer(GL_FRAMEBUFFER, half.fbo);
            glViewport(0, 0, across_size.x, across_size.y);
            blur_and_halve({1, 0}, source, source_size, out.size.x);
            target(halved);
            blur_and_halve({0, 1}, half.color, across_size, out.size.y);
        }
        blurred = blur_here;
        if (in_one) {
            glUseProgram(blur_both_);
            target(out);
            const glm::vec2 texel = 1.0f / glm::vec2(out.size);
            glUniform2f(blur_both_at_.texel, texel.x, texel.y);
            bind_texture(0, halved.color);
            draw_fullscreen();
        } else if (blurred) {
            // Blur across, then down; the level keeps its result in its first target.
            glUseProgram(blur_);
            target(targets.glow(level, 1));
            glUniform2f(blur_at_.step, 1.0f / static_cast<float>(out.size.x), 0.0f);
            bind_texture(0, out.color);
            draw_fullscreen();
            target(out);
            glUniform2f(blur_at_.step, 0.0f, 1.0f / static_cast<float>(out.size.y));
            bind_texture(0, targets.glow(level, 1).color);
            draw_fullscreen();
        }
        source = out.color;
        source_size = out.size;
    }
}

// One pass of a zero-weight level's blur and halving along `axis`, from `source` (its level in
// the corner `source_size`) into the bound target, `to` texels long along the axis.
void GlPost::blur_and_halve(glm::ivec2 axis, GLuint source, glm::ivec2 source_size, int to) const {
    const int from = axis.x == 1 ? source_size.x : source_size.y;
    const size_t exact = from == 2 * to ? 1 : 0;
    const HalveUniforms& at = halve_[exact];
    glUseProgram(blur_halve_[exact]);
    glUniform2i(at.axis, axis.x, axis.y);
    glUniform2i(at.source_size, source_size.x, source_size.y);
    glUniform1f(at.ratio, static_cast<float>(from) / static_cast<float>(to));
    bind_texture(0, source);
    draw_fullscreen();
}

// Key bits: the curve (0-1), the glow levels of non-zero weight (2-6), adjustments (7), the
// lookup table (8).
const GlPost::ToneProgram& GlPost::tone_program(uint32_t key) {
    for (const ToneProgram& t : tone_) {
        if (t.key == key) return t;
    }
    std::string head = "#version 330 core\n#define TONEMAP_CURVE " + std::to_string(key & 3u) + "\n";
    for (uint32_t level = 0; level < GLOW_LEVELS; ++level) {
        if (key & (1u << (2 + level))) head += "#define GLOW_LEVEL" + std::to_string(level) + "\n";
    }
    if (key & (1u << 7)) head += "#define ADJUST\n";
    if (key & (1u << 8)) head += "#define LUT\n";
    ToneProgram t;
    t.key = key;
    t.id = build_program(glsl::FULLSCREEN_VERTEX, head + glsl::TONEMAP_FRAGMENT, "tonemap");
    if (t.id) {
        const char* samplers[] = {"u_hdr", "u_glow0", "u_glow1", "u_glow2", "u_glow3", "u_glow4", "u_lut"};
        for (int i = 0; i < 7; ++i) sampler(t.id, samplers[i], i);
        t.exposure = glGetUniformLocation(t.id, "u_exposure");
        t.curve_white = glGetUniformLocation(t.id, "u_curve_white");
        t.weights = glGetUniformLocation(t.id, "u_glow_weights");
        t.weight4 = glGetUniformLocation(t.id, "u_glow_weight4");
        t.adjust = glGetUniformLocation(t.id, "u_adjust");
        t.lut_params = glGetUniformLocation(t.id, "u_lut_params");
    }
    tone_.push_back(t);
    return tone_.back();
}

void GlPost::tonemap(const EnvironmentSettings& environment, const GlTargets& targets, const GlColorTarget& into,
                     GLuint lut, int lut_size) {
    const GlowSettings& g = environment.glow;
    const float k = g.intensity;
    const AdjustmentSettings& a = environment.adjustments;
    uint32_t key = static_cast<uint32_t>(environment.tonemap) & 3u;
    for (int level = 0; level < GLOW_LEVELS && g.enabled; ++level) {
        if (g.levels[static_cast<size_t>(level)] * k != 0.0f) key |= 1u << (2 + level);
    }
    if (a.enabled) key |= (1u << 7) | (lut ? 1u << 8 : 0u);
    const ToneProgram* tone = &tone_program(key);
    if (!tone->id) tone = &tone_[0];
    target(into);
    glUseProgram(tone->id);
    glUniform2f(tone->exposure, environment.exposure, std::max(environment.white, 0.01f));
    glUniform1f(tone->curve_white, curve_at_white(environment.tonemap, environment.white));
    glUniform4f(tone->weights, g.levels[0] * k, g.levels[1] * k, g.levels[2] * k, g.levels[3] * k);
    glUniform1f(tone->weight4, g.levels[4] * k);
    glUniform4f(tone->adjust, a.enabled ? 1.0f : 0.0f, a.brightness, a.contrast, a.saturation);
    glUniform2f(tone->lut_params, lut ? 1.0f : 0.0f, static_cast<float>(std::max(lut_size, 2)));
    bind_texture(0, targets.hdr().color);
    for (int level = 0; level < GLOW_LEVELS; ++level) bind_texture(static_cast<GLenum>(1 + level), targets.glow(level, 0).color);
    bind_texture(6, lut, GL_TEXTURE_3D);
    draw_fullscreen();
}

}  // namespace engine::render
