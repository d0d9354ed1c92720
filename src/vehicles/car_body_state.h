#pragma once
// CarBodyState ("BodyState" of every factory car): swings the driver's door and keeps the
// state of the driver's window glass, which theft and getting in use.

#include <memory>

#include "engine/core/node.h"
#include "src/vehicles/car_look.h"

namespace engine {
class Node3D;
}

namespace game {

class CarBodyState : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "BodyState";
    static constexpr double DOOR_ANGLE = -1.1;  // rad, fully open
    static constexpr double DOOR_TIME = 0.3;    // s, a full swing

    CarBodyState(std::shared_ptr<CarPaint> paint, engine::Node3D* door);

    [[nodiscard]] Glass window() const { return window_; }
    [[nodiscard]] double door_amount() const { return door_amount_; }
    [[nodiscard]] const std::shared_ptr<CarPaint>& paint() const { return paint_; }
    // Shards thrown so far (the first break only).
    [[nodiscard]] int shards_thrown() const { return shards_thrown_; }

    void set_window(Glass state);
    // Nothing when already broken.
    void break_window();
    void open_door();
    void close_door();

protected:
    void _process(double delta) override;

private:
    void pose_door();

    std::shared_ptr<CarPaint> paint_;
    engine::Node3D* door_ = nullptr;  // the door mesh, a node of the same car
    Glass window_ = Glass::CLOSED;
    double door_amount_ = 0.0;
    double door_target_ = 0.0;
    int shards_thrown_ = 0;
};

}  // namespace game
