// The GlBackend's scene passes: frame uniforms, shadow cascades, opaque, sky, transparent.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_backend.h"

namespace engine::render {
namespace {

// Turns a culled FramePlan and the SceneState into GL work. fill_frame and fill_lights pack the
// uniform blocks, stage_culled_instances fills the stream buffer, and the shadow and colour passes
// then send their lists through draw_items, which picks programs, binds materials and ends in
// draw_surface. Two orders matter: shadow_pass measures reach with the camera direction fill_frame
// stored in frame_, and items with a first_instance read the stream buffer, so both must be filled
// before the draws. bound_ mirrors the GL state set within one draw_items call, so code that
// changes that state by other means must reset it.
glm::vec3 to_linear(glm::vec3 c) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        // The sRGB decoding curve, per channel: 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about
        // 0.214. Negative input falls in the linear branch, so pow never gets a negative base;
        // values above 1 are not clamped.
        out[i] = c[i] <= 0.04045f ? c[i] / 12.92f : std::pow((c[i] + 0.055f) / 1.055f, 2.4f);
    }
    return out;
}

// A 64-bit digest of words, order-sensitive; two different inputs giving the same value is
// as likely as two random 64-bit numbers being equal.
class Digest {
public:
    // The shifted copies of h_ mixed in with the word make the result depend on what came before,
    // hence on order. The last shift folds the high half into the low one, which a multiplication
    // alone never feeds from above.
    void add(uint64_t word) {
        h_ ^= word + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xff51afd7ed558ccdull;
        h_ ^= h_ >> 32;
    }
    // Packs two floats to a word by their raw bits, so a 4x4 matrix costs 8 rounds, not 16.
    // Comparison is by bits: 0.0 and -0.0 digest differently, which at worst costs a needless
    // redraw. With an odd n the last float goes in alone, so nothing is read past the end.
    void add_floats(const float* values, int n) {
        for (int i = 0; i + 1 < n; i += 2) {
            uint64_t word = 0;
            std::memcpy(&word, values + i, sizeof(word));
            add(word);
        }
        if (n % 2) {
            uint32_t last = 0;
            std::memcpy(&last, values + n - 1, sizeof(last));
            add(last);
        }
    }
    [[nodiscard]] uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0x84222325cbf29ce4ull;
};

// The hash rejects most entries cheaply and the name settles collisions. With duplicates the first
// entry wins. The pointer aims into the list itself, so it holds only while the list is unchanged.
const ShaderValue* find_value(const std::vector<NamedValue>& list, const UniformSlot& slot) {
    for (const NamedValue& entry : list) {
        if (entry.hash == slot.hash && entry.name == slot.name) return &entry.value;
    }
    return nullptr;
}

}  // namespace

void GlBackend::fill_frame(const SceneState& state, const FramePlan& plan) {
    const EnvironmentSettings& env = state.environment;
    FrameUniforms& f = frame_;
    f.view = plan.camera.view;
    f.projection = plan.camera.projection;
    f.view_projection = plan.camera.view_projection;
    f.inv_view_projection = glm::inverse(plan.camera.view_projection);
    f.camera_time = glm::vec4(plan.camera.position, state.time);
    const bool ortho = plan.camera.settings.projection == Projection::orthographic;
    // The third column of the transform is the camera's backward axis, so it is negated. w tells
    // shaders the projection is orthographic. farthest_drawn reads this value back from frame_.
    f.camera_forward = glm::vec4(-glm::normalize(glm::vec3(plan.camera.transform[2])), ortho ? 1.0f : 0.0f);
    f.sun_direction = glm::vec4(0.0f);
    f.sun_color = glm::vec4(0.0f);
    if (plan.sun != NO_INDEX) {
        const LightRecord& sun = state.lights.at(plan.sun);
        // Keeps the +Z column as it is, while fill_lights negates it for the other lights: the two
        // directions have opposite senses. w = 1 says there is a sun; without one both vectors
        // stay zero.
        f.sun_direction = glm::vec4(glm::normalize(glm::vec3(sun.transform[2])), 1.0f);
        f.sun_color = glm::vec4(to_linear(sun.settings.color) * sun.settings.energy, sun.settings.specular);
    }
    f.ambient = glm::vec4(to_linear(env.ambient_color) * env.ambient_energy, 0.0f);
    const FogSettings& fog = env.fog;
    f.fog_color = glm::vec4(to_linear(fog.light_color) * fog.light_energy, fog.enabled ? 1.0f : 0.0f);
    // The curve is kept at 0.01 or more, so a zero or negative setting can't reach the shader as
    // an exponent or divisor.
    f.fog_params = glm::vec4(fog.begin, fog.end, std::max(fog.curve, 0.01f), std::clamp(fog.density, 0.0f, 1.0f));
    f.fog_params2 = glm::vec4(std::clamp(fog.sky_affect, 0.0f, 1.0f), fog.sun_scatter, 0.0f, 0.0f);
    // Writes into the same frame_, so it has to come before the upload below, which sends the
    // whole block at once.
    fill_shadows(state, plan);
    f.screen = glm::vec4(plan.width, plan.height, 1.0f / static_cast<float>(plan.width), 1.0f / static_cast<float>(plan.height));
    glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameUniforms), &frame_);
}

