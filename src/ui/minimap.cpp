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
#include "src/ui/minimap_math.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {
namespace {

constexpr int DISK_SEGMENTS = 48;
constexpr engine::ui::Color EMPTY_GROUND{0.87f, 0.85f, 0.78f, 1.0f};   // the disk without its map
constexpr engine::ui::Color RIM{0.09f, 0.1f, 0.12f, 0.95f};
constexpr engine::ui::Color NIGHT_TINT{0.3f, 0.34f, 0.48f, 1.0f};      // multiplies the map at night

engine::ui::Color mix(engine::ui::Color a, engine::ui::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Forward axis (−z) flattened, or the up axis when looking straight down or up.
glm::dvec3 flat_forward(const glm::mat3& basis) {
    glm::dvec3 f = -glm::dvec3(basis[2]);
    if (glm::length(glm::dvec2(f.x, f.z)) < 0.1) f = glm::dvec3(basis[1]);
    return {f.x, 0.0, f.z};
}

std::filesystem::path data_file(const char* relative) {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(relative);
    return path ? *path : std::filesystem::path(relative);
}

}  // namespace

Minimap::Minimap() : CanvasItem(NODE_NAME, LAYER) { set_visible(false); }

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
    return MinimapMath::world_offset_to_screen(world_xz - view_.center_world, view_.view_heading,
                                               half / std::max(view_.radius_m, 1.0));
}

