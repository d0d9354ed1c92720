/*
 * Chooses how a building looks from its map tags and BD TOPO attributes: its typology, façade
 * style, roof, colours and wall height. The results build on each other, since facade_style needs
 * a typology and roof_for needs both the typology and the style. Where a tag gives a usable answer
 * it generally goes before the BD TOPO codes, and rules on age, size and place fill what remains.
 * The functions hold no state, and the variation that picks among equals comes from the caller, so
 * equal inputs give equal results.
 */
#include "src/systems/nantes_buildings.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace game {

using engine::io::Json;

namespace {

using Style = NantesBuildings::Style;
using Typology = NantesBuildings::Typology;
using Roof = NantesBuildings::Roof;

// Wall palettes by style, 0xRRGGBB sRGB.
constexpr uint32_t TUFFEAU_COLOURS[] = {0xddd4be, 0xd6ccb2, 0xe3dbc8, 0xcfc4a8};
constexpr uint32_t BETON_COLOURS[] = {0xc9c7c1, 0xdcd9d1, 0xb8b7b2};
constexpr uint32_t MAISON_COLOURS[] = {0xefe9da, 0xe6dcc2, 0xf3f0e8, 0xddd2b8};
constexpr uint32_t INDUSTRIEL_COLOURS[] = {0x7a564a, 0x6a4b41, 0x866354};
constexpr uint32_t ENDUIT_60_80_COLOURS[] = {0xebe3cf, 0xdcc9a0, 0xcfcbc3, 0xf0ebe0, 0xd8bd8e, 0xc3c6c4};
constexpr uint32_t BRIQUE_COLOURS[] = {0x826a66, 0x8e8b85, 0x95756b, 0x7e7b76, 0x46404b};
constexpr uint32_t BETON_BRUT_COLOURS[] = {0xaba599, 0xb6b0a3, 0xa09b90};
constexpr uint32_t METAL_COLOURS[] = {0xc6b586, 0x4b4d52, 0x98a1ad, 0xb5aa92, 0x6d7378};
constexpr uint32_t BOIS_COLOURS[] = {0x9a7a55, 0xb08a5e, 0x7f6a52};
constexpr uint32_t VERRE_COLOURS[] = {0x5d7684, 0x6f8590, 0x4f6470};
constexpr uint32_t ENDUIT_ANCIEN_COLOURS[] = {0xf1ede4, 0xe9dfc6, 0xe2d5b6, 0xece8e0};
constexpr uint32_t ENDUIT_CONTEMPORAIN_COLOURS[] = {0xf2f1ec, 0xe9e7e0, 0xd9d8d3, 0xf4efe2, 0x4b5059};

// Indexed by the numeric value of Style, so the order here must follow the enum; a style added
// there needs its palette at the same position.
constexpr std::span<const uint32_t> PALETTES[] = {
    TUFFEAU_COLOURS,      BETON_COLOURS,  MAISON_COLOURS, INDUSTRIEL_COLOURS,    ENDUIT_60_80_COLOURS,
    BRIQUE_COLOURS,       BETON_BRUT_COLOURS, METAL_COLOURS, BOIS_COLOURS, VERRE_COLOURS,
    ENDUIT_ANCIEN_COLOURS, ENDUIT_CONTEMPORAIN_COLOURS,
};

// The text under `key`, or "" when absent or not a text.
std::string_view text_of(const Json& tags, const char* key) {
    if (!tags.is_object()) return {};
    const auto it = tags.find(key);
    if (it == tags.end() || !it->is_string()) return {};
    // The view points into the string held by tags, without a copy, so it must not outlive tags or
    // a change to that entry.
    return it->get_ref<const std::string&>();
}

// The first character of a BD TOPO code, '\0' when the code is absent or empty.
char first_digit(const std::string* code) { return code != nullptr && !code->empty() ? code->front() : '\0'; }

// The construction year: the tags' "y", else BD TOPO's "a", else 0 (no year).
int year_of(const Json& tags, const BdTopoAttributes& bd) {
    if (tags.is_object()) {
        const auto y = tags.find("y");
        if (y != tags.end() && y->is_number()) {
            const double v = y->get<double>();
            // The finite and size checks keep the conversion to int in range; a number that fails
            // them falls through to BD TOPO's year. Flooring turns 1890.7 into 1890.
            if (std::isfinite(v) && std::abs(v) < 1e6) return static_cast<int>(std::floor(v));
        }
    }
    return bd.a != BdTopoAttributes::NO_INT ? bd.a : 0;
}

// "#rrggbb" or "#rgb" (the '#' optional) as an sRGB colour; nothing for any other text.
std::optional<glm::vec4> parse_hex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Fixing the length before the loop keeps v within 24 bits.
    if (text.size() != 6 && text.size() != 3) return std::nullopt;
    uint32_t v = 0;
    for (const char c : text) {
        uint32_t d = 0;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else return std::nullopt;
        v = v * 16U + d;
    }
    if (text.size() == 3) {
        // Each digit of the short form is doubled, since d × 17 is 0xdd: #f80 gives 255, 136 and
        // 0, the same as #ff8800.
        const uint32_t r = (v >> 8U) & 0xfU, g = (v >> 4U) & 0xfU, b = v & 0xfU;
        v = (r * 17U) << 16U | (g * 17U) << 8U | (b * 17U);
    }
    return NantesBuildings::hex_colour(v);
}

