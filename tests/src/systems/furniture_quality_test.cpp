#include "src/systems/furniture_quality.h"

#include "tests/src/services/services_fixture.h"

namespace game {
namespace {

class FurnitureQualityTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        FurnitureQuality::clear();
    }
    void TearDown() override {
        FurnitureQuality::clear();
        ServicesTest::TearDown();
    }
};

// The first "--quality=" is the preset as given; without one, the settings' preset.
TEST_F(FurnitureQualityTest, ThePresetComesFromTheFirstQualityArgumentElseTheSettings) {
    struct Case {
        std::vector<std::string> args;
        std::string preset;
        const ContentProfile* profile;
    };
    const Case cases[] = {
        {{"--quality=eleve"}, "eleve", &FurnitureQuality::HIGH},  // whatever the file says
        {{"--quality=xyz", "--quality=mobile"}, "xyz", &FurnitureQuality::DESKTOP},
        {{"--quality=ultra", "--quality=bas"}, "ultra", &FurnitureQuality::ULTRA},
        {{}, "bas", &FurnitureQuality::LOW},
        {{"--rendu-reference"}, "moyen", &FurnitureQuality::DESKTOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        write_settings("[graphics]\nquality=\"bas\"\n");
        FurnitureQuality::clear();
        start_run(c.args);
        EXPECT_EQ(FurnitureQuality::preset(), c.preset);
        EXPECT_EQ(FurnitureQuality::profile(), *c.profile);
    }
    // A preset forced by a test wins over both.
    FurnitureQuality::set_override("tres_bas");
    EXPECT_EQ(FurnitureQuality::preset(), "tres_bas");
}

// The profile is the one read at the first call: a preset chosen while playing leaves it.
TEST_F(FurnitureQualityTest, TheProfileIsFixedForTheRun) {
    set_args({});
    EXPECT_EQ(FurnitureQuality::preset(), "");  // no settings service yet
    EXPECT_EQ(FurnitureQuality::profile(), FurnitureQuality::DESKTOP);
    write_settings("[graphics]\nquality=\"moyen\"\n");
    SettingsManager& settings = start_run();
    EXPECT_EQ(FurnitureQuality::preset(), "moyen");  // the next call looks again
    settings.set_graphics_quality("ultra");
    ASSERT_EQ(settings.graphics_quality, "ultra");
    EXPECT_EQ(FurnitureQuality::preset(), "moyen");
    EXPECT_EQ(FurnitureQuality::profile(), FurnitureQuality::DESKTOP);
    EXPECT_EQ(FurnitureQuality::range_scale(), 1.0);
}

TEST_F(FurnitureQualityTest, NearTreeOptionReplacesOnlyTheNearTreeDistance) {
    struct Case {
        std::string value;
        double tree_near;
    };
    const Case cases[] = {{"40", 40.0}, {"12.5", 12.5}, {"0", 130.0}, {"-5", 130.0}, {"loin", 130.0}, {"40m", 130.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FurnitureQuality::clear();
        set_args({"--quality=ultra", "--arbres-proches=" + c.value});
        const ContentProfile& p = FurnitureQuality::profile();
        ContentProfile expected = FurnitureQuality::ULTRA;
        expected.tree_near = c.tree_near;
        EXPECT_EQ(p, expected);
        EXPECT_EQ(&FurnitureQuality::profile(), &p);  // the same copy afterwards
    }
    // Read once: a later change of the arguments leaves it.
    set_args({"--quality=ultra", "--arbres-proches=90"});
    EXPECT_EQ(FurnitureQuality::profile().tree_near, 130.0);
}

TEST_F(FurnitureQualityTest, PresetsMapToTheirTablesAndAbsentKeysToTheReadersDefault) {
    EXPECT_EQ(&FurnitureQuality::base_of("mobile"), &FurnitureQuality::base_of("tres_bas"));
    EXPECT_EQ(&FurnitureQuality::base_of("mobile"), &FurnitureQuality::MOBILE);
    EXPECT_EQ(&FurnitureQuality::base_of("bas"), &FurnitureQuality::LOW);
    for (std::string_view other : {"moyen", "", "xyz"}) EXPECT_EQ(&FurnitureQuality::base_of(other), &FurnitureQuality::DESKTOP);
    // A grass reader sees radius 0 on the phone tables and makes no grass.
    EXPECT_EQ(FurnitureQuality::MOBILE.get("grass_radius", 0.0), 0.0);
    EXPECT_EQ(FurnitureQuality::LOW.get("grass_radius", 0.0), 0.0);
    EXPECT_EQ(FurnitureQuality::HIGH.get("grass_radius", 0.0), 18.0);
    EXPECT_EQ(FurnitureQuality::HIGH.get("grass_spacing", 0.25), 0.25);
    EXPECT_EQ(FurnitureQuality::DESKTOP.get("grass_spacing", 0.25), 0.28);
    EXPECT_EQ(FurnitureQuality::LOW.get("landmark_far_scale", 1.0), 0.5);
    EXPECT_EQ(FurnitureQuality::ULTRA.get("landmark_far_scale", 1.0), 1.0);
    EXPECT_EQ(FurnitureQuality::MOBILE.get("lights", 0.0), 4.0);
    EXPECT_EQ(FurnitureQuality::DESKTOP.get("no_such_key", 7.0), 7.0);
    // Today's readers of the common factor.
    const std::pair<std::string_view, double> scales[] = {{"tres_bas", 0.5}, {"mobile", 0.5}, {"bas", 0.7},
                                                          {"moyen", 1.0}, {"eleve", 1.15}, {"ultra", 1.6}};
    for (const auto& [name, scale] : scales) EXPECT_EQ(FurnitureQuality::range_scale_of(name), scale) << name;
}

}  // namespace
}  // namespace game
