#pragma once
// VehicleInterior: the walkable room of one section of a ride vehicle, in the section's frame:
// x across (walls at -half_width and +half_width), z along the section (its front toward -z),
// from the section's origin on the track. A floor between two side walls and two ends (an end
// may open onto the next section), obstacle boxes people cannot enter, doors in the side walls
// and seats, places for seated passengers and a driver, and information screens. Rooms are read
// from the vehicle interior files, one per section model name, shared by every section of that
// model and never changed once built.

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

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

// A seated person: (x, z) in m, yaw in rad, height in m above the floor.
struct InteriorPlace {
    float x = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    float height = 0.0f;
};

// An information screen: (x, y, z) in m in the section's frame (y above its origin), yaw in rad.
struct InteriorScreen {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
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
    std::vector<InteriorPlace> passengers;
    std::optional<InteriorPlace> driver;
    std::vector<InteriorScreen> screens;

    // The interior files, read in this order at the first for_section; a later file's room
    // replaces an earlier one of the same name.
    static constexpr std::array<const char*, 3> FILES = {"vehicles/interieurs_tram.json",
                                                         "vehicles/interieurs_train.json",
                                                         "vehicles/interieurs_bus.json"};

    // The shared room of a section model name ("Cab", "Middle"), nullptr when no file has one.
    // Kept for the run; the first call reads the files.
    [[nodiscard]] static const VehicleInterior* for_section(std::string_view name);
    // A room from one interior record; a value of the wrong form keeps its default, with a
    // warning naming `source` (the file).
    [[nodiscard]] static VehicleInterior from_dict(const engine::io::Json& record, std::string_view source = {});
    // Forgets the rooms read (tests).
    static void clear();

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
    // The seat nearest the point strictly closer than `reach`, of those not `taken` (the first
    // on ties); -1 for none.
    [[nodiscard]] int nearest_seat(glm::vec2 point, float reach, std::span<const int> taken = {}) const;
    // Where a rider stands before sitting on seat i and after standing up: the aisle point level with it.
    [[nodiscard]] glm::vec2 seat_access(int i) const;
};

}  // namespace game
