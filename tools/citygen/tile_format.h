#pragma once
// The prepared map tile file: a 16-bit id and an 8-bit version, then a zstd-compressed body.
// docs/tile_format.md describes every field; this header holds what a reader needs to know
// about the file as a whole. Nothing here depends on the generator.

#include <cstdint>
#include <string>

namespace citygen {

// First two bytes of every prepared tile file (little-endian): "BT".
inline constexpr std::uint16_t TILE_FILE_ID = 0x5442;
// Third byte: the body layout. A reader refuses any other value.
inline constexpr std::uint8_t TILE_FILE_VERSION = 1;
// Web-Mercator zoom of the tiles.
inline constexpr int TILE_ZOOM = 16;
// Edge of a zoom-16 Web-Mercator tile at the equator, in metres (2 pi 6378137 / 2^16).
inline constexpr double MERCATOR_TILE_EDGE_M = 611.49622628141;
// Edge of a tile in world metres: the Mercator edge times cos(47.2130 deg), the latitude of
// the city's reference point, so that one world metre is one metre on the ground in Nantes.
inline constexpr double TILE_SIZE_M = 415.37398215778546;

// "tile_16_32485_22993.twm": the file name of a tile, under the folder "twm".
[[nodiscard]] std::string tile_file_name(int zoom, int x, int y);

}  // namespace citygen
