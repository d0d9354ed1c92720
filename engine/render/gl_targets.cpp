/*
 * Creates, resizes and frees the textures and framebuffers a viewport renders into, and times its
 * GPU work. A change of either size discards the whole set and builds it again, while a call with
 * the same sizes returns the stored completeness result. Timing runs separately over a ring of
 * three queries, created on first use and surviving resizes. Each begin must be matched by an end,
 * since the end moves the ring on.
 */
#include "engine/render/gl_targets.h"

#include <algorithm>

namespace engine::render {
namespace {

// Leaves the new framebuffer and texture bound, which ensure relies on. Only level 0 is allocated,
// so the minifying filter must be one without mipmaps; GL's default would make the texture
// incomplete.
GlColorTarget make_target(glm::ivec2 size, GLint internal, GLenum type) {
    GlColorTarget t;
    t.size = size;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, size.x, size.y, 0, GL_RGBA, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    return t;
}

void free_target(GlColorTarget& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    // Zeroing the names makes a second call on the same target harmless.
    t = GlColorTarget{};
}

bool complete(const GlColorTarget& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

GlTargets::~GlTargets() {
    release();
    if (queries_[0]) glDeleteQueries(static_cast<GLsizei>(queries_.size()), queries_.data());
}

void GlTargets::begin_timing() {
    if (!queries_[0]) glGenQueries(static_cast<GLsizei>(queries_.size()), queries_.data());
    // This slot was last used three begins ago, so its result is usually ready. If not, the
    // previous time is kept.
    const GLuint query = queries_[next_query_];
    if (query_pending_[next_query_]) {
        GLint available = 0;
        glGetQueryObjectiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available) {
            GLuint64 nanoseconds = 0;
            glGetQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
            render_time_ms_ = static_cast<float>(static_cast<double>(nanoseconds) / 1e6);
        }
    }
    // A query still running is reused anyway: that frame simply goes unmeasured.
    glBeginQuery(GL_TIME_ELAPSED, query);
    query_pending_[next_query_] = true;
}

void GlTargets::end_timing() {
    glEndQuery(GL_TIME_ELAPSED);
    next_query_ = (next_query_ + 1) % static_cast<int>(queries_.size());
}

void GlTargets::release() {
    free_target(hdr_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    depth_ = 0;
    for (GlColorTarget& t : ldr_) free_target(t);
    free_target(output_);
    for (auto& level : glow_) {
        for (GlColorTarget& t : level) free_target(t);
    }
    // Fresh textures hold no picture until something is drawn into them again.
    has_image_ = false;
}

bool GlTargets::ensure(glm::ivec2 scene_size, glm::ivec2 output_size, bool* rebuilt) {
    if (rebuilt) *rebuilt = false;
    // The framebuffer test forces a build on the first call, even for sizes equal to the initial
    // zeros.
    if (scene_size == scene_size_ && output_size == output_size_ && hdr_.fbo) return complete_;
    if (rebuilt) *rebuilt = true;
    release();
    scene_size_ = scene_size;
    output_size_ = output_size;
    hdr_ = make_target(scene_size, GL_RGBA16F, GL_HALF_FLOAT);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, scene_size.x, scene_size.y);
    // Attaches to whichever framebuffer is bound, here still the one make_target created for hdr_,
    // so this must come before the next target is made.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    for (GlColorTarget& t : ldr_) t = make_target(scene_size, GL_RGBA8, GL_UNSIGNED_BYTE);
    output_ = make_target(output_size, GL_RGBA8, GL_UNSIGNED_BYTE);
    glm::ivec2 size = scene_size;
    for (auto& level : glow_) {
        // Each level halves the one before, rounding down: 1920x1080 gives 960x540, 480x270,
        // 240x135, 120x67 and 60x33. The clamp stops a thin viewport from reaching a zero side.
        size = glm::max(size / 2, glm::ivec2(1));
        for (GlColorTarget& t : level) t = make_target(size, GL_RGBA16F, GL_HALF_FLOAT);
    }
    complete_ = complete(hdr_) && complete(ldr_[0]) && complete(ldr_[1]) && complete(output_) &&
                complete(glow_[0][0]);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete_;
}

}  // namespace engine::render
