#pragma once
// RasterTiles: where the published raster map images of the ground tiles are found, and how
// one is fetched from the raster tile server named in the settings. A fetched image is checked
// (PNG signature, size, decoding) before it is written, atomically, to the user copy.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/http_get.h"
#include "engine/io/image.h"

namespace engine {
class SceneTree;
}

namespace game {

struct RasterTileId {
    int zoom = 16;
    int x = 0;
    int y = 0;
};

struct RasterFetchLimits {
    std::size_t max_bytes = std::size_t{1} << 20;  // largest image accepted
    int timeout_ms = 15000;                        // the whole download
};

class RasterTiles {
public:
    static constexpr const char* FOLDER = "tiles3d/raster";  // in the user and the data folders
    static constexpr int MAX_SIDE = 1024;                   // px, largest tile image side
    // The settings file's key naming the server ("http://host:port/base"); empty: no download.
    static constexpr const char* SETTINGS_SECTION = "carte";
    static constexpr const char* SETTINGS_KEY = "serveur_raster";

    // "tile_%d_%d_%d.png" of zoom, x and y.
    [[nodiscard]] static std::string file_name(RasterTileId id);
    [[nodiscard]] static std::filesystem::path user_path(RasterTileId id);
    [[nodiscard]] static std::filesystem::path packed_path(RasterTileId id);
    // The tile's address on the server: its base path, then zoom, x and y joined by "/" and ".png".
    [[nodiscard]] static std::optional<engine::io::HttpUrl> tile_url(std::string_view server, RasterTileId id);
    // The server the settings name, "" when none.
    [[nodiscard]] static std::string configured_server(const engine::SceneTree& tree);

    // The image, when `bytes` are a PNG of 1..MAX_SIDE px a side that decodes.
    [[nodiscard]] static std::optional<engine::io::Image> check_png(std::string_view bytes, std::string_view what);
    // Downloads the tile, checks it and writes it to `dest`; blocking, for a worker. False with
    // a warning, `dest` untouched, on any failure.
    [[nodiscard]] static bool download(std::string_view server, RasterTileId id, const std::filesystem::path& dest,
                                       const RasterFetchLimits& limits = {});
};

}  // namespace game
