#pragma once
// BusPassengers: seated passengers and a driver on the seats of a vehicle's rooms while the
// vehicle is near the camera and in view, removed when it goes away. Buses now, trains and
// ferries later. Seated passengers are decoration: out of the crowd, colliding with nothing,
// frozen. At most MAX_BUSES vehicles carry passengers at once, whatever their kind. Main thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/rng.h"
#include "engine/scene3d/node3d.h"
#include "src/npc/npc_records.h"

namespace game {

class RidableVehicle;
struct InteriorPlace;

// The vehicle being peopled: its node (name, tree, sections' parent), its sections and rooms,
// and its route's relation (the crowd is drawn from the two).
struct PeopledVehicle {
    engine::Node3D* node = nullptr;
    const RidableVehicle* ride = nullptr;
    std::string_view relation;
};

class BusPassengers {
public:
    static constexpr double NEAR = 15.0;    // m: a vehicle without passengers wants them within this
    static constexpr double LEAVE = 20.0;   // m: one with passengers keeps them within this
    static constexpr int MAX_BUSES = 2;
    static constexpr double VIEW_LIFT = 1.5;  // m above a section's origin for the view test
    static constexpr glm::vec3 HANDS_SEATED{0.3f, 0.64f, 0.15f};
    static constexpr glm::vec3 HANDS_DRIVER{0.5f, 0.98f, 0.19f};
    static constexpr float LEAN_SEATED = 0.05f;
    static constexpr float LEAN_DRIVER = 0.12f;
    static constexpr int PROFILE_TRIES = 8;
    static constexpr const char* MARK = "bus_passenger";

    using List = std::vector<engine::ObjectRef<engine::Node3D>>;

    // Adds or removes the vehicle's passengers; the caller keeps the list returned.
    [[nodiscard]] static List update(const PeopledVehicle& vehicle, bool on, const List& current);
    // Whether the vehicle should have passengers at d2 m² from the camera.
    [[nodiscard]] static bool wanted(const PeopledVehicle& vehicle, double d2, bool peopled_now);
    // Seats passengers on every place of every section's room, the driver first.
    [[nodiscard]] static List spawn(const PeopledVehicle& vehicle);
    // The generator's seed: the vehicle's name and its route's relation.
    [[nodiscard]] static uint64_t seed_of(const PeopledVehicle& vehicle);
    // One seated pedestrian under `part`; nullptr when none can be made.
    [[nodiscard]] static engine::Node3D* make_passant(engine::Rng& rng, engine::Node3D& part, const InteriorPlace& place,
                                                      float floor_height, bool driver = false);
    // A dressed adult walker's profile; empty when none is drawn.
    [[nodiscard]] static PedestrianProfile _profile(engine::Rng& rng, glm::vec3 at);
    // Vehicles that have passengers now.
    [[nodiscard]] static int peopled();
    // One vehicle with passengers left the scene.
    static void forget_one();
    // Back to no vehicle peopled (the network leaving the scene, tests).
    static void reset();
};

}  // namespace game
