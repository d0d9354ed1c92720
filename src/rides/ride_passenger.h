#pragma once
// RidePassenger: the node that leads one client pedestrian of a ride or a mission. The client
// walks to its pick-up point and waits there facing the point's `face_yaw`, waving while the
// player drives a vehicle within WAVE_M of it; asked to board, it walks to the car's kerb-side
// door, fades out, is put on the seat beside the driver (signal `boarded`) and fades in there,
// riding with the car; asked to alight, it fades out of the seat, stands at the kerb-side door
// and fades in (signal `alighted`), then walks to the given point and on along the nearest
// sidewalk within SIDEWALK_M.
//
// When the car goes while the client is on its way to it or in it, or the client is freed, the
// handler gives the client back to the street itself (through the pedestrian spawner when there
// is one) and its phase returns to NONE. Main thread.

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene3d/node3d.h"
#include "src/rides/contracts/ride_passenger.h"
#include "src/rides/ride_point.h"

namespace game {

class NPCBase;

class RidePassenger : public engine::Node, public RidePassengerMarks {
public:
    enum class Phase { NONE, TO_POINT, WAITING, TO_DOOR, FADE_OUT_DOOR, FADE_IN_SEAT, SEATED, FADE_OUT_SEAT, FADE_IN_KERB, TO_KERB };

    static constexpr double FADE = 0.2;        // s of each fade
    static constexpr double ARRIVE_M = 0.5;    // m: nearer than this the client does not walk
    static constexpr double DOOR_M = 0.6;      // m from the door, the client fades out
    static constexpr double WAVE_M = 35.0;     // m, a driven vehicle this near is waved at
    static constexpr double SIDEWALK_M = 15.0; // m, the sidewalk walked on after alighting
    static constexpr double WALK_SPEED = 1.4;  // m/s
    static constexpr double DOOR_OUT_M = 1.0;  // m beyond the car's side, the door point
    static constexpr const char* NODE_NAME = "RidePassenger";

    RidePassenger();
    ~RidePassenger() override;

    engine::Signal<> boarded;
    engine::Signal<> alighted;

    // The client walks to `point` (when more than ARRIVE_M away) and waits there.
    void wait_at(NPCBase* npc, const RidePoint& point);
    // The client walks to the car's door and gets in.
    void board(NPCBase* npc, engine::Node3D* car);
    // The client gets out on the kerb side and walks to `to`, then on along a sidewalk.
    void alight(NPCBase* npc, engine::Node3D* car, glm::dvec3 to);

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] engine::Node3D* car() const { return car_.get(); }
    [[nodiscard]] NPCBase* client() const;
    // Seated, or fading into the seat.
    [[nodiscard]] bool seated() const { return phase_ == Phase::FADE_IN_SEAT || phase_ == Phase::SEATED; }
    // Aboard: seated, fading into the seat or fading out at the door.
    [[nodiscard]] bool aboard() const { return seated() || phase_ == Phase::FADE_OUT_DOOR; }

    // The kerb-side door point of `car` (world): its driver's exit mirrored across its length,
    // or DOOR_OUT_M beyond its right side for a car without one.
    [[nodiscard]] static glm::vec3 kerb_door(const engine::Node3D& car);
    // The seat beside the driver's (world transform), the car's own without a driver's seat.
    [[nodiscard]] static engine::Transform3D passenger_seat(const engine::Node3D& car);

    void _process(double delta) override;

private:
    void walk_to(NPCBase& npc, glm::vec3 point);
    void put_on_seat(NPCBase& npc, engine::Node3D& car);
    // Back to the crowd, standing at `door` when it left a car.
    void give_back(NPCBase* npc, const glm::vec3* door);
    [[nodiscard]] bool player_drives_near(glm::dvec3 point) const;

    Phase phase_ = Phase::NONE;
    engine::ObjectRef<engine::Node3D> npc_;
    engine::ObjectRef<engine::Node3D> car_;
    RidePoint point_;
    glm::dvec3 to_{0.0};
    glm::vec3 last_door_{0.0F};
    double timer_ = 0.0;
};

}  // namespace game
