#pragma once
// VoitureEssai: the one standard test car of the scenarios, a city car from the vehicle
// factory standing in the middle of the right-hand half of the road nearest the player, made
// once per run and reused.

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace engine {
class Node;
class SceneTree;
}  // namespace engine

namespace game {

class Player;
class ScenarioLauncher;
class VehicleBase;

class VoitureEssai {
public:
    static constexpr const char* NOM = "Voiture_Essai_%s";
    static constexpr double ATTENTE_RUES = 30.0;    // s, longest wait for the road graph
    static constexpr float RECHERCHE_M = 300.0f;    // m, reach of the nearest road edge
    static constexpr float EAST_FALLBACK = 6.0f;    // m east of the player without a road graph
    static constexpr float DROP_HEIGHT = 0.6f;      // m above the walkable surface
    static constexpr float COTE = 2.5f;             // m to the car's left where boarding starts
    static constexpr double REPOS = 0.1;            // m/s under which the car stands
    static constexpr double ATTENTE_REPOS = 6.0;    // s, longest wait for the car to stand
    static constexpr double ATTENTE_VOLANT = 4.0;   // s from the key to the wheel

    // The test car of `kind`, made when missing; nullptr without a player or a main scene.
    [[nodiscard]] static engine::Task<VehicleBase*> citadine(engine::SceneTree& tree, std::string kind = "citadine");
    // Still, upright and level at the ground point `xz`, facing the ground direction `dir`.
    static void poser(VehicleBase& car, glm::vec2 xz, glm::vec2 dir);
    // Waits for the car to stand on its wheels, puts the player beside its driver side, presses
    // interact and waits for the wheel; checks "le joueur est au volant" and answers it (on a
    // refusal, what the key did instead is reported).
    [[nodiscard]] static engine::Task<bool> monter(ScenarioLauncher& r, engine::ObjectRef<Player> player,
                                                   engine::ObjectRef<VehicleBase> car);
    // The node name of the test car of `kind`.
    [[nodiscard]] static std::string name_for(std::string_view kind);
};

}  // namespace game
