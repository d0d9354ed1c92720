#pragma once
// Reads one prepared map tile file into TileData. Safe on any input: a short, damaged or
// foreign file gives nullopt and a warning "TileReader : ...", never a crash. Thread-safe
// (no shared state), so the map streaming component calls it from its worker threads.

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/map/tile_data.h"
#include "engine/map/tile_format.h"

namespace engine::map {

// The whole file: id, version, then the compressed body. `what` names the source in warnings.
[[nodiscard]] std::optional<TileData> decode_tile_file(std::string_view file_bytes,
                                                       std::string_view what = "tuile");
// The body once decompressed (what follows the id and the version), of the layout `version`.
[[nodiscard]] std::optional<TileData> decode_tile_body(std::string_view body, std::string_view what = "tuile",
                                                       std::uint8_t version = TILE_FILE_VERSION);
// Reads and decodes a file; a missing file gives nullopt without a warning.
[[nodiscard]] std::optional<TileData> read_tile_file(const std::filesystem::path& path);

}  // namespace engine::map
