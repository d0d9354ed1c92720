#pragma once
// NantesBuildings: how a building of the city looks, decided from its footprint, its BD TOPO
// attributes and the façade tags mappers gave it: its typology (which sets its floor heights),
// its façade style (the façade shader's treatment and the wall palette), its roof covering, its
// colours, its wall height and the four façade values every wall vertex carries.
//
// The building layer decides a building in this order: `typology_bdtopo`, then `facade_style`
// (with `on_island` and `in_heritage_centre` of its position and its variation value), then
// `roof_for`, then the colours, `wall_height` and `facade_custom`.
//
// Pure functions of their arguments and of the constant tables below: safe on any thread, and
// the same answer on every machine (no transcendental maths, no unordered iteration).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/io/json_file.h"
#include "src/systems/bdtopo_index.h"

namespace game {

class NantesBuildings {
public:
    // The numbers matter: typologies index the floor tables, styles and roofs are shader inputs.
    enum class Typology : int { ANCIEN = 0, MODERNE = 1, MAISON = 2, INDUSTRIEL = 3, RECONSTRUCTION = 4 };
    enum class Style : int {
        TUFFEAU = 0,
        BETON = 1,
        MAISON = 2,
        INDUSTRIEL = 3,
        ENDUIT_60_80 = 4,
        BRIQUE = 5,
        BETON_BRUT = 6,
        METAL = 7,
        BOIS = 8,
        VERRE = 9,
        ENDUIT_ANCIEN = 10,
        ENDUIT_CONTEMPORAIN = 11,
    };
    enum class Roof : int { SLATE = 0, TILES = 1, ZINC = 2, FLAT = 3 };

    static constexpr glm::dvec2 HISTORIC_CENTER{-1.556, 47.2135};  // longitude, latitude
    static constexpr double HISTORIC_RADIUS_M = 1100.0;
    static constexpr double HERITAGE_RADIUS_M = 700.0;
    static constexpr double HERITAGE_SOUTH_LAT = 47.2122;          // the heritage centre lies north of it
    static constexpr double M_PER_DEG_LON = 75600.0;               // at the latitude of Nantes
    static constexpr double M_PER_DEG_LAT = 111320.0;
    static constexpr std::array<Style, 6> CONTEMPORARY = {Style::BETON, Style::METAL, Style::BOIS, Style::VERRE,
                                                          Style::ENDUIT_CONTEMPORAIN, Style::BETON_BRUT};
    static constexpr std::array<std::string_view, 8> PITCHED_SHAPES = {
        "gabled", "hipped", "half-hipped", "mansard", "gambrel", "pyramidal", "saltbox", "side_hipped"};

    // m, by typology.
    static constexpr std::array<double, 5> GROUND_FLOOR = {4.2, 3.6, 2.9, 5.0, 4.0};
    static constexpr std::array<double, 5> UPPER_FLOOR = {3.3, 3.0, 2.7, 4.0, 2.9};
    // Highest upper floor the façade packing holds, m.
    static constexpr double MAX_PACKED_FLOOR = 9.9;

    // Roof colours by roof code, 0xRRGGBB sRGB.
    static constexpr std::array<uint32_t, 4> ROOF_COLOURS = {0x5f6672, 0xa35a3c, 0x8f969c, 0x77756f};

    // An sRGB colour 0xRRGGBB as four reals in 0..1 (components left in sRGB, not linearised).
    [[nodiscard]] static constexpr glm::vec4 hex_colour(uint32_t rgb, float alpha = 1.0F) {
        return {static_cast<float>((rgb >> 16U) & 0xffU) / 255.0F, static_cast<float>((rgb >> 8U) & 0xffU) / 255.0F,
                static_cast<float>(rgb & 0xffU) / 255.0F, alpha};
    }
    // The alpha that carries a roof code to the roof material: the code divided by 8.
    [[nodiscard]] static constexpr float roof_code_alpha(Roof roof) { return static_cast<float>(roof) / 8.0F; }
    // A roof's own colour with its code in alpha (the builders' default roof colours).
    [[nodiscard]] static constexpr glm::vec4 roof_code_colour(Roof roof) {
        return hex_colour(ROOF_COLOURS[static_cast<std::size_t>(roof)], roof_code_alpha(roof));
    }
    // The wall palette of a style, 0xRRGGBB sRGB, indexed from 0.
    [[nodiscard]] static std::span<const uint32_t> palette(Style style);

