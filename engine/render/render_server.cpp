/*
 * Owns the scene state and drives a frame from it: plans each viewport, hands the plan to the back
 * end and presents the result. The constructor picks the back end, GL when a window and context
 * can be had and otherwise one that draws nothing, so later calls find backend_ set while window_
 * may be null. Callers hold ids; setters look the record up and do nothing when the id is stale,
 * and viewport getters fall back to a default. draw() uses one shared plan for the viewports in
 * turn and ends with the main one.
 */
#include "engine/render/render_server.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <SDL2/SDL.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/log.h"
#include "engine/os/environment.h"
#include "engine/render/gl_backend.h"
#include "engine/render/null_backend.h"
#include "engine/render/png_output.h"

namespace engine::render {
namespace {

std::string env(std::string_view name) { return os::env_or(name, ""); }

// GL runs when asked for, or when there is somewhere to draw: a display, or SDL's off-screen
// driver. SDL itself would fall back to its off-screen driver silently, so the display is
// judged here.
bool wants_gl(const RenderServerSettings& settings) {
    if (settings.backend != BackendChoice::automatic) return settings.backend == BackendChoice::gl;
    // The driver variable is read before the display ones: `dummy` refuses GL even with a display
    // present, while another named driver is taken as a request for it.
    const std::string driver = env("SDL_VIDEODRIVER");
    if (settings.offscreen || driver == "offscreen") return true;
    if (driver == "dummy") return false;
    if (!driver.empty()) return true;
    return !env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty();
}

}  // namespace

// The main viewport exists before the back end is chosen, because start_gl() writes the window's
// size into it. start_gl() leaves backend_ null when it fails, and the null back end then takes
// its place.
RenderServer::RenderServer(const RenderServerSettings& settings) : method_(settings.rendering_method) {
    state_.instance_uniforms = method_ == RenderingMethod::forward_plus;
    main_viewport_ = state_.viewports.create();
    ViewportRecord& main = *state_.viewports.get(main_viewport_);
    main.main = true;
    main.width = std::max(settings.width, 1);
    main.height = std::max(settings.height, 1);
    main.range_bit = take_range_bit();
    if (wants_gl(settings)) start_gl(settings);
    if (!backend_) backend_ = std::make_unique<NullBackend>();
}

std::string_view RenderServer::method_name(RenderingMethod method) {
    return method == RenderingMethod::compatibility ? "gl_compatibility" : "forward_plus";
}

RenderServer::~RenderServer() {
    backend_.reset();  // GL objects go while the context still exists
    window_.reset();
}

// The window comes first since GL needs its context. If the back end then fails, the window is
// dropped too, so that display_driver_name() says headless and draw() presents nothing.
void RenderServer::start_gl(const RenderServerSettings& settings) {
    WindowSettings window_settings;
    window_settings.title = settings.window_title;
    window_settings.width = settings.width;
    window_settings.height = settings.height;
    window_settings.resizable = settings.resizable;
    window_settings.vsync = settings.vsync;
    window_settings.offscreen = settings.offscreen || env("SDL_VIDEODRIVER") == "offscreen";
    window_ = Window::open(window_settings);
    if (!window_) {
        log::warning("RenderServer", "pas de rendu OpenGL, rendu sans affichage");
        return;
    }
    backend_ = GlBackend::create();
    if (!backend_) {
        log::warning("RenderServer", "OpenGL 3.3 indisponible, rendu sans affichage");
        window_.reset();
        return;
    }
    // The drawable may differ from the size asked for, as on a high-density screen, and the main
    // viewport follows the drawable.
    const glm::ivec2 size = window_->drawable_size();
    ViewportRecord& main = *state_.viewports.get(main_viewport_);
    const bool changed = main.width != size.x || main.height != size.y;
    main.width = size.x;
    main.height = size.y;
    if (changed) window_resized.emit(size);
}

bool RenderServer::is_gl() const { return backend_->is_gl(); }

AdapterText RenderServer::adapter() const { return backend_->adapter(); }

std::string_view RenderServer::display_driver_name() const {
    return window_ ? window_->driver_name() : std::string_view("headless");
}

void RenderServer::set_window_title(std::string_view title) {
    if (window_) window_->set_title(title);
}

void RenderServer::set_event_callback(EventCallback callback) { event_callback_ = std::move(callback); }

// Without a window the queue is still drained, provided SDL's events are running, so input keeps
// arriving. With one, the main viewport takes the window's current drawable size, ready for the
// next draw() to plan with.
void RenderServer::pump_events() {
    if (window_) {
        window_->pump_events(event_callback_);
    } else if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        // Without a window the input module may still have opened pads.
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event_callback_) event_callback_(event);
        }
    }
    if (!window_) return;
    const glm::ivec2 size = window_->drawable_size();
    ViewportRecord& main = *state_.viewports.get(main_viewport_);
    main.width = size.x;
    main.height = size.y;
}

