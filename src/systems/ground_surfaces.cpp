/*
 * Reduces a way's surface to one of six classes, a class to a paving layer, and both to small
 * numbers that fit a flag word or a vertex colour. Those numbers are positions in PATH_CODES and
 * LAYERS, so reordering either table changes what flags and alphas already written mean. Names are
 * looked up by scanning short constant tables, and an unknown one ends in a default or a marked
 * "none" value. Nothing here is modified, which is what lets several workers call it at once.
 */
#include "src/systems/ground_surfaces.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/map/map_surfaces.h"

namespace game {
namespace {

struct Pair {
    std::string_view from;
    std::string_view to;
};

// The layer around the carriageway of each surface class.
constexpr std::array<Pair, 6> SURROUND_LAYER = {{
    {"asphalt", "enrobe_fin"},
    {"paving", "paves_beton"},
    {"sett", "paves_granit"},
    {"concrete", "beton_desactive"},
    {"grass", "pelouse"},
    {"gravel", "stabilise"},
}};

// A path's surface class when its own is unknown, by its "highway" value.
constexpr std::array<Pair, 2> PATH_DEFAULT = {{{"pedestrian", "paving"}, {"footway", "asphalt"}}};

std::string_view lookup(std::span<const Pair> table, std::string_view key, std::string_view fallback) {
    for (const Pair& p : table) {
        if (p.from == key) return p.to;
    }
    return fallback;
}

// Gives -1 for a name outside the six, so callers test or clamp the result before they index or
// shift with it.
int code_of(std::string_view surface) {
    const auto* it = std::find(GroundSurfaces::PATH_CODES.begin(), GroundSurfaces::PATH_CODES.end(), surface);
    return it == GroundSurfaces::PATH_CODES.end() ? -1 : static_cast<int>(it - GroundSurfaces::PATH_CODES.begin());
}

// The pointer leads into LAYERS itself, not to a copy: index_of() subtracts the array's start from
// it to get the position.
const GroundSurfaces::Layer* layer_named(std::string_view name) {
    for (const GroundSurfaces::Layer& l : GroundSurfaces::LAYERS) {
        if (l.name == name) return &l;
    }
    return nullptr;
}

}  // namespace

std::string_view GroundSurfaces::path_surface(std::string_view highway, std::string_view surface_class) {
    if (code_of(surface_class) >= 0) return PATH_CODES[static_cast<size_t>(code_of(surface_class))];
    return lookup(PATH_DEFAULT, highway, "asphalt");
}

std::string_view GroundSurfaces::tag_surface(const std::map<std::string, std::string, std::less<>>& tags) {
    const auto surface = tags.find("surface");
    const auto highway = tags.find("highway");
    return path_surface(highway == tags.end() ? std::string_view() : std::string_view(highway->second),
                        surface == tags.end() ? std::string_view() : engine::map::surface_class(surface->second));
}

std::string_view GroundSurfaces::road_surface(const engine::map::TileRoad& road) {
    return path_surface(engine::map::highway_tag(road.kind), engine::map::surface_class(road.surface));
}

// An unknown class is stored as asphalt's 0, because a shifted -1 would set every higher bit of
// the word. "sett" has code 2, so the default shift of 4 gives 32.
int GroundSurfaces::path_flags(std::string_view surface, int shift) { return std::max(code_of(surface), 0) << shift; }

std::string_view GroundSurfaces::path_from_flags(int flags, int shift) {
    // Three bits can hold 0 to 7 but only six codes exist; 6 and 7 read back as asphalt.
    const int code = (flags >> shift) & 7;
    return code < static_cast<int>(PATH_CODES.size()) ? PATH_CODES[static_cast<size_t>(code)] : PATH_CODES[0];
}

std::string_view GroundSurfaces::layer_for(std::string_view surface, std::string_view usage) {
    if (usage == CARRIAGEWAY) return surface == "sett" ? "paves_granit" : "enrobe";
    return lookup(SURROUND_LAYER, surface, "enrobe_fin");
}

int GroundSurfaces::index_of(std::string_view name) {
    const Layer* l = layer_named(name);
    return l ? static_cast<int>(l - LAYERS.data()) : -1;
}

double GroundSurfaces::tile_of(std::string_view name) {
    const Layer* l = layer_named(name);
    return l ? l->tile : 0.0;
}

std::array<std::string_view, GroundSurfaces::LAYERS.size()> GroundSurfaces::names() {
    std::array<std::string_view, LAYERS.size()> out{};
    for (size_t i = 0; i < LAYERS.size(); ++i) out[i] = LAYERS[i].name;
    return out;
}

float GroundSurfaces::vertex_code(std::string_view layer, Ground ground) {
    const int index = index_of(layer);
    if (index < 0) return 1.0F;
    // "paves_granit" (index 3) on a sidewalk (2) gives 2 × 16 + 3 + 1 = 36, stored as 36 / 255.
    // The + 1 keeps the remainder by 16 above zero for a real layer, which leaves room for 15
    // layers.
    return static_cast<float>(static_cast<int>(ground) * 16 + index + 1) / 255.0F;
}

GroundSurfaces::Paving GroundSurfaces::paving_of(float alpha) {
    // Rounds rather than truncates, so a float slightly under 36 / 255 still gives 36, then layer
    // 3 on ground 2.
    const int code = static_cast<int>(std::lround(std::clamp(alpha, 0.0F, 1.0F) * 255.0F));
    if (code >= 255 || code % 16 == 0 || code % 16 > static_cast<int>(LAYERS.size())) return {};
    return {code % 16 - 1, static_cast<Ground>(code / 16)};
}

std::string_view GroundSurfaces::area_layer(engine::map::AreaKind kind) {
    using K = engine::map::AreaKind;
    switch (kind) {
        case K::pedestrian: return "dalles";
        case K::parking: return "enrobe";
        case K::railway: case K::construction: return "stabilise";
        case K::park: case K::grass: case K::garden: case K::cemetery: case K::forest: return "pelouse";
    }
    // Reached by the kinds the switch does not list, as it has no default case.
    return "enrobe_fin";
}

}  // namespace game