void GlBackend::fill_shadows(const SceneState& state, const FramePlan& plan) {
    FrameUniforms& f = frame_;
    // A cascade count of zero in x is what marks a frame without shadows. On the early return the
    // other shadow fields keep values of an earlier frame, so they mean something only when x is
    // above zero. A plan with cascades must also have a valid sun index.
    f.shadow_params = glm::vec4(0.0f);
    if (plan.cascade_count == 0) return;
    const LightSettings& sun = state.lights.at(plan.sun).settings;
    const glm::vec2 atlas(plan.atlas_size);
    for (int c = 0; c < plan.cascade_count; ++c) {
        const CascadePlan& cascade = plan.cascades[c];
        f.shadow_matrix[c] = cascade.view_projection;
        f.shadow_splits[c] = cascade.split_far;
        // Atlas pixels become fractions of the atlas: in one 4096 wide, a square at x = 2048 that
        // is 2048 wide gives offset 0.5 and size 0.5.
        f.shadow_rects[c] = glm::vec4(glm::vec2(cascade.atlas_rect.x, cascade.atlas_rect.y) / atlas,
                                      glm::vec2(cascade.atlas_rect.z, cascade.atlas_rect.w) / atlas);
        f.shadow_texel[c] = cascade.texel_size;
    }
    // Splits past the last cascade hold the largest float, so that the lookup picks a cascade by
    // counting the splits a fragment lies past.
    for (int c = plan.cascade_count; c < MAX_CASCADES; ++c) f.shadow_splits[c] = std::numeric_limits<float>::max();
    // Shadows end where the last cascade does. fade_start is a fraction of that distance: 0.8 with
    // a last split at 100 starts the fade at 80.
    const float max_distance = plan.cascades[plan.cascade_count - 1].split_far;
    f.shadow_params = glm::vec4(static_cast<float>(plan.cascade_count), std::clamp(sun.shadow_opacity, 0.0f, 1.0f),
                                max_distance, std::clamp(sun.directional_shadow.fade_start, 0.0f, 1.0f) * max_distance);
    const ShadowFilterTaps taps = shadow_filter_taps(sun.directional_shadow);
    f.shadow_misc = glm::vec4(sun.directional_shadow.bias, 1.0f / atlas.x, 1.0f / atlas.y, 0.0f);
    const float angle = glm::radians(std::clamp(sun.directional_shadow.sun_angle, 0.0f, 10.0f));
    // 2 * tan(angle / 2) is the width the sun's disc covers per unit of distance, so a penumbra
    // can be had by multiplying with the gap between caster and receiver. An angle of 0.5 degrees
    // gives about 0.0087.
    f.shadow_soft = glm::vec4(static_cast<float>(taps.count), taps.radius, 2.0f * std::tan(0.5f * angle), taps.spread);
    for (int c = 0; c < plan.cascade_count; ++c) {
        // An orthographic cascade: depth 0..1 spans 2 / |z row| metres along the light.
        const glm::mat4& m = plan.cascades[c].view_projection;
        // glm indexes by column first, so the z row is gathered across three columns. Its length
        // is the change of clip depth per metre whatever way the light is turned: 0.01 makes the
        // -1..1 range span 200 metres. A degenerate matrix gives 0 and not a division by zero.
        const float z_row = glm::length(glm::vec3(m[0][2], m[1][2], m[2][2]));
        f.shadow_depth[c] = z_row > 0.0f ? 2.0f / z_row : 0.0f;
    }
}

