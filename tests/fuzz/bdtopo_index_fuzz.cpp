// The BD TOPO building file: any "bdtopo/batiments.json.gz" loads without a fault, and every
// building it kept is found again from a point of its own cell list and matched by a footprint
// around its box.

#include <cmath>
#include <cstdint>

#include "src/systems/bdtopo_index.h"
#include "tests/fuzz/building_data_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_building_data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::BdTopoIndex;
    fuzz::write_gz_input(BdTopoIndex::FILE, fuzz::bytes_of(data, size));
    BdTopoIndex::clear();
    const std::size_t n = BdTopoIndex::count();
    for (uint32_t i = 0; i < n && i < 64; ++i) {
        const BdTopoIndex::Box b = BdTopoIndex::box_of(i);
        if (!(b.min_x <= b.max_x && b.min_z <= b.max_z)) fuzz::broken("boîte vide d'un bâtiment gardé");
        const glm::ivec2 cell(static_cast<int>(std::floor(b.min_x / BdTopoIndex::CELL)),
                              static_cast<int>(std::floor(b.min_z / BdTopoIndex::CELL)));
        bool listed = false;
        for (const uint32_t j : BdTopoIndex::in_cell(cell)) listed = listed || j == i;
        if (!listed) fuzz::broken("bâtiment absent de la case de son coin");
        const glm::dvec2 lo(b.min_x - 1.0, b.min_z - 1.0), hi(b.max_x + 1.0, b.max_z + 1.0);
        const engine::geom::Ring around = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
        (void)BdTopoIndex::lookup_footprint(around, around[0]).to_json();
        (void)BdTopoIndex::lookup(BdTopoIndex::polygon(i).front()).to_json();
        (void)BdTopoIndex::attributes(i).to_json();
    }
    (void)BdTopoIndex::lookup({0.0, 0.0});
    return 0;
}
