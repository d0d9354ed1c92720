/*
 * Builds a car from a rigid chassis and a Bullet raycast vehicle, and gives access to its wheels
 * by index. Settings live twice, in wheels_ and in the action's wheel infos, under the same index;
 * setters for tuning change wheels_ first and then copy it over with apply. Engine force, brake
 * and steering are kept only in the action. If the chassis could not be created, action_ stays
 * null and methods that need it return defaults or do nothing.
 */
#include "engine/physics/vehicle_body.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/bt_convert.h"
#include "engine/physics/vehicle_action.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// Has static lifetime because wheel_settings returns a reference to it for a bad index.
const WheelSettings NO_WHEEL{};

bool usable(const WheelSettings& wheel) {
    return std::isfinite(wheel.radius) && wheel.radius > 0.0f && std::isfinite(wheel.rest_length) &&
           wheel.rest_length >= 0.0f && std::isfinite(wheel.connection_point.x) &&
           std::isfinite(wheel.connection_point.y) && std::isfinite(wheel.connection_point.z);
}

}  // namespace

VehicleBody::VehicleBody(PhysicsWorld& physics_world, const VehicleSettings& settings) : world_(physics_world) {
    BodySettings chassis = settings.body;
    // The caller's kind is overridden because the action needs the record's rigid body.
    chassis.kind = BodyKind::rigid;
    PhysicsWorld::Impl& impl = *world_.impl_;
    body_ = impl.create(chassis, BodyOwner::vehicle);
    BodyRecord* record = impl.store.get(body_);
    if (!record) return;
    for (const WheelSettings& wheel : settings.wheels) {
        if (usable(wheel)) {
            // Skipping a bad wheel shifts those after it: of three wheels with the second invalid,
            // the third becomes index 1.
            wheels_.push_back(wheel);
        } else {
            log::warning("VehicleBody", "roue invalide ignorée : " + wheel.name);
        }
    }
    // Made after the filtering so that its wheel count is final, and before the action, which
    // keeps a reference to it.
    raycaster_ = std::make_unique<Raycaster>(impl, body_, wheel_count());
    action_ = std::make_unique<Action>(*record->rigid, *raycaster_);
    // The record's centre of mass is passed because Bullet places wheels relative to it: a
    // connection at y = 0.3 with the centre at 0.5 ends up at -0.2.
    for (const WheelSettings& wheel : wheels_) action_->add_wheel(wheel, record->center_of_mass);
    impl.vehicles.push_back(action_.get());
}

VehicleBody::~VehicleBody() {
    // The world holds a bare pointer to the action, so it is unlisted before being freed. The body
    // goes last, since the action refers to its rigid body.
    if (action_) std::erase(world_.impl_->vehicles, action_.get());
    action_.reset();
    world_.impl_->destroy(body_);
}

const WheelSettings& VehicleBody::wheel_settings(int wheel) const {
    return valid_wheel(wheel) ? wheels_[static_cast<std::size_t>(wheel)] : NO_WHEEL;
}

WheelState VehicleBody::wheel_state(int wheel) const {
    WheelState state;
    if (!valid_wheel(wheel) || !action_) return state;
    const btWheelInfo& info = action_->getWheelInfo(wheel);
    state.in_contact = info.m_raycastInfo.m_isInContact;
    state.suspension_length = info.m_raycastInfo.m_suspensionLength;
    state.rotation_speed = action_->rotation_speed(wheel);
    state.skid = info.m_skidInfo;
    // Without ground under the wheel the contact fields keep their defaults; read them only when
    // in_contact is true.
    if (state.in_contact) {
        state.contact_body = raycaster_->ground(wheel);
        state.contact_point = to_glm(info.m_raycastInfo.m_contactPointWS);
        state.contact_normal = to_glm(info.m_raycastInfo.m_contactNormalWS);
    }
    return state;
}

Pose VehicleBody::wheel_pose(int wheel) const {
    if (!valid_wheel(wheel) || !action_) return {};
    // Placing a wheel clears its contact flag in Bullet: the contact of the last step is kept,
    // so that asking where a wheel stands does not lift the car off the ground for its readers.
    btWheelInfo& info = action_->getWheelInfo(wheel);
    const bool contact = info.m_raycastInfo.m_isInContact;
    // False takes the chassis's simulated transform rather than the interpolated one of its motion
    // state.
    action_->updateWheelTransform(wheel, false);
    info.m_raycastInfo.m_isInContact = contact;
    return to_pose(action_->getWheelTransformWS(wheel));
}