void GlBackend::fill_lights(const SceneState& state, const FramePlan& plan) {
    // Lights past MAX_FRAME_LIGHTS are dropped, in plan order. Slot i of each array belongs to
    // plan.lights[i], and spot.light below is such a slot too.
    const size_t count = std::min(plan.lights.size(), static_cast<size_t>(MAX_FRAME_LIGHTS));
    for (size_t i = 0; i < count; ++i) {
        const LightRecord& light = state.lights.at(plan.lights[i]);
        const LightSettings& s = light.settings;
        lights_.position[i] = glm::vec4(glm::vec3(light.transform[3]), std::max(s.range, 0.001f));
        lights_.color[i] = glm::vec4(to_linear(s.color) * s.energy, s.specular);
        // The half angle becomes a cosine, 45 degrees giving about 0.707. Lights that are not
        // spots get -2, which is below every cosine, so a test against the cone can't exclude
        // them.
        const float cone = light.type == LightType::spot ? std::cos(glm::radians(std::clamp(s.spot_angle, 0.1f, 89.9f))) : -2.0f;
        lights_.direction[i] = glm::vec4(-glm::normalize(glm::vec3(light.transform[2])), cone);
        // z = -1 means no shadow. The loop over spot shadows replaces it with the shadow's index,
        // so it must run after this one; writing -1 here each frame also clears the index a slot
        // had last frame.
        lights_.params[i] = glm::vec4(s.attenuation, s.spot_attenuation, -1.0f, 0.0f);
    }
    const glm::vec2 spot_atlas(4 * SPOT_SHADOW_TILE, 2 * SPOT_SHADOW_TILE);
    for (int c = 0; c < plan.spot_shadow_count; ++c) {
        const SpotShadowPlan& spot = plan.spot_shadows[c];
        lights_.params[spot.light].z = static_cast<float>(c);
        lights_.spot_matrix[c] = spot.view_projection;
        lights_.spot_rect[c] = glm::vec4(glm::vec2(spot.atlas_rect.x, spot.atlas_rect.y) / spot_atlas,
                                         glm::vec2(spot.atlas_rect.z, spot.atlas_rect.w) / spot_atlas);
    }
    // With no lights the buffer keeps its old content. An item whose light_count is 0 is drawn by
    // draw_items without the LIGHTS variant.
    if (count == 0) return;
    // Four arrays of MAX_FRAME_LIGHTS: upload the used head of each.
    glBindBuffer(GL_UNIFORM_BUFFER, light_ubo_);
    // A vec4 array has no padding in a uniform block, so array n starts at n * block. Offsets use
    // the full capacity while sizes use the count: with 3 lights, 48 bytes go to the head of each
    // array.
    const size_t block = sizeof(glm::vec4) * MAX_FRAME_LIGHTS;
    const size_t used = sizeof(glm::vec4) * count;
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(used), lights_.position.data());
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(block), static_cast<GLsizeiptr>(used), lights_.color.data());
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(2 * block), static_cast<GLsizeiptr>(used), lights_.direction.data());
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(3 * block), static_cast<GLsizeiptr>(used), lights_.params.data());
    if (plan.spot_shadow_count > 0) {
        // One upload covers matrices and rectangles, starting from the first matrix. This relies
        // on spot_rect following spot_matrix directly, in lights_ and in the shader's block, and
        // on both coming right after the four light arrays.
        glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(4 * block),
                        static_cast<GLsizeiptr>(sizeof(lights_.spot_matrix) + sizeof(lights_.spot_rect)), lights_.spot_matrix.data());
    }
}

void GlBackend::begin_depth_pass(GLuint fbo, glm::ivec2 size, bool clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size.x, size.y);
    // Has to precede the clear: glClear obeys the depth mask, and with writes off the old depths
    // would stay. The clear ignores the viewport and covers the whole attachment.
    glDepthMask(GL_TRUE);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Pushes casters away from the light, more on steep slopes, so that a surface doesn't shadow
    // itself. It stays enabled on return; the shadow passes switch it off when they are done.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
}

// Finds how far along the view direction the farthest box of the opaque and transparent lists
// reaches. shadow_pass compares it with the cascade splits. With both lists empty it returns just
// the margin, 0.01.
float GlBackend::farthest_drawn(const SceneState& state, const FramePlan& plan) const {
    const glm::vec3 eye = plan.camera.position;
    const glm::vec3 forward = glm::vec3(frame_.camera_forward);
    const glm::vec3 spread = glm::abs(forward);
    float reach = 0.0f;
    for (const std::vector<DrawItem>* list : {&plan.opaque, &plan.transparent}) {
        for (const DrawItem& item : *list) {
            const Aabb& box = state.instances.at(item.instance).world_aabb;
            // The dot product with the absolute direction gives the box's half depth along the
            // view without visiting its corners. Looking down -Z at a centre 10 ahead with extents
            // (1, 2, 3), the far side is at 10 + 3 = 13.
            reach = std::max(reach, glm::dot(box.center() - eye, forward) + glm::dot(box.extent(), spread));
        }
    }
    // A margin over the rounding of the pixels' own distances.
    return reach * 1.001f + 0.01f;
}

