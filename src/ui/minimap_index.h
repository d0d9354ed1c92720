#pragma once
// MinimapIndex: reads the map index texture (data/minimap/nantes_minimap.png, one 8-bit value per
// texel in the "pair_coverage_v1" encoding, carried by the image's first channel) and its
// placement file (nantes_minimap.json); the minimap's shader (MinimapShader) colours the texels.
// An unreadable file warns "Minimap : <path> illisible" once and gives nothing (the image) or the
// default placement (the file).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/image.h"
#include "engine/map/map_index.h"
#include "engine/io/json_file.h"

namespace game {

struct MinimapPlacement {
    glm::ivec2 tile_min{0, 0};  // map tile (column, row) of the texture's top-left corner
    double px_per_tile = 256.0;  // texels per map tile along each axis
};

class MinimapIndex {
public:
    static constexpr const char* MAP_TEXTURE = engine::map::MAP_INDEX_IMAGE;        // in the data folder
    static constexpr const char* MAP_META_PATH = engine::map::MAP_INDEX_PLACEMENT;  // in the data folder
    static constexpr int MAX_SIDE = 16384;  // texels, the largest image the canvas takes

    // The placement a JSON value gives; nullopt when it is not an object. A key that is missing
    // or of the wrong type keeps its default.
    [[nodiscard]] static std::optional<MinimapPlacement> parse_placement(const engine::io::Json& json);
    // The placement of a file, or the defaults with the warning.
    [[nodiscard]] static MinimapPlacement read_placement(const std::filesystem::path& path);
    // The index values (one byte per texel, rows top first) of PNG bytes; nullopt when they are
    // no readable PNG or the image is larger than MAX_SIDE.
    [[nodiscard]] static std::optional<engine::io::Image> decode_index(std::string_view png_bytes);
    // The same from a file, with the warning on failure.
    [[nodiscard]] static std::optional<engine::io::Image> read_index(const std::filesystem::path& path);

private:
    static void warn_unreadable(const std::filesystem::path& path);
};

}  // namespace game