bool RenderServer::quit_requested() const { return window_ && window_->quit_requested(); }

glm::ivec2 RenderServer::window_size() const { return viewport_get_size(main_viewport_); }

// Only the pointer is kept: the list must outlive the draw() calls that use it, and null removes
// the overlay.
void RenderServer::set_canvas(const CanvasDrawList* list) { canvas_ = list; }

namespace {

uint64_t draw_calls_of(const RenderStats& stats) {
    return uint64_t{stats.visible.draw_calls} + stats.shadow.draw_calls + stats.canvas.draw_calls;
}

// The overlay's draw calls: one per command that holds indices (as the GL canvas draws them).
PassStats canvas_stats(const CanvasDrawList& list) {
    PassStats stats;
    const size_t index_total = list.indices.size();
    if (list.vertices.empty()) return stats;
    for (const CanvasCommand& command : list.commands) {
        if (command.first_index >= index_total) continue;
        ++stats.draw_calls;
        ++stats.objects;
        // Clipped to the indices that exist: a command starting at 90 and asking for 30 out of 100
        // counts 10 / 3 = 3 triangles.
        stats.primitives += std::min<uint64_t>(command.index_count, index_total - command.first_index) / 3;
    }
    return stats;
}

}  // namespace

// frame_pre_draw comes first so that what its listeners change is in this frame's plans, and the
// clock and particles advance before planning. A negative delta leaves the clock where it is.
void RenderServer::draw(float delta_seconds) {
    frame_pre_draw.emit();
    state_.time += std::max(delta_seconds, 0.0f);
    update_particles(delta_seconds);
    frame_draw_calls_ = 0;
    // Off-screen viewports first: the main one may show what they drew.
    for (uint32_t i = 0; i < state_.viewports.capacity(); ++i) {
        if (!state_.viewports.alive(i) || i == main_viewport_.index) continue;
        if (state_.viewports.at(i).active) {
            render_viewport(state_.viewports.id_at(i));
            frame_draw_calls_ += draw_calls_of(state_.viewports.at(i).stats);
        }
    }
    render_viewport(main_viewport_);
    ViewportRecord& main = *state_.viewports.get(main_viewport_);
    // Set after render_viewport(), whose planning fills the other stats, and zeroed without an
    // overlay so that no old count remains.
    main.stats.canvas = canvas_ ? canvas_stats(*canvas_) : PassStats{};
    frame_draw_calls_ += draw_calls_of(main.stats);
    if (canvas_) backend_->draw_canvas(main_viewport_, *canvas_);
    if (window_) {
        backend_->present(main_viewport_, window_->drawable_size());
        window_->swap();
    }
    ++state_.frames_drawn;
    frame_post_draw.emit();
}

// Reads plan_, which draw() leaves holding the main viewport's plan; viewport_warm_up() overwrites
// it, so ask before warming. An item names only a slot index, so the lookup by full id keeps a
// stale id from counting for the slot's new owner. An id given twice counts twice.
uint32_t RenderServer::main_draw_calls_of(std::span<const InstanceId> instances) const {
    uint32_t calls = 0;
    for (const std::vector<DrawItem>* list : {&plan_.opaque, &plan_.transparent, &plan_.shadow_items, &plan_.spot_items})
        for (const DrawItem& item : *list)
            for (const InstanceId id : instances)
                if (id.is_valid() && id.index == item.instance && state_.instances.get(id) != nullptr) ++calls;
    return calls;
}

uint64_t RenderServer::pipeline_compilations() const { return backend_->pipeline_compilations(); }

// `id` must be live: the record is used without a check.
void RenderServer::render_viewport(ViewportId id) {
    ViewportRecord& viewport = *state_.viewports.get(id);
    // A covered view plans nothing; its lists keep their storage for the frames that draw again.
    if (viewport.draw_3d) planner_.plan(state_, viewport, plan_);
    else planner_.plan_nothing(state_, viewport, plan_);
    backend_->render_viewport(state_, id, plan_);
}

// Plans and compiles without presenting a frame, for an inactive or covered viewport as well.
// Planning writes the viewport's stats, so those of the last drawn frame are put back. Returns 0
// for a stale id.
uint32_t RenderServer::viewport_warm_up(ViewportId id) {
    ViewportRecord* viewport = state_.viewports.get(id);
    if (!viewport) return 0;
    const RenderStats kept = viewport->stats;
    planner_.plan(state_, *viewport, plan_);
    viewport->stats = kept;
    return backend_->warm_viewport(state_, id, plan_);
}

// Lights, environment, cameras, viewports.

