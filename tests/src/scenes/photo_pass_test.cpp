/*
 * Checks which picture effects end up on or off for a given preset, rendering method, toggle and
 * command line. PhotoPassTest runs on the null renderer: a test calls PhotoPass, then reads the
 * outcome through seen(), partly from renderer globals and partly from the switches of CarLook,
 * NightAmbiance and LampLightMap. That state is static and shared, so forget() clears it around
 * each test and between some scenarios. UserArgs is shared too, and stays set until it is
 * replaced.
 */
#include "src/scenes/photo_pass.h"

#include <gtest/gtest.h>

#include <string>

#include "src/decor/ground_materials.h"
#include "src/decor/lamp_light_map.h"
#include "src/temps/night_ambiance.h"
#include "src/vehicles/car_look.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

using engine::os::UserArgs;
constexpr std::string_view FORWARD = GraphicsQuality::FORWARD_METHOD;
constexpr std::string_view COMPAT = GraphicsQuality::COMPATIBILITY_METHOD;

class PhotoPassTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        forget();
    }
    // The command line is emptied here because a test may leave its own set; the base fixture goes
    // last, the reverse of SetUp.
    void TearDown() override {
        forget();
        UserArgs::set_current({});
        NullRendererTest::TearDown();
    }
    static void forget() {
        GroundMaterials::clear();
        NightAmbiance::reset();
        LampLightMap::reset();
        CarLook::clear();
    }

    // What the drawing reads: the globals on the renderer and each owner's own switch.
    struct Seen {
        // -1 means that nothing has written the global. The effects write 0 or 1, so "off" and
        // "never touched" stay apart.
        float car_finish, grass, leaf_thin;
        bool see_through, night, lamps;
    };
    [[nodiscard]] Seen seen() const {
        return {global("car_finish", -1.0F), global("grass_detail", -1.0F), global("leaf_thin", -1.0F),
                CarLook::see_through(),     NightAmbiance::enabled(),        LampLightMap::enabled()};
    }
};

TEST_F(PhotoPassTest, TogglesByTierAndRenderer) {
    struct Case {
        std::string_view preset, method;
        float car_finish, grass;
        bool see_through, lamps;
    };
    const Case cases[] = {
        {"moyen", FORWARD, 1.0F, 1.0F, true, true},
        {"tres_bas", FORWARD, 0.0F, 0.0F, false, false},
        {"bas", FORWARD, 0.0F, 1.0F, false, true},
        {"ultra", COMPAT, 0.0F, 0.0F, false, false},
        {"moyen", COMPAT, 0.0F, 0.0F, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::string(c.method));
        // Start from the other state so that every value is really written.
        NightAmbiance::set_enabled(false);
        LampLightMap::set_enabled(!c.lamps);
        CarLook::set_see_through(!c.see_through);
        PhotoPass::apply(c.preset, c.method);
        const Seen s = seen();
        EXPECT_EQ(s.car_finish, c.car_finish);
        EXPECT_EQ(s.grass, c.grass);
        EXPECT_EQ(s.see_through, c.see_through);
        EXPECT_EQ(s.lamps, c.lamps);
        // Night is expected on in all five cases, even where the preset or the method turns the
        // other effects off.
        EXPECT_TRUE(s.night);
        // The sparse leaves follow only the command line and the A/B measures.
        EXPECT_EQ(s.leaf_thin, -1.0F);
    }
}

TEST_F(PhotoPassTest, CommandLineOffsAndTheirLists) {
    // The empty item between the commas is passed over: the names on either side of it both count.
    UserArgs::set_current(UserArgs({"--sans-aaa=nuit,,lampes"}));
    PhotoPass::apply("ultra", FORWARD);
    Seen s = seen();
    EXPECT_FALSE(s.night);
    EXPECT_FALSE(s.lamps);
    EXPECT_EQ(s.car_finish, 1.0F);
    EXPECT_EQ(s.grass, 1.0F);

    // "feuilles" is the leaves alone; the sparse leaves are "feuilles_rares".
    forget();
    // Turned on by hand first, so that a leaf_thin still at 1 shows that "feuilles" did not match
    // the longer name.
    PhotoPass::set_toggle("aaa_feuilles_rares", true, "ultra", FORWARD);
    PhotoPass::apply_args("ultra", UserArgs({"--sans-aaa=feuilles"}), FORWARD);
    EXPECT_EQ(global("leaf_thin", -1.0F), 1.0F);
    EXPECT_EQ(global("leaf_look", -1.0F), 0.0F);

    // Two arguments both count; the run's own offs come back at every change of preset.
    forget();
    PhotoPass::apply("moyen", FORWARD);
    PhotoPass::apply_args("moyen", UserArgs({"--sans-aaa=voitures", "--sans-aaa=pelouse"}), FORWARD);
    s = seen();
    EXPECT_EQ(s.car_finish, 0.0F);
    EXPECT_EQ(s.grass, 0.0F);
    // Neither argument names the night: it is off because "nuit" is still on the run's own command
    // line.
    EXPECT_FALSE(s.night);
    EXPECT_FALSE(s.see_through);

    // "tout" turns all eight off.
    UserArgs::set_current(UserArgs({"--sans-aaa=tout"}));
    // Turned on first, so that "tout" is seen to win over an earlier toggle: leaf_thin ends at 0,
    // not at 1.
    PhotoPass::set_toggle("aaa_feuilles_rares", true, "moyen", FORWARD);
    PhotoPass::apply("moyen", FORWARD);
    s = seen();
    EXPECT_EQ(s.car_finish, 0.0F);
    EXPECT_EQ(s.grass, 0.0F);
    EXPECT_EQ(s.leaf_thin, 0.0F);
    EXPECT_FALSE(s.see_through);
    EXPECT_FALSE(s.night);
    EXPECT_FALSE(s.lamps);
    EXPECT_EQ(global("road_wear", -1.0F), 0.0F);
    const glm::vec3 range = global("ground_pbr_range", glm::vec3(-1.0F));
    EXPECT_EQ(range.x, 0.0F);
    EXPECT_EQ(range.y, 0.0F);
}

TEST_F(PhotoPassTest, NamesOutsideTheListDoNothing) {
    EXPECT_TRUE(PhotoPass::has_toggle("aaa_lampes"));
    EXPECT_FALSE(PhotoPass::has_toggle("aaa_brouillard"));
    // Toggle names carry the "aaa_" prefix; the items of --sans-aaa go without it.
    EXPECT_FALSE(PhotoPass::has_toggle("lampes"));
    PhotoPass::set_toggle("aaa_brouillard", false, "moyen", FORWARD);
    // Stronger than checking for 0: the call wrote no global at all, not even those of "moyen".
    EXPECT_TRUE(GroundMaterials::globals().empty());
    // An unknown item of the list is skipped as well.
    PhotoPass::apply_args("moyen", UserArgs({"--sans-aaa=brouillard"}), FORWARD);
    EXPECT_TRUE(GroundMaterials::globals().empty());
    EXPECT_TRUE(NightAmbiance::enabled());
}

}  // namespace
}  // namespace game
