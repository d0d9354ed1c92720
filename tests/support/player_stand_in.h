#pragma once
// PlayerStandIn: the player reduced to what other areas ask of it, set by hand: it stands where
// its node is, rides `ride` (stepping in or out while `stepping`), drives when `driving`, and
// reports `state` and `velocity`. Its only command that does something is letting go of the ride.

#include <string>
#include <string_view>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"
#include "src/player/contracts/player_character.h"

namespace game {

class PlayerStandIn : public engine::Node3D, public PlayerCharacter {
public:
    explicit PlayerStandIn(std::string name = NODE_NAME, const char* group = GROUP) : Node3D(std::move(name)) {
        add_to_group(group);
    }

    engine::Node3D* ride = nullptr;
    bool stepping = false;
    bool driving = false;
    std::string state;
    glm::dvec3 velocity{0.0};

    [[nodiscard]] glm::dvec3 world_origin() const override { return glm::dvec3(global_position()); }
    [[nodiscard]] double world_yaw() const override { return 0.0; }
    [[nodiscard]] bool is_driving() const override { return driving; }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return nullptr; }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return ride; }
    [[nodiscard]] bool is_aboard() const override { return ride != nullptr && !stepping; }
    [[nodiscard]] std::string_view state_name() const override { return state; }
    [[nodiscard]] glm::dvec3 world_velocity() const override { return velocity; }
    void leave_tram() override { ride = nullptr; }
    void exit_vehicle() override {}
    void enter_vehicle(engine::Node3D& /*vehicle*/) override {}
    void place_at(glm::dvec3 /*position*/, double /*yaw*/) override {}
};

}  // namespace game
