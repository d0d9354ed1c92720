// The passage file: any "buildings/passages.json.gz" loads without a fault; a footprint's
// openings are of 3 m² at least and lie within it.

#include <cstdint>

#include "src/systems/building_passages.h"
#include "tests/fuzz/building_data_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_building_data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::BuildingPassages;
    // The file is written before clear() and the queries come after both, so that they answer for
    // this input rather than the one before.
    fuzz::write_gz_input(BuildingPassages::FILE, fuzz::bytes_of(data, size));
    BuildingPassages::clear();
    (void)BuildingPassages::count();
    const glm::dvec2 origin(-40.0, 25.0);
    // An L-shaped ring, 30 × 10 plus 18 × 8 (444 m²), in coordinates of its own; the origin is
    // passed beside it, never added to its points.
    const engine::geom::Ring footprint = {{0.0, 0.0}, {30.0, 0.0}, {30.0, 18.0}, {12.0, 18.0}, {12.0, 10.0}, {0.0, 10.0}};
    // Openings are compared with the bounding box, so a corner in the notch, such as (5, 15),
    // passes.
    const engine::geom::Rect2 box = engine::geom::bounds_of(footprint).grown(0.01);
    (void)BuildingPassages::whole_for(footprint, origin);
    (void)BuildingPassages::under_roof(origin);
    for (const BuildingPassages::Opening& o : BuildingPassages::openings_for(footprint, origin)) {
        // The area is signed: a ring wound the negative way fails here as a tiny one does.
        if (engine::geom::signed_area(o.poly) < BuildingPassages::MIN_AREA - 1e-6) fuzz::broken("ouverture trop petite");
        for (const glm::dvec2 p : o.poly) {
            if (!box.contains(p)) fuzz::broken("ouverture hors de l'emprise");
        }
    }
    return 0;
}
