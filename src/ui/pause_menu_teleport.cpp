#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "src/player/player.h"
#include "src/profiles/contracts/save_section.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/pause_menu.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {

namespace {

using engine::io::Json;

double number_or(const Json& d, const char* key, double fallback) {
    if (!d.is_object()) return fallback;
    const auto it = d.find(key);
    return it != d.end() && it->is_number() ? it->get<double>() : fallback;
}

// The yaw that turns a forward axis (-z) from `from` toward `to` (world x/z).
double yaw_toward(glm::dvec2 from, glm::dvec2 to) {
    const glm::dvec2 d = to - from;
    return std::atan2(-d.x, -d.y);
}

// Solid ground under the point: the surface index of its tile is built and a ray down meets a
// collider other than the player.
bool ground_ready(const Player& p, glm::dvec2 xz, double top) {
    if (!SurfaceHeight::is_loaded(xz)) return false;
    const engine::physics::PhysicsWorld* world = p.physics_world();
    if (!world) return true;
    engine::physics::BodyHandle self[1];
    int n = 0;
    if (p.body()) self[n++] = p.body()->handle();
    engine::physics::RayQuery q;
    q.from = glm::vec3(static_cast<float>(xz.x), static_cast<float>(top + 1.0), static_cast<float>(xz.y));
    q.to = glm::vec3(static_cast<float>(xz.x), static_cast<float>(top - 60.0), static_cast<float>(xz.y));
    q.filter.mask = Player::FOOT_LAYER;
    q.filter.exclude = std::span<const engine::physics::BodyHandle>(self, static_cast<size_t>(n));
    return world->cast_ray(q).has_value();
}

}  // namespace

void PauseMenu::teleport_to(const Json& destination) {
    if (!tree()) return;
    Player* p = tree()->first_in_group<Player>(Player::GROUP);
    const double lon = number_or(destination, "lon", NAN);
    const double lat = number_or(destination, "lat", NAN);
    if (!p || !std::isfinite(lon) || !std::isfinite(lat)) {
        engine::log::warning("PauseMenu", "destination de téléportation sans position");
        return;
    }
    const double height = number_or(destination, "height", DEFAULT_HEIGHT);
    if (p->riding_tram()) p->leave_tram();
    const double car_lon = number_or(destination, "car_lon", NAN);
    glm::dvec2 xz = TerrainManager::gps_to_world(lon, lat);
    auto* car = dynamic_cast<DrivableCar*>(p->current_vehicle());
    if (car && std::isfinite(car_lon)) {
        xz = TerrainManager::gps_to_world(car_lon, number_or(destination, "car_lat", lat));
        car->place_at(glm::dvec3(xz.x, SurfaceHeight::at(xz) + height, xz.y), p->current_vehicle()->global_transform().yaw());
    } else {
        if (p->is_driving()) p->exit_vehicle();
        double yaw = p->world_yaw();
        const double face_lon = number_or(destination, "face_lon", NAN);
        const double face_lat = number_or(destination, "face_lat", NAN);
        if (std::isfinite(face_lon) && std::isfinite(face_lat)) yaw = yaw_toward(xz, TerrainManager::gps_to_world(face_lon, face_lat));
        p->place_at(glm::dvec3(xz.x, SurfaceHeight::at(xz) + height, xz.y), yaw);
        p->set_velocity(glm::vec3(0.0f));
    }
    const std::string name = destination.is_object() && destination.contains("name") && destination["name"].is_string()
                                 ? destination["name"].get<std::string>()
                                 : std::string();
    engine::log::info(engine::format("Téléportation vers %s à %.5f, %.5f", name.c_str(), lon, lat));
    for (const char* group : {"rides", "missions", "logement"}) {
        tree()->for_each_in_group<WorldJumpListener>(group, [](WorldJumpListener& l) { l.on_world_jump(); });
    }
    close();
    // A driven car lands by its own wheels; the body on foot is held until the ground is there.
    if (!car || !std::isfinite(car_lon)) start(hold_landing(xz, height));
}

engine::Task<void> PauseMenu::hold_landing(glm::dvec2 xz, double height) {
    const int serial = ++landing_serial_;
    landing_ = true;
    int solid = 0;
    double held = 0.0;
    const double tick = 1.0 / 60.0;
    while (held < LANDING_TIMEOUT && solid < SOLID_TICKS) {
        Player* p = tree() ? tree()->first_in_group<Player>(Player::GROUP) : nullptr;
        if (!p || serial != landing_serial_) break;
        const double top = SurfaceHeight::at(xz) + height;
        const glm::vec3 at = p->global_position();
        p->set_global_position(glm::vec3(at.x, static_cast<float>(top), at.z));
        p->set_velocity(glm::vec3(0.0f));
        solid = ground_ready(*p, xz, top) ? solid + 1 : 0;
        co_await engine::physics_frame();
        held += tick;
    }
    if (serial == landing_serial_) landing_ = false;
}

void PauseMenu::close() {
    if (!opened_) return;
    opened_ = false;
    if (tree()) tree()->set_pause(false);
}

}  // namespace game
