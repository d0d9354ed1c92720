// ParkedCars: what is drawn and what collides around the camera, rebuilt when the camera has
// moved a few metres, the records changed, or a second has passed.

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/npc_avoidance.h"
#include "src/socle/startup_profile.h"
#include "src/traffic/parked_cars.h"

namespace game {

namespace {

constexpr int MODEL_COUNT = static_cast<int>(ParkedCars::MODELS.size());
// Index of the single far list, after one near and one middle list per model: with 4 models, near
// is 0 to 3, middle 4 to 7 and far 8.
constexpr int FAR_LIST = 2 * MODEL_COUNT;

// Height is ignored, so a camera high above a car still counts as near it.
float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// The cap is enforced before the refresh test, so cars retired in this frame can be part of the
// rebuild that follows. The retire timer only advances while some car is promoted.
void ParkedCars::_process(double delta) {
    if (!set_up_) return;
    const engine::Camera3D* cam = engine::Camera3D::current();
    if (!cam) return;
    const glm::vec3 pos = cam->global_transform().origin;
    if (!promoted_.empty()) {
        retire_timer_ += delta;
        if (retire_timer_ >= RETIRE_PERIOD) {
            retire_timer_ = 0.0;
            enforce_cap(cam);
        }
    }
    since_ += delta;
    if (dirty_ || !refreshed_ || glm::distance(pos, last_pos_) >= MOVE_STEP || since_ >= MAX_DELAY) refresh(pos);
}

// Also called directly by promote, possibly before the first frame, hence the set-up here.
// write_meshes has to run before sync_bodies because it fills within_, and log_counts reads the
// counts that both leave behind.
void ParkedCars::refresh(glm::vec3 pos) {
    if (!set_up_) set_up();
    refreshed_ = true;
    dirty_ = false;
    since_ = 0.0;
    last_pos_ = pos;
    const int64_t buffers = StartupProfile::begin();
    write_meshes(pos);
    StartupProfile::end("voitures garées/tampons", buffers);
    const int64_t bodies = StartupProfile::begin();
    sync_bodies(pos);
    StartupProfile::end("voitures garées/collisions", bodies);
    log_counts(pos);
}

void ParkedCars::write_meshes(glm::vec3 pos) {
    for (auto& list : lists_) list.clear();
    within_.clear();
    shaded_.clear();
    const Ranges r = ranges_;
    each_in_square(pos, r.far, [&](const ParkedCar& car) {
        const float d = ground_distance(glm::vec3(car.xform[3]), pos);
        // The visit covers a square, so the distance is tested again to keep a round range.
        if (d > r.far) return;
        const int model = std::clamp(car.model, 0, MODEL_COUNT - 1);
        // A distance equal to a limit falls in the farther band: d == r.near gives the middle
        // list. The far list is shared by all models.
        const int list = d < r.near ? model : d < r.mid ? MODEL_COUNT + model : FAR_LIST;
        lists_[list].push_back({car.xform, car.color});
        if (d < r.mid) shaded_.push_back({car.xform, model});
        if (d < r.collide) within_.push_back(car.id);
    });
    visible_counts_ = {0, 0, 0};
    // Bounded by both sizes, so a list without a mesh is neither written nor counted.
    for (int i = 0; i < static_cast<int>(meshes_.size()) && i < static_cast<int>(lists_.size()); ++i) {
        meshes_[i]->write(lists_[i]);
        visible_counts_[i < MODEL_COUNT ? 0 : i < FAR_LIST ? 1 : 2] += static_cast<int>(lists_[i].size());
    }
    if (ContactShadows* shadows = contact_.get()) shadows->set_cars(shaded_, sizes_);
}

// Undoes make_body for one id, both the physics body and the pedestrians' obstacle; an id without
// a body is ignored.
void ParkedCars::free_body(int id) {
    const auto it = bodies_.find(id);
    if (it == bodies_.end()) return;
    // The handle is checked because make_body stores a default one when there is no physics world.
    if (engine::physics::PhysicsWorld* world = engine::World3D::current().physics; world && world->is_valid(it->second)) {
        world->remove_body(it->second);
    }
    bodies_.erase(it);
    NpcAvoidance::set_fixed(avoid_owner(id), {}, {});
}

void ParkedCars::make_body(const ParkedCar& car) {
    const int model = std::clamp(car.model, 0, MODEL_COUNT - 1);
    // The pedestrians go round the box as they go round a standing car.
    const glm::vec3 along(car.xform[2]);
    NpcAvoidance::set_box(avoid_owner(car.id), {car.xform[3].x, car.xform[3].z}, {along.x, along.z}, sizes_[model].x * 0.5F,
                          sizes_[model].z * 0.5F);
    engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    if (!world) {
        // Without a physics world the pairing is still kept, so the counts read the same.
        bodies_.emplace(car.id, engine::physics::BodyHandle{});
        return;
    }
    engine::physics::BodySettings s;
    s.kind = engine::physics::BodyKind::static_body;
    // The record may carry a scale; the body takes its rotation alone.
    glm::mat3 basis(car.xform);
    // quat_cast expects unit axes; scaled columns would give a wrong rotation.
    for (int c = 0; c < 3; ++c) basis[c] = glm::normalize(basis[c]);
    s.pose.position = glm::vec3(car.xform[3]);
    s.pose.rotation = glm::quat_cast(basis);
    engine::physics::ShapePart part;
    part.shape = shapes_[model];
    // The shape is raised by half the model's height, as the record's origin is at the bottom of
    // the car: a height of 1.4 m gives 0.7 m.
    part.local.position = glm::vec3(0.0F, sizes_[model].y * 0.5F, 0.0F);
    s.shapes.push_back(part);
    s.layer = engine::physics::layer_bit(1);
    s.mask = engine::physics::NO_LAYERS;
    bodies_.emplace(car.id, world->create_body(s));
}

// Changes only the difference between bodies_ and within_. With bodies 3, 5, 8 and ids 5, 8, 9 in
// range, 3 is freed, 9 is made, and 5 and 8 are left alone.
void ParkedCars::sync_bodies(glm::vec3 /*pos*/) {
    // binary_search below needs sorted ids.
    std::sort(within_.begin(), within_.end());
    drop_.clear();
    for (const auto& [id, body] : bodies_) {
        if (!std::binary_search(within_.begin(), within_.end(), id)) drop_.push_back(id);
    }
    // Freed in a second pass because free_body erases from bodies_, which the loop above is still
    // walking.
    for (const int id : drop_) free_body(id);
    for (const int id : within_) {
        // The ids were gathered from the records earlier in the same refresh, so at() finds them.
        if (bodies_.count(id) == 0) make_body(records_.at(id).car);
    }
}

void ParkedCars::log_counts(glm::vec3 pos) {
    if (!debug_) return;
    const int total = car_count();
    const bool has_mesh = !meshes_.empty() && meshes_[0]->has_mesh();
    engine::log::info(engine::format("ParkedCars : %d voitures garées (%d proches, %d moyennes, %d lointaines, %d collisions) "
                                          "caméra (%.1f, %.1f, %.1f) maillage %s",
                                          total, visible_counts_[0], visible_counts_[1], visible_counts_[2], body_count(), pos.x,
                                          pos.y, pos.z, has_mesh ? MODELS[0] : "aucun"));
}

}  // namespace game
