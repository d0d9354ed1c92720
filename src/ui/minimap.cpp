/*
 * Keeps the marker registry and the route, follows the player or the camera, and draws the disk
 * through a shader with vector layers on top. _enter_tree reads the placement and starts a worker
 * that hands the decoded image to the main thread, where the next draw uploads it. In each frame
 * _process settles visibility first, then refreshes the view and the night factor that _draw
 * reads. The shader and images are made in draw_map because they need a canvas, so the disk shows
 * open ground until the image arrives.
 */
#include "src/ui/minimap.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/player/contracts/player_character.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/contracts/death_notice.h"
#include "src/ui/minimap_ferries.h"
#include "src/ui/minimap_math.h"
#include "src/ui/minimap_places.h"
#include "src/ui/minimap_shader.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {
namespace {

// Forward axis (−z) flattened, or the up axis when looking straight down or up.
glm::dvec3 flat_forward(const glm::mat3& basis) {
    glm::dvec3 f = -glm::dvec3(basis[2]);
    // A horizontal part under 0.1 means a view within about 6° of vertical, where the heading of
    // the forward axis would swing on tiny movements; the up axis then lies almost flat and gives
    // a steady heading. The result is not normalised.
    if (glm::length(glm::dvec2(f.x, f.z)) < 0.1) f = glm::dvec3(basis[1]);
    return {f.x, 0.0, f.z};
}

std::filesystem::path data_file(const char* relative) {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(relative);
    return path ? *path : std::filesystem::path(relative);
}

}  // namespace

Minimap::Minimap() : CanvasItem(NODE_NAME, LAYER) { set_visible(false); }

const engine::ui::Font& Minimap::hud_font() {
    // A missing face warns once ("Font : ...") and leaves the default UI font to draw.
    static const engine::ui::Font face(data_file(HUD_FONT).string());
    return face.valid() ? face : default_font();
}

void Minimap::add_marker(const std::string& id, glm::dvec2 world_xz, std::string_view kind,
                         const engine::io::Json& data) {
    registry_.set(id, world_xz, kind, data);
    markers_changed.emit();
}

void Minimap::remove_marker(std::string_view id) {
    if (registry_.erase(id)) markers_changed.emit();
}

void Minimap::clear_markers(std::string_view kind) {
    registry_.clear(kind);
    markers_changed.emit();
}

void Minimap::set_route(std::span<const glm::dvec2> points) {
    route_.assign(points.begin(), points.end());
    route_changed.emit();
}

void Minimap::clear_route() {
    route_.clear();
    route_changed.emit();
}

glm::dvec2 Minimap::world_to_disk(glm::dvec2 world_xz) const {
    const double half = disk_.width * 0.5;
    // The scale is in pixels per metre: a 200 px disk with a 50 m view radius gives 100 / 50 = 2.
    // The floor of 1 m prevents a division by zero.
    return MinimapMath::world_offset_to_screen(world_xz - view_.center_world, view_.view_heading,
                                               half / std::max(view_.radius_m, 1.0));
}

