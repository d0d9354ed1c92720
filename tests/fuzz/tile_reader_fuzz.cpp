// Tile files and bare bodies: any input is read without a fault, and whatever is read can be
// written again, read back, and written to the same bytes.

#include <cstdint>

#include "engine/map/tile_format.h"
#include "engine/map/tile_reader.h"
#include "engine/map/tile_writer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Bytes of text the features take from the string table.
std::size_t text_bytes(const engine::map::TileData& t) {
    std::size_t n = 0;
    for (const auto& b : t.buildings) n += b.name.size();
    for (const auto& a : t.areas) n += a.name.size();
    for (const auto& r : t.roads) n += r.name.size() + r.surface.size();
    for (const auto& w : t.water) n += w.body.size() + w.kind.size();
    for (const auto& p : t.pitches) n += p.sport.size() + p.name.size() + p.surface.size();
    return n;
}

void round_trip(const engine::map::TileData& tile) {
    const std::string body = engine::map::encode_tile_body(tile);
    if (body.empty()) {
        // Written again without the unused texts of the table, a body can shrink below what
        // its texts need; under the smallest budget of all the writer must take it.
        if (text_bytes(tile) <= engine::map::tile_text_budget(0)) fuzz::broken("une tuile lue ne s'écrit pas");
        return;
    }
    const std::optional<engine::map::TileData> again = engine::map::decode_tile_body(body);
    if (!again) fuzz::broken("une tuile écrite ne se relit pas");
    if (engine::map::encode_tile_body(*again) != body) fuzz::broken("la tuile relue s'écrit autrement");
    if (!engine::map::decode_tile_file(engine::map::encode_tile_file(tile)))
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
