/*
 * Names raster map tiles on disk and on a server, and fetches them one at a time. A download goes
 * through a strict order: build the address, get the bytes within the limits, check them as a PNG,
 * and only then write the file. Each step that fails ends it with false, so a bad reply never
 * replaces an existing tile.
 */
#include "src/systems/raster_tiles.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/atomic_file.h"
#include "engine/os/folders.h"
#include "src/services/settings_manager.h"

namespace game {

namespace {

constexpr std::string_view PNG_SIGNATURE{"\x89PNG\r\n\x1a\n", 8};

// Reads four bytes, highest first: 00 00 01 00 gives 256. The cast to unsigned char comes first
// because a plain char may be signed, and bytes from 0x80 up would then spread ones over the
// higher bits. The caller must make sure that at + 3 is inside the view.
uint32_t be32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

}  // namespace

std::string RasterTiles::file_name(RasterTileId id) { return engine::format("tile_%d_%d_%d.png", id.zoom, id.x, id.y); }

std::filesystem::path RasterTiles::user_path(RasterTileId id) {
    return engine::os::Folders::user_dir() / FOLDER / file_name(id);
}

std::filesystem::path RasterTiles::packed_path(RasterTileId id) {
    return engine::os::Folders::data_dir() / FOLDER / file_name(id);
}

std::optional<engine::io::HttpUrl> RasterTiles::tile_url(std::string_view server, RasterTileId id) {
    std::optional<engine::io::HttpUrl> url = engine::io::parse_http_url(server);
    if (!url) return std::nullopt;
    while (!url->path.empty() && url->path.back() == '/') url->path.pop_back();
    // Trailing slashes were removed above, so the bases "/base" and "/base//" both give
    // "/base/16/5/7.png" for zoom 16, x 5, y 7.
    url->path += engine::format("/%d/%d/%d.png", id.zoom, id.x, id.y);
    return url;
}

std::string RasterTiles::configured_server(const engine::SceneTree& tree) {
    const SettingsManager* settings = tree.service<SettingsManager>(SettingsManager::NODE_NAME).get();
    // A missing settings service reads the same as an unset key: an empty server name.
    if (!settings) return {};
    return settings->config.get_text(SETTINGS_SECTION, SETTINGS_KEY, "");
}

// The minimum of 33 bytes is the signature (8) plus a whole header chunk: length (4), type (4),
// data (13) and checksum (4). This also keeps the two size reads below within bounds.
std::optional<engine::io::Image> RasterTiles::check_png(std::string_view bytes, std::string_view what) {
    // Signature, then the header chunk's size before paying for a decode.
    if (bytes.size() < 33 || bytes.substr(0, 8) != PNG_SIGNATURE || bytes.substr(12, 4) != "IHDR") {
        engine::log::warning("GroundTile", "pas une image PNG : " + std::string(what));
        return std::nullopt;
    }
    const uint32_t w = be32(bytes, 16);
    const uint32_t h = be32(bytes, 20);
    if (w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE) {
        engine::log::warning("GroundTile", engine::format("image de %ux%u refusée : %s", w, h, std::string(what).c_str()));
        return std::nullopt;
    }
    std::optional<engine::io::Image> image = engine::io::decode_png(bytes, "GroundTile", what, 4);
    // The decoder must agree with the header that passed the size limit. That limit also makes the
    // casts to int lossless.
    if (image && (image->width != static_cast<int>(w) || image->height != static_cast<int>(h))) return std::nullopt;
    return image;
}

bool RasterTiles::download(std::string_view server, RasterTileId id, const std::filesystem::path& dest,
                           const RasterFetchLimits& limits) {
    const std::optional<engine::io::HttpUrl> url = tile_url(server, id);
    if (!url) {
        engine::log::warning("GroundTile", "adresse du serveur de tuiles refusée : " + std::string(server));
        return false;
    }
    const engine::io::HttpResult got = engine::io::http_get(*url, {.max_bytes = limits.max_bytes, .timeout_ms = limits.timeout_ms});
    const std::string what = url->host + url->path;
    if (!got.ok) {
        engine::log::warning("GroundTile", "téléchargement refusé (" + got.error + ") : " + what);
        return false;
    }
    if (!check_png(got.body, what)) return false;
    return engine::io::write_file_atomic(dest, got.body, "GroundTile");
}

}  // namespace game
