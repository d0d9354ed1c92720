#pragma once
// The scenario "urgences": the player drowns at the wheel of the test car in the Loire, sees
// the death screen and comes back on foot, dry and standing, in front of the nearest emergency
// entrance, facing the street; then, in the children's audience, a death from Pirmil shows no
// death screen and ends at the entrance nearest Pirmil.

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/task.h"
#include "src/world/public_places.h"

namespace game {

class ScenarioLauncher;

class UrgencesScenario {
public:
    static constexpr const char* NAME = "urgences";
    static constexpr glm::dvec2 LOIRE{-1.565, 47.2089};    // lon, lat: in the Loire off the quai de la Fosse
    static constexpr glm::dvec2 PIRMIL{-1.5405, 47.1975};  // lon, lat
    static constexpr double LOIRE_LEVEL = 4.0;             // m, where the car is dropped from 1 m above
    static constexpr double ENTRANCE_REACH = 9.0;          // m from the entrance
    static constexpr double FACING = 0.7;                  // least cosine between the body and the street

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);

private:
    [[nodiscard]] static engine::Task<void> respawn_checks(ScenarioLauncher& r, std::string label, PublicPlace expected);
};

}  // namespace game
