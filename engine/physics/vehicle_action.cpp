#include "engine/physics/vehicle_action.h"

#include "engine/physics/bt_convert.h"

namespace engine::physics {
namespace {

btRaycastVehicle::btVehicleTuning no_tuning() { return {}; }

}  // namespace

VehicleBody::Action::Action(btRigidBody& chassis, VehicleBody::Raycaster& raycaster)
    : btRaycastVehicle(no_tuning(), &chassis, &raycaster), rays_(raycaster) {
    // Right, up and forward axes: x, y, z.
    setCoordinateSystem(0, 1, 2);
}

void VehicleBody::Action::add_wheel(const WheelSettings& wheel, glm::vec3 center_of_mass) {
    // The suspension points down; the axle along -x makes +z the rolling direction.
    btRaycastVehicle::btVehicleTuning tuning;
    addWheel(to_bt(wheel.connection_point - center_of_mass), btVector3(0, -1, 0), btVector3(-1, 0, 0),
             wheel.rest_length, wheel.radius, tuning, wheel.steers);
    speeds_.push_back(0.0f);
    apply(wheel, getNumWheels() - 1);
}

void VehicleBody::Action::apply(const WheelSettings& settings, int index) {
    btWheelInfo& wheel = getWheelInfo(index);
    wheel.m_suspensionRestLength1 = settings.rest_length;
    wheel.m_wheelsRadius = settings.radius;
    wheel.m_suspensionStiffness = settings.suspension_stiffness;
    wheel.m_maxSuspensionTravelCm = settings.suspension_travel * 100.0f;
    wheel.m_wheelsDampingCompression = settings.damping_compression;
    wheel.m_wheelsDampingRelaxation = settings.damping_relaxation;
    wheel.m_maxSuspensionForce = settings.max_suspension_force;
    wheel.m_frictionSlip = settings.friction_slip;
    wheel.m_rollInfluence = settings.roll_influence;
    wheel.m_bIsFrontWheel = settings.steers;
}

void VehicleBody::Action::updateAction(btCollisionWorld*, btScalar step) {
    // A sleeping or frozen car neither moves nor gathers suspension impulses it would
    // release all at once on waking.
    const btRigidBody* chassis = getRigidBody();
    if (!chassis->isActive() || chassis->getInvMass() <= 0.0f || step <= 0.0f) return;
    for (int i = 0; i < getNumWheels(); ++i) speeds_[static_cast<std::size_t>(i)] = getWheelInfo(i).m_rotation;
    rays_.begin_update();
    updateVehicle(step);
    for (int i = 0; i < getNumWheels(); ++i) {
        float& speed = speeds_[static_cast<std::size_t>(i)];
        speed = (getWheelInfo(i).m_rotation - speed) / step;
    }
}

}  // namespace engine::physics