    // m from HISTORIC_CENTER to a longitude/latitude in degrees.
    [[nodiscard]] static double distance_to_center(glm::dvec2 gps);
    // Position tests on longitude/latitude in degrees.
    [[nodiscard]] static bool in_heritage_centre(glm::dvec2 gps);
    [[nodiscard]] static bool on_island(glm::dvec2 gps);

    // The typology from the map data alone: `kind` the building layer's kind code (1 house,
    // 3 modern from five levels, 4 industrial), `area` in m², `distance_to_center` in m from
    // HISTORIC_CENTER. Never RECONSTRUCTION.
    [[nodiscard]] static Typology typology(int kind, int levels, double area, double distance_to_center);
    // The typology with the BD TOPO attributes, falling back to `typology` without them.
    [[nodiscard]] static Typology typology_bdtopo(const BdTopoAttributes& bd, int kind, int levels, double area,
                                                  double distance_to_center);
    // The roof covering from BD TOPO ("r" below 1.2 flat, else the roof code "t"), else by typology.
    [[nodiscard]] static Roof roof_bdtopo(const BdTopoAttributes& bd, Typology t);

    // The façade style from the façade tags ("m", "y"), the BD TOPO wall code and year, the
    // typology and the place; `variation` is the building's own value in [0, 1).
    [[nodiscard]] static Style facade_style(const engine::io::Json& tags, const BdTopoAttributes& bd, Typology t,
                                            int levels, bool island, double variation, bool heritage = false);
    // The roof covering from the tags ("rs", "rm"), the style and BD TOPO.
    [[nodiscard]] static Roof roof_for(const engine::io::Json& tags, const BdTopoAttributes& bd, Typology t, Style style);

    // The tags' "c" when it is a hexadecimal colour, else the style's palette entry picked by
    // `variation`; alpha 1.
    [[nodiscard]] static glm::vec4 wall_colour(const engine::io::Json& tags, Style style, double variation);
    // The tags' "rc" when it is a hexadecimal colour, else ROOF_COLOURS; alpha = roof code / 8.
    [[nodiscard]] static glm::vec4 roof_colour(const engine::io::Json& tags, Roof roof);

    // m from the base to the top of the walls: the ground floor and `levels` − 1 upper floors.
    [[nodiscard]] static double wall_height(Typology t, int levels);

    // The four façade values of a wall vertex, as the façade shader reads them:
    //   x = style + 16 × shop kind (style = x mod 16, shop kind = ⌊x / 16⌋; shop codes of
    //       BuildingTags: 0 none, 1 retail, 2 food, 3 office, 4 vacant);
    //   y = round(ground × 10) × 100 + round(floor_height × 10): the ground floor and the upper
    //       floors in decimetres (4.2 m and 3.3 m give 4233); upper floors are clamped to
    //       0..MAX_PACKED_FLOOR so the units never spill into the hundreds;
    //   z, w = the shop front's start and end along the façade edge, m from the edge's start;
    //       z > w (the defaults 1, −1) means no shop front.
    [[nodiscard]] static glm::vec4 facade_custom(Style style, double ground, double floor_height, int shop_kind = 0,
                                                 double shop_from = 1.0, double shop_to = -1.0);

private:
    [[nodiscard]] static Style _old_style(int levels, bool island);
    [[nodiscard]] static Style _contemporary_style(bool island, double variation, bool heritage = false);
};

}  // namespace game
