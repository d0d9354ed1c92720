// PauseMenu: teleports and the landing hold.

#include <cmath>
#include <cstdio>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/physics/character_body.h"
#include "src/player/player.h"
#include "src/player/player_respawn.h"
#include "src/profiles/contracts/save_section.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/jump_landing.h"
#include "src/ui/pause_menu.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/world/public_places.h"

namespace game {

namespace {

using engine::io::Json;

// With NAN as the fallback, a missing or non-numeric value becomes something std::isfinite()
// rejects, which is how teleport_to() tests its positions.
double number_or(const Json& d, const char* key, double fallback) {
    if (!d.is_object()) return fallback;
    const auto it = d.find(key);
    return it != d.end() && it->is_number() ? it->get<double>() : fallback;
}

// The yaw that turns a forward axis (-z) from `from` toward `to` (world x/z).
double yaw_toward(glm::dvec2 from, glm::dvec2 to) {
    const glm::dvec2 d = to - from;
    // d.y holds world z. A target 10 units along -z gives d = (0, -10) and a yaw of 0; one 10
    // units along +x gives d = (10, 0) and a yaw of -pi/2.
    return std::atan2(-d.x, -d.y);
}

// Puts the body `lift` above the surface at `xz` with no velocity, its heading kept.
void hold_body(engine::Node3D& body, glm::dvec2 xz, double height) {
    // height is the final height, with the lift already added by the caller. The player's velocity
    // is cleared on each call so that falling speed cannot build up while the ground is awaited.
    const glm::dvec3 at(xz.x, height, xz.y);
    if (auto* car = dynamic_cast<DrivableCar*>(&body)) {
        car->place_at(at, body.global_transform().yaw());
    } else if (auto* p = dynamic_cast<Player*>(&body)) {
        p->set_global_position(glm::vec3(at));
        p->set_velocity(glm::vec3(0.0f));
    } else {
        body.set_global_position(glm::vec3(at));
    }
}

}  // namespace

void PauseMenu::teleport_to(const Json& loc) {
    if (!tree()) return;
    Player* p = tree()->first_in_group<Player>(Player::GROUP);
    if (!p) return;
    const double lon = number_or(loc, "lon", NAN);
    const double lat = number_or(loc, "lat", NAN);
    // Without a position a destination would land at longitude 0: refused.
    if (!std::isfinite(lon) || !std::isfinite(lat)) {
        engine::log::warning("PauseMenu", "destination de téléportation sans position");
        return;
    }
    if (p->riding_tram()) p->leave_tram();
    glm::dvec2 xz = TerrainManager::gps_to_world(lon, lat);
    auto* car = dynamic_cast<DrivableCar*>(p->current_vehicle());
    const bool drives_car = car && p->is_driving();
    const double car_lon = number_or(loc, "car_lon", NAN);
    if (drives_car && std::isfinite(car_lon)) {
        // Drivers may get a spot of their own, and car_lat falls back to lat: with lon 2.30, lat
        // 48.80 and car_lon 2.31, a driver lands at 2.31, 48.80 and a walker at 2.30, 48.80.
        xz = TerrainManager::gps_to_world(car_lon, number_or(loc, "car_lat", lat));
    }
    engine::Node3D* body = p;
    double lift = number_or(loc, "height", DEFAULT_HEIGHT);
    if (drives_car) {
        body = p->current_vehicle();
        lift = CAR_LIFT;
        car->place_at(glm::dvec3(xz.x, SurfaceHeight::at(xz) + lift, xz.y), body->global_transform().yaw());
    } else {
        if (p->is_driving()) p->exit_vehicle();
        double yaw = p->world_yaw();
        const double face_lon = number_or(loc, "face_lon", NAN);
        const double face_lat = number_or(loc, "face_lat", NAN);
        if (std::isfinite(face_lon) && std::isfinite(face_lat)) yaw = yaw_toward(xz, TerrainManager::gps_to_world(face_lon, face_lat));
        p->place_at(glm::dvec3(xz.x, SurfaceHeight::at(xz) + lift, xz.y), yaw);
        p->set_velocity(glm::vec3(0.0f));
    }
    const std::string name = loc.is_object() && loc.contains("name") && loc["name"].is_string() ? loc["name"].get<std::string>()
                                                                                                 : std::string();
    const glm::dvec3 at(body->global_position());
    std::printf("%s\n", engine::format("Téléportation vers %s à %.1f, %.1f, %.1f", name.c_str(), at.x, at.y, at.z).c_str());
    std::fflush(stdout);
    for (const char* group : {"rides", "missions", "logement"}) {
        tree()->for_each_in_group<WorldJumpListener>(group, [](WorldJumpListener& l) { l.on_world_jump(); });
    }
    // A teleport from the welcome screen starts the session over the world as it stands.
    close();
    // The hold outlives this call, so it gets the body pointer, position and lift by value and
    // nothing that refers to loc.
    start(_hold_until_ground(body, xz, lift));
}

void PauseMenu::teleport_home() {
    if (!tree()) return;
    const auto* home = tree()->first_in_group<HomeDestination>("logement");
    if (!home) return;
    const Json loc = home->teleport_location();
    if (loc.is_object() && !loc.empty()) teleport_to(loc);
}

void PauseMenu::teleport_to_public(std::string_view type) {
    if (!tree()) return;
    Player* p = tree()->first_in_group<Player>(Player::GROUP);
    if (!p) return;
    const std::optional<PublicPlace> place = PublicPlaces::nearest(type, p->world_origin());
    if (!place) return;
    // Done only once a place is found, so a type without one does not put the driver out of the
    // car. Being out already, the player takes the on-foot path of teleport_to().
    if (p->is_driving()) p->exit_vehicle();
    teleport_to(PlayerRespawn::teleport_location(*place));
}

// Puts the body back above the target each physics tick until the ground is ready, time runs out,
// the body is gone or a newer hold takes over. Raising the serial is what ends an older hold,
// which sees the mismatch when it next wakes.
engine::Task<void> PauseMenu::_hold_until_ground(engine::Node3D* body_node, glm::dvec2 xz, double lift) {
    const int serial = ++hold_serial_;
    // The body and the map can go away while this coroutine is suspended, hence references that
    // are asked again on each pass instead of raw pointers.
    const engine::ObjectRef<engine::Node3D> body(body_node);
    const engine::ObjectRef<engine::map::MapStreamer> map_ref = tree() ? MapNode::of(*tree()) : engine::ObjectRef<engine::map::MapStreamer>();
    // Counted in physics ticks, 60 a second: a slow frame does not shorten the hold.
    const int max_ticks = static_cast<int>(LANDING_TIMEOUT_MS * 60 / 1000);
    int ticks = 0;
    int ready_ticks = 0;
    landing_ = true;
    const bool boosted = JumpLanding::begin(map_ref.get(), xz);
    bool ready_enough = false;
    while (body.get() && serial == hold_serial_ && ticks < max_ticks) {
        engine::map::MapStreamer* map = map_ref.get();
        // Without a map there is no tile to wait for, so the tile and collision tests are skipped
        // and only the count of ticks remains.
        bool ready = !map;
        if (map) {
            const engine::map::TileNode* tile = map->tile_at(xz.x, xz.y);
            ready = tile && tile->is_loaded();
        }
        const double height = SurfaceHeight::at(xz);
        if (ready && map) ready = JumpLanding::has_ground_collision(body.get(), xz, height);
        // Only an unbroken run counts: ready, ready, not ready, ready leaves the counter at 1, so
        // a brief moment of readiness does not release the body.
        ready_ticks = ready ? ready_ticks + 1 : 0;
        hold_body(*body.get(), xz, height + lift);
        if (ready_ticks >= READY_TICKS) {
            ready_enough = true;
            break;
        }
        co_await engine::physics_frame();
        ++ticks;
    }
    const bool last = serial == hold_serial_;
    // Called by a replaced hold too, to pair with begin(). landing_ and last_landing_ok_ are left
    // to the newest hold, since clearing landing_ here would end a landing still in progress.
    JumpLanding::finish(map_ref.get(), boosted, last);
    if (!last) co_return;
    last_landing_ok_ = ready_enough;
    if (!ready_enough && body.get()) {
        engine::log::warning("PauseMenu", engine::format("sol pas prêt sous %s après 30 s",
                                                         JumpLanding::place().empty() ? "?" : JumpLanding::place().c_str()));
    }
    landing_ = false;
}

}  // namespace game
