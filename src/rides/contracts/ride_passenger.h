#pragma once
// RidePassengerMarks: the marks a ride or a mission leaves on a pedestrian it borrows from the
// street population, and how it is given back. The pedestrian spawner puts the client mark on a
// client before it enters the scene and calls `restore_npc` when the client comes back to the
// crowd. The passenger handler (`RidePassenger`, src/rides) seats a client with the mark
// META_SEAT holding the door point [x, y, z] of the car it sits in; `restore_npc` undoes what
// there is through the pedestrian's own RideBorrowed.

#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"

namespace game {

// What a ride asks of the pedestrian it gives back: off its seat (standing at `door` when it
// left a car), arms at rest, not waving, fully opaque, on the pedestrians' collision layer with
// mask 1.
class RideBorrowed {
public:
    virtual ~RideBorrowed() = default;
    virtual void leave_ride(const std::optional<glm::vec3>& door) = 0;
};

class RidePassengerMarks {
public:
    static constexpr std::string_view META_CLIENT = "ride_client";
    static constexpr std::string_view META_SEAT = "ride_seat";

    // Undoes what a ride did to `npc`; a freed pedestrian (or none) is ignored.
    static void restore_npc(engine::Node3D* npc) {
        if (!npc || npc->is_queued_for_deletion()) return;
        std::optional<glm::vec3> door;
        if (npc->has_meta(META_SEAT)) {
            const auto& seat = npc->get_meta(META_SEAT);
            if (seat.is_array() && seat.size() == 3 && seat[0].is_number() && seat[1].is_number() && seat[2].is_number()) {
                door = glm::vec3(seat[0].get<float>(), seat[1].get<float>(), seat[2].get<float>());
            }
            npc->remove_meta(META_SEAT);
        }
        if (auto* body = dynamic_cast<RideBorrowed*>(npc)) body->leave_ride(door);
    }
};

}  // namespace game
