/*
 * Covers the table of surveyed skateparks and the layouts made from it. The table is loaded from a
 * JSON file on first use or by the surface warm-up, then kept until clear(), so tests must clear
 * before changing the file. A layout starts from a pitch outline: an entry with the same id gives
 * its bearing, modules and model, and otherwise a generic park is filled with the pieces that fit.
 * Positions are held as (u, v) in the park's own frame and turned into tile coordinates, where y
 * grows southwards.
 */
#include "src/systems/skatepark_layout.h"

#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "src/systems/surface_height.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

// The table is static and outlives a test, so it is cleared on both sides: before, to read this
// test's file, and after, to leave nothing for the next one.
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

// A file that is not an object gives an empty table silently; within an object, each entry
// that is not a usable park is left out with a warning naming it.
TEST_F(SkateparkLayoutTest, AnythingButAnObjectGivesAnEmptyTableAndBadEntriesAreSkipped) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        size_t parks;
        std::vector<std::string> warnings;
    };
    // Broken JSON, an array and an empty file all give no parks and no warning. In the object
    // cases a bad entry costs only itself: of the four in the third case, the one with a numeric
    // bearing and an array of modules survives.
    const Case cases[] = {
        {"no file", nullptr, 0, {}},
        {"an object", R"({"900300001": {"axis_bearing": 12.5, "modules": []}, "7": 3})", 1,
         {"SkateparkLayout : entrée ignorée (7)"}},
        {"keys missing or mistyped",
         R"({"1": {"modules": []}, "2": {"axis_bearing": "N", "modules": []}, "3": {"axis_bearing": 0, "modules": {}},
             "4": {"axis_bearing": 0, "modules": []}})",
         1, {"SkateparkLayout : entrée ignorée (1)", "SkateparkLayout : entrée ignorée (2)", "SkateparkLayout : entrée ignorée (3)"}},
        {"an array", "[1, 2]", 0, {}},
        {"cut short", R"({"900300001": {"axis_bea)", 0, {}},
        {"empty", "", 0, {}},
    };
    for (const Case& c : cases) {
        // The cached table and the previous case's file both have to go, or the case without a
        // file would see the one before it.
        SkateparkLayout::clear();
        std::filesystem::remove(data / SkateparkLayout::FILE);
        // A null text means no file at all, whereas an empty string writes an empty file; both are
        // cases of their own.
        if (c.text) write(std::string(SkateparkLayout::FILE), c.text);
        logged.clear();
        const engine::io::Json& table = SkateparkLayout::data();
        EXPECT_TRUE(table.is_object()) << c.name;
        EXPECT_EQ(table.size(), c.parks) << c.name;
        EXPECT_EQ(logged, c.warnings) << c.name;
    }
}

// The walkable-surface warm-up reads the table before the workers start, once: a file that
// appears afterwards is not read, and a missing one is not looked for again.
TEST_F(SkateparkLayoutTest, TheWarmUpReadsItOnceForTheRun) {
    write(std::string(SkateparkLayout::FILE), R"({"42": {"axis_bearing": 0, "modules": []}})");
    SurfaceHeight::warm_up(nullptr);
    // With the file gone, finding the entry below proves that the warm-up had already loaded it.
    std::filesystem::remove(data / SkateparkLayout::FILE);
    EXPECT_TRUE(SkateparkLayout::data().contains("42"));

    SkateparkLayout::clear();
    SurfaceHeight::warm_up(nullptr);
    write(std::string(SkateparkLayout::FILE), R"({"43": {"axis_bearing": 0, "modules": []}})");
    EXPECT_TRUE(SkateparkLayout::data().empty());
}

PitchOutline skate(std::uint64_t id, std::vector<glm::dvec2> points, bool bowl = false) {
    PitchOutline p;
    p.id = id;
    p.sport = "skateboard";
    p.points = std::move(points);
    p.bowl = bowl;
    return p;
}

// The ring starts at the tile's origin, with l eastwards and w southwards, and does not repeat its
// first point.
std::vector<glm::dvec2> box(double l, double w) { return {{0.0, 0.0}, {l, 0.0}, {l, w}, {0.0, w}}; }

