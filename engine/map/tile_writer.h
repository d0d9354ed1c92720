#pragma once
// Encodes TileData into a prepared map tile file (the inverse of tile_reader.h). The bytes
// depend only on the data: the same tile always gives the same file.

#include <string>

#include "engine/map/tile_data.h"

namespace engine::map {

// The body before compression; empty when a value lies outside the format's range (a
// position or height that is not finite or beyond TILE_MAX_CM) or its texts exceed
// tile_text_budget().
[[nodiscard]] std::string encode_tile_body(const TileData& tile);
// The whole file: id, version and the zstd-compressed body; empty when the body is refused,
// larger than a reader accepts (TILE_MAX_BODY_BYTES) or cannot be compressed.
[[nodiscard]] std::string encode_tile_file(const TileData& tile);

}  // namespace engine::map
