/*
 * Checks how public places, given as JSON, become signs in the world. PublicSignLayout::sign_plans
 * turns places into plans for facades, canopies, totems and lane markings, panel_layout sizes a
 * panel's text and pictogram, and build_mesh makes the geometry. The label shown to a player is
 * checked apart, through PlaceLabelGrid and PublicSigns::place_near. The tests share static state,
 * the glyph description and the surface heights, so the fixture sets it before each test and
 * resets it afterwards. Flat ground at 8 m makes an anchor left at height 0 show up.
 */
#include "src/decor/public_signs.h"

#include "engine/jobs/main_thread.h"
#include "src/decor/public_sign_label_grid.h"
#include "src/decor/public_sign_layout.h"
#include "src/systems/surface_height.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class PublicSignsTest : public GroundFixture {
protected:
    // The base fixture comes first, then the caches are cleared and the terrain loaded. The empty
    // object counts as a glyph description without glyphs; std::nullopt would instead make the
    // layout look for the file, as the last test does.
    void SetUp() override {
        GroundFixture::SetUp();
        engine::jobs::claim_main_thread_if_unset();
        SurfaceHeight::clear();
        PublicSignLayout::set_glyph_meta(Json::object());
        load_flat_terrain(8.0);
    }
    // Undone before the base fixture goes, so that no glyph description or cached height reaches
    // the next test.
    void TearDown() override {
        PublicSignLayout::set_glyph_meta(std::nullopt);
        SurfaceHeight::clear();
        GroundFixture::TearDown();
    }

    // Gives a [longitude, latitude] pair from world metres, the form in which lane points are
    // written.
    static Json lonlat(double x, double z) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return Json::array({g.x, g.y});
    }
    // A valid place at a world position, facing south. Keys in extra replace the defaults or add
    // to them, which lets a test change the type or spoil the longitude.
    static Json place(const std::string& id, double x, double z, Json extra = Json::object()) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        Json p{{"id", id}, {"type", "mairie"}, {"nom", "Lieu " + id}, {"lon", g.x}, {"lat", g.y}, {"nx", 0.0}, {"ny", -1.0}};
        for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
        return p;
    }
};

TEST_F(PublicSignsTest, FacadeSignsTakeTheFacadeWidthWithinBounds) {
    const Json sign{{"style", "lettres"}, {"lignes", {"MAIRIE"}}};
    // A 6 m facade allows 5.4 m of sign, and 20 m stops at the 9 m ceiling. A 3 m facade still
    // gets 4.5 m, more than its own width, and a place with no facade width gets 3.5 m.
    const struct {
        Json facade;
        float width_max;
    } cases[] = {{3.0, 4.5F}, {Json(), 3.5F}, {20.0, 9.0F}, {6.0, 5.4F}};
    for (const auto& c : cases) {
        Json p = place("m", 0, 0, {{"enseigne", sign}});
        // A null case leaves the key out altogether, so it tests a missing width rather than a
        // null one.
        if (!c.facade.is_null()) p["facade_m"] = c.facade;
        const std::vector<SignPlan> plans = PublicSignLayout::sign_plans(Json::array({p}), Json::array());
        ASSERT_EQ(plans.size(), 1U);
        EXPECT_EQ(plans[0].kind, "facade");
        EXPECT_NEAR(plans[0].width_max, c.width_max, 1e-5) << c.facade.dump();
        EXPECT_NEAR(plans[0].anchor.y, 8.0F, 0.05);  // the ground, not 0
        EXPECT_NEAR(plans[0].normal.z, 1.0F, 1e-6);  // "ny" −1 faces south, +z
    }
    // No sign and no canopy: nothing.
    EXPECT_TRUE(PublicSignLayout::sign_plans(Json::array({place("x", 0, 0)}), Json::array()).empty());
}

TEST_F(PublicSignsTest, CanopiesAreFourToSevenMetresWideWithAFixedTextBand) {
    // A 10 m facade is held to 7 m and a 2 m one raised to 4 m; the text gets 0.4 m less than the
    // canopy in both cases.
    const struct {
        double facade;
        float width, text;
    } cases[] = {{10.0, 7.0F, 6.6F}, {2.0, 4.0F, 3.6F}};
    for (const auto& c : cases) {
        const std::vector<SignPlan> plans =
            PublicSignLayout::sign_plans(Json::array({place("u", 0, 0, {{"auvent", true}, {"facade_m", c.facade}})}), Json::array());
        ASSERT_EQ(plans.size(), 1U);
        EXPECT_EQ(plans[0].kind, "canopy");
        EXPECT_NEAR(plans[0].canopy_w, c.width, 1e-5);
        EXPECT_NEAR(plans[0].width_max, c.text, 1e-5);
        // No "enseigne": the emergency canopy.
        EXPECT_EQ(plans[0].style, "urgences");
        EXPECT_EQ(plans[0].lines, std::vector<std::string>{"URGENCES"});
    }
    // The last argument sets the band's height here. The pictogram test passes 0 and gets a height
    // that follows the content.
    const PanelLayout band = PublicSignLayout::panel_layout({"URGENCES"}, PublicSignLayout::style("urgences"), 6.6F,
                                                            PublicSignLayout::CANOPY_T - 0.08F);
    EXPECT_NEAR(band.height, 0.47F, 1e-5);
}

