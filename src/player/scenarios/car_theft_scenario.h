#pragma once
// The scenario "steal_car": a parked car stolen from end to end. The prompt beside it, the
// record turned into a real car at its place, the glass broken (or the door simply opened),
// the drive, the stop, getting out with the car staying put, and getting back in.

#include <functional>
#include <optional>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/scene3d/node3d.h"
#include "src/traffic/parked_cars.h"

namespace game {

class ScenarioLauncher;
class VehicleBase;

class CarTheftScenario {
public:
    static constexpr const char* NAME = "steal_car";
    static constexpr float SEARCH = 150.0f;         // m, parked cars considered around the player
    static constexpr float CLEAR_AHEAD = 12.0f;     // m of free road wanted in front of the car
    static constexpr float FRONT_LENGTH = 15.0f;    // m ahead where no other parked car may stand
    static constexpr float FRONT_HALF = 2.4f;       // m, half width of that strip
    static constexpr float SIDE_WIDTH = 5.0f;       // m on the driver's side kept free of parked cars
    static constexpr float SIDE_HALF = 4.0f;        // m, half length of that strip
    static constexpr double LAYER_WAIT = 30.0;      // s for the parked cars to appear
    static constexpr double APPROACH_WAIT = 0.8;    // s beside the car before the prompt is read
    static constexpr double THEFT_WAIT = 1.0;       // s for the theft to start
    static constexpr double WHEEL_WAIT = 3.0;       // s for the thief to reach the wheel
    static constexpr double DRIVE = 3.0;            // s of throttle
    static constexpr float MIN_DRIVEN = 4.0f;       // m
    static constexpr double STOP_WAIT = 10.0;       // s for the handbrake to stop the car
    static constexpr double STILL_SPEED = 0.05;     // m/s counted as stopped while waiting
    static constexpr double STOPPED_SPEED = 0.1;    // m/s under which the player may get out
    static constexpr float STAY_PUT = 0.3f;         // m the left car may move in 2 s
    static constexpr double BOARD_WAIT = 4.0;       // s to get back in
    static constexpr double VIEW_WATCH = 3.0;       // s after leaving the car the player must stay in view
    static constexpr float AROUND = 8.0f;           // m, neighbours named in the car's state
    static constexpr float AROUND_BOARD = 6.0f;     // m, vehicles named when getting back in

    // A ray query on collision layer 1: true when the segment meets nothing.
    using RayFree = std::function<bool(glm::vec3 from, glm::vec3 to)>;

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);

    // The car to steal among `cars`: nearest to `player` first within SEARCH m, the first with
    // no other record in front of it or on its driver's side, free road ahead and room at its
    // door. None when no car passes.
    [[nodiscard]] static std::optional<ParkedCar> choose(std::span<const ParkedCar> cars, glm::vec3 player,
                                                         const RayFree& free);
    // The record's placement without its scale: x across to the driver's side, y up, z forward.
    [[nodiscard]] static engine::Transform3D frame_of(const ParkedCar& car);
    // Speeds, pedals, wheels, slope, contacts and neighbours, for the stop check's label.
    [[nodiscard]] static std::string state_text(const VehicleBase& car);
    // Names of the bodies the car touches, "[a, b]".
    [[nodiscard]] static std::string contacts_text(const VehicleBase& car);
    // Percent, positive nose down: -100 x the vertical part of the forward axis.
    [[nodiscard]] static double slope_percent(const VehicleBase& car);

private:
    [[nodiscard]] static engine::Task<void> steps(ScenarioLauncher& r);
};

}  // namespace game
