// The map's street data: the street file read into way tags, what StreetTags
// then answers, and the demo city's file against the bus lines that follow its
// ways.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "src/systems/map_streets.h"
#include "src/systems/street_tags.h"

namespace game {
namespace {

using engine::io::Json;

class MapStreetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override {
        StreetTags::clear();
        engine::log::clear_sink();
    }
    std::vector<std::string> logged;
};

TEST_F(MapStreetsTest, WaysAreReadByIdAndDamagedEntriesAreSkippedWithOneWarning) {
    const Json file = Json::parse(R"({"ways": {
        "26411512": {"highway": "secondary", "width": "7.00", "lanes": "2"},
        "88": {"highway": "residential", "oneway": "yes"},
        "-3": {"highway": "service"},
        "12a": {"highway": "primary"},
        "": {"highway": "primary"},
        "99": "primary"}})");
    const auto streets = MapStreets::from_json(file);
    EXPECT_EQ(streets->way_count(), 3u);
    EXPECT_TRUE(streets->holds_way(26411512));
    EXPECT_TRUE(streets->holds_way(-3));
    EXPECT_FALSE(streets->holds_way(99));
    EXPECT_FALSE(streets->holds_way(12));
    EXPECT_EQ(streets->tags_of(88).value("oneway", ""), "yes");
    EXPECT_TRUE(streets->tags_of(7).empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("MapStreets : 3 voies illisibles ignorées"), std::string::npos) << logged[0];

    // Installed, it is what the lanes' code is told of a street.
    StreetTags::set_source(streets);
    const LaneProfile p = StreetTags::profile(StreetTags::tags_of(26411512));
    EXPECT_DOUBLE_EQ(p.width, 7.0);
    EXPECT_FALSE(p.oneway);
    EXPECT_EQ(p.lanes, 2);
    EXPECT_TRUE(StreetTags::tags_of(12345).empty());
}

TEST_F(MapStreetsTest, AMissingOrForeignFileGivesASourceWithoutWays) {
    const auto missing = MapStreets::load("/nonexistent/streets.json");
    EXPECT_EQ(missing->way_count(), 0u);
    EXPECT_FALSE(logged.empty());
    for (const char* text : {R"([1, 2])", R"({"ways": [1]})", R"({"routes": {}})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MapStreets::from_json(Json::parse(text))->way_count(), 0u);
    }
}

// Every way a bus line follows is known with its carriageway, so that the bus
// keeps to its side of the street rather than to the way's centre line, where
// it would meet the buses coming back.
TEST_F(MapStreetsTest, TheDemoCityKnowsEveryWayOfItsBusLines) {
    const std::filesystem::path data(BRUMALINE_DATA_DIR);
    if (!std::filesystem::exists(data / "bus/bus_lines.json")) GTEST_SKIP() << "demo city not generated";
    const auto streets = MapStreets::load(data / MapStreets::FILE);
    const std::optional<Json> lines = engine::io::read_json(data / "bus/bus_lines.json", "test");
    ASSERT_TRUE(lines);
    int ways = 0, unknown = 0;
    for (const Json& route : lines->at("routes")) {
        for (const Json& w : route.at("ways")) {
            ++ways;
            const int64_t id = w.at(2).get<int64_t>();
            if (!streets->holds_way(id)) {
                ++unknown;
                continue;
            }
            EXPECT_GT(StreetTags::profile(streets->tags_of(id)).width, 2.5) << "way " << id;
        }
    }
    EXPECT_GT(ways, 100);
    EXPECT_EQ(unknown, 0);
}

}  // namespace
}  // namespace game
