#pragma once
// What the building data targets share: the world's reference at the centre of Nantes, and the
// input written as a data file, gzip-compressed unless it already is a gzip stream (so that the
// fuzzer reaches both the JSON reader and the stream reader).

#include <string>
#include <string_view>

#include "engine/io/compression.h"
#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

inline void set_up_building_data() {
    set_up();
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.5536, 47.2184));
}

inline void write_gz_input(std::string_view relative, std::string_view bytes) {
    const bool gzip = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
    (void)write(std::string(relative), gzip ? std::string(bytes) : engine::io::gzip_compress(bytes, 1));
}

}  // namespace fuzz
