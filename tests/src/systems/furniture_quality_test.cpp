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

// The map window and the graphics read one preset from the same command line, whatever
// "--quality=" values come first.
TEST_F(FurnitureQualityTest, TheWorldAndTheGraphicsAgreeOnThePreset) {
    struct Case {
        std::vector<std::string> args;
        std::string preset;
    };
    const Case cases[] = {
        {{"--quality=xyz", "--quality=mobile"}, "mobile"},
        {{"--quality=xyz"}, "bas"},  // nothing forced: the file's preset
        {{"--quality=", "--rendu-reference"}, "moyen"},
        {{"--quality=ultra", "--quality=bas"}, "ultra"},
        {{}, "bas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        write_settings("[graphics]\nquality=\"bas\"\n");
        FurnitureQuality::clear();
        const SettingsManager& settings = start_run(c.args);
        EXPECT_EQ(settings.graphics_quality, c.preset);
        EXPECT_EQ(FurnitureQuality::preset(), c.preset);
    }
    // A preset the game forces wins over both.
    FurnitureQuality::set_override("tres_bas");
    EXPECT_EQ(FurnitureQuality::preset(), "tres_bas");
}

}  // namespace
}  // namespace game
