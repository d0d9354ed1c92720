#pragma once
// The diagnosis of "bus_c4" when its bus does not arrive (bus_c4_diagnosis.cpp).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class SceneTree;
}

namespace game {

class BusNetwork;
class BusVehicle;
class Player;
class VehicleRider;

// The rider's phase by name, "aucune" without a rider.
[[nodiscard]] std::string phase_name(const VehicleRider* rider);
// The player's interaction prompt, "" for none.
[[nodiscard]] std::string prompt_of(const Player* player);
// "Scenario: DIAG" lines: the cars within reach of the bus's front, then every bus standing.
void print_jam_lines(const BusNetwork& net, const BusVehicle& bus);
// What stands within the bus's reach ahead: the player, vehicles and pedestrians, with the
// pedestrians' positions noted 3 s before by object id.
[[nodiscard]] std::vector<std::string> jam_findings(engine::SceneTree& tree, const BusVehicle& bus,
                                                    const std::unordered_map<uint64_t, glm::vec3>& before);

}  // namespace game