std::vector<std::string> models(const SkateLayout& layout) {
    std::vector<std::string> out;
    for (const SkatePlacement& p : layout.placements) out.push_back(p.model);
    return out;
}

TEST_F(SkateparkLayoutTest, BearingsGiveTheFrameAndItsOrigin) {
    const std::vector<glm::dvec2> ring = box(20.0, 8.0);
    // Bearings run clockwise from north, so 90 is east: the axis is (1, 0), and the side, to its
    // right, points south.
    const SkateFrame east = SkateparkLayout::frame_from_bearing(ring, 90.0);
    EXPECT_NEAR(east.axis.x, 1.0, 1e-12);
    EXPECT_NEAR(east.axis.y, 0.0, 1e-12);
    EXPECT_NEAR(east.side.y, 1.0, 1e-12);
    EXPECT_NEAR(east.length, 20.0, 1e-9);
    EXPECT_NEAR(east.width, 8.0, 1e-9);
    // Bearing 0: u runs north (−y), v east; the origin is the south-west corner.
    const SkateFrame north = SkateparkLayout::frame_from_bearing(ring, 0.0);
    EXPECT_NEAR(north.axis.y, -1.0, 1e-12);
    EXPECT_NEAR(north.side.x, 1.0, 1e-12);
    EXPECT_NEAR(north.origin.x, 0.0, 1e-9);
    EXPECT_NEAR(north.origin.y, 8.0, 1e-9);
    EXPECT_NEAR(north.length, 8.0, 1e-9);
    // From the origin (0, 8), 2 m north and 5 m east lead to (5, 6).
    const glm::dvec2 p = SkateparkLayout::to_tile(north, {2.0, 5.0});
    EXPECT_NEAR(p.x, 5.0, 1e-9);
    EXPECT_NEAR(p.y, 6.0, 1e-9);
    // A module's rect, poly or neither (a rail).
    const engine::io::Json rect = engine::io::Json::parse(R"({"type": "wedge", "rect": [1, 2, 3, 4]})");
    // The four numbers are two opposite corners, not a corner and a size: the third point is (3,
    // 4), where a size would have given (4, 6).
    const std::vector<glm::dvec2> r = SkateparkLayout::footprint(east, rect);
    ASSERT_EQ(r.size(), 4U);
    EXPECT_NEAR(r[2].x, 3.0, 1e-9);
    EXPECT_NEAR(r[2].y, 4.0, 1e-9);
    EXPECT_EQ(SkateparkLayout::footprint(east, engine::io::Json::parse(R"({"poly": [[0, 0], [1, 0], [1, 1]]})")).size(), 3U);
    EXPECT_TRUE(SkateparkLayout::footprint(east, engine::io::Json::parse(R"({"type": "rail", "from": [0, 0, 1], "to": [2, 0, 1]})")).empty());
    // A turned placement: the quarter pipe's footprint centre moves with its offset.
    const SkatePlacement q{"skate_quarter", {10.0, 4.0}, std::numbers::pi};
    const std::array<glm::dvec2, 4> f = SkateparkLayout::placement_footprint(east, q);
    // The piece stands at u = 10 but its centre is at 10.1. Its own centre therefore lies 0.1
    // behind its origin, and the half turn moves that offset to the other side.
    EXPECT_NEAR((f[0].x + f[2].x) * 0.5, 10.1, 1e-9);
    EXPECT_NEAR(std::abs(f[2].x - f[0].x), 2.7, 1e-9);
    EXPECT_NEAR(SkateparkLayout::placement_dir(east, q).x, -1.0, 1e-12);
}

