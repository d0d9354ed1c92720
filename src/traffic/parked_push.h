#pragma once
// ParkedPush: turns a parked record into a real car a moment before a moving car strikes it, so
// that the crash shoves it like any body, then keeps the shoved cars: they shove further parked
// cars, the player may get into one, and once at rest away from the camera they go back to the
// parked layer where they stopped. The child "Push" of the parked layer's node.

#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace game {

class ParkedCars;
class VehicleBase;
struct ParkedCar;

class ParkedPush : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "Push";
    static constexpr float MIN_SPEED = 2.5f;     // m/s, slower movers push nothing
    static constexpr float LOOK_AHEAD = 0.12f;   // s
    static constexpr float MARGIN = 0.2f;        // m added to the mover's half sizes
    static constexpr int MAX_PUSHED = 8;
    static constexpr float STILL_SPEED = 0.3f;   // m/s
    static constexpr double STILL_TIME = 2.0;    // s at rest before it may go back
    static constexpr float AWAY = 20.0f;         // m from the camera
    static constexpr float FAR = 250.0f;         // m from the camera: retired at once
    static constexpr float SEARCH_EXTRA = 4.0f;  // m beyond the mover's half length
    static constexpr float NO_CAMERA_DISTANCE = 21.0f;  // m
    static constexpr glm::vec2 DEFAULT_HALF{0.9f, 2.1f};  // m, half width and half length

    struct Pushed {
        engine::ObjectRef<VehicleBase> vehicle;
        int model = 0;
        glm::vec4 color{1.0f};
        double still = 0.0;  // s at rest
    };

    ParkedPush();

    // Whether sweeps promote anything (all layers).
    static void set_enabled(bool on);
    [[nodiscard]] static bool enabled();

    // The layer's child "Push", made on first use.
    static ParkedPush& attach(ParkedCars& cars);

    // Ground rectangles: centre (x, z), half size (x across, y along), unit forward (x, z).
    [[nodiscard]] static bool touch(glm::vec2 at_a, glm::vec2 half_a, glm::vec2 along_a, glm::vec2 at_b, glm::vec2 half_b,
                                    glm::vec2 along_b);
    // A mover meets a parked rectangle now or LOOK_AHEAD s later.
    [[nodiscard]] static bool will_hit(glm::vec2 at, glm::vec2 half, glm::vec2 along, glm::vec2 velocity, glm::vec2 car_at,
                                       glm::vec2 car_half, glm::vec2 car_along);

    // Promotes every parked car the moving car is about to hit.
    void sweep(VehicleBase& mover);
    // Promotes one parked record now; nullptr when no car could be made.
    VehicleBase* release(const ParkedCar& car);
    // One tick of the shoved cars with the camera at `camera` (none: no camera).
    void tick(double delta, std::optional<glm::vec3> camera);
    // Lets go of every shoved car, for a caller that frees them itself.
    void clear() { pushed_.clear(); }

    [[nodiscard]] const std::vector<Pushed>& pushed() const { return pushed_; }
    [[nodiscard]] ParkedCars* parked() const { return parked_; }

protected:
    void _physics_process(double delta) override;

private:
    ParkedCars* parked_ = nullptr;
    std::vector<Pushed> pushed_;
    std::vector<Pushed> scratch_;  // the copy walked by a tick
};

}  // namespace game