int Minimap::forced_state(std::span<const std::string> args) {
    const auto has = [&](std::string_view flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
    // Order decides: --no-minimap beats --minimap, and --minimap beats the capture flags, so a
    // capture run can still ask for the map.
    if (has("--no-minimap")) return -1;
    if (has("--minimap")) return 1;
    for (const std::string& a : args) {
        if (a == "--capture" || a.starts_with("--capture=") || a == "--aircraft-capture") return -1;
    }
    return 0;
}

void Minimap::_enter_tree() {
    add_to_group(MinimapMarkers::GROUP);
    // Processing must go on during a pause, since _process is what hides the map then and shows it
    // again afterwards.
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
    forced_ = forced_state(engine::os::UserArgs::current().all());
    if (files_read_) return;
    files_read_ = true;
    placement_ = MinimapIndex::read_placement(data_file(MinimapIndex::MAP_META_PATH));
    texels_per_m_ = placement_.px_per_tile / engine::map::TILE_SIZE;
    load_map();
}

void Minimap::load_map() {
    // Read on a worker: the image is large. A run without a screen only checks it.
    const std::filesystem::path path = data_file(MinimapIndex::MAP_TEXTURE);
    const bool drawn = !engine::os::Machine::is_headless();
    const engine::ObjectRef<Minimap> self(this);
    (void)engine::jobs::WorkerPool::shared().submit("Minimap : carte", [path, drawn, self] {
        std::optional<engine::io::Image> read = MinimapIndex::read_index(path);
        if (!read || !drawn) return;
        // The shared pointer lets the closure be copied without copying the pixels. map_index_ is
        // written on the main thread and not on the worker, and the null check covers a node that
        // has gone away during the read.
        auto index = std::make_shared<engine::io::Image>(std::move(*read));
        engine::jobs::post_to_main([self, index] {
            if (Minimap* minimap = self.get()) minimap->map_index_ = std::move(*index);
        });
    });
}

bool Minimap::allowed() const {
    const SettingsManager* settings = SettingsManager::instance();
    const bool enabled = settings ? settings->minimap_enabled : true;
    // The flags replace the setting but not the checks below: a pause or the death notice hides
    // even a map that is forced on. Without a settings service the map counts as enabled.
    if (!(forced_ == 0 ? enabled : forced_ > 0)) return false;
    if (tree()->is_paused()) return false;
    const auto* death = parent() ? dynamic_cast<const engine::CanvasItem*>(parent()->find_child(DeathNotice::NODE_NAME))
                                 : nullptr;
    return !(death && death->is_visible());
}

void Minimap::_process(double delta) {
    const bool shown = allowed();
    if (shown != is_visible()) set_visible(shown);
    // While hidden the view is left as it was, so on return the zoom resumes from its old radius.
    if (!shown) return;
    update_view(delta);
    poll_night(delta);
}

void Minimap::update_view(double delta) {
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return;
    PlayerCharacter* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    const auto* player_node = dynamic_cast<const engine::Node3D*>(player);
    // The map follows the player when the current camera is the player node or sits below it; with
    // another camera it follows that camera, zoomed as for someone outside a vehicle at speed 0.
    const bool on_player = player_node && (player_node == camera || player_node->is_ancestor_of(camera));
    bool in_vehicle = false;
    double speed = 0.0;
    const engine::Transform3D& view = camera->global_transform();
    if (on_player) {
        in_vehicle = player->is_driving() || player->riding_tram() != nullptr;
        if (engine::Node3D* vehicle = player->current_vehicle()) {
            // A drivable car reports its own velocity; for other vehicles the player's is used.
            // Without a current vehicle the speed stays 0.
            const auto* car = dynamic_cast<const DrivableCar*>(vehicle);
            speed = car ? glm::length(car->linear_velocity()) : glm::length(player->world_velocity());
        }
        const engine::Transform3D& body = player_node->global_transform();
        view_.center_world = {body.origin.x, body.origin.z};
        subject_heading_ = MinimapMath::heading_of(flat_forward(body.basis));
    } else {
        view_.center_world = {view.origin.x, view.origin.z};
        subject_heading_ = MinimapMath::heading_of(flat_forward(view.basis));
    }
    // The map turns with the camera in both cases, while the arrow shows the subject's heading
    // against it.
    view_.view_heading = MinimapMath::heading_of(flat_forward(view.basis));
    const double target = MinimapMath::view_radius_m(in_vehicle, speed);
    // Exponential easing closes the same share of the gap per unit of time at whatever frame rate:
    // at 60 frames per second one step covers 1 − exp(−2.5 / 60), about 4 %.
    view_.radius_m += (target - view_.radius_m) * (1.0 - std::exp(-ZOOM_SMOOTHING * delta));
}

void Minimap::poll_night(double delta) {
    since_poll_ms_ += delta * 1000.0;
    // A negative night_ means that no poll has happened yet, so the first call goes through at
    // once instead of waiting a second.
    if (night_ >= 0.0 && since_poll_ms_ < NIGHT_UPDATE_MS) return;
    since_poll_ms_ = 0.0;
    const WorldClock* clock = tree()->first_in_group<WorldClock>(WorldClock::GROUP);
    const std::optional<double> sun = clock ? clock->sun_elevation() : std::nullopt;
    const double factor = sun ? MinimapMath::night_factor(*sun) : 0.0;
    // The comparison is with the last kept factor, so slow changes add up over several polls until
    // they pass 0.005.
    if (night_ < 0.0 || std::abs(factor - night_) > 0.005) night_ = factor;  // sent at the next draw
}

void Minimap::layout(glm::vec2 screen, double scale) {
    const glm::vec3 key(screen, static_cast<float>(scale));
    if (key == layout_key_) return;
    layout_key_ = key;
    disk_ = MinimapMath::disk_rect(glm::dvec2(screen), scale);
}

void Minimap::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    const SettingsManager* settings = SettingsManager::instance();
    // The layout must be settled before the rest, as c and r come from disk_. The layers are
    // painted from back to front and several share scratch_, so nothing in it should be relied on
    // from one layer to the next.
    layout(screen, settings ? settings->minimap_scale : 1.0);  // kept within its range by the settings
    const float r = disk_.width * 0.5f;
    const glm::vec2 c(disk_.x + r, disk_.y + r);
    draw_map(canvas);
    MinimapFerries::draw(tree(), view_, canvas, c, r, hud_font(), scratch_);
    MinimapPlaces::draw(view_, canvas, c, r, hud_font());
    MinimapGps::draw(view_, registry_, route_, canvas, c, r, scratch_);
    MinimapTargets::draw(view_, registry_, canvas, c, r, scratch_);
    MinimapDestination::draw(view_, registry_, canvas, c, r, scratch_.shapes);
    draw_badge_and_arrow(canvas, c, r);
}