// Digests what decides the depths a cascade's casters leave. False means this can't be told from
// the plan and the records, and digest is then left untouched; the caller must redraw. Any new
// input that can change a caster's depth has to be added here, or a stale shadow will be kept.
bool GlBackend::cascade_content(const SceneState& state, const FramePlan& plan, const CascadePlan& cascade,
                                uint64_t& digest) {
    Digest d;
    d.add(cascade.item_count);
    for (uint32_t k = cascade.first_item; k < cascade.first_item + cascade.item_count; ++k) {
        const DrawItem& item = plan.shadow_items[k];
        const MeshRecord& mesh = state.meshes.at(item.mesh);
        // Bones move vertices without changing anything digested below, so one skinned caster
        // rules out reuse for the whole cascade.
        if (mesh.surfaces[item.surface].skinned) return false;
        const GlSceneProgram* program = programs_->program(state, item.material, true, false, shading_);
        const InstanceRecord& instance = state.instances.at(item.instance);
        // A material index may outlive its material. It then counts as none, and only the index
        // goes into the digest.
        const MaterialRecord* material = item.material != NO_INDEX && state.materials.alive(item.material)
                                             ? &state.materials.at(item.material)
                                             : nullptr;
        if (!program->positions_only) {
            // An alpha-scissored standard material drops pixels by its texture and settings; a
            // custom shader's code may read the time or values set anywhere.
            if ((material && !material->standard) || !instance.params.empty()) return false;
            // Here the depths depend on texture content, which no material version is relied on to
            // show, so a change of this value alone changes the digest.
            d.add(texture_changes_);
        }
        // The address stands for the program's identity, so a switch to another program for the
        // same material is noticed.
        d.add(reinterpret_cast<uintptr_t>(program));
        d.add(item.mesh);
        // The generation tells a reused slot from its former owner: a new mesh at the same index
        // could have the same version.
        d.add(state.meshes.id_at(item.mesh).generation);
        d.add(mesh.version);
        d.add(item.surface);
        d.add(item.material);
        if (material) {
            d.add(state.materials.id_at(item.material).generation);
            d.add(material->version);
        }
        d.add(item.instance);
        d.add_floats(glm::value_ptr(instance.transform), 16);
        d.add(item.instance_count);
        d.add(item.multimesh);
        if (item.multimesh != NO_INDEX) {
            d.add(state.multimeshes.id_at(item.multimesh).generation);
            d.add(state.multimeshes.at(item.multimesh).version);
        }
        if (item.first_instance != NO_INDEX) {
            // The culled instances are digested one by one, since a different selection of the
            // same length would otherwise look unchanged.
            for (uint32_t i = 0; i < item.instance_count; ++i) d.add(plan.instance_indices[item.first_instance + i]);
        }
    }
    digest = d.value();
    return true;
}

