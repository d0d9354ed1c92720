/*
 * Moves an upright capsule through the world by sweeping it, sliding along what it hits and
 * snapping it back to the ground. feet_ holds the working position; sweeps and rays start from it,
 * while the Bullet object follows when place() is called. move_and_slide drives the rest in a
 * fixed order: gather nearby objects, push out of overlaps, ride the platform, slide, then snap.
 * Contact flags and normals describe the latest move, and the next one reads some of them before
 * clearing them.
 */
#include "engine/physics/character_body.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

#include "engine/physics/bt_convert.h"
#include "engine/physics/move_neighbourhood.h"
#include "engine/physics/query_callbacks.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// Bullet's convex sweeps stop up to this far short of the surface (m).
constexpr float SWEEP_TOLERANCE = 0.001f;
// Below this a motion is no motion (m).
constexpr float MIN_MOTION = 1e-6f;
// Floors up to this much steeper than the limit still count, against rounding (rad).
constexpr float FLOOR_ANGLE_SLACK = 0.01f;
// Pushing out of one surface can press the body into another, so the test repeats, ending early
// once no contact is left.
constexpr int RECOVERY_PASSES = 4;
// Room gathered around a move beyond its own length and snap (m): covers pushes and margins.
constexpr float NEIGHBOURHOOD_PAD = 0.1f;

bool is_finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The axis must have unit length, or the wrong amount is removed.
glm::vec3 without(glm::vec3 v, glm::vec3 axis) { return v - axis * glm::dot(v, axis); }

// Removes the part of v that goes into a surface of normal n.
glm::vec3 clip_into(glm::vec3 v, glm::vec3 n) { return v - n * std::min(0.0f, glm::dot(v, n)); }

}  // namespace

// The defaults describe a free path: with fraction 1, callers can advance by motion * fraction
// without testing hit first.
struct CharacterBody::Sweep {
    bool hit = false;
    float fraction = 1.0f;
    SlideCollision collision;
};

CharacterBody::CharacterBody(PhysicsWorld& physics_world, const CharacterSettings& character_settings)
    : world_(physics_world), settings_(character_settings) {
    settings_.radius = std::isfinite(settings_.radius) && settings_.radius > 0.01f ? settings_.radius : 0.3f;
    // A capsule cannot be shorter than its two end spheres: radius 0.3 with height 0.5 gives 0.6.
    settings_.height = std::max(std::isfinite(settings_.height) ? settings_.height : 0.0f, 2.0f * settings_.radius);
    settings_.max_slides = std::clamp(settings_.max_slides, 1, MAX_SLIDES);
    settings_.safe_margin = std::clamp(std::isfinite(settings_.safe_margin) ? settings_.safe_margin : 0.001f, 0.0f, 0.05f);
    const float up_length = glm::length(settings_.up);
    // Kept at unit length because the floor tests and projections take dot products with it
    // directly.
    settings_.up = up_length > 1e-6f && std::isfinite(up_length) ? settings_.up / up_length : glm::vec3(0, 1, 0);
    feet_ = is_finite(settings_.position) ? settings_.position : glm::vec3(0.0f);

    BodySettings body_settings;
    body_settings.kind = BodyKind::character;
    body_settings.pose.position = feet_;
    body_settings.layer = settings_.layer;
    body_settings.mask = settings_.mask;
    body_settings.user_data = settings_.user_data;
    // The body's origin is at the feet, so the capsule is raised along up by half its height and
    // turned from the Y axis to up.
    body_settings.shapes.push_back(ShapePart{Shape::capsule(settings_.radius, settings_.height),
                                             Pose{settings_.up * capsule_half_height(),
                                                  glm::rotation(glm::vec3(0, 1, 0), settings_.up)},
                                             "", false});
    body_ = world_.impl_->create(body_settings, BodyOwner::character);
}

CharacterBody::~CharacterBody() { world_.impl_->destroy(body_); }

void CharacterBody::set_position(glm::vec3 position) {
    if (!is_finite(position)) return;
    feet_ = position;
    // The new spot may overlap static geometry, which recovery otherwise skips after a move
    // without hits.
    check_static_ = true;
    place(true);
}

void CharacterBody::set_velocity(glm::vec3 velocity) {
    if (is_finite(velocity)) current_velocity_ = velocity;
}

// Out-of-range indices are clamped, not rejected. Entries at or past the current slide count may
// be left over from an earlier move.
const SlideCollision& CharacterBody::slide_collision(int index) const {
    return collisions_[static_cast<std::size_t>(std::clamp(index, 0, MAX_SLIDES - 1))];
}