bool is_pitched(std::string_view shape) {
    return std::find(NantesBuildings::PITCHED_SHAPES.begin(), NantesBuildings::PITCHED_SHAPES.end(), shape) !=
           NantesBuildings::PITCHED_SHAPES.end();
}

bool is_contemporary(Style s) {
    return std::find(NantesBuildings::CONTEMPORARY.begin(), NantesBuildings::CONTEMPORARY.end(), s) !=
           NantesBuildings::CONTEMPORARY.end();
}

}  // namespace

std::span<const uint32_t> NantesBuildings::palette(Style style) {
    const auto i = static_cast<std::size_t>(style);
    // A style value past the table falls back to the first palette instead of reading out of
    // bounds.
    return i < std::size(PALETTES) ? PALETTES[i] : PALETTES[0];
}

double NantesBuildings::distance_to_center(glm::dvec2 gps) {
    // Longitude and latitude have their own scales because a degree of longitude is shorter here
    // than one of latitude. Treating the ground as flat is close enough over a city.
    const double dx = (gps.x - HISTORIC_CENTER.x) * M_PER_DEG_LON;
    const double dy = (gps.y - HISTORIC_CENTER.y) * M_PER_DEG_LAT;
    return std::sqrt(dx * dx + dy * dy);
}

bool NantesBuildings::in_heritage_centre(glm::dvec2 gps) {
    return distance_to_center(gps) < HERITAGE_RADIUS_M && gps.y > HERITAGE_SOUTH_LAT;
}

bool NantesBuildings::on_island(glm::dvec2 gps) {
    // Two boxes side by side, whose northern limit steps up east of -1.568. At latitude 47.207,
    // longitude -1.55 is on the island and -1.575 is not.
    if (gps.y < 47.195 || gps.x < -1.585 || gps.x > -1.515) return false;
    return gps.x > -1.568 ? gps.y < 47.2088 : gps.y < 47.205;
}

NantesBuildings::Typology NantesBuildings::typology(int kind, int levels, double area, double distance_to_center) {
    // The first match wins, so kinds 4 and 1 decide before any size is looked at. With kind 0,
    // four levels and 300 m², a building is ANCIEN within HISTORIC_RADIUS_M and MODERNE beyond it.
    if (kind == 4) return Typology::INDUSTRIEL;
    if (kind == 1) return Typology::MAISON;
    if (levels >= 8) return Typology::MODERNE;
    if (kind == 3 && levels >= 5) return Typology::MODERNE;
    if (levels <= 2 && area < 250.0) return Typology::MAISON;
    if (distance_to_center > HISTORIC_RADIUS_M && levels >= 4) return Typology::MODERNE;
    return Typology::ANCIEN;
}

NantesBuildings::Typology NantesBuildings::typology_bdtopo(const BdTopoAttributes& bd, int kind, int levels,
                                                           double area, double distance_to_center) {
    if (bd.empty()) return typology(kind, levels, area, distance_to_center);
    // '0' stands in for a missing code and matches none of the tests below.
    const char material = bd.m != nullptr && !bd.m->empty() ? bd.m->front() : '0';
    const bool industrial_use = bd.u != nullptr && *bd.u == "Industriel";
    // Tested before the house rule, so a small industrial building does not become a MAISON.
    if (kind == 4 || industrial_use || material == '4') return Typology::INDUSTRIEL;
    // Size goes before the year: two levels on 100 m² from 1930 is a MAISON, not ANCIEN.
    if (kind == 1 || (levels <= 2 && area < 250.0)) return Typology::MAISON;
    // A known year settles the matter, and the wall code counts only without one. 1944 is ANCIEN,
    // 1945 to 1969 RECONSTRUCTION, and 1970 onwards MODERNE.
    if (bd.a != BdTopoAttributes::NO_INT) {
        if (bd.a < 1945) return Typology::ANCIEN;
        if (bd.a < 1970) return Typology::RECONSTRUCTION;
        return Typology::MODERNE;
    }
    if (material == '1' || material == '2') return Typology::ANCIEN;
    if (material == '3') return Typology::MODERNE;
    return typology(kind, levels, area, distance_to_center);
}