// Velocity projected on the chassis's own +z axis, negative in reverse. Unrotated and moving at
// (3, 0, 4), the car gives 4; the sideways part is ignored.
float VehicleBody::forward_speed() const {
    const Pose pose = world_.pose(body_);
    return glm::dot(world_.linear_velocity(body_), pose.rotation * glm::vec3(0, 0, 1));
}

void VehicleBody::set_engine_force(int wheel, float newtons) {
    if (!valid_wheel(wheel) || !action_ || !std::isfinite(newtons)) return;
    // The force stays set across steps until another call changes it, so releasing the throttle
    // means passing 0.
    action_->applyEngineForce(newtons, wheel);
    if (newtons != 0.0f) {
        // The action skips a sleeping chassis, so without waking it the new force would have no
        // effect. A frozen car stays as it is.
        if (BodyRecord* record = world_.impl_->store.get(body_); record && !record->frozen) record->rigid->activate(true);
    }
}

void VehicleBody::set_brake(int wheel, float impulse) {
    // Negative brakes become 0. Neither braking nor steering wakes the car.
    if (valid_wheel(wheel) && action_ && std::isfinite(impulse)) action_->setBrake(std::max(0.0f, impulse), wheel);
}

void VehicleBody::set_steering(int wheel, float radians) {
    if (valid_wheel(wheel) && action_ && std::isfinite(radians)) action_->setSteeringValue(radians, wheel);
}

float VehicleBody::engine_force(int wheel) const {
    return valid_wheel(wheel) && action_ ? action_->getWheelInfo(wheel).m_engineForce : 0.0f;
}

float VehicleBody::brake(int wheel) const {
    return valid_wheel(wheel) && action_ ? action_->getWheelInfo(wheel).m_brake : 0.0f;
}

float VehicleBody::steering(int wheel) const {
    return valid_wheel(wheel) && action_ ? action_->getSteeringValue(wheel) : 0.0f;
}

void VehicleBody::set_friction_slip(int wheel, float friction_slip) {
    if (!valid_wheel(wheel) || !action_ || !std::isfinite(friction_slip)) return;
    // apply rewrites all of the wheel's settings from wheels_, so a value written only to Bullet's
    // wheel info would be lost at the next setter call. Engine force, brake and steering angle are
    // not among them.
    wheels_[static_cast<std::size_t>(wheel)].friction_slip = std::max(0.0f, friction_slip);
    action_->apply(wheels_[static_cast<std::size_t>(wheel)], wheel);
}

void VehicleBody::set_suspension_stiffness(int wheel, float stiffness) {
    if (!valid_wheel(wheel) || !action_ || !std::isfinite(stiffness)) return;
    wheels_[static_cast<std::size_t>(wheel)].suspension_stiffness = std::max(0.0f, stiffness);
    action_->apply(wheels_[static_cast<std::size_t>(wheel)], wheel);
}

void VehicleBody::set_suspension_travel(int wheel, float metres) {
    if (!valid_wheel(wheel) || !action_ || !std::isfinite(metres)) return;
    // Kept in metres here; apply converts to Bullet's centimetres, 0.2 becoming 20.
    wheels_[static_cast<std::size_t>(wheel)].suspension_travel = std::max(0.0f, metres);
    action_->apply(wheels_[static_cast<std::size_t>(wheel)], wheel);
}

void VehicleBody::set_drives(int wheel, bool drives) {
    // Only recorded in the settings: no force is applied or removed, and Bullet is not told, so no
    // action is needed.
    if (valid_wheel(wheel)) wheels_[static_cast<std::size_t>(wheel)].drives = drives;
}

void VehicleBody::set_steers(int wheel, bool steers) {
    if (!valid_wheel(wheel) || !action_) return;
    // Changes the wheel's role, not its angle; a steering value already set remains.
    wheels_[static_cast<std::size_t>(wheel)].steers = steers;
    action_->apply(wheels_[static_cast<std::size_t>(wheel)], wheel);
}

}  // namespace engine::physics
