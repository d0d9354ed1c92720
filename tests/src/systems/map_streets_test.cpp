// The map's street data: the street file read into way tags, at once or on a
// worker, what StreetTags then answers, and the demo city's file against the bus
// lines that follow its ways.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "engine/jobs/worker_pool.h"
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

TEST_F(MapStreetsTest, WaysAreReadByIdAndDamagedRowsAreSkippedWithWarnings) {
    const Json file = Json::parse(R"({"classes": ["secondary", "residential"], "ways": [
        [26411512, 0, 7.0, 2, 0],
        [88, 1, 5.5, 0, 1],
        [-3, 7, 1e9, 40, 3],
        [88, 0, 9.0, 2, -1],
        ["12", 0, 7.0, 2, 0],
        [1e30, 0, 7.0, 2, 0],
        [99, 0, 7.0],
        "primary"]})");
    const auto streets = MapStreets::from_json(file);
    EXPECT_EQ(streets->way_count(), 3u);
    EXPECT_TRUE(streets->holds_way(26411512));
    EXPECT_FALSE(streets->holds_way(12));
    EXPECT_FALSE(streets->holds_way(99));
    // The first row of a way twice over speaks for it.
    EXPECT_EQ(streets->tags_of(88), Json::parse(R"({"highway": "residential", "width": 5.5, "oneway": "yes"})"));
    // Values out of their range are taken as not given: the way is known, without tags.
    ASSERT_TRUE(streets->holds_way(-3));
    EXPECT_TRUE(streets->tags_of(-3).empty());
    EXPECT_TRUE(streets->tags_of(7).empty());
    std::vector<std::string> skipped;
    for (const std::string& line : logged) {
        if (line.find("MapStreets : ligne") != std::string::npos) skipped.push_back(line);
    }
    EXPECT_EQ(skipped.size(), 4u) << ::testing::PrintToString(logged);

    // Installed, it is what the lanes' code is told of a street.
    StreetTags::set_source(streets);
    const LaneProfile p = StreetTags::profile(StreetTags::tags_of(26411512));
    EXPECT_DOUBLE_EQ(p.width, 7.0);
    EXPECT_FALSE(p.oneway);
    EXPECT_EQ(p.lanes, 2);
    EXPECT_TRUE(StreetTags::profile(StreetTags::tags_of(88)).oneway);
    EXPECT_TRUE(StreetTags::tags_of(12345).empty());
}

TEST_F(MapStreetsTest, AMissingOrForeignFileGivesASourceWithoutWays) {
    const auto missing = MapStreets::load("/nonexistent/streets.json");
    EXPECT_EQ(missing->way_count(), 0u);
    EXPECT_FALSE(logged.empty());
    for (const char* text : {R"([1, 2])", R"({"ways": {"12": {"highway": "primary"}}})", R"({"routes": []})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MapStreets::from_json(Json::parse(text))->way_count(), 0u);
    }
}

// The file read on a worker answers as the file read at once, whether the worker is done
// or the question comes first.
TEST_F(MapStreetsTest, TheFileReadOnAWorkerAnswersAsTheFileReadAtOnce) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "brumaline_map_streets_test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "streets.json";
    Json rows = Json::array();
    for (int64_t id = 0; id < 20000; ++id) rows.push_back(Json::array({id * 3, id % 2, 6.0 + id % 5, 2, 0}));
    const Json file = {{"classes", {"residential", "primary"}}, {"ways", rows}};
    ASSERT_TRUE(engine::io::write_json(path, file, "test", engine::io::JsonWriteStyle{.indent = -1}));
    const auto now = MapStreets::load(path);
    for (int round = 0; round < 2; ++round) {
        const auto later = MapStreets::load_async(path);
        if (round == 1) engine::jobs::WorkerPool::shared().wait_idle();
        EXPECT_EQ(later->way_count(), 20000u);
        for (const int64_t id : {0, 3, 29997, 59997, 4}) EXPECT_EQ(later->tags_of(id), now->tags_of(id)) << id;
    }
    EXPECT_EQ(now->tags_of(29997).value("highway", ""), "primary");
    std::filesystem::remove_all(dir);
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
