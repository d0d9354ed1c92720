// Tile files and bare bodies: any input is read without a fault, and whatever is read can be
// written again, read back, and written to the same bytes.

#include <cstdint>

#include "engine/map/tile_reader.h"
#include "engine/map/tile_writer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void round_trip(const engine::map::TileData& tile) {
    const std::string body = engine::map::encode_tile_body(tile);
    if (body.empty()) fuzz::broken("une tuile lue ne s'écrit pas");
    const std::optional<engine::map::TileData> again = engine::map::decode_tile_body(body);
    if (!again) fuzz::broken("une tuile écrite ne se relit pas");
    if (engine::map::encode_tile_body(*again) != body) fuzz::broken("la tuile relue s'écrit autrement");
    if (engine::map::decode_tile_file(engine::map::encode_tile_file(tile)).has_value() != true)
        fuzz::broken("le fichier d'une tuile lue ne se relit pas");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    if (const auto tile = engine::map::decode_tile_file(input)) round_trip(*tile);
    if (const auto tile = engine::map::decode_tile_body(input)) round_trip(*tile);
    return 0;
}
