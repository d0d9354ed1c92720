#pragma once
// VehicleInterior: the walkable room of one section of a ride vehicle, in the section's frame:
// x across (walls at -half_width and +half_width), z along the section (its front toward -z),
// from the section's origin on the track. A floor between two side walls and two ends (an end
// may open onto the next section), obstacle boxes people cannot enter, doors in the side walls
// and seats. Rooms are shared by every section of the same model and never change once built.

#include <limits>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

namespace game {

struct InteriorDoor {
    float z = 0.0f;      // m, centre along the section
    float width = 1.3f;  // m, opening
};

struct InteriorSeat {
    float x = 0.0f;    // m
    float z = 0.0f;    // m
    float yaw = 0.0f;  // rad about the vertical, from the section's forward direction
};

// An obstacle rectangle in (x, z).
struct InteriorBox {
    glm::vec2 min{0.0f};  // m, (x_min, z_min)
    glm::vec2 max{0.0f};  // m, (x_max, z_max)
};

struct VehicleInterior {
    static constexpr float RADIUS = 0.22f;  // m, a person walking inside

    float half_width = 1.0f;    // m
    float z_min = -1.0f;        // m
    float z_max = 1.0f;         // m
    bool open_z_min = false;    // that end opens onto the neighbouring section
    bool open_z_max = false;
    float floor_height = 0.35f;  // m above the section origin
    float ceiling = 2.9f;        // m above the section origin
    std::vector<InteriorDoor> doors;
    int door_side = 0;           // 0 both sides, else +1 or -1 only
    std::vector<InteriorSeat> seats;
    std::vector<InteriorBox> boxes;

    // The nearest allowed position for a body of `radius` at `point` (x, z): kept inside the
    // walls and out of the boxes; `previous` when the result would still overlap and one is given.
    [[nodiscard]] glm::vec2 resolve(glm::vec2 point, float radius = RADIUS,
                                    std::optional<glm::vec2> previous = std::nullopt) const;
    // The point kept `radius` inside the side walls and the closed ends.
    [[nodiscard]] glm::vec2 clamp_walls(glm::vec2 point, float radius = RADIUS) const;
    // The point moved out of one box, |x| kept within `limit`.
    [[nodiscard]] static glm::vec2 push_out(glm::vec2 point, float radius, const InteriorBox& box,
                                            float limit = std::numeric_limits<float>::infinity());
    // True when a body at the point crosses a side wall or a box (the ends are not tested).
    [[nodiscard]] bool overlaps(glm::vec2 point, float radius = RADIUS) const;
    // The first door whose opening, narrowed by `radius` on each side, covers z; -1 for none.
    [[nodiscard]] int door_at(float z, float radius = RADIUS) const;
    // The door whose centre is nearest z (the first on ties); -1 without doors.
    [[nodiscard]] int nearest_door(float z) const;
    // The seat nearest the point strictly closer than `reach` (the first on ties); -1 for none.
    [[nodiscard]] int nearest_seat(glm::vec2 point, float reach) const;
    // Where a rider stands before sitting on seat i and after standing up: the aisle point level with it.
    [[nodiscard]] glm::vec2 seat_access(int i) const;
};

}  // namespace game
