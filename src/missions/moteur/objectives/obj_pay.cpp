/*
 * Fixes the amount owed at the start, then tries on each step to take it from the wallet until a
 * spend succeeds. The total paid is added up in the run's facts under "paye".
 */
#include "src/missions/moteur/objectives/obj_pay.h"

#include <algorithm>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

std::string ObjPay::euros(const MissionObjective& step, int64_t amount) {
    // 1200 gives 12 and 0, so the plain wording; 1250 gives 12 and 50.
    const int64_t whole = amount / 100;
    const int64_t rest = amount % 100;
    if (rest != 0) return step.words("euros_centimes", {std::to_string(whole), std::to_string(rest)});
    return step.words("euros", {std::to_string(whole)});
}

void ObjPay::_begin() {
    // A negative amount becomes zero, and a zero amount is paid on the first step without touching
    // the wallet.
    cents = std::max<int64_t>(0, whole_of(params(), "centimes", 0));
    const std::string counter = text_of(params(), "compte");
    if (!counter.empty() && service()) {
        const int64_t owed = service()->home_count(counter, text_of(params(), "de"));
        // A positive count replaces "centimes"; otherwise that amount stays.
        if (owed > 0) cents = owed;
    }
}

MissionObjective::Status ObjPay::step(double /*dt*/) {
    if (paid) return Status::DONE;
    if (!service() || !run()) return Status::RUNNING;
    if (cents > 0) {
        // Taken only when the wallet holds it all.
        if (service()->money() < cents || !service()->spend(cents, text_of(params(), "libelle", "mission"))) {
            return Status::RUNNING;
        }
    }
    // Set once the money is taken, so a further step cannot charge again.
    paid = true;
    run()->facts["paye"] = whole_of(run()->facts, "paye") + cents;
    return Status::DONE;
}

std::string ObjPay::progress() const {
    std::string text = MissionObjective::progress();
    if (text.empty()) {
        text = words("payer", {euros(*this, cents)});
    } else if (find_key(params(), "compte")) {
        text += " : " + euros(*this, cents);
    }
    const int64_t held = service() ? service()->money() : 0;
    // With 500 held of 1200, the text says 700 are missing.
    if (!paid && held < cents) return words("payer.manque", {text, euros(*this, cents - held)});
    return text;
}

}  // namespace game::missions
