#pragma once
// The scenario "phares": the test car's lamps. Headlights on by themselves exactly at night
// (by hand by day), no beam nor any other light on the road ahead by day with the lamps left
// automatic (drawn: the road ahead looks the same as with the lamps switched off, and brighter
// with them on), a dipped beam shining, at night the headlights lighting the road ahead and taking
// that light away when switched off, brake lamps when braking, reversing lamps and no
// brake lamps when backing, the camera turned round and staying so while the car backs at a
// hesitant pace, and no real light left once the player is on foot; with
// screenshots from the front and from behind.

#include <glm/vec4.hpp>

#include "engine/render/image.h"

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;
class VehicleBase;

class HeadlightsScenario {
public:
    static constexpr const char* NAME = "phares";
    static constexpr double DRIVE = 2.5;           // s of throttle
    static constexpr double DAY_WATCH = 2.0;       // s the beams are watched by day, lamps automatic
    static constexpr double REVERSE_WAIT = 6.0;    // s for reverse gear to engage
    static constexpr double REVERSE_WATCH = 3.0;   // s
    static constexpr double REVERSE_KMH = 15.0;    // km/h wanted while backing
    static constexpr double REVERSE_VIEW = 25.0;   // degrees at most between the camera's view and the way the car backs
    static constexpr double HESITATE = 5.0;        // s of backing with the brake eased off and on
    static constexpr float HESITATE_CHECK = 0.4f;  // of the throttle, touched to slow the backing car
    static constexpr double HESITATE_FAST = 2.2;   // m/s backwards where the driver eases off
    static constexpr double HESITATE_SLOW = 1.3;   // m/s where he presses again (a touch below 1.1 would change gear)
    static constexpr double HESITATE_RATE = 90.0;  // degrees/s at most of the camera's yaw about the car
    static constexpr float LAMP_ON = 0.5f;         // a lamp component above it is lit
    static constexpr float AHEAD = 8.0f;           // m ahead of the car where the road's light is read
    static constexpr float LIGHT_OFF = 0.01f;      // renderer's light there at most: nothing lights it
    static constexpr float LIGHT_ON = 0.5f;        // at least: a beam lights it
    static constexpr float PATCH_NEAR = 4.0f;      // m ahead of the car where the road patch looked at begins
    static constexpr float PATCH_FAR = 12.0f;      // m where it ends
    static constexpr float PATCH_HALF = 1.5f;      // m either side of the car's axis
    static constexpr double DAY_SAME = 0.6;        // of 255, mean brightness at most between two shots of one lighting
    static constexpr double DAY_BEAM = 3.0;        // of 255, at least what a beam adds by day
    static constexpr double NIGHT_HOUR = 23.0;     // the clock's hour for the night's look
    static constexpr const char* BEAM_TYPE = "SpotLight3D";

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // The lamp parameter (head left, head right, brake, reverse) held by the material of the
    // first lamp surface of the car's body, the one its glow is drawn from; NaN when none.
    [[nodiscard]] static glm::vec4 drawn_lamps(const VehicleBase& car);
    // What the renderer's omni and spot lights throw on the road AHEAD m in front of the car.
    [[nodiscard]] static float road_light(const VehicleBase& car);
    // Mean brightness (0-255) of the pixels of `image` that show the road patch ahead of the car
    // from the current camera; NaN when the patch is not in view.
    [[nodiscard]] static double patch_brightness(const engine::render::Image& image, const VehicleBase& car);
    // The level the street lamps' pools are painted on the ground at (0: not drawn).
    [[nodiscard]] static float painted_pools();
};

}  // namespace game
