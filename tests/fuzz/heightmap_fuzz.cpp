// The heightmap's metadata and samples: any pair loads or is refused without a fault, and
// heights can be asked anywhere.

#include <cstdint>
#include <limits>

#include "src/systems/terrain_manager.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::TerrainManager;
    // Only the first NUL cuts: the metadata ends there and the samples keep their own zero bytes.
    // An input without a NUL leaves the sample file empty.
    const std::vector<std::string_view> files = fuzz::parts(fuzz::bytes_of(data, size), 2);
    (void)fuzz::write("terrain/heightmap_5m_metadata.json", files[0]);
    (void)fuzz::write("terrain/heightmap_5m.raw", files[1]);
    TerrainManager::clear();
    (void)TerrainManager::load_heightmap(fuzz::scratch() / "terrain");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The load's result is ignored, so heights are asked after a refusal too. The last two points
    // try a NaN longitude and values that are finite yet far beyond any integer index.
    for (const glm::dvec2 gps : {glm::dvec2(-1.558, 47.213), glm::dvec2(-1.6, 47.2), glm::dvec2(0.0, 0.0),
                                 glm::dvec2(nan, 47.2), glm::dvec2(-1e300, 1e300)}) {
        (void)TerrainManager::get_height_at_gps(gps.x, gps.y);
    }
    (void)TerrainManager::get_stats();
    TerrainManager::clear();
    return 0;
}