void Minimap::draw_map(engine::ui::Canvas& canvas) {
    if (!map_shader_) {
        map_shader_ = canvas.add_shader(MinimapShader::NAME, MinimapShader::fragment(), MinimapShader::params());
        (void)canvas.set_shader_param(map_shader_, "border", static_cast<float>(BORDER));
        // Until the map is read, or without it, the disk shows open ground: one texel of class 0.
        (void)canvas.set_shader_image(map_shader_, "map_index", canvas.add_index_image(1, 1, {0}));
    }
    if (map_index_) {
        const engine::ui::ImageId image =
            canvas.add_index_image(map_index_->width, map_index_->height, std::move(map_index_->bytes));
        // An id of 0 skips the second call, and the single open-ground texel stays in use. The
        // image is released either way, so a failed upload is not tried again.
        map_ready_ = image != 0 && canvas.set_shader_image(map_shader_, "map_index", image);
        map_index_.reset();
    }
    if (night_ >= 0.0 && night_ != night_sent_) {
        night_sent_ = night_;
        (void)canvas.set_shader_param(map_shader_, "night", static_cast<float>(night_));
    }
    // The world's reference is placed once the map is read, after this node entered the scene.
    const glm::dvec2 map_origin = MinimapMath::map_origin_world(placement_.tile_min, TerrainManager::reference_position(),
                                                                engine::map::TILE_SIZE);
    const glm::vec2 centre_texel(MinimapMath::world_to_map(view_.center_world, map_origin, texels_per_m_));
    (void)canvas.set_shader_param(map_shader_, "center_texel", std::span<const float>(&centre_texel.x, 2));
    (void)canvas.set_shader_param(map_shader_, "heading", static_cast<float>(view_.view_heading));
    (void)canvas.set_shader_param(map_shader_, "radius_texels", static_cast<float>(view_.radius_m * texels_per_m_));
    canvas.shader_rect(map_shader_, disk_);
}

void Minimap::draw_badge_and_arrow(engine::ui::Canvas& canvas, glm::vec2 c, float r) {
    const float badge = std::max(0.11f * r, 7.0f);
    const glm::vec2 at = c + glm::vec2(MinimapMath::north_on_screen(view_.view_heading)) * (r * (1.0f - static_cast<float>(BORDER) * 0.5f));
    canvas.circle(at, badge, {0.07f, 0.08f, 0.09f, 1.0f});
    const float size = std::floor(1.3f * badge);
    canvas.text(hud_font(), {at.x, at.y + 0.36f * size}, "N",
                {.size = size, .color = {0.95f, 0.3f, 0.25f, 1.0f}, .align = engine::ui::TextAlign::centre});

    const float a = 0.09f * r;
    const auto turn = static_cast<float>(MinimapMath::arrow_rotation(subject_heading_, view_.view_heading));
    const engine::ui::Transform2D t = engine::ui::Transform2D::translation(c) * engine::ui::Transform2D::rotation(turn);
    // Corners are in units of a, with y downwards: tip, right tail, notch, left tail. With r =
    // 100, a is 9 and the tip lies 10.8 px from the centre.
    const glm::vec2 outline[4] = {t.apply({0, -1.2f * a}), t.apply({0.8f * a, 0.9f * a}), t.apply({0, 0.45f * a}),
                                  t.apply({-0.8f * a, 0.9f * a})};
    canvas.polygon(outline, {1, 1, 1, 1});
    canvas.polyline(outline, {.width = std::max(0.18f * a, 1.5f), .color = {0.05f, 0.05f, 0.05f, 1.0f}, .closed = true});
}

}  // namespace game