NantesBuildings::Roof NantesBuildings::roof_bdtopo(const BdTopoAttributes& bd, Typology t) {
    // A low value makes the roof flat even when the roof code names tiles or slate; NaN skips the
    // test.
    if (!std::isnan(bd.r) && bd.r < 1.2) return Roof::FLAT;
    switch (first_digit(bd.t)) {
        case '1': return Roof::TILES;
        case '2': return Roof::SLATE;
        case '3': return Roof::ZINC;
        case '4': return Roof::FLAT;
        default: break;
    }
    return t == Typology::MODERNE || t == Typology::INDUSTRIEL ? Roof::FLAT : Roof::SLATE;
}

NantesBuildings::Style NantesBuildings::_old_style(int levels, bool island) {
    // On the island three levels give ENDUIT_ANCIEN and four give TUFFEAU; elsewhere the level
    // count does not matter.
    return island && levels < 4 ? Style::ENDUIT_ANCIEN : Style::TUFFEAU;
}

NantesBuildings::Style NantesBuildings::_contemporary_style(bool island, double variation, bool heritage) {
    // In the heritage area off the island the style is fixed, whatever the variation.
    if (heritage && !island) return Style::ENDUIT_CONTEMPORAIN;
    if (island) {
        // The thresholds are cumulative: for a variation spread evenly over [0, 1) the shares are
        // 18 % metal, 14 % wood, 14 % brick and 54 % render.
        if (variation < 0.18) return Style::METAL;
        if (variation < 0.32) return Style::BOIS;
        if (variation < 0.46) return Style::BRIQUE;
        return Style::ENDUIT_CONTEMPORAIN;
    }
    // Off the island the same reading gives 12 % brick, 8 % metal and 80 % render.
    if (variation < 0.12) return Style::BRIQUE;
    if (variation < 0.2) return Style::METAL;
    return Style::ENDUIT_CONTEMPORAIN;
}

NantesBuildings::Style NantesBuildings::facade_style(const Json& tags, const BdTopoAttributes& bd, Typology t,
                                                     int levels, bool island, double variation, bool heritage) {
    const int year = year_of(tags, bd);
    const bool known = year != 0;
    // A known year before 1945 makes a building old even when its typology says otherwise.
    const bool old = t == Typology::ANCIEN || (known && year < 1945);

    // The façade material mappers gave.
    const std::string_view material = text_of(tags, "m");
    // Mapped materials come before the typology, so a house tagged as wood is BOIS, not MAISON. A
    // text that matches none of these falls through to the rules below.
    if (material == "stone") return Style::TUFFEAU;
    if (material == "brick") return t == Typology::INDUSTRIEL ? Style::INDUSTRIEL : Style::BRIQUE;
    if (material == "plaster") {
        if (t == Typology::MAISON) return Style::MAISON;
        if (old) return Style::ENDUIT_ANCIEN;
        // Without a year, plaster on a building that is not old counts as ENDUIT_60_80.
        return known && year >= 1990 ? Style::ENDUIT_CONTEMPORAIN : Style::ENDUIT_60_80;
    }
    if (material == "concrete") return Style::BETON_BRUT;
    if (material == "metal") return Style::METAL;
    if (material == "wood") return Style::BOIS;
    if (material == "glass") return Style::VERRE;

    // These two typologies return before the wall code and the year are consulted.
    if (t == Typology::INDUSTRIEL) return Style::INDUSTRIEL;
    if (t == Typology::MAISON) return Style::MAISON;

    // BD TOPO's wall code; an old-stone code on a building that is not old says nothing.
    switch (first_digit(bd.m)) {
        case '1':
            if (old) return _old_style(levels, island);
            break;
        case '2': return Style::ENDUIT_ANCIEN;
        case '3':
            // Code 3 splits by year: unknown or before 1985 is ENDUIT_60_80, 1985 to 1994 BETON,
            // and 1995 onwards contemporary.
            if (known && year >= 1995) return _contemporary_style(island, variation, heritage);
            if (!known || year < 1985) return Style::ENDUIT_60_80;
            return Style::BETON;
        case '4': return Style::BRIQUE;
        case '5': return Style::ENDUIT_60_80;
        case '6': return Style::BOIS;
        default: break;
    }

    // Reached when the wall code is missing, unlisted, or '1' on a building that is not old.
    if (known) {
        if (year < 1945) return _old_style(levels, island);
        if (year < 1985) return Style::ENDUIT_60_80;
        if (year < 1995) return Style::BETON;
        return _contemporary_style(island, variation, heritage);
    }
    if (t == Typology::RECONSTRUCTION) return Style::ENDUIT_60_80;
    if (t == Typology::MODERNE) {
        // Without a year, a MODERNE building takes the contemporary mix on the island; elsewhere
        // the variation splits it evenly between two styles.
        if (island) return _contemporary_style(island, variation, heritage);
        return variation < 0.5 ? Style::BETON : Style::ENDUIT_60_80;
    }
    return _old_style(levels, island);
}