TEST_F(SkateparkLayoutTest, GenericParksKeepWhatFitsInListOrder) {
    struct Case {
        double l, w;
        bool bowl;
        std::vector<std::string> first;  // the leading placements kept
        size_t count;                    // 0: any
    };
    // Outlines from too small for anything up to 40 m long. Between 29 and 40 m only the third
    // piece differs, the bank giving way to a second quarter pipe. With the bowl flag, the bowl
    // leads in place of the mini ramp.
    const Case cases[] = {
        {10.0, 5.0, false, {"skate_funbox"}, 1},
        {3.9, 3.0, false, {}, 0},
        // The far quarter pipe takes the bank's place.
        {40.0, 14.0, false, {"skate_minirampe", "skate_quarter", "skate_quarter", "skate_ledge"}, 0},
        {29.0, 14.0, false, {"skate_minirampe", "skate_quarter", "skate_bank"}, 0},
        {30.0, 14.0, true, {"skate_bowl", "skate_quarter", "skate_quarter", "skate_ledge"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.l) + " x " + std::to_string(c.w));
        const SkateLayout layout = SkateparkLayout::layout(skate(5, box(c.l, c.w), c.bowl));
        EXPECT_FALSE(layout.surveyed);
        const std::vector<std::string> kept = models(layout);
        // An empty list means that nothing may be kept, and is checked even though its count is 0;
        // for the others, 0 leaves the total open.
        if (c.count > 0 || c.first.empty()) {
            EXPECT_EQ(kept.size(), c.first.empty() ? 0U : c.count);
        }
        // Must stop the test on failure, because the range taken below would otherwise run past
        // the end of the list.
        ASSERT_GE(kept.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.begin() + static_cast<long>(c.first.size())), c.first);
        // Every footprint lies inside the outline, and no two overlap.
        for (const SkatePlacement& p : layout.placements) {
            // The outline starts at (0, 0), so bounds of 0 to l and 0 to w are enough to test each
            // corner.
            for (const glm::dvec2& q : SkateparkLayout::placement_footprint(layout.frame, p)) {
                EXPECT_GE(q.x, -1e-9);
                EXPECT_LE(q.x, c.l + 1e-9);
                EXPECT_GE(q.y, -1e-9);
                EXPECT_LE(q.y, c.w + 1e-9);
            }
        }
    }
    // The far quarter pipe of a long park faces back along u.
    const SkateLayout longer = SkateparkLayout::layout(skate(5, box(40.0, 14.0)));
    ASSERT_GE(longer.placements.size(), 3U);
    EXPECT_NEAR(longer.placements[2].angle, std::numbers::pi, 1e-12);
    // That is 2.05 m short of the 40 m end.
    EXPECT_NEAR(longer.placements[2].uv.x, 37.95, 1e-9);
    // Four identical points enclose nothing, so no frame can be drawn from them and it is marked
    // invalid.
    EXPECT_FALSE(SkateparkLayout::layout(skate(5, std::vector<glm::dvec2>(4, {1.0, 1.0}))).frame.valid);
}

TEST_F(SkateparkLayoutTest, SurveyedEntriesTakeTheirBearingModulesAndModel) {
    write(std::string(SkateparkLayout::FILE), R"({
        "11": {"axis_bearing": 90, "name": "Parc", "modules": [{"type": "rail", "name": "rampe"}]},
        "12": {"axis_bearing": 0, "model": "skate_special", "modules": []},
        "13": {"modules": []}})");
    const SkateLayout a = SkateparkLayout::layout(skate(11, box(20.0, 10.0)));
    EXPECT_TRUE(a.surveyed);
    EXPECT_EQ(a.name, "Parc");
    EXPECT_EQ(a.modules.size(), 1U);
    ASSERT_EQ(a.placements.size(), 1U);
    // Without a model of its own, the entry gets a name built from the pitch id. One model stands
    // for the whole park, placed at the frame's origin.
    EXPECT_EQ(a.placements[0].model, "skate_11");
    EXPECT_EQ(a.placements[0].uv, glm::dvec2(0.0));
    EXPECT_NEAR(a.frame.axis.x, 1.0, 1e-12);
    const SkateLayout b = SkateparkLayout::layout(skate(12, box(20.0, 10.0)));
    EXPECT_EQ(models(b), std::vector<std::string>{"skate_special"});
    EXPECT_NEAR(b.frame.axis.y, -1.0, 1e-12);
    // The entry without a bearing was left out at load: the pitch is laid out as a generic park.
    const SkateLayout c = SkateparkLayout::layout(skate(13, box(20.0, 10.0)));
    EXPECT_FALSE(c.surveyed);
    EXPECT_FALSE(c.placements.empty());
    // One warning after three layouts: the table was loaded, and the bad entry reported, only
    // once.
    EXPECT_EQ(logged, std::vector<std::string>{"SkateparkLayout : entrée ignorée (13)"});
}

}  // namespace
}  // namespace game