TEST_F(PublicSignsTest, PictogramsDropTheLineTheyStandFor) {
    const SignStyle& parking = PublicSignLayout::style("parking");
    // "P" alone: the pictogram on a panel 0.66 + 0.24 m wide and 0.66 m high.
    const PanelLayout alone = PublicSignLayout::panel_layout({"P"}, parking, 9.0F, 0.0F);
    EXPECT_TRUE(alone.body.empty());
    EXPECT_NEAR(alone.total, 0.9F, 1e-5);
    EXPECT_NEAR(alone.height, 0.66F, 1e-5);
    EXPECT_EQ(PublicSignLayout::panel_layout({"P", "Parking Commerce"}, parking, 9.0F, 0.0F).body,
              std::vector<std::string>{"Parking Commerce"});
    const SignStyle& hospital = PublicSignLayout::style("hopital");
    EXPECT_EQ(PublicSignLayout::panel_layout({"HÔPITAL", "Nord Laennec"}, hospital, 9.0F, 0.0F).body,
              std::vector<std::string>{"Nord Laennec"});
    // Alone, the hospital's word stays in the body, whereas a lone "P" is dropped: only the
    // parking pictogram replaces its line with nothing else to read.
    EXPECT_EQ(PublicSignLayout::panel_layout({"HÔPITAL"}, hospital, 9.0F, 0.0F).body, std::vector<std::string>{"HÔPITAL"});
    // Too wide: everything shrinks by one factor.
    const PanelLayout narrow = PublicSignLayout::panel_layout({"P"}, parking, 0.45F, 0.0F);
    // The panel needs 0.9 m and has 0.45, so the factor is 0.5 and the 0.66 m pictogram and height
    // both become 0.33.
    EXPECT_NEAR(narrow.scale, 0.5F, 1e-5);
    EXPECT_NEAR(narrow.pictogram, 0.33F, 1e-5);
    EXPECT_NEAR(narrow.height, 0.33F, 1e-5);
}

TEST_F(PublicSignsTest, TheLaneMarkingLiesHalfwayOrFourAndAHalfMetresIn) {
    // The marking lies at the smaller of half the lane and 4.5 m: 6 m gives 3, while 20 m would
    // give 10 and is held at 4.5.
    const struct {
        double length, from;
    } cases[] = {{6.0, 3.0}, {20.0, 4.5}};
    for (const auto& c : cases) {
        // The second lane starts at z = 0 and runs along +z, so the distance travelled along it is
        // the marking's z. The first has a single point and hence no direction.
        const Json lanes = Json::array({Json::array({lonlat(0, 0)}), Json::array({lonlat(10, 0), lonlat(10, c.length)})});
        const std::vector<SignPlan> plans = PublicSignLayout::sign_plans(
            Json::array({place("h", 0, 0, {{"auvent", true}, {"voie_ambulances", lanes}})}), Json::array());
        ASSERT_EQ(plans.size(), 2U);  // the lane of one point is skipped
        // The canopy's plan comes first, the marking after it.
        const SignPlan& m = plans[1];
        EXPECT_EQ(m.kind, "marking");
        EXPECT_EQ(m.id, "h/ambulances");
        EXPECT_NEAR(m.anchor.x, 10.0F, 0.02);
        EXPECT_NEAR(m.anchor.z, c.from, 0.02) << c.length;
        EXPECT_NEAR(m.normal.z, 1.0F, 1e-4);
        EXPECT_NEAR(m.width_max, 3.2F, 1e-6);
    }
}

using PlaceLabelGridTest = PublicSignsTest;

// Places just across a 50 m cell line are found from the next cell, and the nearer one wins
// wherever it is filed.
TEST_F(PlaceLabelGridTest, TheSearchReachesIntoTheNeighbourCells) {
    // With 50 m cells, "west" and "east" fall on either side of x = 50, "north" and "south" on
    // either side of z = -50. The text longitude of "broken" goes through build with the rest, and
    // no query expects that place.
    PlaceLabelGrid grid;
    grid.build(Json::array({place("west", 40, 0), place("east", 55, 0), place("south", 0, -51), place("north", 0, -44),
                            place("broken", 0, 0, {{"lon", "x"}})}));
    struct Case {
        glm::vec3 at;
        const char* id;  // "" for none
    };
    // From x = 48, "east" is 7 m away in the next cell and beats "west" at 8 m in the same cell;
    // from 47 the distances swap. At x = 100 the closest place is 45 m off, so nothing is
    // returned.
    for (const Case& c : {Case{{48, 0, 0}, "east"}, Case{{47, 0, 0}, "west"}, Case{{0, 0, -47}, "north"},
                          Case{{0, 0, -48.5F}, "south"}, Case{{100, 0, 0}, ""}}) {
        // A null pointer means no place in reach; it becomes the empty id used in the table.
        const PlaceLabelEntry* e = grid.nearest(c.at);
        EXPECT_EQ(e ? e->id : std::string(), c.id) << c.at.x << ", " << c.at.z;
    }
}