LightId RenderServer::light_create(LightType type) {
    const LightId id = state_.lights.create();
    state_.lights.get(id)->type = type;
    return id;
}

void RenderServer::light_set(LightId light, const LightSettings& settings) {
    if (LightRecord* record = state_.lights.get(light)) record->settings = settings;
}

void RenderServer::light_set_transform(LightId light, const glm::mat4& transform) {
    if (LightRecord* record = state_.lights.get(light)) record->transform = transform;
}

// Sums the strength of the visible lights that reach a point; directional lights have no position
// or range to measure from and are left out.
float RenderServer::light_reach_at(glm::vec3 point) const {
    float total = 0.0f;
    for (uint32_t i = 0; i < state_.lights.capacity(); ++i) {
        if (!state_.lights.alive(i)) continue;
        const LightRecord& light = state_.lights.at(i);
        const LightSettings& s = light.settings;
        if (light.type == LightType::directional || !s.visible || s.energy <= 0.0f) continue;
        // The scene shader's falloff (light_contribution), without the surface's response.
        const glm::vec3 to_light = glm::vec3(light.transform[3]) - point;
        const float dist = glm::length(to_light);
        const float range = std::max(s.range, 0.001f);
        if (dist >= range) continue;
        // With dist 5, range 10 and attenuation 1: 0.5 to the fourth is 0.0625, 1 - 0.0625 =
        // 0.9375, squared 0.879, times 1 / 5 gives 0.176. The squared term brings the light
        // smoothly to zero at its range.
        float nd = dist / range;
        nd *= nd;
        nd *= nd;
        nd = std::max(1.0f - nd, 0.0f);
        float attenuation = nd * nd * std::pow(std::max(dist, 1e-4f), -s.attenuation);
        if (light.type == LightType::spot) {
            // The clamp keeps 1 - cone above zero for the division below.
            const float cone = std::cos(glm::radians(std::clamp(s.spot_angle, 0.1f, 89.9f)));
            const glm::vec3 axis = -glm::normalize(glm::vec3(light.transform[2]));
            const float along = std::max(glm::dot(-to_light / std::max(dist, 1e-4f), axis), cone);
            // About 0 on the axis and 1 at the cone's edge. At 60 degrees cone is 0.5, so `along`
            // 0.75 gives a rim of 0.5; beyond the edge `along` was raised to cone, the rim is 1
            // and the light gives nothing.
            const float rim = std::max(1e-4f, (1.0f - along) / (1.0f - cone));
            attenuation *= 1.0f - std::pow(rim, s.spot_attenuation);
        }
        total += s.energy * attenuation;
    }
    return total;
}

void RenderServer::environment_set(const EnvironmentSettings& settings) { state_.environment = settings; }

CameraId RenderServer::camera_create(const CameraSettings& settings) {
    const CameraId id = state_.cameras.create();
    state_.cameras.get(id)->settings = settings;
    return id;
}

void RenderServer::camera_set(CameraId camera, const CameraSettings& settings) {
    if (CameraRecord* record = state_.cameras.get(camera)) record->settings = settings;
}

void RenderServer::camera_set_transform(CameraId camera, const glm::mat4& transform) {
    if (CameraRecord* record = state_.cameras.get(camera)) record->transform = transform;
}

ViewportId RenderServer::viewport_create(int width, int height) {
    const ViewportId id = state_.viewports.create();
    ViewportRecord& record = *state_.viewports.get(id);
    record.width = std::max(width, 1);
    record.height = std::max(height, 1);
    record.range_bit = take_range_bit();
    return id;
}

void RenderServer::viewport_set_size(ViewportId viewport, int width, int height) {
    ViewportRecord* record = state_.viewports.get(viewport);
    // The main viewport ignores this: its size comes from the settings or the window.
    if (!record || record->main) return;
    record->width = std::max(width, 1);
    record->height = std::max(height, 1);
}

void RenderServer::viewport_set_camera(ViewportId viewport, CameraId camera) {
    if (ViewportRecord* record = state_.viewports.get(viewport)) record->camera = camera;
}

void RenderServer::viewport_set_active(ViewportId viewport, bool active) {
    if (ViewportRecord* record = state_.viewports.get(viewport)) record->active = active;
}

bool RenderServer::viewport_is_active(ViewportId viewport) const {
    const ViewportRecord* record = state_.viewports.get(viewport);
    return record && record->active;
}

// When off, draw() still hands the viewport to the back end, with the plan that plan_nothing()
// makes.
void RenderServer::viewport_set_3d_enabled(ViewportId viewport, bool enabled) {
    if (ViewportRecord* record = state_.viewports.get(viewport)) record->draw_3d = enabled;
}

