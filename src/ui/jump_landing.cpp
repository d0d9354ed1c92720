/*
 * Keeps the class-wide state of the current landing hold and drives the map streamer around its
 * point. begin() records the point and title, asks for the area and says whether faster building
 * was started; that answer must come back as `boosted` in finish(), so that each start is matched
 * by one end. In between, progress() reads how far the area is. The point outlives finish(), until
 * the next begin() or reset().
 */
#include "src/ui/jump_landing.h"

#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/user_args.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "src/player/player.h"
#include "src/ui/pause_menu.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

bool JumpLanding::screen_off() {
    if (!screen_off_) screen_off_ = engine::os::UserArgs::current().has_flag(NO_SCREEN_OPTION);
    return *screen_off_;
}

void JumpLanding::reset() {
    building_ = false;
    point_.reset();
    place_.clear();
    next_title_.clear();
    screen_off_.reset();
}

bool JumpLanding::begin(engine::map::MapStreamer* map, glm::dvec2 xz) {
    point_ = xz;
    if (!next_title_.empty()) {
        // A title set in advance serves one hold and is then cleared, so the next falls back to
        // the nearest place.
        place_ = std::move(next_title_);
        next_title_.clear();
    } else {
        place_ = PauseMenu::nearest_place({xz.x, 0.0, xz.y});
    }
    building_ = false;
    if (!map) return false;
    map->request_area(xz.x, xz.y, AREA_RADIUS);
    // An area already built needs neither card nor boost; building_ was cleared above, so the card
    // of an earlier hold goes too.
    if (map->area_progress(xz.x, xz.y, AREA_RADIUS) >= 1.0) return false;
    map->begin_build_boost();
    building_ = !screen_off();
    return true;
}

void JumpLanding::finish(engine::map::MapStreamer* map, bool boosted, bool last) {
    // An older hold that ends late must not remove the card of a newer one, but it still has to
    // end its own boost.
    if (last) building_ = false;
    if (boosted && map) map->end_build_boost();
}

double JumpLanding::progress(const engine::map::MapStreamer* map) {
    if (!point_ || !map) return 1.0;
    return map->area_progress(point_->x, point_->y, AREA_RADIUS);
}

void JumpLanding::hold_after_load(PauseMenu& menu, PlayerCharacter* player) {
    if (!player) return;
    engine::Node3D* body = nullptr;
    double lift = 1.0;
    if (player->is_driving() && dynamic_cast<DrivableCar*>(player->current_vehicle())) {
        body = player->current_vehicle();
        lift = PauseMenu::CAR_LIFT;
    } else {
        body = dynamic_cast<engine::Node3D*>(player);
    }
    if (!body) return;
    set_next_title(LOAD_TITLE);
    const glm::dvec3 at(body->global_position());
    menu.start(menu._hold_until_ground(body, {at.x, at.z}, lift));
}

bool JumpLanding::has_ground_collision(engine::Node3D* body, glm::dvec2 xz, double ground) {
    engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    if (!world) return false;
    // Without this exclusion the body's own shape could answer the ray and pass for ground.
    engine::physics::BodyHandle self[1];
    size_t n = 0;
    if (auto* p = dynamic_cast<Player*>(body); p && p->body()) self[n++] = p->body()->handle();
    if (auto* v = dynamic_cast<VehicleBase*>(body)) self[n++] = v->body();
    engine::physics::RayQuery q;
    q.from = glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + 3.0), static_cast<float>(xz.y));
    q.to = glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground - 3.0), static_cast<float>(xz.y));
    q.filter.exclude = std::span<const engine::physics::BodyHandle>(self, n);
    return world->cast_ray(q).has_value();
}

}  // namespace game