TEST_F(PublicSignsTest, TheLabelNamesTheNearestPlaceWithinTwelveMetres) {
    // The "culte" place is the closest to the first query, about 0.7 m away, yet "a" at 4 m is
    // expected: that type is passed over for labels.
    const Json places = Json::array({place("a", 0, 0), place("b", 10, 0), place("eglise", 3.5, 0.5, {{"type", "culte"}})});
    EXPECT_EQ(PublicSigns::place_near(places, {4.0F, 1.7F, 0.0F}).value("id", ""), "a");
    EXPECT_EQ(PublicSigns::place_near(places, {6.0F, 1.7F, 0.0F}).value("id", ""), "b");
    EXPECT_EQ(PublicSigns::place_near(places, {6.0F, 1.7F, 0.0F}).value("nom", ""), "Lieu b");
    // The result is JSON without an "id" when no place is near enough. At 12 m from "b" there is
    // none, at 11.9 m there is.
    EXPECT_FALSE(PublicSigns::place_near(places, {22.0F, 0.0F, 0.0F}).contains("id"));   // 12 m from b
    EXPECT_TRUE(PublicSigns::place_near(places, {21.9F, 0.0F, 0.0F}).contains("id"));
}

TEST_F(PublicSignsTest, WithoutGlyphsThePanelsPostsAndCanopiesStillStand) {
    // The "point" entrance turns a sign that would hang on a facade into a free-standing totem.
    const std::vector<SignPlan> plans = PublicSignLayout::sign_plans(
        Json::array({place("t", 0, 0, {{"entree", "point"}, {"enseigne", {{"lignes", {"GARE"}}}}}), place("u", 50, 0, {{"auvent", true}})}),
        Json::array());
    ASSERT_EQ(plans.size(), 2U);
    EXPECT_EQ(plans[0].kind, "totem");
    const std::optional<engine::render::SurfaceArrays> mesh = PublicSignLayout::build_mesh(plans, {0.0F, 0.0F, 0.0F});
    ASSERT_TRUE(mesh.has_value());
    // Totem: a post (6 quads) and two panels; canopy: a box (6) and its band. Two triangles a quad.
    EXPECT_EQ(mesh->positions.size(), static_cast<size_t>((6 + 2 + 6 + 1) * 6));
    // The custom data runs parallel to the positions, one entry per vertex, 90 in all here; the
    // letters add none without glyphs.
    EXPECT_EQ(mesh->custom.size(), mesh->positions.size());
    EXPECT_NEAR(PublicSigns::range_of("ultra"), 180.0, 1e-9);
    // A preset name that is not known gets 120 m.
    EXPECT_NEAR(PublicSigns::range_of("autre"), 120.0, 1e-9);
}

// A missing description is reported once, however many measures ask for it, and read as soon
// as it appears.
TEST_F(PublicSignsTest, AMissingGlyphDescriptionWarnsOnceAndIsReadWhenItAppears) {
    // Drops the empty description from SetUp, so that measuring has to look for the file, which is
    // not there yet.
    PublicSignLayout::set_glyph_meta(std::nullopt);
    // Only messages from the measures below may count.
    logged.clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PublicSignLayout::measure({"AA"}, "sobre", {0.3F}), glm::vec2(0.0F));
    // Counts only the lines naming both the class and the file, so other log output cannot upset
    // the result.
    const auto warnings = std::count_if(logged.begin(), logged.end(), [](const std::string& l) {
        return l.find("PublicSigns") != std::string::npos && l.find(PublicSignLayout::GLYPHS_FILE) != std::string::npos;
    });
    EXPECT_EQ(warnings, 1);
    // Nothing is reset after the file is written: the next measure must find it by itself, so an
    // earlier failure may not be remembered as final.
    write(PublicSignLayout::GLYPHS_FILE,
          R"({"atlas": [256, 256], "plein": [1, 1], "fonts": {"sobre": {"cap_height": 40, "space": 20,
              "glyphs": {"A": [4, 4, 30, 40, 1, 40, 32]}}}})");
    EXPECT_GT(PublicSignLayout::measure({"AA"}, "sobre", {0.3F}).x, 0.0F);
}

}  // namespace
}  // namespace game