int Minimap::forced_state(std::span<const std::string> args) {
    const auto has = [&](std::string_view flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
    if (has("--no-minimap")) return -1;
    if (has("--minimap")) return 1;
    for (const std::string& a : args) {
        if (a == "--capture" || a.starts_with("--capture=") || a == "--aircraft-capture") return -1;
    }
    return 0;
}

void Minimap::_enter_tree() {
    add_to_group(MinimapMarkers::GROUP);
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
    // Read and coloured on a worker: the image is large. A run without a screen only checks it.
    const std::filesystem::path path = data_file(MinimapIndex::MAP_TEXTURE);
    const bool drawn = !engine::os::Machine::is_headless();
    const engine::ObjectRef<Minimap> self(this);
    (void)engine::jobs::WorkerPool::shared().submit("Minimap : carte", [path, drawn, self] {
        const std::optional<engine::io::Image> index = MinimapIndex::read_index(path);
        if (!index || !drawn) return;
        auto colours = std::make_shared<std::vector<uint8_t>>();
        MinimapIndex::colorize(*index, *colours);
        const glm::ivec2 size(index->width, index->height);
        engine::jobs::post_to_main([self, colours, size] {
            if (Minimap* minimap = self.get()) {
                minimap->map_size_ = size;
                minimap->map_rgba_ = std::move(*colours);
            }
        });
    });
}

bool Minimap::allowed() const {
    const SettingsManager* settings = SettingsManager::instance();
    const bool enabled = settings ? settings->minimap_enabled : true;
    if (!(forced_ == 0 ? enabled : forced_ > 0)) return false;
    if (tree()->is_paused()) return false;
    const auto* death = parent() ? dynamic_cast<const engine::CanvasItem*>(parent()->find_child(DeathNotice::NODE_NAME))
                                 : nullptr;
    return !(death && death->is_visible());
}

void Minimap::_process(double delta) {
    const bool shown = allowed();
    if (shown != is_visible()) set_visible(shown);
    if (!shown) return;
    update_view(delta);
    poll_night(delta);
}

void Minimap::update_view(double delta) {
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return;
    PlayerCharacter* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    const auto* player_node = dynamic_cast<const engine::Node3D*>(player);
    const bool on_player = player_node && (player_node == camera || player_node->is_ancestor_of(camera));
    bool in_vehicle = false;
    double speed = 0.0;
    const engine::Transform3D& view = camera->global_transform();
    if (on_player) {
        in_vehicle = player->is_driving() || player->riding_tram() != nullptr;
        if (engine::Node3D* vehicle = player->current_vehicle()) {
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
    view_.view_heading = MinimapMath::heading_of(flat_forward(view.basis));
    const double target = MinimapMath::view_radius_m(in_vehicle, speed);
    view_.radius_m += (target - view_.radius_m) * (1.0 - std::exp(-ZOOM_SMOOTHING * delta));
}

void Minimap::poll_night(double delta) {
    since_poll_ms_ += delta * 1000.0;
    if (night_ >= 0.0 && since_poll_ms_ < NIGHT_UPDATE_MS) return;
    since_poll_ms_ = 0.0;
    const WorldClock* clock = tree()->first_in_group<WorldClock>(WorldClock::GROUP);
    const std::optional<double> sun = clock ? clock->sun_elevation() : std::nullopt;
    const double factor = sun ? MinimapMath::night_factor(*sun) : 0.0;
    if (night_ < 0.0 || std::abs(factor - night_) > 0.005) night_ = factor;
}

void Minimap::layout(glm::vec2 screen, double scale) {
    const glm::vec3 key(screen, static_cast<float>(scale));
    if (key == layout_key_) return;
    layout_key_ = key;
    disk_ = MinimapMath::disk_rect(glm::dvec2(screen), scale);
}

void Minimap::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    const SettingsManager* settings = SettingsManager::instance();
    layout(screen, settings ? settings->minimap_scale : 1.0);  // kept within its range by the settings
    const float r = disk_.width * 0.5f;
    const glm::vec2 c(disk_.x + r, disk_.y + r);
    draw_map(canvas, c, r);
    MinimapGps::draw(view_, registry_, route_, canvas, c, r, scratch_);
    MinimapTargets::draw(view_, registry_, canvas, c, r, scratch_);
    MinimapDestination::draw(view_, registry_, canvas, c, r, scratch_.shapes);
    draw_badge_and_arrow(canvas, c, r);
}

void Minimap::draw_map(engine::ui::Canvas& canvas, glm::vec2 c, float r) {
    if (!map_rgba_.empty()) {
        map_image_ = canvas.add_image(map_size_.x, map_size_.y, map_rgba_);
        map_ready_ = map_image_ != 0;
        map_rgba_ = {};
    }
    if (fan_.empty()) {
        fan_.resize(DISK_SEGMENTS + 1);
        fan_uv_.resize(DISK_SEGMENTS + 1);
        ring_.resize(DISK_SEGMENTS);
        for (uint32_t k = 0; k < DISK_SEGMENTS; ++k) {
            fan_indices_.insert(fan_indices_.end(), {0u, k + 1, (k + 1) % DISK_SEGMENTS + 1});
        }
    }
    const float night = static_cast<float>(std::max(night_, 0.0));
    const engine::ui::Color tint = mix({1, 1, 1, 1}, NIGHT_TINT, night);
    fan_[0] = c;
    // The world's reference is placed once the map is read, after this node entered the scene.
    const glm::dvec2 map_origin = MinimapMath::map_origin_world(placement_.tile_min, TerrainManager::reference_position(),
                                                                engine::map::TILE_SIZE);
    const glm::dvec2 centre_texel = MinimapMath::world_to_map(view_.center_world, map_origin, texels_per_m_);
    const double radius_texels = view_.radius_m * texels_per_m_;
    const glm::dvec2 size(std::max(map_size_.x, 1), std::max(map_size_.y, 1));
    fan_uv_[0] = glm::vec2(centre_texel / size);
    for (int k = 0; k < DISK_SEGMENTS; ++k) {
        const double angle = 2.0 * M_PI * k / DISK_SEGMENTS;
        const glm::dvec2 u(std::cos(angle), std::sin(angle));
        fan_[static_cast<size_t>(k) + 1] = c + glm::vec2(u) * r;
        ring_[static_cast<size_t>(k)] = c + glm::vec2(u) * (r * (1.0f - static_cast<float>(BORDER) * 0.5f));
        // The point at unit offset u shows the texel at centre + (u turned by +heading) × radius.
        const glm::dvec2 texel = centre_texel + MinimapMath::screen_to_world_offset(u, view_.view_heading, 1.0) * radius_texels;
        fan_uv_[static_cast<size_t>(k) + 1] = glm::vec2(texel / size);
    }
    if (map_ready_) {
        canvas.image_triangles(map_image_, fan_, fan_uv_, tint, fan_indices_);
    } else {
        const engine::ui::Color ground{EMPTY_GROUND.r * tint.r, EMPTY_GROUND.g * tint.g, EMPTY_GROUND.b * tint.b, 1.0f};
        const uint32_t rgba = ground.rgba();
        canvas.triangles(fan_, std::span<const uint32_t>(&rgba, 1), fan_indices_);
    }
    canvas.polyline(ring_, {.width = r * static_cast<float>(BORDER), .color = RIM, .closed = true});
}

void Minimap::draw_badge_and_arrow(engine::ui::Canvas& canvas, glm::vec2 c, float r) {
    const float badge = std::max(0.11f * r, 7.0f);
    const glm::vec2 at = c + glm::vec2(MinimapMath::north_on_screen(view_.view_heading)) * (r * (1.0f - static_cast<float>(BORDER) * 0.5f));
    canvas.circle(at, badge, {0.07f, 0.08f, 0.09f, 1.0f});
    const float size = std::floor(1.3f * badge);
    canvas.text(default_font(), {at.x, at.y + 0.36f * size}, "N",
                {.size = size, .color = {0.95f, 0.3f, 0.25f, 1.0f}, .align = engine::ui::TextAlign::centre});

    const float a = 0.09f * r;
    const auto turn = static_cast<float>(MinimapMath::arrow_rotation(subject_heading_, view_.view_heading));
    const engine::ui::Transform2D t = engine::ui::Transform2D::translation(c) * engine::ui::Transform2D::rotation(turn);
    const glm::vec2 outline[4] = {t.apply({0, -1.2f * a}), t.apply({0.8f * a, 0.9f * a}), t.apply({0, 0.45f * a}),
                                  t.apply({-0.8f * a, 0.9f * a})};
    canvas.polygon(outline, {1, 1, 1, 1});
    canvas.polyline(outline, {.width = std::max(0.18f * a, 1.5f), .color = {0.05f, 0.05f, 0.05f, 1.0f}, .closed = true});
}

}  // namespace game
