#pragma once
// What the targets of the city's transit and pedestrian files share: the scratch data folder
// with a place and the demo city's play zone, the terrain's reference on it, and the input read
// as JSON the way the game reads its data files.

#include <optional>
#include <string_view>

#include "engine/io/json_file.h"
#include "engine/map/map_coords.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

inline constexpr std::string_view DEMO_ZONE =
    R"({"tiles": {"min_x": 32476, "min_y": 22988, "max_x": 32490, "max_y": 23005}, "extra_tiles": [],
        "reference": {"lon": -1.558, "lat": 47.213}})";

// set_up(), then the place, the play zone and the terrain's reference of the demo city.
inline void set_up_city() {
    set_up();
    write_place();
    (void)write("zone.json", DEMO_ZONE);
    game::PlayZone::set_data(engine::io::Json::parse(DEMO_ZONE));
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
}

// The input parsed by the game's bounded JSON reader; nullopt when it is not JSON.
inline std::optional<engine::io::Json> json_of(std::string_view bytes) { return engine::io::try_parse_json(bytes).value; }

}  // namespace fuzz
