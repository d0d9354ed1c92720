// The zone file: any "zone.json" reads without a fault and in bounded time, and the tiles,
// holes and world queries it gives agree with one another.

#include <cmath>
#include <cstdint>
#include <limits>

#include "src/systems/play_zone.h"
#include "tests/fuzz/fuzz_support.h"

// Stores the fuzz input as the zone file, drops the zone held in PlayZone's static state, then
// checks its answers against each other: the tile list against the count and the membership test,
// the holes against membership. Setup runs once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::PlayZone;
    (void)fuzz::write(PlayZone::FILE_NAME, fuzz::bytes_of(data, size));
    // Has to follow the write: otherwise the queries could still answer from the previous input's
    // zone.
    PlayZone::clear();
    const std::vector<glm::ivec2> tiles = PlayZone::tiles();
    if (static_cast<int>(tiles.size()) != PlayZone::tile_count()) fuzz::broken("tiles() et tile_count() diffèrent");
    for (const glm::ivec2 t : tiles) {
        if (!PlayZone::has_tile(t.x, t.y)) fuzz::broken("une tuile de tiles() n'est pas dans la zone");
    }
    for (const game::TileRect& h : PlayZone::holes()) {
        if (PlayZone::has_tile(h.x, h.y)) fuzz::broken("un trou couvre une tuile de la zone");
    }
    // Points that are not finite, or too large for a tile number, only have to return; their
    // answers are not compared.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const glm::dvec2 xz : {glm::dvec2(0.0, 0.0), glm::dvec2(1234.5, -987.0), glm::dvec2(nan, 0.0),
                                glm::dvec2(inf, -inf), glm::dvec2(1e300, 1e300)}) {
        (void)PlayZone::in_hole_world(xz);
    }
    (void)PlayZone::reference_tile();
    (void)PlayZone::gps_rect();
    if (std::isnan(PlayZone::reach_m())) fuzz::broken("portée NaN");
    (void)PlayZone::sample_tiles(5);
    return 0;
}
