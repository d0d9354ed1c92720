/*
 * Eases the driver's door towards open or closed and passes the window's state on to the car's
 * paint. open_door() and close_door() set the target and turn processing on; _process() moves the
 * amount, poses the door and turns processing off on arrival.
 */
#include "src/vehicles/car_body_state.h"

#include <algorithm>

#include "engine/scene3d/node3d.h"
#include "src/vehicles/car_math.h"

namespace game {

CarBodyState::CarBodyState(std::shared_ptr<CarPaint> paint, engine::Node3D* door)
    : Node(NODE_NAME), paint_(std::move(paint)), door_(door) {}

void CarBodyState::set_window(Glass state) {
    window_ = state;
    if (paint_) CarLook::set_window(*paint_, state);
}

void CarBodyState::break_window() {
    if (window_ == Glass::BROKEN) return;
    set_window(Glass::BROKEN);
    ++shards_thrown_;
}

void CarBodyState::open_door() {
    door_target_ = 1.0;
    set_process(true);
}

void CarBodyState::close_door() {
    door_target_ = 0.0;
    set_process(true);
}

void CarBodyState::_process(double delta) {
    // A reversal starts from the present amount, so a half-open door closes in half of DOOR_TIME.
    door_amount_ = car_math::move_toward(door_amount_, door_target_, delta / DOOR_TIME);
    pose_door();
    if (door_amount_ == door_target_) set_process(false);
}

void CarBodyState::pose_door() {
    if (!door_) return;
    engine::Transform3D t = door_->transform();
    const float angle = static_cast<float>(DOOR_ANGLE * car_math::smoothstep(0.0, 1.0, door_amount_));
    t.basis = engine::Transform3D::yaw_basis(angle);
    door_->set_transform(t);
}

}  // namespace game
