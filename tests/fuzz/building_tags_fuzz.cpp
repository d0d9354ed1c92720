// The façade file: any "buildings/facades.json.gz" loads without a fault; every shop a
// rectangle answers lies in it, min included and max excluded, and two rectangles side by side
// share none.

#include <cstdint>

#include "src/systems/building_tags.h"
#include "tests/fuzz/building_data_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_building_data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::BuildingTags;
    fuzz::write_gz_input(BuildingTags::FILE, fuzz::bytes_of(data, size));
    BuildingTags::clear();
    const engine::geom::Rect2 west{{-2000.0, -2000.0}, {0.0, 2000.0}}, east{{0.0, -2000.0}, {2000.0, 2000.0}};
    std::size_t split = 0;
    for (const engine::geom::Rect2& r : {west, east}) {
        for (const BuildingTags::Shop& s : BuildingTags::shops_in(r)) {
            if (!(s.pos.x >= r.min.x && s.pos.x < r.max.x && s.pos.y >= r.min.y && s.pos.y < r.max.y)) fuzz::broken("boutique hors du rectangle");
            if (s.kind < BuildingTags::SHOP_NONE || s.kind > BuildingTags::SHOP_VACANT) fuzz::broken("code de boutique inconnu");
            ++split;
        }
    }
    if (BuildingTags::shops_in({west.min, east.max}).size() != split) fuzz::broken("boutique comptée deux fois ou perdue");
    const engine::io::Json& a = BuildingTags::lookup({0.0, 0.0});
    if (!a.is_object()) fuzz::broken("attributs qui ne sont pas un dictionnaire");
    (void)engine::io::dump_json(a);
    (void)BuildingTags::attribute_set_count();
    return 0;
}
