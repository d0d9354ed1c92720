#pragma once
// BoatPassenger: the player among the river ferries. Every physics tick it tells the ferry
// network where the player swims (so that ferries keep clear), and lets a passenger walking
// on a ferry under way dive off with the jump key.

#include <array>
#include <span>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"

namespace game {

class RiverFerries;
class Player;

// The swimmers the network is told of: the player, or nobody.
struct Swimmers {
    std::array<glm::vec3, 1> points{};
    int count = 0;
    [[nodiscard]] std::span<const glm::vec3> span() const { return {points.data(), static_cast<size_t>(count)}; }
};

class BoatPassenger : public engine::Node {
public:
    static constexpr const char* NAME = "BoatPassenger";

    BoatPassenger();

    // The player's position while he is in the water, not aboard and not driving.
    [[nodiscard]] static Swimmers swimmers(const Player& player);
    // Walking aboard a ferry that lets passengers dive off now.
    [[nodiscard]] static bool can_dive(const Player& player);
    // Leaves the ferry at once on the side he stands, into the water; false when he cannot.
    static bool dive(Player& player);

protected:
    void _physics_process(double delta) override;
    void _ready() override;

private:
    engine::ObjectRef<RiverFerries> network_;
};

}  // namespace game
