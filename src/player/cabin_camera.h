#pragma once
// CabinCamera: where the player's camera sits aboard a ride and back on foot: the pivot's
// height above the feet, the sideways shoulder offset (the spring arm shifted across under the
// pivot) and, in a cabin, the longest arm the room leaves behind the pivot.

#include <glm/vec3.hpp>

namespace game {

class Player;
class VehicleRider;
struct VehicleInterior;

class CabinCamera {
public:
    static constexpr float SHOULDER = 0.45f;        // m, sideways offset standing aboard
    static constexpr float STANDING_PIVOT = 1.5f;   // m, pivot standing aboard and on foot
    static constexpr float SEATED_PIVOT = 1.75f;    // m, pivot seated on an ordinary seat
    static constexpr float SEATED_ARM = 1.6f;       // m, longest arm seated
    static constexpr float CABIN_ARM = 2.2f;        // m, longest arm inside a ride
    static constexpr float MIN_VISIBLE = 1.4f;      // m, shorter arms hide the character
    static constexpr float WALL_GAP = 0.12f;        // m kept from the walls, ceiling and ends
    static constexpr float FLOOR_GAP = 0.15f;       // m kept above the floor
    static constexpr float THRESHOLD_REACH = 4.0f;  // m more across while stepping in or out
    static constexpr float SWING_STEP = 0.1309f;    // rad (7.5°) between two arm turns tried
    static constexpr int SWING_STEPS = 10;          // turns tried each way, up to 75°

    static void stand(Player& player);
    static void sit(Player& player, float height);
    // The on-foot camera: pivot 1.5 m up, no offset, the arm at its usual pitch and unturned.
    static void walk(Player& player);

    // m of arm from `origin` along `back` (the section's frame) before it leaves the room; 0
    // without a room.
    [[nodiscard]] static float cabin_arm(const VehicleInterior* room, glm::vec3 origin, glm::vec3 back, bool threshold);
    // The same for the player's pivot and arm as they stand now, in the rider's section, with the
    // arm turned `swing` rad about the vertical from straight behind the pivot.
    [[nodiscard]] static float cabin_arm(const Player& player, const VehicleRider& rider, float swing = 0.0f);
    // The smallest turn of the arm (rad, either way) that leaves it at least `wanted` m in the
    // room, or the turn that leaves it longest when none does; 0 when straight behind will do.
    [[nodiscard]] static float swing_for(const Player& player, const VehicleRider& rider, float wanted);
    // Places the camera for the rider's phase each frame aboard: seated on a fixed seat or in a
    // train at eye height with no arm, seated otherwise 1.75 m up with at most 1.6 m of arm,
    // standing at the shoulder with the arm the cabin allows; the character shows only with
    // an arm of at least 1.4 m. A rider with his back to a wall or a seat row (just in at a door,
    // on a seat facing across) gets the arm turned towards the room's length until it shows him.
    static void follow(Player& player, const VehicleRider& rider);
};

}  // namespace game
