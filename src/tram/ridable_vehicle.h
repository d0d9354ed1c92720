#pragma once
// RidableVehicle: what the player, its rider and its prompt ask of a vehicle they can ride as a
// passenger (a tram, bus, passenger train or ferry): members of the group "trams". The vehicle
// is a chain of sections ("parts") moving with it, each with its own walkable room or none.
// Writable members: `hold_doors` (the rider is on the step: the vehicle keeps its doors open
// at least the door time more) and `rider_part` (the section the rider is in, -1 none).

#include <optional>
#include <span>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"
#include "src/tram/contracts/guided_vehicle.h"

namespace engine {
class SceneTree;
}

namespace game {

struct VehicleInterior;
class TramLine;

class RidableVehicle {
public:
    static constexpr const char* GROUP = "trams";
    static constexpr double DOOR_TIME = 1.0;          // s, doors opening or closing
    static constexpr float BOARD_DISTANCE = 4.5f;     // m, farthest a boarding point may be

    virtual ~RidableVehicle() = default;

    // --- service
    [[nodiscard]] virtual bool parked() const = 0;   // taken out of service
    [[nodiscard]] virtual TramMotionState motion_state() const = 0;
    [[nodiscard]] virtual double dwell_left() const = 0;  // s left at the stop
    [[nodiscard]] virtual double door_open() const = 0;   // 0 closed to 1 open
    // Dwelling at a stop with the doors fully open.
    [[nodiscard]] virtual bool doors_open() const {
        return motion_state() == TramMotionState::DWELLING && door_open() >= 1.0;
    }
    // Dwelling with more than the door time left: the doors are open or opening.
    [[nodiscard]] virtual bool doors_opening() const {
        return motion_state() == TramMotionState::DWELLING && dwell_left() > DOOR_TIME;
    }

    // --- body
    [[nodiscard]] virtual float width() const = 0;         // m
    [[nodiscard]] virtual float floor_height() const = 0;  // m, for a section without a room
    [[nodiscard]] virtual int part_count() const = 0;
    // World transform of section i (identity for a bad index).
    [[nodiscard]] virtual engine::Transform3D part_transform(int i) const = 0;
    // m, length of section i along its z axis (centred on its origin).
    [[nodiscard]] virtual float part_length(int i) const = 0;
    // The node of section i, when sections are nodes (an exit search keeps clear of their shapes).
    [[nodiscard]] virtual engine::Node3D* part_node(int /*i*/) const { return nullptr; }
    // Collision body of section i, when it has one (the rider's ground probe and the camera skip it).
    [[nodiscard]] virtual engine::physics::BodyHandle part_body(int /*i*/) const { return {}; }
    // The room of section i; nullptr without a plan or for a bad index.
    [[nodiscard]] virtual const VehicleInterior* interior(int i) const = 0;
    [[nodiscard]] virtual int seat_part() const = 0;              // section of the preferred seat
    [[nodiscard]] virtual glm::vec3 seat_offset() const = 0;      // m, section space; zero for none
    [[nodiscard]] virtual float eye_height() const = 0;           // m above the floor on a fixed seat
    [[nodiscard]] virtual int platform_side(int i) const = 0;     // +1 or -1: the side facing the platform
    [[nodiscard]] virtual glm::vec3 exit_position() const = 0;    // world, beside the seat section
    // m from the point to where it boards; none: the distance to its nearest section's footprint.
    [[nodiscard]] virtual std::optional<float> board_distance(glm::vec3 /*point*/) const { return std::nullopt; }
    // A train: seated, the view is at eye height with no arm.
    [[nodiscard]] virtual bool is_train() const { return false; }
    // A ferry under way lets a walking passenger dive off.
    [[nodiscard]] virtual bool offers_dive() const { return false; }
    [[nodiscard]] virtual bool can_dive_from() const { return false; }
    // The side a passenger who leaves at once is put down on (0: the platform side).
    virtual void set_exit_side(int /*side*/) {}

    // --- the line it runs, as the prompt and the ride panel name it
    // The vehicle's own label for its line ("" when the line's kind names it).
    [[nodiscard]] virtual std::string_view line_label() const { return {}; }
    // The line's reference ("1", "C4"), "" when unknown.
    [[nodiscard]] virtual std::string_view line_ref() const { return {}; }
    // The line's name, its destination after the last arrow ("" when unknown).
    [[nodiscard]] virtual std::string_view line_name() const { return {}; }
    // A bus, and its kind ("standard", "articule", "busway"): the bus lines' labels.
    [[nodiscard]] virtual bool is_bus() const { return false; }
    [[nodiscard]] virtual std::string_view ride_kind() const { return {}; }
    // The guided line it runs and its head along it (m): the stop it stands at. None: unknown.
    [[nodiscard]] virtual const TramLine* ride_line() const { return nullptr; }
    [[nodiscard]] virtual double ride_head() const { return 0.0; }

    // --- written by the rider
    [[nodiscard]] virtual bool hold_doors() const = 0;
    virtual void set_hold_doors(bool hold) = 0;
    [[nodiscard]] virtual int rider_part() const = 0;
    virtual void set_rider_part(int part) = 0;

    // --- class-level
    // Of the rides stopped at a platform (dwelling), the one that boards nearest the point,
    // within `max_distance`; on equal distances the later one. nullptr for none.
    [[nodiscard]] static RidableVehicle* find_boardable(std::span<RidableVehicle* const> rides, glm::vec3 point,
                                                        float max_distance = BOARD_DISTANCE);
    // The same over the members of the group "trams" of `tree`, without allocating.
    [[nodiscard]] static RidableVehicle* find_boardable(engine::SceneTree& tree, glm::vec3 point,
                                                        float max_distance = BOARD_DISTANCE);
    // m from the point to where the ride boards; none while it is not stopped at a platform.
    [[nodiscard]] static std::optional<float> boarding_distance(const RidableVehicle& ride, glm::vec3 point);
    // m on the ground plane from the point to the footprint of the ride's nearest section
    // (a box of the ride's width and the section's length about its origin).
    [[nodiscard]] static float footprint_distance(const RidableVehicle& ride, glm::vec3 point);
};

}  // namespace game
