// The map's street file: any "tiles3d/streets.json" reads without a fault and
// in bounded time; every way it holds answers tags that are a dictionary, and
// the bus lane drawn from them stays on the way's own carriageway.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "src/bus/bus_route.h"
#include "src/systems/map_streets.h"
#include "src/systems/street_tags.h"
#include "src/traffic/lane_fit.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::MapStreets;
    const std::string_view bytes = fuzz::bytes_of(data, size);
    (void)fuzz::write(std::string(MapStreets::FILE), bytes);
    const auto streets = MapStreets::load(engine::os::Folders::data_dir() / MapStreets::FILE);
    if (!streets) fuzz::broken("pas de source de rues");

    // The ids asked: a few fixed ones and the first element of every row of the input that
    // reads as one.
    std::vector<int64_t> ways = {0, 1, -1, 26411512, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
    const engine::io::JsonParse parsed = engine::io::try_parse_json(bytes);
    const bool rows = parsed.value && parsed.value->is_object() && parsed.value->contains("ways");
    if (rows && (*parsed.value)["ways"].is_array()) {
        for (const engine::io::Json& row : (*parsed.value)["ways"]) {
            if (row.is_array() && !row.empty() && row[0].is_number_integer()) ways.push_back(row[0].get<int64_t>());
            if (ways.size() > 64) break;
        }
    }
    game::LaneFit::clear();
    game::StreetTags::set_source(streets);
    for (const int64_t way : ways) {
        const engine::io::Json tags = game::StreetTags::tags_of(way);
        if (!tags.is_object()) fuzz::broken("étiquettes hors dictionnaire");
        if (streets->holds_way(way) && !streets->tags_of(way).is_object()) fuzz::broken("voie tenue sans dictionnaire");
        const game::LaneProfile p = game::StreetTags::profile(tags);
        if (!std::isfinite(p.width) || p.width < 0.0 || p.lanes < 1) fuzz::broken("profil de rue impossible");
        for (const bool reversed : {false, true}) {
            for (const int side : {0, -1}) {
                const double off = game::BusRoute::lane_offset(tags, reversed, side);
                if (!std::isfinite(off) || std::abs(off) > p.width / 2.0 + 1e-9) fuzz::broken("bus hors de la chaussée");
            }
        }
        const double drawn = game::LaneFit::drawn_width(way);
        if (std::isnan(drawn) || drawn < 0.0) fuzz::broken("largeur dessinée impossible");
    }
    game::LaneFit::clear();
    return 0;
}
