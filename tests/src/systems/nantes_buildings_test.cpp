/*
 * Pins the rules that turn map tags and BD TOPO attributes into a building's typology, façade
 * style, roof, colours, height and packed façade values. Most tests are tables whose rows sit on a
 * threshold or set two sources against each other, so a row shows which rule wins. Bd builds the
 * attribute record for a row, and from_centre turns metres into degrees for the area checks. A
 * typology feeds the style and a style feeds the roof, but here each is passed in by hand, so a
 * failure points at one rule instead of a chain.
 */
#include "src/systems/nantes_buildings.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace game {
namespace {

using Json = engine::io::Json;
using Typology = NantesBuildings::Typology;
using Style = NantesBuildings::Style;
using Roof = NantesBuildings::Roof;

// BD TOPO attributes as the index answers them: only what is given. The texts are the case's
// own, so `get` points into the copy kept in a table.
class Bd {
public:
    Bd& year(int a) { return set(a_, a); }
    // The text is copied into a std::string held by this object, so that get can hand out a
    // pointer to something that outlives the call.
    Bd& wall(const char* m) { return set(m_, std::string(m)); }
    Bd& roof(const char* t) { return set(t_, std::string(t)); }
    Bd& usage(const char* u) { return set(u_, std::string(u)); }
    Bd& flatness(double r) { return set(r_, r); }
    // Needed by itself just for a building that was matched but has no known attribute; the other
    // setters mark the record as found too.
    Bd& found() {
        found_ = true;
        return *this;
    }
    // The record returned points into this object, so it must not outlive it, nor be kept across a
    // copy or a later change. That is why the tables store a Bd and call get in the loop: a record
    // made while the table is being filled would point into a temporary. A text that wasn't given
    // is null; a year or ratio that wasn't given keeps the record's own default.
    [[nodiscard]] BdTopoAttributes get() const {
        BdTopoAttributes bd;
        bd.found = found_;
        if (a_) bd.a = *a_;
        if (r_) bd.r = *r_;
        bd.m = m_ ? &*m_ : nullptr;
        bd.t = t_ ? &*t_ : nullptr;
        bd.u = u_ ? &*u_ : nullptr;
        return bd;
    }

private:
    template <class T, class V>
    Bd& set(std::optional<T>& field, V value) {
        // Goes through found, so giving any attribute implies that a building was matched.
        field = value;
        return found();
    }
    bool found_ = false;
    std::optional<int> a_;
    std::optional<double> r_;
    std::optional<std::string> m_, t_, u_;
};

// A longitude/latitude point `east` and `north` metres from the historic centre.
glm::dvec2 from_centre(double east, double north) {
    // Degrees of longitude and latitude differ in length here, so each axis has its own scale; x
    // is the longitude and y the latitude.
    return NantesBuildings::HISTORIC_CENTER +
           glm::dvec2(east / NantesBuildings::M_PER_DEG_LON, north / NantesBuildings::M_PER_DEG_LAT);
}

TEST(NantesBuildings, TypologyFromTheMapData) {
    struct Case {
        const char* name;
        int kind, levels;
        double area, distance;
        Typology expected;
    };
    // The kind is looked at first: twelve levels stay industrial and nine stay a house. The limits
    // are strict on one side: 1100 m still counts as central and 1200 m doesn't, 249 m² is small
    // and 250 m² isn't. For kind 3, the step from four to five levels makes the building modern
    // even 100 m from the centre.
    const std::vector<Case> cases = {
        {"industrial kind before levels", 4, 12, 5000, 0, Typology::INDUSTRIEL},
        {"house kind before levels", 1, 9, 100, 0, Typology::MAISON},
        {"eight levels", 0, 8, 900, 0, Typology::MODERNE},
        {"old block near the centre", 0, 3, 400, 500, Typology::ANCIEN},
        {"four levels beyond the centre", 0, 4, 400, 1200, Typology::MODERNE},
        {"four levels at exactly 1100 m", 0, 4, 400, 1100, Typology::ANCIEN},
        {"kind 3 with four levels", 3, 4, 400, 100, Typology::ANCIEN},
        {"kind 3 with five levels", 3, 5, 400, 100, Typology::MODERNE},
        {"small low building", 0, 2, 249, 100, Typology::MAISON},
        {"250 m² is not small", 0, 2, 250, 100, Typology::ANCIEN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NantesBuildings::typology(c.kind, c.levels, c.area, c.distance), c.expected) << c.name;
    }
}

TEST(NantesBuildings, TypologyWithBdTopo) {
    struct Case {
        const char* name;
        Bd bd;
        int kind, levels;
        double area;
        Typology expected;
    };
    std::vector<Case> cases;
    // The distance is 200 m in every row, so kind 0 with four levels and 400 m² would be ANCIEN
    // from the map data alone. RECONSTRUCTION here and MODERNE below can therefore come only from
    // the year.
    cases.push_back({"year 1950", Bd().year(1950), 0, 4, 400, Typology::RECONSTRUCTION});
    cases.push_back({"year 1970", Bd().year(1970), 0, 4, 400, Typology::MODERNE});
    cases.push_back({"year 1944", Bd().year(1944), 0, 4, 400, Typology::ANCIEN});
    // Codes count by their first character: "42" is read as 4, just as "10" below is read as 1.
    // The year 1850 alone would have made this building old.
    cases.push_back({"wall code 4 whatever the year", Bd().year(1850).wall("42"), 0, 4, 400, Typology::INDUSTRIEL});
    cases.push_back({"industrial use", Bd().year(1990).usage("Industriel"), 0, 4, 400, Typology::INDUSTRIEL});
    cases.push_back({"small low building before its year", Bd().year(1990), 0, 2, 120, Typology::MAISON});
    cases.push_back({"stone wall code", Bd().wall("10"), 0, 4, 400, Typology::ANCIEN});
    // Nine levels would be modern by the map's rules, so this row shows that the wall code is
    // asked before the level count.
    cases.push_back({"render wall code", Bd().wall("2"), 0, 9, 400, Typology::ANCIEN});
    cases.push_back({"concrete wall code", Bd().wall("3"), 0, 4, 400, Typology::MODERNE});
    // No year, an unknown code: the map's own rules (kind 3 from five levels).
    cases.push_back({"falls back to the map data", Bd().wall("9"), 3, 5, 400, Typology::MODERNE});
    // Same kind, levels and area as the row above: an unknown code and a missing building must
    // give the same answer.
    cases.push_back({"no BD TOPO building", Bd(), 3, 5, 400, Typology::MODERNE});
    for (const Case& c : cases) {
        EXPECT_EQ(NantesBuildings::typology_bdtopo(c.bd.get(), c.kind, c.levels, c.area, 200), c.expected) << c.name;
    }
}

TEST(NantesBuildings, RoofFromBdTopo) {
    struct Case {
        const char* name;
        Bd bd;
        Typology t;
        Roof expected;
    };
    std::vector<Case> cases;
    // The ratio is tested before the code, so 0.8 makes the roof flat although code "1" means
    // tiles. The limit of 1.2 itself is already pitched, as the next row shows.
    cases.push_back({"r below 1.2 before the code", Bd().flatness(0.8).roof("1"), Typology::ANCIEN, Roof::FLAT});
    cases.push_back({"r 1.2 is pitched", Bd().flatness(1.2).roof("1"), Typology::ANCIEN, Roof::TILES});
    // From here on r is left at its default, which must not be taken for a flat roof. The typology
    // is MODERNE, flat when there is no code, so slate can come only from the code's first
    // character.
    cases.push_back({"slate code", Bd().roof("21"), Typology::MODERNE, Roof::SLATE});
    cases.push_back({"zinc code", Bd().roof("3"), Typology::ANCIEN, Roof::ZINC});
    cases.push_back({"flat code", Bd().roof("4"), Typology::ANCIEN, Roof::FLAT});
    // Without a usable code the typology decides: modern and industrial buildings are flat, old
    // and reconstruction ones get slate.
    cases.push_back({"modern without code", Bd().found(), Typology::MODERNE, Roof::FLAT});
    cases.push_back({"industrial without code", Bd(), Typology::INDUSTRIEL, Roof::FLAT});
    cases.push_back({"old without code", Bd().roof(""), Typology::ANCIEN, Roof::SLATE});
    cases.push_back({"reconstruction without code", Bd(), Typology::RECONSTRUCTION, Roof::SLATE});
    for (const Case& c : cases) EXPECT_EQ(NantesBuildings::roof_bdtopo(c.bd.get(), c.t), c.expected) << c.name;
}

TEST(NantesBuildings, FacadeStyle) {
    struct Case {
        const char* name;
        Json tags;
        Bd bd;
        Typology t;
        int levels;
        bool island;
        // Picks one style where the rules leave several open. Rows with 0.5 mostly test rules that
        // don't use it.
        double variation;
        bool heritage;
        Style expected;
    };
    const auto T = Typology::ANCIEN, M = Typology::MODERNE;
    std::vector<Case> cases;
    // A tagged material outranks the typology's own style, as here where stone wins on a modern
    // building. The typology still counts for brick on industrial buildings and for plaster on
    // houses and old ones.
    cases.push_back({"stone", {{"m", "stone"}}, Bd(), M, 4, false, 0.5, false, Style::TUFFEAU});
    cases.push_back({"brick, industrial", {{"m", "brick"}}, Bd(), Typology::INDUSTRIEL, 2, false, 0.5, false, Style::INDUSTRIEL});
    cases.push_back({"brick", {{"m", "brick"}}, Bd(), M, 4, false, 0.5, false, Style::BRIQUE});
    cases.push_back({"plaster, house", {{"m", "plaster"}}, Bd(), Typology::MAISON, 2, false, 0.5, false, Style::MAISON});
    cases.push_back({"plaster, old", {{"m", "plaster"}}, Bd(), T, 4, false, 0.5, false, Style::ENDUIT_ANCIEN});
    // The typology is modern, so the old render can come only from BD TOPO's year, which stands in
    // when the tags have none.
    cases.push_back({"plaster, 1930 from BD TOPO", {{"m", "plaster"}}, Bd().year(1930), M, 4, false, 0.5, false, Style::ENDUIT_ANCIEN});
    cases.push_back({"plaster 1989", {{"m", "plaster"}, {"y", 1989}}, Bd(), M, 4, false, 0.5, false, Style::ENDUIT_60_80});
    cases.push_back({"plaster 1990", {{"m", "plaster"}, {"y", 1990}}, Bd(), M, 4, false, 0.5, false, Style::ENDUIT_CONTEMPORAIN});
    cases.push_back({"plaster, no year", {{"m", "plaster"}}, Bd(), M, 4, false, 0.5, false, Style::ENDUIT_60_80});
    // BD TOPO's 1900 would give the old render; the contemporary one shows that the tags' year is
    // taken first.
    cases.push_back({"the tags' year before BD TOPO's", {{"m", "plaster"}, {"y", 1995}}, Bd().year(1900), M, 4, false, 0.5, false, Style::ENDUIT_CONTEMPORAIN});
    cases.push_back({"concrete", {{"m", "concrete"}}, Bd(), T, 4, false, 0.5, false, Style::BETON_BRUT});
    cases.push_back({"metal", {{"m", "metal"}}, Bd(), T, 4, false, 0.5, false, Style::METAL});
    cases.push_back({"wood", {{"m", "wood"}}, Bd(), T, 4, false, 0.5, false, Style::BOIS});
    cases.push_back({"glass", {{"m", "glass"}}, Bd(), T, 4, false, 0.5, false, Style::VERRE});
    // A material without a rule is ignored and the typology decides, as if there were no tag.
    cases.push_back({"unknown material, industrial", {{"m", "adobe"}}, Bd(), Typology::INDUSTRIEL, 4, false, 0.5, false, Style::INDUSTRIEL});
    // A house is settled before the wall code is read; code 4 would otherwise give brick, as in
    // the "code 4" row below.
    cases.push_back({"house", Json::object(), Bd().wall("4"), Typology::MAISON, 2, false, 0.5, false, Style::MAISON});
    // Wall code "1" on an old building: the old style, render on the island below four levels.
    cases.push_back({"code 10, island, 3 levels", Json::object(), Bd().wall("10"), T, 3, true, 0.5, false, Style::ENDUIT_ANCIEN});
    cases.push_back({"code 10, island, 4 levels", Json::object(), Bd().wall("10"), T, 4, true, 0.5, false, Style::TUFFEAU});
    // On a modern building without a year the code says nothing: the modern rule decides.
    cases.push_back({"code 1, modern, no year", Json::object(), Bd().wall("1"), M, 4, false, 0.7, false, Style::ENDUIT_60_80});
    cases.push_back({"code 2", Json::object(), Bd().wall("2"), M, 4, false, 0.5, false, Style::ENDUIT_ANCIEN});
    // Under code 3 the year chooses between concrete and render, and the change lies somewhere
    // after 1984 and no later than 1990. Without a year the building counts among the earlier
    // ones.
    cases.push_back({"code 3, 1990", Json::object(), Bd().wall("3").year(1990), M, 4, false, 0.5, false, Style::BETON});
    cases.push_back({"code 3, 1984", Json::object(), Bd().wall("3").year(1984), M, 4, false, 0.5, false, Style::ENDUIT_60_80});
    cases.push_back({"code 3, no year", Json::object(), Bd().wall("3"), M, 4, false, 0.5, false, Style::ENDUIT_60_80});
    // The next three rows differ only in place. Variation 0.1 gives brick elsewhere, plain
    // contemporary render in the heritage centre, and metal on the island, which is tested before
    // the heritage flag.
    cases.push_back({"code 3, 1995, elsewhere", Json::object(), Bd().wall("3").year(1995), M, 4, false, 0.1, false, Style::BRIQUE});
    cases.push_back({"code 3, 1995, heritage", Json::object(), Bd().wall("3").year(1995), M, 4, false, 0.1, true, Style::ENDUIT_CONTEMPORAIN});
    cases.push_back({"code 3, 1995, island wins over heritage", Json::object(), Bd().wall("3").year(1995), M, 4, true, 0.1, true, Style::METAL});
    // Code 4 gives brick whatever the year; 2010 would otherwise lead to the contemporary choices.
    cases.push_back({"code 4", Json::object(), Bd().wall("4").year(2010), M, 4, false, 0.5, false, Style::BRIQUE});
    cases.push_back({"code 5", Json::object(), Bd().wall("5"), M, 4, false, 0.5, false, Style::ENDUIT_60_80});
    cases.push_back({"code 6", Json::object(), Bd().wall("6"), M, 4, false, 0.5, false, Style::BOIS});
    // The year overrides the modern typology, and the old style it leads to follows the same
    // island rule as code 10: render below four levels.
    cases.push_back({"year 1900", Json::object(), Bd().year(1900), M, 3, true, 0.5, false, Style::ENDUIT_ANCIEN});
    cases.push_back({"year 1960", Json::object(), Bd().year(1960), M, 4, false, 0.5, false, Style::ENDUIT_60_80});
    cases.push_back({"year 1990", {{"y", 1990}}, Bd(), M, 4, false, 0.5, false, Style::BETON});
    // For recent buildings elsewhere the variation is cut into shares: 0.1 was brick above, 0.15
    // is metal, and from 0.2 on it is render. The limit itself belongs to the share after it.
    cases.push_back({"year 2005, elsewhere", {{"y", 2005}}, Bd(), M, 4, false, 0.15, false, Style::METAL});
    cases.push_back({"year 2005, elsewhere, past 0.2", {{"y", 2005}}, Bd(), M, 4, false, 0.2, false, Style::ENDUIT_CONTEMPORAIN});
    // Variation 0.1 plays no part for a reconstruction building; a modern one with a low value
    // gets concrete instead, as the next row shows.
    cases.push_back({"reconstruction", Json::object(), Bd(), Typology::RECONSTRUCTION, 5, false, 0.1, false, Style::ENDUIT_60_80});
    cases.push_back({"modern 0.49", Json::object(), Bd(), M, 6, false, 0.49, false, Style::BETON});
    cases.push_back({"modern 0.5", Json::object(), Bd(), M, 6, false, 0.5, false, Style::ENDUIT_60_80});
    // The island has its own shares for modern buildings: wood at 0.2, brick at 0.4, render at
    // 0.46. Elsewhere anything below 0.5 would be concrete.
    cases.push_back({"modern on the island 0.2", Json::object(), Bd(), M, 6, true, 0.2, false, Style::BOIS});
    cases.push_back({"modern on the island 0.4", Json::object(), Bd(), M, 6, true, 0.4, false, Style::BRIQUE});
    cases.push_back({"modern on the island 0.46", Json::object(), Bd(), M, 6, true, 0.46, false, Style::ENDUIT_CONTEMPORAIN});
    cases.push_back({"old, nothing known", Json::object(), Bd(), T, 5, false, 0.5, false, Style::TUFFEAU});
    for (const Case& c : cases) {
        EXPECT_EQ(NantesBuildings::facade_style(c.tags, c.bd.get(), c.t, c.levels, c.island, c.variation, c.heritage),
                  c.expected)
            << c.name;
    }
}

TEST(NantesBuildings, RoofCovering) {
    struct Case {
        const char* name;
        Json tags;
        Bd bd;
        Style style;
        Roof expected;
    };
    std::vector<Case> cases;
    // The order of the rules shows in the rows: a flat shape first, then the tagged material, then
    // the contemporary styles, and BD TOPO last.
    cases.push_back({"flat shape before material", {{"rs", "flat"}, {"rm", "slate"}}, Bd(), Style::TUFFEAU, Roof::FLAT});
    cases.push_back({"slate", {{"rm", "slate"}}, Bd(), Style::BETON, Roof::SLATE});
    cases.push_back({"tiles", {{"rm", "tiles"}}, Bd(), Style::TUFFEAU, Roof::TILES});
    cases.push_back({"zinc", {{"rm", "zinc"}}, Bd(), Style::TUFFEAU, Roof::ZINC});
    // Green and glass roofs are drawn flat whatever else is known, be it a gabled shape here or BD
    // TOPO's tile code in the next row.
    cases.push_back({"green, even pitched", {{"rm", "green"}, {"rs", "gabled"}}, Bd(), Style::TUFFEAU, Roof::FLAT});
    cases.push_back({"glass", {{"rm", "glass"}}, Bd().roof("1"), Style::TUFFEAU, Roof::FLAT});
    // On a contemporary style a pitched shape means zinc, and BD TOPO's tile code is not
    // consulted. With no shape, or one without a rule such as "skillion", the roof is flat.
    cases.push_back({"contemporary, gabled", {{"rs", "gabled"}}, Bd().roof("1"), Style::BETON, Roof::ZINC});
    cases.push_back({"contemporary, nothing said", Json::object(), Bd().roof("1"), Style::VERRE, Roof::FLAT});
    cases.push_back({"contemporary, unknown shape", {{"rs", "skillion"}}, Bd(), Style::METAL, Roof::FLAT});
    // The tagged shape says pitched, so BD TOPO's low ratio must not flatten the roof. It gets
    // slate, the covering of an old building without a code.
    cases.push_back({"BD TOPO flat under a hipped shape", {{"rs", "hipped"}}, Bd().flatness(0.8), Style::TUFFEAU, Roof::SLATE});
    cases.push_back({"BD TOPO tiles", Json::object(), Bd().roof("1"), Style::TUFFEAU, Roof::TILES});
    cases.push_back({"BD TOPO flat", Json::object(), Bd().roof("4"), Style::ENDUIT_60_80, Roof::FLAT});
    for (const Case& c : cases) {
        // The typology is ANCIEN throughout, so the differences between rows come from the tags,
        // the BD TOPO record and the style.
        EXPECT_EQ(NantesBuildings::roof_for(c.tags, c.bd.get(), Typology::ANCIEN, c.style), c.expected) << c.name;
    }
}

TEST(NantesBuildings, ColoursPickThePaletteOrTheTags) {
    const auto hex = [](uint32_t rgb, float a = 1.0F) { return NantesBuildings::hex_colour(rgb, a); };
    const std::span<const uint32_t> beton = NantesBuildings::palette(Style::BETON);
    // An assertion that stops the test, because the entries are read by index right after it.
    ASSERT_EQ(beton.size(), 3U);
    // The variation times the palette's size, rounded down, is the index: 0.999 × 3 = 2.997 gives
    // 2, and 0.34 × 3 = 1.02 gives 1.
    EXPECT_EQ(NantesBuildings::wall_colour(Json::object(), Style::BETON, 0.999), hex(beton[2]));
    EXPECT_EQ(NantesBuildings::wall_colour(Json::object(), Style::BETON, 0.0), hex(beton[0]));
    EXPECT_EQ(NantesBuildings::wall_colour(Json::object(), Style::BETON, 0.34), hex(beton[1]));
    EXPECT_EQ(NantesBuildings::wall_colour(Json::object(), Style::ENDUIT_CONTEMPORAIN, 0.99), hex(0x4b5059));
    EXPECT_EQ(NantesBuildings::wall_colour({{"c", "#102030"}}, Style::BETON, 0.5), hex(0x102030));
    // The short form doubles each digit: a, b, c become aa, bb, cc.
    EXPECT_EQ(NantesBuildings::wall_colour({{"c", "#abc"}}, Style::BETON, 0.5), hex(0xaabbcc));
    // Not a colour: the palette decides.
    for (const char* text : {"red", "#12345", "#12345g", ""}) {
        EXPECT_EQ(NantesBuildings::wall_colour({{"c", text}}, Style::BETON, 0.0), hex(beton[0])) << text;
    }
    // The right value as a number is refused as well; a colour tag has to be text.
    EXPECT_EQ(NantesBuildings::wall_colour({{"c", 0x102030}}, Style::BETON, 0.0), hex(beton[0]));

    // The roof code travels in alpha, whatever colour is given.
    EXPECT_EQ(NantesBuildings::roof_colour(Json::object(), Roof::SLATE), hex(0x5f6672, 0.0F));
    // The codes go up in steps of 0.125: slate 0, tiles 0.125, zinc 0.25, flat 0.375. A tagged
    // colour replaces red, green and blue only, since a changed alpha would turn the roof into
    // another kind.
    EXPECT_EQ(NantesBuildings::roof_colour(Json::object(), Roof::TILES), hex(0xa35a3c, 0.125F));
    EXPECT_EQ(NantesBuildings::roof_colour(Json::object(), Roof::ZINC), hex(0x8f969c, 0.25F));
    EXPECT_EQ(NantesBuildings::roof_colour(Json::object(), Roof::FLAT), hex(0x77756f, 0.375F));
    EXPECT_EQ(NantesBuildings::roof_colour({{"rc", "#336699"}}, Roof::ZINC), hex(0x336699, 0.25F));
    EXPECT_EQ(NantesBuildings::roof_colour({{"rc", "tuiles"}}, Roof::TILES), hex(0xa35a3c, 0.125F));
}

TEST(NantesBuildings, WallHeightsAndFacadeValues) {
    // Five levels are one ground floor and four upper ones: 4.2 + 4 × 3.3 = 17.4 m.
    EXPECT_NEAR(NantesBuildings::wall_height(Typology::ANCIEN, 5), 17.4, 1e-9);
    // Zero levels count as one, so a building without a known level count still gets walls.
    EXPECT_NEAR(NantesBuildings::wall_height(Typology::MAISON, 0), 2.9, 1e-9);
    EXPECT_NEAR(NantesBuildings::wall_height(Typology::MAISON, 1), 2.9, 1e-9);
    EXPECT_NEAR(NantesBuildings::wall_height(Typology::INDUSTRIEL, 3), 13.0, 1e-9);
    EXPECT_NEAR(NantesBuildings::wall_height(Typology::RECONSTRUCTION, 2), 6.9, 1e-9);

    struct Case {
        const char* name;
        glm::vec4 got, expected;
    };
    // The first value is the style plus 16 times the shop kind: 5 + 16 × 2 = 37. The second packs
    // both floor heights in decimetres, ground floor in the hundreds: 36 × 100 + 30 = 3630. Halves
    // round up, so 2.25 and 2.75 m become 23 and 28. The last two values are the shop front's
    // range; 1 to −1, a start past its end, means there is none, even when a shop kind is given.
    const std::vector<Case> cases = {
        {"food shop front", NantesBuildings::facade_custom(Style::BRIQUE, 3.6, 3.0, 2, 1.5, 7.9), {37, 3630, 1.5F, 7.9F}},
        {"old town, no shop", NantesBuildings::facade_custom(Style::TUFFEAU, 4.2, 3.3), {0, 4233, 1, -1}},
        {"halves away from zero", NantesBuildings::facade_custom(Style::BETON, 2.25, 2.75), {1, 2328, 1, -1}},
        {"vacant, contemporary", NantesBuildings::facade_custom(Style::ENDUIT_CONTEMPORAIN, 5.0, 4.0, 4), {75, 5040, 1, -1}},
        // An upper floor of 10 m or more would carry into the ground floor's hundreds.
        {"10 m upper floor", NantesBuildings::facade_custom(Style::TUFFEAU, 4.2, 10.0), {0, 4299, 1, -1}},
        {"14 m upper floor", NantesBuildings::facade_custom(Style::TUFFEAU, 4.2, 14.0), {0, 4299, 1, -1}},
        {"9.96 m upper floor", NantesBuildings::facade_custom(Style::TUFFEAU, 4.2, 9.96), {0, 4299, 1, -1}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(c.got[k], c.expected[k]) << c.name << " [" << k << "]";
    }
}

TEST(NantesBuildings, HeritageCentreAndIsland) {
    EXPECT_TRUE(NantesBuildings::in_heritage_centre(NantesBuildings::HISTORIC_CENTER));
    // 100 m south of the southern limit, still well inside the disc.
    const double south = NantesBuildings::HERITAGE_SOUTH_LAT - 100.0 / NantesBuildings::M_PER_DEG_LAT;
    EXPECT_FALSE(NantesBuildings::in_heritage_centre({NantesBuildings::HISTORIC_CENTER.x, south}));
    // The limit itself is already outside.
    EXPECT_FALSE(NantesBuildings::in_heritage_centre({NantesBuildings::HISTORIC_CENTER.x, NantesBuildings::HERITAGE_SOUTH_LAT}));
    // The radius lies between 690 and 710 m. Testing 690 m eastward and northward checks both
    // degree scales.
    EXPECT_TRUE(NantesBuildings::in_heritage_centre(from_centre(690, 0)));
    EXPECT_FALSE(NantesBuildings::in_heritage_centre(from_centre(710, 0)));
    EXPECT_TRUE(NantesBuildings::in_heritage_centre(from_centre(0, 690)));
    // √(500² + 500²) ≈ 707 m: outside the disc, although each offset alone would be well within
    // it.
    EXPECT_FALSE(NantesBuildings::in_heritage_centre(from_centre(500, 500)));

    struct Case {
        double lon, lat;
        bool expected;
    };
    // The northern bound steps up at longitude −1.568, so the same latitude 47.206 is off the
    // island there and on it 0.0001° further east. The edges are not treated alike: a point on the
    // eastern limit −1.515 is inside, one on the northern limit 47.2088 is outside.
    const std::vector<Case> cases = {
        {-1.568, 47.206, false},   // at −1.568 the 47.205 bound holds
        {-1.568, 47.2049, true},
        {-1.5679, 47.206, true},   // just east of it the 47.2088 bound
        {-1.5679, 47.2088, false},
        {-1.55, 47.1949, false},   // south of the island
        {-1.5851, 47.2, false},    // west of it
        {-1.5149, 47.2, false},    // east of it
        {-1.515, 47.2, true},
    };
    for (const Case& c : cases) EXPECT_EQ(NantesBuildings::on_island({c.lon, c.lat}), c.expected) << c.lon << ", " << c.lat;
}

}  // namespace
}  // namespace game
