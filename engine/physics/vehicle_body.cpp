#include "engine/physics/vehicle_body.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/bt_convert.h"
#include "engine/physics/vehicle_action.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

const WheelSettings NO_WHEEL{};

bool usable(const WheelSettings& wheel) {
    return std::isfinite(wheel.radius) && wheel.radius > 0.0f && std::isfinite(wheel.rest_length) &&
           wheel.rest_length >= 0.0f && std::isfinite(wheel.connection_point.x) &&
           std::isfinite(wheel.connection_point.y) && std::isfinite(wheel.connection_point.z);
}

}  // namespace

VehicleBody::VehicleBody(PhysicsWorld& physics_world, const VehicleSettings& settings) : world(physics_world) {
    BodySettings chassis = settings.body;
    chassis.kind = BodyKind::rigid;
    PhysicsWorld::Impl& impl = *world.impl;
    body = impl.create(chassis, BodyOwner::vehicle);
    BodyRecord* record = impl.store.get(body);
    if (!record) return;
    for (const WheelSettings& wheel : settings.wheels) {
        if (usable(wheel)) {
            wheels.push_back(wheel);
        } else {
            log::warning("VehicleBody", "roue invalide ignorée : " + wheel.name);
        }
    }
    raycaster = std::make_unique<Raycaster>(impl, body, wheel_count());
    action = std::make_unique<Action>(*record->rigid, *raycaster);
    for (const WheelSettings& wheel : wheels) action->add_wheel(wheel, record->center_of_mass);
    impl.vehicles.push_back(action.get());
}

VehicleBody::~VehicleBody() {
    if (action) std::erase(world.impl->vehicles, action.get());
    action.reset();
    world.impl->destroy(body);
}

const WheelSettings& VehicleBody::wheel_settings(int wheel) const {
    return valid_wheel(wheel) ? wheels[static_cast<std::size_t>(wheel)] : NO_WHEEL;
}

WheelState VehicleBody::wheel_state(int wheel) const {
    WheelState state;
    if (!valid_wheel(wheel) || !action) return state;
    const btWheelInfo& info = action->getWheelInfo(wheel);
    state.in_contact = info.m_raycastInfo.m_isInContact;
    state.suspension_length = info.m_raycastInfo.m_suspensionLength;
    state.rotation_speed = action->rotation_speed(wheel);
    state.skid = info.m_skidInfo;
    if (state.in_contact) {
        state.contact_body = raycaster->ground(wheel);
        state.contact_point = to_glm(info.m_raycastInfo.m_contactPointWS);
        state.contact_normal = to_glm(info.m_raycastInfo.m_contactNormalWS);
    }
    return state;
}

Pose VehicleBody::wheel_pose(int wheel) const {
    if (!valid_wheel(wheel) || !action) return {};
    action->updateWheelTransform(wheel, false);
    return to_pose(action->getWheelTransformWS(wheel));
}

float VehicleBody::forward_speed() const {
    const Pose pose = world.pose(body);
    return glm::dot(world.linear_velocity(body), pose.rotation * glm::vec3(0, 0, 1));
}

void VehicleBody::set_engine_force(int wheel, float newtons) {
    if (!valid_wheel(wheel) || !action || !std::isfinite(newtons)) return;
    action->applyEngineForce(newtons, wheel);
    if (newtons != 0.0f) {
        if (BodyRecord* record = world.impl->store.get(body); record && !record->frozen) record->rigid->activate(true);
    }
}

void VehicleBody::set_brake(int wheel, float impulse) {
    if (valid_wheel(wheel) && action && std::isfinite(impulse)) action->setBrake(std::max(0.0f, impulse), wheel);
}

void VehicleBody::set_steering(int wheel, float radians) {
    if (valid_wheel(wheel) && action && std::isfinite(radians)) action->setSteeringValue(radians, wheel);
}

float VehicleBody::engine_force(int wheel) const {
    return valid_wheel(wheel) && action ? action->getWheelInfo(wheel).m_engineForce : 0.0f;
}

float VehicleBody::brake(int wheel) const {
    return valid_wheel(wheel) && action ? action->getWheelInfo(wheel).m_brake : 0.0f;
}

float VehicleBody::steering(int wheel) const {
    return valid_wheel(wheel) && action ? action->getSteeringValue(wheel) : 0.0f;
}

void VehicleBody::set_friction_slip(int wheel, float friction_slip) {
    if (!valid_wheel(wheel) || !action || !std::isfinite(friction_slip)) return;
    wheels[static_cast<std::size_t>(wheel)].friction_slip = std::max(0.0f, friction_slip);
    action->apply(wheels[static_cast<std::size_t>(wheel)], wheel);
}

void VehicleBody::set_suspension_stiffness(int wheel, float stiffness) {
    if (!valid_wheel(wheel) || !action || !std::isfinite(stiffness)) return;
    wheels[static_cast<std::size_t>(wheel)].suspension_stiffness = std::max(0.0f, stiffness);
    action->apply(wheels[static_cast<std::size_t>(wheel)], wheel);
}

void VehicleBody::set_suspension_travel(int wheel, float metres) {
    if (!valid_wheel(wheel) || !action || !std::isfinite(metres)) return;
    wheels[static_cast<std::size_t>(wheel)].suspension_travel = std::max(0.0f, metres);
    action->apply(wheels[static_cast<std::size_t>(wheel)], wheel);
}

void VehicleBody::set_drives(int wheel, bool drives) {
    if (valid_wheel(wheel)) wheels[static_cast<std::size_t>(wheel)].drives = drives;
}

void VehicleBody::set_steers(int wheel, bool steers) {
    if (!valid_wheel(wheel) || !action) return;
    wheels[static_cast<std::size_t>(wheel)].steers = steers;
    action->apply(wheels[static_cast<std::size_t>(wheel)], wheel);
}

}  // namespace engine::physics
