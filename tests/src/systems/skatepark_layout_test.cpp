#include "src/systems/skatepark_layout.h"

#include <filesystem>

#include "src/systems/surface_height.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

class SkateparkLayoutTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        SkateparkLayout::clear();
    }
    void TearDown() override {
        SkateparkLayout::clear();
        GroundFixture::TearDown();
    }
};

TEST_F(SkateparkLayoutTest, AnythingButAnObjectGivesAnEmptyTableSilently) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        size_t parks;
    };
    const Case cases[] = {
        {"no file", nullptr, 0},
        {"an object", R"({"900300001": {"axis_bearing": 12.5, "modules": []}, "7": 3})", 2},
        {"an array", "[1, 2]", 0},
        {"cut short", R"({"900300001": {"axis_bea)", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SkateparkLayout::clear();
        std::filesystem::remove(data / SkateparkLayout::FILE);
        if (c.text) write(std::string(SkateparkLayout::FILE), c.text);
        logged.clear();
        const engine::io::Json& table = SkateparkLayout::data();
        EXPECT_TRUE(table.is_object()) << c.name;
        EXPECT_EQ(table.size(), c.parks) << c.name;
        EXPECT_TRUE(logged.empty()) << c.name << ": " << (logged.empty() ? "" : logged.front());
    }
}

// The walkable-surface warm-up reads the table before the workers start, once: a file that
// appears afterwards is not read, and a missing one is not looked for again.
TEST_F(SkateparkLayoutTest, TheWarmUpReadsItOnceForTheRun) {
    write(std::string(SkateparkLayout::FILE), R"({"42": {"axis_bearing": 0, "modules": []}})");
    SurfaceHeight::warm_up(nullptr);
    std::filesystem::remove(data / SkateparkLayout::FILE);
    EXPECT_TRUE(SkateparkLayout::data().contains("42"));

    SkateparkLayout::clear();
    SurfaceHeight::warm_up(nullptr);
    write(std::string(SkateparkLayout::FILE), R"({"43": {"axis_bearing": 0, "modules": []}})");
    EXPECT_TRUE(SkateparkLayout::data().empty());
}

}  // namespace
}  // namespace game
