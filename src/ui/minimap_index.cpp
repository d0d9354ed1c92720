#include "src/ui/minimap_index.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "src/ui/minimap_math.h"

namespace game {
namespace {

// Ground classes of the map index, numbered as the city generator writes them (docs/map_index.md): the
// colours are the map's own palette by day; the disk darkens them at night.
constexpr std::array<std::array<uint8_t, 4>, 8> CLASS_COLORS{{
    {222, 216, 200, 255},  // 0 open ground
    {252, 252, 248, 255},  // 1 road
    {205, 200, 192, 255},  // 2 pavement and squares
    {176, 164, 150, 255},  // 3 building
    {118, 170, 214, 255},  // 4 water
    {168, 204, 140, 255},  // 5 park and greenery
    {160, 152, 160, 255},  // 6 railway and tram tracks
    {214, 210, 204, 255},  // 7 open-air car parks
}};

}  // namespace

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
    warn_unreadable(path);
    return {};
}

std::optional<engine::io::Image> MinimapIndex::decode_index(std::string_view png_bytes) {
    std::optional<engine::io::Image> image = engine::io::try_decode_png(png_bytes, 0);
    if (!image || !image->is_valid() || image->width > MAX_SIDE || image->height > MAX_SIDE) return std::nullopt;
    if (image->channels == 1) return image;
    // The value rides in the first channel; the others are dropped.
    engine::io::Image index{image->width, image->height, 1, {}};
    const size_t texels = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    index.bytes.resize(texels);
    for (size_t i = 0; i < texels; ++i) index.bytes[i] = image->bytes[i * static_cast<size_t>(image->channels)];
    return index;
}

std::optional<engine::io::Image> MinimapIndex::read_index(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = engine::io::read_file(path);
    std::optional<engine::io::Image> index = bytes ? decode_index(*bytes) : std::nullopt;
    if (!index) warn_unreadable(path);
    return index;
}

std::array<uint8_t, 4> MinimapIndex::class_color(int ground_class) {
    return CLASS_COLORS[static_cast<size_t>(ground_class & 7)];
}

std::array<uint8_t, 4> MinimapIndex::texel_color(int v) {
    const MapTexel t = MinimapMath::decode_texel(v);
    const std::array<uint8_t, 4> a = class_color(t.a);
    const std::array<uint8_t, 4> b = class_color(t.b);
    std::array<uint8_t, 4> out{};
    for (size_t c = 0; c < 4; ++c) {
        out[c] = static_cast<uint8_t>(std::lround(a[c] * t.coverage + b[c] * (1.0 - t.coverage)));
    }
    return out;
}

void MinimapIndex::colorize(const engine::io::Image& index, std::vector<uint8_t>& rgba) {
    // 256 values only: each is blended once.
    std::array<std::array<uint8_t, 4>, 256> lut{};
    for (int v = 0; v < 256; ++v) lut[static_cast<size_t>(v)] = texel_color(v);
    const size_t texels = static_cast<size_t>(index.width) * static_cast<size_t>(index.height);
    rgba.resize(texels * 4);
    const size_t step = static_cast<size_t>(std::max(index.channels, 1));
    for (size_t i = 0; i < texels && i * step < index.bytes.size(); ++i) {
        const std::array<uint8_t, 4>& c = lut[index.bytes[i * step]];
        std::copy(c.begin(), c.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
}

void MinimapIndex::warn_unreadable(const std::filesystem::path& path) {
    engine::log::warning("Minimap", engine::format("%s illisible", path.string().c_str()));
}

}  // namespace game
