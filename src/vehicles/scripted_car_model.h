#pragma once
// ScriptedCarModel: dresses a scripted car with its kind's drivable model (body with its
// distance levels, door, four wheels) and, for police cars, the flashing light bar "Rampe".
// Class-level, no state; nothing is added twice.

namespace game {

class ScriptedCar;

class ScriptedCarModel {
public:
    static constexpr const char* MODEL_BASE = "assets/models/vehicles/%s/%s";  // kind, kind
    static constexpr const char* BAR_NAME = "Rampe";
    static constexpr double FLASH_PERIOD = 0.47;   // s, one loop of a bar box
    static constexpr double FLASH_RAMP = 0.02;     // s to rise or fall
    static constexpr double FLASH_HOLD = 0.2;      // s lit
    static constexpr double FLASH_LEAD = 0.01;     // s the left box waits before rising
    static constexpr double FLASH_LAG = 0.22;      // s the right box waits before rising
    static constexpr float ENERGY_START = 3.0f;    // emitted energy before the first flash
    static constexpr float ENERGY_ON = 6.0f;
    static constexpr float ENERGY_OFF = 0.2f;
    static constexpr float BAR_RANGE = 250.0f;     // m, not drawn beyond

    // Adds the child "Model" unless present; does nothing when the kind has no drivable model
    // file (the car stays an invisible box).
    static void build(ScriptedCar& car);
    // Adds the light bar unless present.
    static void light_bar(ScriptedCar& car);
    // The emitted energy of a bar box `t` seconds after the bar was made; the left box flashes
    // first, the right one in alternation.
    [[nodiscard]] static float bar_energy(double t, bool left);
};

}  // namespace game