glm::vec3 CharacterBody::last_slide_normal() const {
    return slide_count_ > 0 ? collisions_[static_cast<std::size_t>(slide_count_ - 1)].normal : glm::vec3(0.0f);
}

void CharacterBody::set_up_direction(glm::vec3 up) {
    const float length = glm::length(up);
    // Written as a negation so that a NaN length is refused too.
    if (!(length > 1e-6f) || !std::isfinite(length)) return;
    settings_.up = up / length;
    if (BodyRecord* record = world_.impl_->store.get(body_)) {
        // Recomputing the offset turns the capsule about the feet, which stay where they are.
        record->parts[0].local = Pose{settings_.up * capsule_half_height(), glm::rotation(glm::vec3(0, 1, 0), settings_.up)};
        check_static_ = true;
        place(true);
    }
}

void CharacterBody::set_floor_max_angle(float radians) {
    if (std::isfinite(radians)) settings_.floor_max_angle = std::clamp(radians, 0.0f, 3.14159265f);
}

void CharacterBody::set_floor_snap_length(float metres) {
    if (std::isfinite(metres)) settings_.floor_snap_length = std::max(0.0f, metres);
}

LayerMask CharacterBody::layer() const { return world_.layer(body_); }
LayerMask CharacterBody::mask() const { return world_.mask(body_); }
void CharacterBody::set_layer(LayerMask layer) { world_.set_layer(body_, layer); }
void CharacterBody::set_mask(LayerMask mask) {
    world_.set_mask(body_, mask);
    // The new mask may admit static bodies the capsule already overlaps.
    check_static_ = true;
}
void CharacterBody::add_collision_exception(BodyHandle other) { world_.add_collision_exception(body_, other); }
void CharacterBody::remove_collision_exception(BodyHandle other) { world_.remove_collision_exception(body_, other); }

// Publishes feet_ to the record and the Bullet object. Until then, sweeps see the new position but
// contact tests, which read the object's transform, still see the old one.
void CharacterBody::place(bool teleport) {
    BodyRecord* record = world_.impl_->store.get(body_);
    if (!record) return;
    record->pose.position = feet_;
    world_.impl_->place_parts(*record, teleport);
}

// A steeper surface has a smaller dot product with up. With a limit of 0.7854 rad (45 degrees) the
// slack lowers the threshold from 0.707 to about 0.700, so an exact 45 degree slope passes despite
// rounding.
bool CharacterBody::is_floor(glm::vec3 normal) const {
    return glm::dot(normal, settings_.up) >= std::cos(settings_.floor_max_angle + FLOOR_ANGLE_SLACK);
}

bool CharacterBody::is_ceiling(glm::vec3 normal) const {
    return glm::dot(normal, -settings_.up) >= std::cos(settings_.floor_max_angle + FLOOR_ANGLE_SLACK);
}

// Reports the first hit along the motion without moving anything. A motion too short to matter, an
// empty mask or a missing record reads as a free path.
CharacterBody::Sweep CharacterBody::sweep(glm::vec3 motion, BodyHandle ignore) const {
    Sweep result;
    PhysicsWorld::Impl& impl = *world_.impl_;
    const BodyRecord* record = impl.store.get(body_);
    if (!record || record->mask == NO_LAYERS || glm::length(motion) < MIN_MOTION) return result;
    const auto* shape = static_cast<const btConvexShape*>(record->parts[0].shape);
    // Built from feet_ rather than the object's transform, which lags behind during a move.
    const btTransform from = to_bt(Pose{feet_, {}}) * to_bt(record->parts[0].local);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + to_bt(motion));
    const HitFilter filter{&impl.store, QueryFilter{record->mask, std::span<const BodyHandle>(&ignore, ignore.is_null() ? 0 : 1), false}, body_};
    SweepCallback callback(to_bt(motion), filter);
    // The capsule is moved without turning, so the box around its two end positions encloses the
    // whole sweep.
    btVector3 lo, hi, end_lo, end_hi;
    shape->getAabb(from, lo, hi);
    shape->getAabb(to, end_lo, end_hi);
    lo.setMin(end_lo);
    hi.setMax(end_hi);
    // The gathered set can answer only for space it covers; a sweep reaching outside it could miss
    // a body, so that one goes to the whole world.
    if (near_gathered_ && impl.neighbourhood->covers(lo, hi)) {
        impl.neighbourhood->sweep(*shape, from, to, callback);
    } else {
        impl.world->convexSweepTest(shape, from, to, callback);
    }
    if (!callback.hit_object) return result;
    result.hit = true;
    result.fraction = callback.m_closestHitFraction;
    result.collision.body = impl.store.handle_of_slot(callback.hit_object->getUserIndex());
    result.collision.shape = impl.shape_index(*callback.hit_object, callback.child);
    result.collision.point = to_glm(callback.hit_point);
    result.collision.normal = to_glm(callback.hit_normal);
    return result;
}

