/*
 * Turns the bytes of the index image and of its JSON placement into values the minimap can use.
 * Each reader loads a file and passes the content to its parsing or decoding counterpart, which
 * reports failure as nullopt without logging; the warning comes from the readers. A failed
 * placement becomes the defaults, while a failed image stays nullopt for the caller to handle.
 */
#include "src/ui/minimap_index.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"

namespace game {

std::optional<MinimapPlacement> MinimapIndex::parse_placement(const engine::io::Json& json) {
    if (!json.is_object()) return std::nullopt;
    MinimapPlacement placement;
    const auto tile = json.find("tile_min");
    if (tile != json.end() && tile->is_array() && tile->size() == 2 && (*tile)[0].is_number_integer() &&
        (*tile)[1].is_number_integer()) {
        placement.tile_min = {(*tile)[0].get<int>(), (*tile)[1].get<int>()};
    }
    const auto px = json.find("px_per_tile");
    if (px != json.end() && px->is_number()) {
        const double v = px->get<double>();
        // Zero, negative and non-finite scales leave the default in place, so the result is always
        // finite and above zero.
        if (std::isfinite(v) && v > 0.0) placement.px_per_tile = v;
    }
    return placement;
}

MinimapPlacement MinimapIndex::read_placement(const std::filesystem::path& path) {
    const std::optional<std::string> text = engine::io::read_file(path);
    if (text) {
        const engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
        if (parsed.value) {
            if (const auto placement = parse_placement(*parsed.value)) return *placement;
        }
    }
    // A file that cannot be read, broken JSON and a root that is not an object all end here.
    warn_unreadable(path);
    return {};
}

std::optional<engine::io::Image> MinimapIndex::decode_index(std::string_view png_bytes) {
    std::optional<engine::io::Image> image = engine::io::try_decode_png(png_bytes, 0);
    // The sides are bounded before the copy below is sized, which keeps it to at most 16384 x
    // 16384 = 268435456 bytes.
    if (!image || !image->is_valid() || image->width > MAX_SIDE || image->height > MAX_SIDE) return std::nullopt;
    if (image->channels == 1) return image;
    // The value rides in the first channel; the others are dropped.
    engine::io::Image index{image->width, image->height, 1, {}};
    const size_t texels = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    index.bytes.resize(texels);
    // With 3 interleaved channels, texel 2 is read from byte 6.
    for (size_t i = 0; i < texels; ++i) index.bytes[i] = image->bytes[i * static_cast<size_t>(image->channels)];
    return index;
}

std::optional<engine::io::Image> MinimapIndex::read_index(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = engine::io::read_file(path);
    std::optional<engine::io::Image> index = bytes ? decode_index(*bytes) : std::nullopt;
    if (!index) warn_unreadable(path);
    return index;
}

void MinimapIndex::warn_unreadable(const std::filesystem::path& path) {
    engine::log::warning("Minimap", engine::format("%s illisible", path.string().c_str()));
}

}  // namespace game
