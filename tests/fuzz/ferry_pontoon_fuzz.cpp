// The pontoons of the ferry line file: any stop record gives a plan without a fault, and the
// walkways and railings meshed from it stay bounded.

#include <cstdint>

#include <glm/geometric.hpp>

#include "src/navibus/ferry_mesher.h"
#include "src/navibus/ferry_pontoon_plan.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_city();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::FerryPontoonPlan;
    const auto file = fuzz::json_of(fuzz::bytes_of(data, size));
    // The order counts: contains() must hold before the const [] lookup, which may not be given a
    // missing key, and items() is then walked only on an object.
    if (!file || !file->is_object() || !file->contains("stops") || !(*file)["stops"].is_object()) return 0;
    for (const auto& item : (*file)["stops"].items()) {
        const FerryPontoonPlan plan = FerryPontoonPlan::from_dict(item.key(), item.value(), {});
        // A skipped plan promises nothing about its sizes or spans, so none of them are checked.
        if (plan.skipped) continue;
        // Written as a negated "within the cap" because a NaN compares false: it fails here, where
        // a plain "greater than" would let it through.
        if (!(plan.half_length <= FerryPontoonPlan::MAX_HALF && plan.half_width <= FerryPontoonPlan::MAX_HALF)) {
            fuzz::broken("flotteur plus grand que le plafond");
        }
        for (const game::FerrySpan& s : plan.spans) {
            const double run = glm::length(s.b - s.a);
            if (!(run <= FerryPontoonPlan::MAX_SPAN)) fuzz::broken("passerelle plus longue que le plafond");
            // broken() does not return, so post_count() is only asked about a length already known
            // to be a number within MAX_SPAN.
            if (game::FerryMesher::post_count(static_cast<float>(run)) > game::FerryMesher::MAX_POSTS) fuzz::broken("trop de poteaux");
        }
        (void)plan.shelter_position();
        (void)plan.pole_position();
    }
    return 0;
}