void CharacterBody::recover_from_penetration() {
    PhysicsWorld::Impl& impl = *world_.impl_;
    BodyRecord* record = impl.store.get(body_);
    if (!record || record->mask == NO_LAYERS) return;
    btCollisionObject& object = *record->parts[0].object;
    const HitFilter filter{&impl.store, QueryFilter{record->mask, {}, false}, body_};
    // Static geometry only moves into the body when the body is placed, or, by a hair, in the
    // corners of the last move; whatever else moves is checked every time.
    const bool include_static = check_static_ || slide_count_ > 0;
    // Cleared after the early return above, so a body with an empty mask keeps its pending static
    // check.
    check_static_ = false;
    for (int pass = 0; pass < RECOVERY_PASSES; ++pass) {
        PenetrationCallback callback(object, filter, include_static);
        btVector3 lo, hi;
        object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
        if (near_gathered_ && impl.neighbourhood->covers(lo, hi)) {
            impl.neighbourhood->contacts(*impl.world, object, include_static, callback);
        } else {
            impl.world->contactTest(&object, callback);
        }
        if (callback.count == 0) return;
        // Each contact pushes only what the pushes before it have not already covered.
        glm::vec3 correction(0.0f);
        for (int i = 0; i < callback.count; ++i) {
            const auto& point = callback.points[static_cast<std::size_t>(i)];
            const glm::vec3 normal = to_glm(point.normal);
            // Two contacts with the same upward normal, depth 0.02 and margin 0.001: the first
            // pushes 0.021, and the second then needs 0.02 + 0.001 - 0.021 = 0. Adding both in
            // full would throw the body off the ground.
            const float needed = point.depth + settings_.safe_margin - glm::dot(correction, normal);
            if (needed > 0.0f) correction += normal * needed;
        }
        feet_ += correction;
        // The next pass tests the Bullet object, so it has to be moved along with feet_.
        place(false);
    }
}

// Flags add up over the slides of one move, so a body in a corner can be on the floor and on a
// wall at once. The normal and floor body kept are those of the latest hit of that type.
void CharacterBody::classify(const SlideCollision& hit) {
    if (slide_count_ < MAX_SLIDES) collisions_[static_cast<std::size_t>(slide_count_++)] = hit;
    // With a limit near or above 90 degrees a normal can pass both tests; floor then wins.
    if (is_floor(hit.normal)) {
        on_floor_ = true;
        floor_n_ = hit.normal;
        floor_handle_ = hit.body;
    } else if (is_ceiling(hit.normal)) {
        on_ceiling_ = true;
    } else {
        on_wall_ = true;
        wall_n_ = hit.normal;
    }
}

// What is left of the motion after meeting a surface; the velocity loses what it stops.
glm::vec3 CharacterBody::slide_remainder(glm::vec3 remainder, glm::vec3 normal, bool grounded) {
    if (is_floor(normal)) return along_floor(remainder, normal);
    const glm::vec3 flat = without(normal, settings_.up);
    // A nearly vertical normal has no usable horizontal direction, and normalising it would divide
    // by almost zero.
    if (is_ceiling(normal) || !settings_.floor_block_on_wall || glm::length(flat) < 1e-4f) {
        current_velocity_ = clip_into(current_velocity_, normal);
        return clip_into(remainder, normal);
    }
    return along_wall(remainder, normal, glm::normalize(flat), grounded);
}

// Turns the rest of the motion into a walk along the slope, and cancels falling speed while
// leaving upward speed alone.
glm::vec3 CharacterBody::along_floor(glm::vec3 remainder, glm::vec3 normal) {
    const glm::vec3 up = settings_.up;
    if (glm::dot(current_velocity_, up) < 0.0f) current_velocity_ = without(current_velocity_, up);
    // Keep the heading and horizontal length, tilted into the floor's plane.
    const glm::vec3 across = without(remainder, up);
    if (glm::length(across) < MIN_MOTION) return glm::vec3(0.0f);
    // Solves for the height that puts the motion in the plane. Moving (1, 0, 0) onto a slope with
    // normal (-0.6, 0.8, 0) and Y up gives (1, 0.75, 0): the horizontal step stays 1 and the climb
    // is 0.75.
    return across - up * (glm::dot(across, normal) / glm::dot(up, normal));
}

