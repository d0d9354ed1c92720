#pragma once
// PlayerInteraction: what one press of "interact" does (and of "vehicle_exit" while driving).
// A busy player first ends what it is busy with (aboard a ride, walking to a ride door, in a
// car entry, driving); otherwise the on-foot handlers are tried in order and the first that
// acts wins. Each area that gives the key a meaning adds one handler at its place in the list.

#include <span>
#include <string_view>

namespace engine {
class Node3D;
}

namespace game {

class Player;

// One meaning of the key: `act` answers true when it did something.
struct InteractionHandler {
    std::string_view name;
    bool (*act)(Player&);
};

class PlayerInteraction {
public:
    static constexpr float VEHICLE_ENTER_DISTANCE = 3.0f;  // m, reach of a free drivable

    // One press of the key.
    static void dispatch(Player& player);
    // While busy, in order: the first that applies is the only one handled.
    [[nodiscard]] static std::span<const InteractionHandler> busy_handlers();
    // On foot, in order: the first that acts wins.
    [[nodiscard]] static std::span<const InteractionHandler> on_foot_handlers();

    // --- the handlers of this area
    // The missions first (group "missions"): a line, a choice or a giver at the player's feet.
    static bool talk_to_missions(Player& player);
    // Aboard a ride: stand up, walk out at a stop, sit, or leave a fixed seat.
    static bool ride_aboard(Player& player);
    // A ride stopped nearby: walk to its nearest door.
    static bool board_ride(Player& player);
    static bool leave_car(Player& player);
    static bool cancel_car_entry(Player& player);
    static bool cancel_ride_walk(Player& player);
    static bool vehicles_nearby(Player& player);
    // A quay ladder within reach: climbs it (Ladder area).
    static bool quay_ladder(Player& player);
    // The nearest node of group "vehicles" that takes a driver, is free and lies under
    // `reach` m from the player; nullptr when none.
    [[nodiscard]] static engine::Node3D* nearest_free_drivable(const Player& player, float reach = VEHICLE_ENTER_DISTANCE);
};

}  // namespace game
