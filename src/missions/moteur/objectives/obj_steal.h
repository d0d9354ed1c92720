#pragma once
// ObjSteal ("voler_vehicule"): steal a mission car, made once the player comes near its place;
// a theft seen by the police or a passer-by is reported, and may fail the step.

#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjSteal : public MissionObjective {
public:
    static constexpr double WITNESS_M = 16.0;  // m
    static constexpr double SPAWN_M = 140.0;   // m

    [[nodiscard]] double wake_period() const override { return 0.2; }
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    // The run's vehicle under `id`, or none.
    [[nodiscard]] NodeRef car() const;
    [[nodiscard]] std::string name_text() const;

    std::string id = "cible";
    Json place = Json::object();
    bool seen = false;

protected:
    void _begin() override;
};

}  // namespace game::missions