// A wall, however tilted, is upright for the body: pushing into it never lifts the body, so
// steep slopes are not climbed; falling against one slides down its face.
glm::vec3 CharacterBody::along_wall(glm::vec3 remainder, glm::vec3 normal, glm::vec3 wall, bool grounded) {
    const glm::vec3 up = settings_.up;
    if (glm::dot(current_velocity_, up) > 0.0f) {
        // A rising body keeps its full upward speed; the wall takes away horizontal speed alone.
        current_velocity_ = up * glm::dot(current_velocity_, up) + without(clip_into(current_velocity_, normal), up);
    } else {
        current_velocity_ = clip_into(current_velocity_, wall);
    }
    glm::vec3 rest = clip_into(remainder, wall);
    const float rise = glm::dot(rest, up);
    // While grounded, a wall may not pass any upward motion on, or the body would step up its
    // face.
    if (rise > 0.0f && grounded) rest = without(rest, up);
    // Keeps the whole drop but takes the sideways part from the true normal: (0, -1, 0) against
    // (0.8, 0.6, 0) becomes (0.48, -1, 0), moving the body outward as it falls.
    if (rise < 0.0f) rest = up * rise + without(clip_into(rest, normal), up);
    return rest;
}

// Casts one ray down from the centre of the capsule's lower sphere, to the given reach below the
// feet. Gives nothing when the first hit is too steep to be a floor.
std::optional<CharacterBody::FloorBelow> CharacterBody::floor_below(float reach) const {
    const PhysicsWorld::Impl& impl = *world_.impl_;
    const glm::vec3 up = settings_.up;
    const glm::vec3 centre = feet_ + up * settings_.radius;
    const glm::vec3 end = centre - up * (settings_.radius + reach);
    const HitFilter filter{&impl.store, QueryFilter{mask(), {}, false}, body_};
    RayCallback ray(to_bt(centre), to_bt(end), filter);
    btVector3 lo = ray.m_rayFromWorld;
    btVector3 hi = ray.m_rayFromWorld;
    lo.setMin(ray.m_rayToWorld);
    hi.setMax(ray.m_rayToWorld);
    if (near_gathered_ && impl.neighbourhood->covers(lo, hi)) {
        impl.neighbourhood->ray(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    } else {
        impl.world->rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    }
    if (!ray.hasHit()) return std::nullopt;
    const glm::vec3 normal = glm::normalize(to_glm(ray.m_hitNormalWorld));
    if (!is_floor(normal)) return std::nullopt;
    // How far the lowest sphere may drop before it rests on that plane.
    const float distance = ray.m_closestHitFraction * (settings_.radius + reach);
    // A sphere resting on a slope has its centre radius / dot(normal, up) above the plane,
    // measured along up. For radius 0.3 and a dot of 0.8 that is 0.375, so a ray distance of 0.4
    // leaves a drop of 0.025.
    return FloorBelow{normal, distance - settings_.radius / glm::dot(normal, up),
                      impl.store.handle_of_slot(ray.m_collisionObject->getUserIndex())};
}

// Tries to put the body back on a floor within the snap length and returns whether it did. On
// success the floor fields are set; on failure feet_ and the contact state are unchanged.
bool CharacterBody::snap_to_floor() {
    const glm::vec3 up = settings_.up;
    const glm::vec3 start = feet_;
    // The gap still counted as standing: a margin of 0.001 gives 2 * (0.001 + 0.001) = 0.004.
    const float resting = 2.0f * (settings_.safe_margin + SWEEP_TOLERANCE);
    const float reach = settings_.floor_snap_length + resting;
    // Usual case, cheaper than a sweep: the body already rests on a floor right under it.
    const std::optional<FloorBelow> below = floor_below(reach);
    // feet_ is left alone here, so a body standing still does not drift by tiny corrections.
    if (below && below->drop <= resting) {
        on_floor_ = true;
        floor_n_ = below->normal;
        floor_handle_ = below->body;
        return true;
    }
    const Sweep down = sweep(-up * reach);
    if (!down.hit) return false;
    glm::vec3 floor = down.collision.normal;
    BodyHandle floor_owner = down.collision.body;
    if (!is_floor(floor)) {
        // Rounding a step edge, the capsule touches the edge before the floor below it: it
        // stays on the floor while a floor lies under its feet within the snap length.
        if (!below) return false;
        floor = below->normal;
        floor_owner = below->body;
    }
    // Backing off along up rather than the normal keeps a body standing on a slope in place.
    feet_ = start - up * std::max(0.0f, reach * down.fraction - settings_.safe_margin);
    on_floor_ = true;
    floor_n_ = floor;
    floor_handle_ = floor_owner;
    return true;
}

// Carries the body with its platform. The carrier is left out of the sweep because the feet touch
// it and it would block the motion; anything else stops the ride, with no sliding and no entry in
// the slide list.
void CharacterBody::ride(glm::vec3 motion, BodyHandle carrier) {
    const Sweep hit = sweep(motion, carrier);
    feet_ += motion * hit.fraction;
    if (hit.hit) feet_ += hit.collision.normal * settings_.safe_margin;
}

// Collects what the coming move could touch into a set held by the world, within the capsule's box
// widened by reach on each side. The record is used unchecked, so the body must be valid, as
// move_and_slide has tested.
void CharacterBody::gather_neighbourhood(float reach) {
    PhysicsWorld::Impl& impl = *world_.impl_;
    const BodyRecord* record = impl.store.get(body_);
    const btCollisionObject& object = *record->parts[0].object;
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    const btVector3 pad(reach, reach, reach);
    const HitFilter filter{&impl.store, QueryFilter{record->mask, {}, false}, body_};
    // When nothing is gathered the flag stays false and each query searches the whole world.
    near_gathered_ = record->mask != NO_LAYERS && impl.neighbourhood->gather(*impl.world, filter, lo - pad, hi + pad);
}

void CharacterBody::move_and_slide(float dt) {
    if (!(std::isfinite(dt) && dt > 0.0f) || !world_.is_valid(body_)) return;
    const glm::vec3 up = settings_.up;
    // Read before the flags are reset below, since riding, sliding and snapping all depend on
    // where the last move ended.
    const bool was_on_floor = on_floor_;
    const bool moving_up = glm::dot(current_velocity_, up) > 0.0f;
    // What the body stood on carries it: an escalator's moving treads, a moving deck.
    const BodyHandle carrier = was_on_floor ? floor_handle_ : BodyHandle{};
    platform_ = world_.is_valid(carrier) ? world_.velocity_at(carrier, feet_) : glm::vec3(0.0f);
    // Every query of this move looks at what lies within its reach, gathered once.
    const float travel = (glm::length(current_velocity_) + glm::length(platform_)) * dt;
    // The reach adds up the ride, the slide and the snap. Walking up a slope can lengthen the path
    // beyond that, which the covers() tests handle.
    gather_neighbourhood(travel + settings_.floor_snap_length + NEIGHBOURHOOD_PAD);
    // Must run before slide_count_ is cleared: recovery reads the last move's count to decide
    // whether static geometry is tested.
    recover_from_penetration();
    on_floor_ = on_wall_ = on_ceiling_ = false;
    floor_n_ = wall_n_ = glm::vec3(0.0f);
    floor_handle_ = {};
    slide_count_ = 0;
    if (glm::length(platform_) > 0.0f) ride(platform_ * dt, carrier);

    // A body only pulled down onto a floor stays where it lands instead of sliding down it.
    const bool only_falling = glm::length(without(current_velocity_, up)) < 1e-3f && !moving_up;
    glm::vec3 motion = current_velocity_ * dt;
    for (int i = 0; i < settings_.max_slides && glm::length(motion) > MIN_MOTION; ++i) {
        const Sweep hit = sweep(motion);
        feet_ += motion * hit.fraction;
        if (!hit.hit) break;
        // Leaves a small gap, so the next sweep does not start in contact with the surface just
        // met.
        feet_ += hit.collision.normal * settings_.safe_margin;
        classify(hit.collision);
        // Without this stop, gravity would turn into a slow creep down the slope on each move.
        if (on_floor_ && settings_.floor_stop_on_slope && only_falling) {
            current_velocity_ = without(current_velocity_, up);
            break;
        }
        // A hit at fraction 0.25 of a 0.2 m motion leaves 0.15 m to redirect.
        motion = slide_remainder(motion * (1.0f - hit.fraction), hit.collision.normal, was_on_floor || on_floor_);
    }
    // Keeps a walking body on the ground over steps and downhill. Requiring was_on_floor and no
    // upward speed lets jumps leave the ground and falls run their course. The order of the
    // conditions matters, because snap_to_floor moves the body.
    if (!on_floor_ && was_on_floor && !moving_up && snap_to_floor() && glm::dot(current_velocity_, up) < 0.0f) {
        current_velocity_ = without(current_velocity_, up);
    }
    // The set lives in the world and describes this move alone, so later queries must not rely on
    // it.
    near_gathered_ = false;
    // The object catches up with feet_ once, after riding, sliding and snapping are done.
    place(false);
}

}  // namespace engine::physics
