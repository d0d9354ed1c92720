#pragma once
// The prepared map tile file: a 16-bit id and an 8-bit version, then a zstd-compressed body.
// docs/tile_format.md describes every field; this header holds what a reader needs to know
// about the file as a whole.

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::map {

// First two bytes of every prepared tile file (little-endian): "BT".
inline constexpr std::uint16_t TILE_FILE_ID = 0x5442;
// Third byte: the body layout, the one a writer writes. A reader also reads the bodies of
// TILE_FILE_OLDEST_VERSION and later (the first version has no furniture section) and refuses
// any other value.
inline constexpr std::uint8_t TILE_FILE_VERSION = 2;
inline constexpr std::uint8_t TILE_FILE_OLDEST_VERSION = 1;

// Every centimetre value of a body (positions, heights, levels, depths) lies within
// ±TILE_MAX_CM: 80 km, far beyond any tile, and exact to the centimetre through the 32-bit
// reals of TileData. A writer refuses a value outside it; a reader refuses the tile.
inline constexpr std::int64_t TILE_MAX_CM = 8'000'000;
// Most bytes a body may take once decompressed: a tile of the centre takes a few hundred KB.
inline constexpr std::size_t TILE_MAX_BODY_BYTES = std::size_t{4} << 20;

// Most bytes of text the features of a tile may take from its string table, for a body of
// `body_bytes`: an entry referenced over and over would otherwise let a small file expand
// into gigabytes. The demo city's tiles take under half their body's size. A writer refuses a
// tile beyond it, a reader refuses the file.
[[nodiscard]] constexpr std::size_t tile_text_budget(std::size_t body_bytes) {
    return 16 * body_bytes + (std::size_t{64} << 10);
}

// "tile_16_32485_22993.twm": the file name of a tile, under the folder "twm".
[[nodiscard]] std::string tile_file_name(int zoom, int x, int y);

}  // namespace engine::map
