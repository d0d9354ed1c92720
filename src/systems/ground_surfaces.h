#pragma once
// GroundSurfaces: the city's ground surface layers (the paving textures of roads, sidewalks,
// squares and paths) and the rules that turn a way's surface into a layer, a layer into its
// index and texture repeat, and a path's surface into a few bits of a flag word. No state: the
// tile workers call it, several at once, while they lay roads, sidewalks and paths.

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "engine/map/tile_data.h"

namespace game {

class GroundSurfaces {
public:
    struct Layer {
        std::string_view name;
        double tile;               // m, side of one texture repeat
        std::string_view origine;  // where the texture comes from ("photo", "cc0"); nothing reads it
    };
    // A layer's index is its position here; the ground textures stack their layers in this order.
    static constexpr std::array<Layer, 8> LAYERS = {{
        {"enrobe", 1.2, "photo"},
        {"enrobe_fin", 1.2, "photo"},
        {"paves_beton", 1.0, "photo"},
        {"paves_granit", 1.5, "cc0"},
        {"dalles", 3.5, "cc0"},
        {"beton_desactive", 1.5, "photo"},
        {"stabilise", 1.6, "cc0"},
        {"pelouse", 1.4, "cc0"},
    }};
    static constexpr std::string_view CARRIAGEWAY = "chaussee";  // the driven road surface
    static constexpr std::string_view SURROUNDS = "abords";      // sidewalks, squares, paths
    // The surface classes; a class's code is its position.
    static constexpr std::array<std::string_view, 6> PATH_CODES = {"asphalt", "paving", "sett", "concrete", "grass", "gravel"};
    // Where a path's code sits in a flag word, and a cycleway's. The two share bits 5 and 6: one
    // word cannot carry both.
    static constexpr int PATH_CODE_SHIFT = 4;
    static constexpr int CYCLE_CODE_SHIFT = 5;

    // The class itself when it is one of the six, else the highway's default ("pedestrian":
    // "paving", anything else "asphalt").
    [[nodiscard]] static std::string_view path_surface(std::string_view highway, std::string_view surface_class);
    // The class of a way from its "highway" and "surface" tags.
    [[nodiscard]] static std::string_view tag_surface(const std::map<std::string, std::string, std::less<>>& tags);
    // The class of one of a tile's roads, from its kind and its surface value.
    [[nodiscard]] static std::string_view road_surface(const engine::map::TileRoad& road);
    [[nodiscard]] static int path_flags(std::string_view surface, int shift = PATH_CODE_SHIFT);
    [[nodiscard]] static std::string_view path_from_flags(int flags, int shift = PATH_CODE_SHIFT);
    // The layer of a class: on the carriageway granite setts for "sett" and asphalt for the rest;
    // around it the class's own layer ("enrobe_fin" when unknown).
    [[nodiscard]] static std::string_view layer_for(std::string_view surface, std::string_view usage = SURROUNDS);
    [[nodiscard]] static int index_of(std::string_view name);     // -1 when unknown
    [[nodiscard]] static double tile_of(std::string_view name);   // 0 when unknown
    [[nodiscard]] static std::array<std::string_view, LAYERS.size()> names();

    // What the ground shader reads of a vertex, in its colour's alpha (8 bits, so that the
    // paving costs no vertex room of its own): the kind of ground × 16 + the layer's index + 1;
    // an alpha of 1 is ground without a layer. The shader takes the texture repeat from the layer.
    enum class Ground { terrain = 0, carriageway = 1, sidewalk = 2, square = 3, path = 4, green = 5 };
    [[nodiscard]] static float vertex_code(std::string_view layer, Ground ground);
    struct Paving {
        int layer = -1;  // index, -1 for none
        Ground ground = Ground::terrain;
    };
    [[nodiscard]] static Paving paving_of(float alpha);
    // The layer a ground cover is paved with.
    [[nodiscard]] static std::string_view area_layer(engine::map::AreaKind kind);
};

}  // namespace game