void GlBackend::shadow_pass(const SceneState& state, const FramePlan& plan, bool reuse) {
    ensure_atlas(plan.atlas_size);
    // A cascade in the same place as the one its square holds, with casters that digest the same
    // as those drawn there, would come out with the same depths: it is left as it is. The digest
    // is only taken once a cascade stays put, so a moving view pays nothing for it.
    std::array<bool, MAX_CASCADES> redraw{};
    int redrawn = 0;
    // A cascade that starts past everything drawn in colour is read by no pixel: its square is
    // left as it is, and counts as drawn from nowhere.
    const float reach = farthest_drawn(state, plan);
    int unread = 0;
    for (int c = 0; c < plan.cascade_count; ++c) {
        const CascadePlan& cascade = plan.cascades[c];
        DrawnCascade& drawn = drawn_cascades_[static_cast<size_t>(c)];
        // With splits at 10, 30 and 100 and a reach of 25, cascade 1 starts at 10 and is needed,
        // cascade 2 starts at 30 and is not. The first cascade is never skipped. Clearing valid
        // forces a redraw once the square is needed again.
        if (c > 0 && plan.cascades[c - 1].split_far > reach) {
            drawn.valid = false;
            ++unread;
            continue;
        }
        // Matrix and rectangle must match exactly; any difference moves the texels and makes the
        // stored depths useless.
        const bool in_place = reuse && drawn.valid && drawn.rect == cascade.atlas_rect &&
                              drawn.view_projection == cascade.view_projection;
        uint64_t digest = 0;
        bool digested = false;
        uint8_t wait = 0, backoff = 0;
        // During a wait the cascade is redrawn without being digested, which saves the digest's
        // cost for casters that keep changing.
        if (in_place && drawn.wait > 0) {
            wait = static_cast<uint8_t>(drawn.wait - 1);
            backoff = drawn.backoff;
        } else if (in_place) {
            digested = cascade_content(state, plan, cascade, digest);
            // Not digested when drawn (after a wait): nothing to compare with yet, the next
            // frame tells.
            if (!digested || (drawn.digested && drawn.digest != digest)) {
                // Each failed comparison doubles the wait: 1, 2, 4, 8, then 16 frames at most.
                // After a wait, one frame only records a digest and keeps the backoff, and the
                // next one compares. A match takes neither branch, so backoff falls back to 0.
                backoff = static_cast<uint8_t>(std::min(std::max(2 * drawn.backoff, 1), 16));
                wait = backoff;
            } else if (!drawn.digested) {
                backoff = drawn.backoff;
            }
        }
        redraw[static_cast<size_t>(c)] = !(digested && drawn.digested && drawn.digest == digest);
        // Records the square as drawn before the drawing happens, so each cascade flagged in
        // redraw must be drawn below in this same call. Storing reuse as valid means a frame drawn
        // without reuse is not kept by the next one.
        drawn = {reuse, digested, cascade.view_projection, cascade.atlas_rect, digest, wait, backoff};
        if (redraw[static_cast<size_t>(c)]) ++redrawn;
    }
    // Fewer cascades lay their squares out otherwise: what the others held is drawn over.
    for (int c = plan.cascade_count; c < MAX_CASCADES; ++c) drawn_cascades_[static_cast<size_t>(c)].valid = false;
    if (redrawn == 0) return;
    // None kept: one clear of the whole atlas. Some kept: each redrawn one cleared in its square.
    const bool all = redrawn + unread == plan.cascade_count;
    begin_depth_pass(atlas_fbo_, atlas_size_, all);
    for (int c = 0; c < plan.cascade_count; ++c) {
        if (!redraw[static_cast<size_t>(c)]) continue;
        const CascadePlan& cascade = plan.cascades[c];
        glViewport(cascade.atlas_rect.x, cascade.atlas_rect.y, cascade.atlas_rect.z, cascade.atlas_rect.w);
        if (!all) {
            // glClear would ignore the viewport and erase the kept squares, so the far depth is
            // drawn as geometry, which the viewport confines. That draw turns the polygon offset
            // off, hence the enable after it.
            fill_far_depth();
            glEnable(GL_POLYGON_OFFSET_FILL);
        }
        draw_items(state, plan.shadow_items, cascade.first_item, cascade.item_count, Pass::depth, &cascade.view_projection);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Resets the depth inside the current viewport. The depth test stays enabled with GL_ALWAYS,
// because GL writes no depth while the test is disabled. The offset is turned off so that the
// written depth isn't shifted. Culling and the program are left changed; draw_items starts from an
// empty bound_ and sets both again.
void GlBackend::fill_far_depth() {
    glUseProgram(depth_fill_);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    post_->draw_fullscreen();
    glDepthFunc(GL_LESS);
}

void GlBackend::spot_shadow_pass(const SceneState& state, const FramePlan& plan) {
    // Made at the first call and then kept, its size being fixed at 4 by 2 tiles, the same size
    // fill_lights divides the rectangles by.
    if (!spot_atlas_) make_shadow_target({4 * SPOT_SHADOW_TILE, 2 * SPOT_SHADOW_TILE}, spot_atlas_, spot_atlas_fbo_);
    begin_depth_pass(spot_atlas_fbo_, {4 * SPOT_SHADOW_TILE, 2 * SPOT_SHADOW_TILE});
    for (int c = 0; c < plan.spot_shadow_count; ++c) {
        const SpotShadowPlan& spot = plan.spot_shadows[c];
        glViewport(spot.atlas_rect.x, spot.atlas_rect.y, spot.atlas_rect.z, spot.atlas_rect.w);
        // No digests here: each spot shadow in the plan is drawn again at every call.
        draw_items(state, plan.spot_items, spot.first_item, spot.item_count, Pass::depth, &spot.view_projection);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlBackend::scene_pass(const SceneState& state, const FramePlan& plan, const GlTargets& targets) {
    const EnvironmentSettings& env = state.environment;
    glBindFramebuffer(GL_FRAMEBUFFER, targets.hdr().fbo);
    glViewport(0, 0, plan.width, plan.height);
    const glm::vec3 clear = env.background == Background::clear_color ? to_linear(env.clear_color) : glm::vec3(0.0f);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    // draw_sky and the transparent draws turn depth writes off, and with them off this clear would
    // leave the old depths.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, plan.spot_shadow_count > 0 ? spot_atlas_ : 0);
    glActiveTexture(GL_TEXTURE0 + SHADOW_DEPTH_UNIT);
    glBindTexture(GL_TEXTURE_2D, plan.cascade_count > 0 ? atlas_ : 0);
    // The atlas is bound to two units. A sampler object overrides the texture's own filter and
    // compare settings on its unit only, so shaders can read the same depths in two ways, here and
    // through unit 0.
    glBindSampler(SHADOW_DEPTH_UNIT, depth_sampler_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, plan.cascade_count > 0 ? atlas_ : 0);
    draw_items(state, plan.opaque, 0, static_cast<uint32_t>(plan.opaque.size()), Pass::color, nullptr);
    // Drawn after the opaque items so that only pixels they left open are shaded, and before the
    // transparent ones so that those blend over it.
    if (env.background == Background::sky) draw_sky(state, plan);
    if (!plan.transparent.empty()) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that it gathers coverage: the target is cleared to alpha 1,
        // and a source of 0.5 gives 0.5 + 1 * 0.5 = 1. With the colour factors it would drop to
        // 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still hidden by opaque ones but don't hide each other, so their
        // look depends on the order of the plan's list.
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LESS);
        draw_items(state, plan.transparent, 0, static_cast<uint32_t>(plan.transparent.size()), Pass::color, nullptr);
        glDisable(GL_BLEND);
    }
    // Needed even when nothing transparent was drawn, as draw_sky leaves depth writes off.
    glDepthMask(GL_TRUE);
    // The glow and the canvas bind their own textures there, filtered as their own.
    glBindSampler(SHADOW_DEPTH_UNIT, 0);
    glActiveTexture(GL_TEXTURE0 + SHADOW_DEPTH_UNIT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void GlBackend::draw_sky(const SceneState& state, const FramePlan& plan) {
    const SkySettings& sky = state.environment.sky;
    // The setting is a diameter in degrees, the shader gets a radius in radians: 0.5 degrees
    // becomes about 0.00436.
    const float disc = glm::radians(std::max(sky.sun_disc_size, 0.0f)) * 0.5f;
    const bool clouds = sky.clouds != CloudShader::none && sky.cloud_coverage > 0.0f;
    const bool volume = clouds && (sky.clouds == CloudShader::volume || sky.clouds == CloudShader::volume_fine);
    // One bit per feature: 1 sun disc, 2 fog, 4 clouds, 8 volume clouds. Sun, fog and volume
    // clouds together give 15. Bit 8 comes only along with bit 4.
    const int key = (plan.sun != NO_INDEX && disc > 0.0f ? 1 : 0) | (state.environment.fog.enabled ? 2 : 0) |
                    (clouds ? 4 : 0) | (volume ? 8 : 0);
    const SkyProgram* program = &sky_program(key);
    // A variant without a program id falls back first to the same sky without clouds (15 & 3 = 3),
    // then to the plain one.
    if (!program->id) program = &sky_program(key & 3);
    if (!program->id) program = &sky_program(0);
    // Lets a sky at the far plane pass against the cleared depth of 1, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // GL state was changed without set_cull, so the cached value is marked unknown; the program
    // pointer is reset below for the same reason.
    bound_.cull = -1;
    glUseProgram(program->id);
    bound_.program = nullptr;
    const float k = sky.energy;
    glUniform3fv(program->top, 1, glm::value_ptr(to_linear(sky.top_color) * k));
    glUniform3fv(program->horizon, 1, glm::value_ptr(to_linear(sky.horizon_color) * k));
    glUniform3fv(program->ground_horizon, 1, glm::value_ptr(to_linear(sky.ground_horizon_color) * k));
    glUniform3fv(program->ground_bottom, 1, glm::value_ptr(to_linear(sky.ground_bottom_color) * k));
    glUniform4f(program->params, sky.curve, disc, sky.sun_disc_energy, std::clamp(sky.sun_visibility, 0.0f, 1.0f));
    // A location of -1 means the chosen program has no cloud uniforms, as after the fallback, and
    // the whole group is skipped.
    if (program->cloud_color >= 0) {
        const float octaves = sky.clouds == CloudShader::volume_fine || sky.cloud_lod_bias < 0.0f ? 5.0f : 4.0f;
        glUniform4fv(program->cloud_color, 1,
                     glm::value_ptr(glm::vec4(to_linear(sky.cloud_color) * k, std::clamp(sky.cloud_opacity, 0.0f, 1.0f))));
        glUniform4fv(program->cloud_shade, 1,
                     glm::value_ptr(glm::vec4(to_linear(sky.cloud_shade_color) * k, std::clamp(sky.cloud_relief, 0.0f, 1.0f))));
        // The tile size is kept at 1 or more before it is inverted, so 500 gives 0.002 and 0 gives
        // 1, not infinity.
        glUniform4f(program->cloud_params, std::clamp(sky.cloud_coverage, 0.0f, 1.0f), std::max(sky.cloud_softness, 0.0f),
                    1.0f / std::max(sky.cloud_tile, 1.0f), octaves);
        glUniform4f(program->cloud_drift, sky.cloud_offset.x, sky.cloud_offset.y,
                    static_cast<float>(std::clamp(sky.cloud_steps, 1, 64)),
                    static_cast<float>(std::clamp(sky.cloud_light_steps, 1, 8)));
    }
    post_->draw_fullscreen();
    glDepthFunc(GL_LESS);
}

void GlBackend::stage_culled_instances(const SceneState& state, const FramePlan& plan) {
    const size_t floats = plan.instance_indices.size() * MULTIMESH_FLOATS;
    if (floats == 0) return;
    // Only ever grows, to spare allocations, so it can be larger than this frame's data. The
    // upload below therefore goes by floats, not by its size.
    if (stream_data_.size() < floats) stream_data_.resize(floats);
    for (const std::vector<DrawItem>* list : {&plan.opaque, &plan.transparent, &plan.shadow_items, &plan.spot_items}) {
        for (const DrawItem& item : *list) {
            if (item.first_instance == NO_INDEX) continue;
            const std::vector<float>& data = state.multimeshes.at(item.multimesh).data;
            for (uint32_t i = 0; i < item.instance_count; ++i) {
                const size_t from = static_cast<size_t>(plan.instance_indices[item.first_instance + i]) * MULTIMESH_FLOATS;
                // An instance lands at the same position in the stream as its index has in
                // instance_indices, so first_instance serves both. With first_instance 10, i = 2
                // and an index of 57, instance 57 is copied to slot 12.
                std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), MULTIMESH_FLOATS,
                            stream_data_.begin() + static_cast<std::ptrdiff_t>((item.first_instance + i) * MULTIMESH_FLOATS));
            }
        }
    }
    // A fresh store each frame, so that the driver never waits for last frame's draws.
    glBindBuffer(GL_ARRAY_BUFFER, stream_buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats * sizeof(float)), stream_data_.data(), GL_STREAM_DRAW);
}

void GlBackend::upload_bones(uint32_t index, const InstanceRecord& instance) {
    // Surfaces of one instance drawn in a row share one upload. draw_items resets the remembered
    // index, so a pose is never carried over from an earlier call.
    if (bones_instance_ == index) return;
    bones_instance_ = index;
    const size_t n = std::min<size_t>(instance.bones.size(), MAX_BONES);
    for (size_t b = 0; b < n; ++b) {
        const glm::mat4& m = instance.bones[b];
        // Stores the top three rows of the matrix, translation in w. The fourth is 0, 0, 0, 1 for
        // an affine transform and is left out, so a bone takes three vec4 instead of four.
        for (int r = 0; r < 3; ++r) bone_rows_[b * 3 + r] = glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
    }
    // Bones past the palette stay where the bind pose has them.
    const size_t filled = std::max(n, bones_identity_from_);
    for (size_t b = n; b < filled; ++b) {
        for (int r = 0; r < 3; ++r) bone_rows_[b * 3 + r] = glm::vec4(r == 0, r == 1, r == 2, 0.0f);
    }
    bones_identity_from_ = n;
    glBindBuffer(GL_UNIFORM_BUFFER, bone_ubo_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(filled * 3 * sizeof(glm::vec4)), bone_rows_.data());
}

void GlBackend::draw_items(const SceneState& state, const std::vector<DrawItem>& items, uint32_t first,
                           uint32_t count, Pass pass, const glm::mat4* light_matrix) {
    // Other code changes GL state between calls, so nothing cached is trusted across them. This
    // also makes the first item set its program, and with it the light matrix.
    bound_ = Bound{};
    bones_instance_ = NO_INDEX;
    // What a surface lacks reads a constant: plain meshes get an identity instance, white, no
    // custom data.
    set_missing_attribute_defaults();
    for (uint32_t k = first; k < first + count; ++k) {
        const DrawItem& item = items[k];
        const MaterialPrograms& programs = programs_->for_material(state, item.material, shading_);
        const bool skinned = state.meshes.at(item.mesh).surfaces[item.surface].skinned;
        const bool lit = pass == Pass::color && item.light_count > 0;
        // Items without lights, and all depth draws, use the variant without LIGHTS and so skip
        // that shader work.
        const GlSceneProgram* program = programs_->program(state, item.material, pass == Pass::depth, skinned,
                                                           shading_ | (lit ? shading::LIGHTS : 0u));
        const InstanceRecord& instance = state.instances.at(item.instance);
        if (program->skinned) upload_bones(item.instance, instance);
        const bool program_changed = program != bound_.program;
        if (program_changed) {
            glUseProgram(program->id);
            // Uniforms belong to the program object and the matrix is the same for the whole call,
            // so setting it at each program change is enough.
            if (light_matrix) glUniformMatrix4fv(program->light_view_projection, 1, GL_FALSE, glm::value_ptr(*light_matrix));
        }
        // The remembered instance_params flag covers the item after one with its own values: same
        // program and same material, yet the uniforms still hold the other instance's overrides
        // and must be set again.
        if (program_changed || item.material != bound_.material || bound_.instance_params || !instance.params.empty()) {
            bind_material(state, *program, programs.fallback ? NO_INDEX : item.material, instance);
            glUniform1f(program->alpha_scissor, programs.alpha_scissor);
            bound_.program = program;
            bound_.material = item.material;
            bound_.instance_params = !instance.params.empty();
        }
        set_cull(programs.cull, bound_);
        // An item on a layer above 0 passes at equal depth, so it can be drawn over the same
        // geometry of a lower layer, which GL_LESS would reject. Depth passes keep what
        // begin_depth_pass set.
        if (pass == Pass::color) set_depth(programs.no_depth_test ? 2 : (item.layer > 0 ? 1 : 0));
        glUniformMatrix4fv(program->model, 1, GL_FALSE, glm::value_ptr(instance.transform));
        if (pass == Pass::color && program->light_count >= 0) {
            GLint indices[MAX_LIGHTS_PER_OBJECT] = {};
            for (int i = 0; i < item.light_count; ++i) indices[i] = item.lights[i];
            glUniform1i(program->light_count, item.light_count);
            // Indices travel four to an ivec4, so MAX_LIGHTS_PER_OBJECT has to be a multiple of 4.
            // Unused entries are 0 and only light_count tells them from light 0.
            glUniform4iv(program->light_index, MAX_LIGHTS_PER_OBJECT / 4, indices);
        }
        // The positions-only vertex array is used only if the program needs nothing else; an
        // alpha-tested depth program still gets all attributes.
        draw_surface(state, item, pass == Pass::depth && program->positions_only);
    }
    glBindVertexArray(0);
    // Depth is -1 when no item called set_depth, as in depth passes. Otherwise the plain test is
    // restored, so a last item without depth test doesn't affect what is drawn next.
    if (bound_.depth != -1) set_depth(0);
}

// Mode 0 tests with GL_LESS, 1 with GL_LEQUAL, 2 not at all. Mode 2 also stops depth writes, since
// GL makes none while the test is disabled.
void GlBackend::set_depth(int mode) {
    if (bound_.depth == mode) return;
    if (mode == 2) glDisable(GL_DEPTH_TEST);
    else glEnable(GL_DEPTH_TEST);
    if (mode != 2) glDepthFunc(mode == 1 ? GL_LEQUAL : GL_LESS);
    bound_.depth = mode;
}

void GlBackend::bind_material(const SceneState& state, const GlSceneProgram& program, uint32_t material,
                              const InstanceRecord& instance) {
    const MaterialRecord& record = material == NO_INDEX ? default_material_ : state.materials.at(material);
    for (const UniformSlot& slot : program.slots) {
        const bool own = !instance.params.empty() && state.instance_uniforms;
        // The instance's own value comes first, then the material's, then the global one. Instance
        // values count only while state.instance_uniforms is on.
        const ShaderValue* value = own ? find_value(instance.params, slot) : nullptr;
        if (!value) value = find_value(record.params, slot);
        if (!value) value = find_value(state.globals, slot);
        const TextureId* texture = value ? std::get_if<TextureId>(value) : nullptr;
        // Called for each slot even if no value was found, with a null value and the white texture
        // at hand, so a missing parameter isn't simply passed over.
        set_uniform(slot, value, texture ? resources_->texture(*texture) : 0, resources_->white_texture());
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlBackend::draw_surface(const SceneState& state, const DrawItem& item, bool positions_only) {
    const MeshId mesh = state.meshes.id_at(item.mesh);
    const GlSurface* surface = resources_->surface(mesh, item.surface);
    if (!surface) return;
    // Comes before the multimesh case because a culled item names a multimesh as well; tested the
    // other way round, it would draw from the full instance buffer and ignore the culling.
    if (item.first_instance != NO_INDEX) {
        const GLuint vao = resources_->stream_vao(mesh, item.surface, positions_only, stream_buffer_);
        if (!vao) return;
        glBindVertexArray(vao);
        // Attribute pointers are stored in the bound vertex array, so this must follow the bind.
        // The array is shared by draws with different offsets, hence the call at each draw.
        GlResources::point_instances_at(stream_buffer_, item.first_instance);
        const auto n = static_cast<GLsizei>(item.instance_count);
        if (surface->indexed) glDrawElementsInstanced(GL_TRIANGLES, surface->count, surface->index_type, nullptr, n);
        else glDrawArraysInstanced(GL_TRIANGLES, 0, surface->count, n);
        return;
    }
    if (item.multimesh != NO_INDEX) {
        const GLuint vao = resources_->multimesh_vao(state, item.multimesh, item.surface, positions_only);
        if (!vao) return;
        glBindVertexArray(vao);
        // Draws the first instance_count instances of the multimesh's own buffer, with no offset.
        const auto n = static_cast<GLsizei>(item.instance_count);
        if (surface->indexed) glDrawElementsInstanced(GL_TRIANGLES, surface->count, surface->index_type, nullptr, n);
        else glDrawArraysInstanced(GL_TRIANGLES, 0, surface->count, n);
        return;
    }
    glBindVertexArray(positions_only ? surface->depth_vao : surface->vao);
    // The null pointer is an offset of 0 into the index buffer that the vertex array holds.
    if (surface->indexed) glDrawElements(GL_TRIANGLES, surface->count, surface->index_type, nullptr);
    else glDrawArrays(GL_TRIANGLES, 0, surface->count);
}

void GlBackend::set_cull(CullMode mode, Bound& bound) const {
    const int wanted = static_cast<int>(mode);
    if (bound.cull == wanted) return;
    bound.cull = wanted;
    if (mode == CullMode::disabled) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    // CullMode::disabled has returned by now, so whatever is not back culls front faces.
    glCullFace(mode == CullMode::back ? GL_BACK : GL_FRONT);
}

}  // namespace engine::render