NantesBuildings::Roof NantesBuildings::roof_for(const Json& tags, const BdTopoAttributes& bd, Typology t, Style style) {
    const std::string_view shape = text_of(tags, "rs");
    // A flat shape is tested first, so it overrides a mapped slate or tile material.
    if (shape == "flat") return Roof::FLAT;
    const std::string_view material = text_of(tags, "rm");
    if (material == "slate") return Roof::SLATE;
    if (material == "tiles") return Roof::TILES;
    if (material == "zinc") return Roof::ZINC;
    if (material == "flat" || material == "green" || material == "glass") return Roof::FLAT;
    const bool pitched = is_pitched(shape);
    // Contemporary styles return here, so the BD TOPO roof code has no say for them.
    if (is_contemporary(style)) return pitched ? Roof::ZINC : Roof::FLAT;
    const Roof r = roof_bdtopo(bd, t);
    // A shape mapped as pitched contradicts a flat result, so slate replaces it.
    return r == Roof::FLAT && pitched ? Roof::SLATE : r;
}

glm::vec4 NantesBuildings::wall_colour(const Json& tags, Style style, double variation) {
    // A colour tag that does not parse is ignored, and the palette decides.
    if (const std::optional<glm::vec4> c = parse_hex(text_of(tags, "c"))) return *c;
    const std::span<const uint32_t> colours = palette(style);
    const auto n = static_cast<double>(colours.size());
    // A variation outside [0, 1) (or NaN) still picks an entry of the palette.
    const double pick = std::isfinite(variation) ? std::floor(variation * n) : 0.0;
    // With four colours, 0.6 gives floor(2.4) = 2, the third entry; 1.0 gives 4 and is clamped to
    // 3.
    const auto i = static_cast<std::size_t>(std::clamp(pick, 0.0, n - 1.0));
    return hex_colour(colours[i]);
}

glm::vec4 NantesBuildings::roof_colour(const Json& tags, Roof roof) {
    const auto i = static_cast<std::size_t>(roof);
    glm::vec4 c = parse_hex(text_of(tags, "rc")).value_or(hex_colour(ROOF_COLOURS[i < ROOF_COLOURS.size() ? i : 0]));
    // The alpha channel carries the roof code, not opacity, so it is set last and holds for tagged
    // and default colours alike.
    c.a = roof_code_alpha(roof);
    return c;
}

double NantesBuildings::wall_height(Typology t, int levels) {
    const auto i = static_cast<std::size_t>(t);
    // An unknown typology gets a single ground floor, whatever its levels.
    if (i >= GROUND_FLOOR.size()) return GROUND_FLOOR[0];
    // One level or fewer gives the ground floor alone; four levels add three upper floors.
    return GROUND_FLOOR[i] + std::max(levels - 1, 0) * UPPER_FLOOR[i];
}

glm::vec4 NantesBuildings::facade_custom(Style style, double ground, double floor_height, int shop_kind,
                                         double shop_from, double shop_to) {
    // The floor height shares one number with the ground floor, as tenths of a metre below the
    // hundreds: 4.2 and 2.9 give 42 × 100 + 29 = 4229. A floor height that is not finite counts as
    // 0.
    const double floor = std::clamp(std::isfinite(floor_height) ? floor_height : 0.0, 0.0, MAX_PACKED_FLOOR);
    // std::round takes halves away from zero, as the packing wants.
    const double packed = std::round(ground * 10.0) * 100.0 + std::round(floor * 10.0);
    // Style and shop code share x: style 3 with shop code 2 gives 35. add_walls recovers the style
    // as the remainder by 16, so style values must stay below 16.
    return {static_cast<float>(static_cast<int>(style) + 16 * shop_kind), static_cast<float>(packed),
            static_cast<float>(shop_from), static_cast<float>(shop_to)};
}

}  // namespace game
