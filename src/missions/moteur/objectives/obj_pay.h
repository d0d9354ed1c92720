#pragma once
// ObjPay ("payer"): pay an amount from the wallet, once it holds it all.

#include <cstdint>
#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjPay : public MissionObjective {
public:
    // An amount as shown, in the wording of `step`'s run: "12 €", or "2,05 €" with cents.
    [[nodiscard]] static std::string euros(const MissionObjective& step, int64_t cents);

    [[nodiscard]] double wake_period() const override { return 1.0; }
    Status step(double dt) override;
    [[nodiscard]] std::string progress() const override;

    int64_t cents = 0;  // the amount, fixed at the start
    bool paid = false;

protected:
    void _begin() override;
};

}  // namespace game::missions
