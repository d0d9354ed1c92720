// The street dressing point sets: any "furniture/street_lamps.json" loads without a fault; every
// record indexed lies in the cell it is filed under, and a rectangle round it finds it.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "src/systems/furniture_data.h"
#include "tests/fuzz/building_data_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_building_data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::FurnitureData;
    (void)fuzz::write("furniture/street_lamps.json", std::string(fuzz::bytes_of(data, size)));
    FurnitureData::clear();
    const FurnitureData::SetRef set = FurnitureData::get_set(FurnitureData::LAMPS);
    if (!set) return 0;
    if (set->positions.size() != set->count) fuzz::broken("positions manquantes");
    if (!set->values.empty() && set->values.size() != set->count * set->fields.size()) fuzz::broken("valeurs tronquées");
    for (std::size_t i = 0; i < set->count && i < 64; ++i) {
        for (std::size_t f = 0; f < set->fields.size() + 1; ++f) (void)set->value(i, f);
        const glm::dvec2 p = set->positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const auto found = FurnitureData::in_rect(set.get(), {p.x - 1.0, p.y - 1.0, 2.0, 2.0});
        if (std::find(found.begin(), found.end(), static_cast<std::uint32_t>(i)) == found.end()) fuzz::broken("point perdu");
        if (!FurnitureData::has_near(set.get(), p, 0.0)) fuzz::broken("point pas trouvé");
    }
    return 0;
}
