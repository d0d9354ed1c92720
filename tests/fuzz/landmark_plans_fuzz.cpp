// Landmark plans and data places: any plan file and any data-place row are read without a fault;
// a plan's footprints, annexes and ground cuts come out as finite world points, every cut answers
// a finite floor at any point, and the table's colours read as colours or not at all.
// Input: the plan, a NUL, the data-place row.

#include <cmath>
#include <cstdint>

#include "engine/map/map_coords.h"
#include "src/decor/landmarks.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/landmark_registry.h"
#include "src/systems/terrain_manager.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A flat 2 × 2 heightmap over the city, 20 m everywhere, so that ground cuts are made.
void write_flat_terrain() {
    const std::string dir(game::TerrainManager::HEIGHTMAP_DIR);
    fuzz::write(dir + "/heightmap_25m_metadata.json",
                R"({"width": 2, "height": 2, "resolution_m": 25, "min_elevation": 0.0, "max_elevation": 100.0,
                    "bbox": {"min_lon": -1.70, "max_lon": -1.40, "min_lat": 47.10, "max_lat": 47.30}})");
    const std::string sample = {static_cast<char>(0x33), static_cast<char>(0x33)};
    fuzz::write(dir + "/heightmap_25m.raw", sample + sample + sample + sample);
    (void)game::TerrainManager::load_heightmap(fuzz::scratch() / dir);
}

bool finite(glm::dvec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.5536, 47.2184));
    write_flat_terrain();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::LandmarkExclusions;
    const std::vector<std::string_view> input = fuzz::parts(fuzz::bytes_of(data, size), 2);
    fuzz::write("landmarks/essai.json", input[0]);
    fuzz::write("landmarks/lieux/essai.json", input[1]);

    const engine::io::JsonParse plan = engine::io::try_parse_json(input[0]);
    if (plan.value) {
        for (const glm::dvec2 p : LandmarkExclusions::outline_to_world(*plan.value)) {
            if (!finite(p)) fuzz::broken("point d'emprise non fini");
        }
        for (const auto& ring : LandmarkExclusions::annexes_to_world(*plan.value)) {
            for (const glm::dvec2 p : ring) {
                if (!finite(p)) fuzz::broken("point d'annexe non fini");
            }
        }
        for (const auto& cut : LandmarkExclusions::cuts_to_world(*plan.value)) {
            for (const glm::dvec2 p : {cut->rect.min, cut->rect.max, cut->origin, glm::dvec2(0.0), glm::dvec2(1e7, -1e7)}) {
                if (!std::isfinite(LandmarkExclusions::cut_floor_at(*cut, p))) fuzz::broken("plancher de coupe non fini");
            }
        }
        (void)game::Landmarks::osm_id_of_plan(*plan.value);
    }

    LandmarkExclusions::clear();
    const glm::dvec2 at(3.0, -4.0);
    (void)LandmarkExclusions::contains(at);
    double floor = 0.0;
    (void)LandmarkExclusions::first_cut_floor(at, floor);
    (void)LandmarkExclusions::graded_floor_at(at);
    (void)LandmarkExclusions::in_ground_cut(at);
    (void)LandmarkExclusions::cut_ground_height(at, 20.0, 5.0, LandmarkExclusions::cuts());

    for (game::LandmarkRow& row : game::LandmarkRegistry::data_places(fuzz::scratch() / "landmarks/lieux")) {
        for (auto it = row.begin(); it != row.end(); ++it) (void)game::LandmarkRegistry::color_of(it.value());
        (void)game::Landmarks::osm_id(row);
    }
    LandmarkExclusions::clear();
    return 0;
}