void RenderServer::viewport_set_render_scale(ViewportId viewport, float scale) {
    if (ViewportRecord* record = state_.viewports.get(viewport)) record->render_scale = std::clamp(scale, 0.25f, 1.0f);
}

void RenderServer::viewport_set_screen_aa(ViewportId viewport, ScreenAa aa) {
    if (ViewportRecord* record = state_.viewports.get(viewport)) record->aa = aa;
}

void RenderServer::viewport_set_light_shadows(ViewportId viewport, bool enabled) {
    if (ViewportRecord* record = state_.viewports.get(viewport)) record->light_shadows = enabled;
}

void RenderServer::viewport_set_lod_distance_scale(ViewportId viewport, float scale) {
    if (ViewportRecord* record = state_.viewports.get(viewport)) {
        // NaN, infinite, zero and negative scales mean 1; the others are held between 0.1 and 10,
        // so 0.01 becomes 0.1.
        record->lod_distance_scale = std::isfinite(scale) && scale > 0.0f ? std::clamp(scale, 0.1f, 10.0f) : 1.0f;
    }
}

void RenderServer::viewport_set_3d_size(ViewportId viewport, glm::ivec2 size) {
    ViewportRecord* record = state_.viewports.get(viewport);
    if (!record) return;
    // GL's own bound on a target is checked where the targets are made.
    const bool own = size.x <= 0 || size.y <= 0;
    // Zero stands for the viewport's own size, and one non-positive side is enough to choose it.
    // Otherwise each side is capped: 20000 by 900 becomes 16384 by 900.
    record->size_3d = own ? glm::ivec2(0) : glm::min(size, glm::ivec2(16384));
}

bool RenderServer::viewport_get_light_shadows(ViewportId viewport) const {
    const ViewportRecord* record = state_.viewports.get(viewport);
    return record ? record->light_shadows : true;
}

float RenderServer::viewport_get_render_scale(ViewportId viewport) const {
    const ViewportRecord* record = state_.viewports.get(viewport);
    return record ? record->render_scale : 1.0f;
}

ScreenAa RenderServer::viewport_get_screen_aa(ViewportId viewport) const {
    const ViewportRecord* record = state_.viewports.get(viewport);
    return record ? record->aa : ScreenAa::off;
}

glm::ivec2 RenderServer::viewport_get_size(ViewportId viewport) const {
    const ViewportRecord* record = state_.viewports.get(viewport);
    return record ? glm::ivec2(record->width, record->height) : glm::ivec2(0);
}

RenderStats RenderServer::viewport_get_stats(ViewportId viewport) const {
    const ViewportRecord* record = state_.viewports.get(viewport);
    return record ? record->stats : RenderStats{};
}

void RenderServer::viewport_set_measure_render_time(ViewportId viewport, bool on) {
    if (ViewportRecord* record = state_.viewports.get(viewport)) record->measure_render_time = on;
}

float RenderServer::viewport_get_render_time_ms(ViewportId viewport) const {
    return state_.viewports.get(viewport) ? backend_->render_time_ms(viewport) : 0.0f;
}

Image RenderServer::viewport_get_image(ViewportId viewport) const {
    if (!state_.viewports.get(viewport)) return {};
    return backend_->read_image(viewport);
}

bool RenderServer::viewport_save_png(ViewportId viewport, const std::filesystem::path& path) const {
    // Without GL there is no image to write, so this returns before save_png() would log a
    // warning.
    if (!is_gl()) return false;
    return save_png(viewport_get_image(viewport), path);
}

void RenderServer::free(LightId id) { state_.lights.free(id); }
void RenderServer::free(CameraId id) { state_.cameras.free(id); }

void RenderServer::free(ViewportId id) {
    // The main viewport cannot be freed, which is what lets draw() and pump_events() use its
    // record unchecked.
    if (id == main_viewport_ || !state_.viewports.get(id)) return;
    backend_->viewport_freed(id);
    const uint32_t bit = state_.viewports.get(id)->range_bit;
    // The bit may go to the next viewport created, which must not inherit this one's range
    // answers, so the planner forgets them too. A viewport without a bit has 0 here and releases
    // nothing.
    used_range_bits_ &= ~bit;
    planner_.forget_range_bit(bit);
    state_.viewports.free(id);
}

// Each viewport remembers its visibility-range answers in one bit of every instance; past 32
// viewports the newest ones go without that memory.
uint32_t RenderServer::take_range_bit() {
    // Finds the lowest free bit: with 1, 2 and 8 taken it returns 4. After the 32nd shift the bit
    // falls out, leaving 0, which ends the loop.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if ((used_range_bits_ & bit) == 0) {
            used_range_bits_ |= bit;
            return bit;
        }
    }
    return 0;
}

}  // namespace engine::render
