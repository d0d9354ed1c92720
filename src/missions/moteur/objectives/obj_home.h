#pragma once
// ObjHome ("acheter_meuble", "rapporter_meubles", "placer_meubles", "changer_couleur",
// "dormir"): the home goals, scored from the home's counters.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjHome : public MissionObjective {
public:
    [[nodiscard]] double wake_period() const override { return 0.5; }
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    // (done, total) from the home's counters now.
    [[nodiscard]] std::pair<int64_t, int64_t> score() const;
    // Which home place the goal leads to ("magasin", "retrait", "porte"), "" for none.
    [[nodiscard]] std::string_view goal_place() const;

    std::string kind;
    std::vector<std::string> wanted;  // furniture ids
    int64_t number = 0;
    int64_t base = 0;  // "couleurs" or "nuits" at the start

protected:
    void _begin() override;

private:
    [[nodiscard]] int64_t count(std::string_view what, std::string_view id = "") const;
};

}  // namespace game::missions
