/*
 * Draws a scene's viewports with OpenGL 3.3 and puts the main one in the window. create() builds
 * the shared programs and buffers, resource calls pass meshes, textures and shaders on to their
 * GPU owners, and render_viewport() takes a frame plan through shadows, scene and post-processing
 * into the viewport's own output image. draw_canvas(), present() and read_image() work on that
 * image, so they belong after render_viewport(). warm_viewport() runs the same passes ahead of
 * time on one pixel, to get programs linked early. Targets are found by slot and generation, while
 * shading_ and the uniform buffers carry the current viewport's state from step to step.
 */
#include "engine/render/gl_backend.h"

#include <algorithm>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_shader_sources.h"

namespace engine::render {

std::unique_ptr<GlBackend> GlBackend::create() {
    // epoxy packs the version as major times ten plus minor: 3.2 gives 32, which is refused here
    // and logged as 32 / 10 and 32 % 10.
    if (epoxy_gl_version() < 33) {
        log::warning("GlBackend", format("OpenGL %d.%d trouvé, 3.3 demandé", epoxy_gl_version() / 10, epoxy_gl_version() % 10));
        return nullptr;
    }
    // The object is owned before init() runs, so a failed init() still goes through the
    // destructor, which releases whatever was made and skips handles left at zero.
    std::unique_ptr<GlBackend> backend(new GlBackend());
    if (!backend->init()) return nullptr;
    return backend;
}

// Shaders come first because they are what can fail; the buffers are made only once all of them
// have built. Only sky variant 0 is tried here, the others are built when first asked for.
bool GlBackend::init() {
    const auto text = [](GLenum name) {
        // glGetString may return null, and building a std::string from null is undefined, hence
        // the empty fallback.
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value ? value : "");
    };
    adapter_ = {text(GL_RENDERER), text(GL_VENDOR), text(GL_VERSION)};
    resources_ = std::make_unique<GlResources>();
    programs_ = std::make_unique<GlMaterialPrograms>();
    post_ = std::make_unique<GlPost>();
    canvas_ = std::make_unique<GlCanvas>();
    // The fragment stage has no outputs, so this program changes depth alone.
    depth_fill_ = build_program(glsl::FULLSCREEN_VERTEX, "#version 330 core\nvoid main() {}\n", "profondeur lointaine");
    if (!programs_->valid() || !post_->valid() || !canvas_->valid() || !sky_program(0).id || !depth_fill_) {
        log::warning("GlBackend", "les shaders du moteur ne se construisent pas");
        return false;
    }
    glGenBuffers(1, &frame_ubo_);
    glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo_);
    // Null data reserves the block's size without contents; the values arrive with fill_frame().
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), nullptr, GL_DYNAMIC_DRAW);
    glGenBuffers(1, &stream_buffer_);
    glGenBuffers(1, &bone_ubo_);
    glBindBuffer(GL_UNIFORM_BUFFER, bone_ubo_);
    for (size_t b = 0; b < MAX_BONES; ++b) {
        // A bone is three rows of a 3x4 matrix, so bone 2 takes rows 6 to 8, and row r has its 1
        // in column r. The whole block starts as identity, which is what bones_identity_from_
        // being 0 states.
        for (int r = 0; r < 3; ++r) bone_rows_[b * 3 + r] = glm::vec4(r == 0, r == 1, r == 2, 0.0f);
    }
    glBufferData(GL_UNIFORM_BUFFER, sizeof(bone_rows_), bone_rows_.data(), GL_DYNAMIC_DRAW);
    // The sun's atlas read as plain depths, for the blockers' search of soft penumbrae.
    glGenSamplers(1, &depth_sampler_);
    // A sampler object overrides the texture's own parameters on its unit, so one atlas can be
    // read with comparison on one unit and as raw depths on another. Nearest filtering keeps those
    // depths unblended: an average of two would belong to neither surface.
    glSamplerParameteri(depth_sampler_, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glSamplerParameteri(depth_sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(depth_sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(depth_sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(depth_sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenBuffers(1, &light_ubo_);
    glBindBuffer(GL_UNIFORM_BUFFER, light_ubo_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(LightUniforms), nullptr, GL_DYNAMIC_DRAW);
    default_material_.standard = true;
    standard_material_params(default_material_.standard_settings, default_material_.params);
    return true;
}

GlBackend::~GlBackend() {
    // The owners of GL objects go first, then the plain handles. All of these deletions need the
    // context that created the objects to be current.
    targets_.clear();
    canvas_.reset();
    post_.reset();
    programs_.reset();
    resources_.reset();
    for (const SkyProgram& sky : sky_) {
        if (sky.id) glDeleteProgram(sky.id);
    }
    if (depth_fill_) glDeleteProgram(depth_fill_);
    if (frame_ubo_) glDeleteBuffers(1, &frame_ubo_);
    if (light_ubo_) glDeleteBuffers(1, &light_ubo_);
    if (bone_ubo_) glDeleteBuffers(1, &bone_ubo_);
    if (stream_buffer_) glDeleteBuffers(1, &stream_buffer_);
    if (atlas_fbo_) glDeleteFramebuffers(1, &atlas_fbo_);
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (spot_atlas_fbo_) glDeleteFramebuffers(1, &spot_atlas_fbo_);
    if (spot_atlas_) glDeleteTextures(1, &spot_atlas_);
    if (depth_sampler_) glDeleteSamplers(1, &depth_sampler_);
}

void GlBackend::mesh_surface_added(MeshId mesh, uint32_t surface, const SurfaceArrays& arrays) {
    resources_->add_surface(mesh, surface, arrays);
}
void GlBackend::mesh_cleared(MeshId mesh) { resources_->clear_mesh(mesh); }
void GlBackend::texture_created(TextureId texture, const TextureData& data) {
    resources_->create_texture(texture, data);
    // Creating, updating and freeing a texture all advance this count. The LUT calls leave it
    // alone, since a LUT is read in post-processing and has no part in shadow depths.
    ++texture_changes_;
}
void GlBackend::lut_created(TextureId texture, int size, const std::vector<uint8_t>& rgba) {
    resources_->create_lut(texture, size, rgba);
}
void GlBackend::lut_updated(TextureId texture, int size, const uint8_t* rgba) { resources_->update_lut(texture, size, rgba); }
void GlBackend::texture_updated(TextureId texture, const TextureData& data) {
    resources_->update_texture(texture, data);
    ++texture_changes_;
}
void GlBackend::texture_freed(TextureId texture) {
    resources_->free_texture(texture);
    ++texture_changes_;
}
void GlBackend::shader_changed(ShaderId shader, const ShaderCode& code) { programs_->shader_changed(shader, code); }
void GlBackend::shader_freed(ShaderId shader) { programs_->shader_freed(shader); }
void GlBackend::multimesh_freed(MultimeshId multimesh) { resources_->free_multimesh(multimesh); }

void GlBackend::viewport_freed(ViewportId viewport) {
    // A stale id must not free its successor: if slot 2 now holds generation 5, freeing generation
    // 4 does nothing. The slot keeps its generation after the reset, so find_targets() can match
    // it and still return null.
    if (viewport.index < targets_.size() && target_generations_[viewport.index] == viewport.generation) {
        targets_[viewport.index].reset();
    }
}

// Creates the targets on first use, or replaces those of an earlier generation in the same slot.
// Growing the vector moves only the owning pointers, so a returned GlTargets stays valid until its
// viewport is freed or its slot changes generation.
GlTargets* GlBackend::targets_for(ViewportId viewport) {
    if (targets_.size() <= viewport.index) {
        // Both vectors grow together and are indexed alike: asking for slot 3 when one exists
        // makes four, with empty pointers in between.
        targets_.resize(viewport.index + 1);
        target_generations_.resize(viewport.index + 1, 0);
    }
    if (!targets_[viewport.index] || target_generations_[viewport.index] != viewport.generation) {
        targets_[viewport.index] = std::make_unique<GlTargets>();
        target_generations_[viewport.index] = viewport.generation;
    }
    return targets_[viewport.index].get();
}

// The lookup that never creates, for callers that only read. Callers must handle null.
const GlTargets* GlBackend::find_targets(ViewportId viewport) const {
    if (viewport.index >= targets_.size() || target_generations_[viewport.index] != viewport.generation) return nullptr;
    return targets_[viewport.index].get();
}

void GlBackend::render_viewport(const SceneState& state, ViewportId viewport, const FramePlan& plan) {
    GlTargets& targets = *targets_for(viewport);
    bool rebuilt = false;
    if (!targets.ensure({plan.width, plan.height}, {plan.output_width, plan.output_height}, &rebuilt)) {
        // Logged only when ensure() reports a rebuild, so a failure without one skips the view
        // silently.
        if (rebuilt) log::warning("GlBackend", "framebuffer incomplet, vue non dessinée");
        return;
    }
    // Without a camera the output is cleared to black and still counts as an image, so the canvas
    // can be drawn over it and present() shows it.
    if (!plan.has_camera) {
        glBindFramebuffer(GL_FRAMEBUFFER, targets.output().fbo);
        glViewport(0, 0, plan.output_width, plan.output_height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        targets.set_has_image();
        return;
    }
    const ViewportRecord& record = *state.viewports.get(viewport);
    if (record.measure_render_time) targets.begin_timing();
    // Set before the passes, because program selection reads shading_ rather than taking it as an
    // argument.
    shading_ = frame_shading(state, plan);
    fill_frame(state, plan);
    fill_lights(state, plan);
    // Binding points are fixed: 0 for the frame, 1 for the lights, 2 for the bones. sky_program()
    // ties its FrameData block to the same 0.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, light_ubo_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, bone_ubo_);
    // Instances are staged before the first pass that may draw them, and both shadow passes
    // precede the scene that looks their depths up.
    stage_culled_instances(state, plan);
    if (plan.cascade_count > 0) shadow_pass(state, plan, true);
    if (plan.spot_shadow_count > 0) spot_shadow_pass(state, plan);
    scene_pass(state, plan, targets);
    const AdjustmentSettings& adjust = state.environment.adjustments;
    const TextureRecord* lut = adjust.enabled ? state.textures.get(adjust.color_correction) : nullptr;
    // Only a texture with depth serves as a LUT, and that depth is its size: 16 passes the texture
    // with 16, while a missing or flat texture passes 0 for both.
    const GLuint lut_texture = lut && lut->depth > 0 ? resources_->texture(adjust.color_correction) : 0;
    post_->run(state.environment, targets, record.aa == ScreenAa::fxaa, lut_texture, lut ? lut->depth : 0);
    if (record.measure_render_time) targets.end_timing();
    targets.set_has_image();
}

// Returns how many programs were linked meanwhile: 40 before and 43 after gives 3. It does not
// mark the targets as having an image, so warming alone gives present() nothing to show.
uint32_t GlBackend::warm_viewport(const SceneState& state, ViewportId viewport, const FramePlan& plan) {
    if (!plan.has_camera) return 0;
    GlTargets& targets = *targets_for(viewport);
    if (!targets.ensure({plan.width, plan.height}, {plan.output_width, plan.output_height})) return 0;
    const uint64_t before = programs_linked();
    shading_ = frame_shading(state, plan);
    // One object per pipeline, every pass as the frame would run it, clipped to one pixel: the
    // driver builds the same shader variants a full frame would, at almost no cost.
    FramePlan warm = plan;
    first_of_each_pipeline(state, plan.opaque, warm.opaque, Pass::color);
    first_of_each_pipeline(state, plan.transparent, warm.transparent, Pass::color);
    first_of_each_pipeline(state, plan.shadow_items, warm.shadow_items, Pass::depth);
    for (int c = 0; c < warm.cascade_count; ++c) {
        // The shortened list no longer fits the plan's ranges. With 900 casters cut to 6, cascade
        // 0 draws items 0 to 5 and the others draw none, as the pipelines are the same for all of
        // them.
        warm.cascades[c].first_item = 0;
        warm.cascades[c].item_count = c == 0 ? static_cast<uint32_t>(warm.shadow_items.size()) : 0;
    }
    // The scissor limits clears as well as draws. It has to be switched off again before
    // returning, or later clears and the blit in present() would be cut to this pixel too.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    fill_frame(state, warm);
    fill_lights(state, warm);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, light_ubo_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, bone_ubo_);
    stage_culled_instances(state, warm);
    if (warm.cascade_count > 0) shadow_pass(state, warm, false);
    first_of_each_pipeline(state, plan.spot_items, warm.spot_items, Pass::depth);
    for (int c = 0; c < warm.spot_shadow_count; ++c) {
        warm.spot_shadows[c].first_item = 0;
        warm.spot_shadows[c].item_count = c == 0 ? static_cast<uint32_t>(warm.spot_items.size()) : 0;
    }
    if (warm.spot_shadow_count > 0) spot_shadow_pass(state, warm);
    scene_pass(state, warm, targets);
    const AdjustmentSettings& adjust = state.environment.adjustments;
    const TextureRecord* lut = adjust.enabled ? state.textures.get(adjust.color_correction) : nullptr;
    const GLuint lut_texture = lut && lut->depth > 0 ? resources_->texture(adjust.color_correction) : 0;
    const ViewportRecord& record = *state.viewports.get(viewport);
    post_->run(state.environment, targets, record.aa == ScreenAa::fxaa, lut_texture, lut ? lut->depth : 0);
    glDisable(GL_SCISSOR_TEST);
    return static_cast<uint32_t>(programs_linked() - before);
}

// Keeps the order of `from` and searches the pairs seen so far one by one, which suits a short
// list of pipelines. `to` is emptied first, so it must not be the same vector as `from`.
void GlBackend::first_of_each_pipeline(const SceneState& state, const std::vector<DrawItem>& from,
                                       std::vector<DrawItem>& to, Pass pass) {
    to.clear();
    struct Seen {
        const GlSceneProgram* program;
        uint32_t layout;
    };
    std::vector<Seen> seen;
    for (const DrawItem& item : from) {
        const MaterialPrograms& programs = programs_->for_material(state, item.material, shading_);
        const bool skinned = state.meshes.at(item.mesh).surfaces[item.surface].skinned;
        // Lights are decided per item: one material on an unlit and a lit object gives two
        // programs, and both items are kept.
        const GlSceneProgram* program = programs_->program(state, item.material, pass == Pass::depth, skinned,
                                                           shading_ | (item.light_count > 0 ? shading::LIGHTS : 0u));
        const GlSurface* surface = resources_->surface(state.meshes.id_at(item.mesh), item.surface);
        // A surface with no GPU counterpart has no layout to compare and nothing to draw.
        if (!surface) continue;
        const VertexLayout& l = surface->layout;
        // Packs the vertex formats and fixed state into one comparable number. Each encoding has
        // four bits and the cull mode two, so larger enum values would spill into the next field.
        // With normal 1, uv 2 and skinning, the result is 1 + 512 + 65536 = 66049.
        const uint32_t layout = static_cast<uint32_t>(l.normal) | static_cast<uint32_t>(l.color) << 4 |
                                static_cast<uint32_t>(l.uv) << 8 | static_cast<uint32_t>(l.uv2) << 12 |
                                (l.skinned ? 1u << 16 : 0u) | (item.multimesh != NO_INDEX ? 1u << 17 : 0u) |
                                (static_cast<uint32_t>(programs.cull) << 18) | (programs.no_depth_test ? 1u << 20 : 0u) |
                                (item.layer > 0 ? 1u << 21 : 0u) | (l.custom != Encoding::none ? 1u << 22 : 0u);
        const bool known = std::any_of(seen.begin(), seen.end(),
                                       [&](const Seen& s) { return s.program == program && s.layout == layout; });
        if (known) continue;
        seen.push_back({program, layout});
        to.push_back(item);
    }
}

// Key bits: the sun's disc (0), the fog (1), the clouds (2), marched as a volume (3).
const GlBackend::SkyProgram& GlBackend::sky_program(int key) {
    // The key indexes sky_ directly and must stay within 0 to 15. Key 5, for instance, is 1 + 4:
    // the disc and clouds without fog.
    SkyProgram& sky = sky_[static_cast<size_t>(key)];
    if (sky.built) return sky;
    // Marked before building, so a variant that fails is remembered with id 0 instead of being
    // compiled again on each call.
    sky.built = true;
    // GLSL wants the version line ahead of everything else, and the defines must precede the
    // source that tests them.
    std::string head = "#version 330 core\n";
    if (key & 1) head += "#define SUN_DISC\n";
    if (key & 2) head += "#define FOG\n";
    if (key & 4) head += "#define CLOUDS\n";
    if (key & 8) head += "#define CLOUD_VOLUME\n";
    sky.id = build_program(glsl::FULLSCREEN_VERTEX, head + glsl::FRAME_BLOCK + glsl::SKY_FRAGMENT, "ciel");
    if (!sky.id) return sky;
    glUniformBlockBinding(sky.id, glGetUniformBlockIndex(sky.id, "FrameData"), 0);
    // A uniform that a variant does not use gets location -1, which glUniform calls ignore, so
    // setting it needs no check per variant.
    sky.top = glGetUniformLocation(sky.id, "u_top");
    sky.horizon = glGetUniformLocation(sky.id, "u_horizon");
    sky.ground_horizon = glGetUniformLocation(sky.id, "u_ground_horizon");
    sky.ground_bottom = glGetUniformLocation(sky.id, "u_ground_bottom");
    sky.params = glGetUniformLocation(sky.id, "u_sky_params");
    sky.cloud_color = glGetUniformLocation(sky.id, "u_cloud_color");
    sky.cloud_shade = glGetUniformLocation(sky.id, "u_cloud_shade");
    sky.cloud_params = glGetUniformLocation(sky.id, "u_cloud_params");
    sky.cloud_drift = glGetUniformLocation(sky.id, "u_cloud_drift");
    return sky;
}

// Three cascades set both SHADOWS and SHADOW_CASCADES, one sets only the first. A plan with
// cascades must also name a sun, whose light is looked up for its filter. Point and spot lights
// are absent because they are added per item.
uint32_t GlBackend::frame_shading(const SceneState& state, const FramePlan& plan) {
    uint32_t out = 0;
    if (plan.sun != NO_INDEX) out |= shading::SUN;
    if (plan.cascade_count > 0) out |= shading::SHADOWS;
    if (plan.cascade_count > 1) out |= shading::SHADOW_CASCADES;
    if (plan.cascade_count > 0 && wide_shadow_filter(state.lights.at(plan.sun).settings.directional_shadow)) {
        out |= shading::SOFT_SHADOWS;
    }
    if (state.environment.fog.enabled) out |= shading::FOG;
    return out;
}

float GlBackend::render_time_ms(ViewportId viewport) const {
    const GlTargets* targets = find_targets(viewport);
    return targets ? targets->render_time_ms() : 0.0f;
}

// Draws straight onto the finished output, so post-processing does not touch the canvas and a
// later read_image() includes it.
void GlBackend::draw_canvas(ViewportId main, const CanvasDrawList& list) {
    const GlTargets* targets = find_targets(main);
    if (!targets || !targets->has_image()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, targets->output().fbo);
    canvas_->draw(list, targets->output().size);
}

void GlBackend::present(ViewportId main, glm::ivec2 window_size) {
    const GlTargets* targets = find_targets(main);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (!targets || !targets->has_image()) {
        glViewport(0, 0, window_size.x, window_size.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const glm::ivec2 size = targets->output().size;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets->output().fbo);
    // Equal sizes are copied pixel for pixel; otherwise, as with 1280x720 shown in 1920x1080, the
    // image is stretched with smoothing, whatever its proportions.
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, window_size.x, window_size.y, GL_COLOR_BUFFER_BIT,
                      size == window_size ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Image GlBackend::read_image(ViewportId viewport) const {
    const GlTargets* targets = find_targets(viewport);
    if (!targets || !targets->has_image()) return {};
    Image image;
    image.width = targets->output().size.x;
    image.height = targets->output().size.y;
    // The cast makes the product size_t arithmetic, so a large image does not overflow int.
    // 1920x1080 takes 8294400 bytes.
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets->output().fbo);
    // Rows must be packed tightly to match the buffer: an alignment of 8 would pad rows of odd
    // width and write past its end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom; images start at the top.
    const size_t row = static_cast<size_t>(image.width) * 4;
    // Swaps rows in place up to the middle: with a height of 5, 0 trades with 4 and 1 with 3, and
    // row 2 stays.
    for (int y = 0; y < image.height / 2; ++y) {
        std::swap_ranges(image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         image.rgba.begin() + static_cast<std::ptrdiff_t>((image.height - 1 - y) * row));
    }
    return image;
}

// Does nothing while the size holds. A rebuild leaves the atlas framebuffer bound with a one-pixel
// viewport, so whatever draws next must set its own.
void GlBackend::ensure_atlas(glm::ivec2 size) {
    if (size == atlas_size_ && atlas_) return;
    if (atlas_fbo_) glDeleteFramebuffers(1, &atlas_fbo_);
    if (atlas_) glDeleteTextures(1, &atlas_);
    atlas_size_ = size;
    make_shadow_target(size, atlas_, atlas_fbo_);
    // The new texture holds no depths yet, so records of the old one must go, or a cascade could
    // be kept that was never drawn here.
    drawn_cascades_ = {};
    // The pass that wipes one cascade's square, run once on a pixel: the driver builds its
    // pipeline here rather than in the first frame that keeps some cascades and not others.
    glBindFramebuffer(GL_FRAMEBUFFER, atlas_fbo_);
    glViewport(0, 0, 1, 1);
    fill_far_depth();
}

// Overwrites both handles without deleting what they named, so the caller releases the old objects
// first. The depths are undefined until cleared.
void GlBackend::make_shadow_target(glm::ivec2 size, GLuint& texture, GLuint& fbo) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size.x, size.y, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lookups return the result of a comparison, 1 where the reference is no farther than the
    // stored depth: against 0.55, a reference of 0.40 is lit and 0.70 is in shadow. Linear
    // filtering then applies to comparison results, which softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // With no colour attachment, both buffers must be set to none, or GL 3.3 treats the
    // framebuffer as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
}

uint64_t GlBackend::pipeline_compilations() const { return programs_linked(); }

}  // namespace engine::render
