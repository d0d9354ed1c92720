/*
 * Checks that TramTraffic stores its analysis in TileCache and takes it back only when it still
 * fits. The fixture gives the cache its own user folder and a fixed set of lines; analysed() runs
 * a fresh TramTraffic each time, so whatever a later one adopts must have come through the cache.
 * The tests cover a hit, a key that follows parameters and geometry, and stored values of the
 * wrong form, which are scanned afresh and replaced.
 */
#include <gtest/gtest.h>

#include "engine/io/json_file.h"
#include "src/systems/tile_cache.h"
#include "src/tram/tram_traffic.h"
#include "tests/src/tram/tram_traffic_test_lines.h"
#include "tests/support/data_folder_fixture.h"

using namespace game;
using engine::io::Json;
using game::test::line_through;

namespace {

// A user folder for the cache, and two lines that cross and share a stretch.
class TramTrafficCache : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        use_args({"--user-dir=" + (data / "user").string()});
        // The user folder has to be set before the cache is touched. Clearing here and in TearDown
        // keeps one test's entries from the next.
        TileCache::clear();
        lines = {line_through({{0, 0}, {200, 0}}), line_through({{50, -50}, {50, 50}}),
                 line_through({{90.5, -10}, {100.5, 0}, {130, 0}, {140, 10}})};
    }
    void TearDown() override {
        TileCache::clear();
        DataFolderTest::TearDown();
    }
    [[nodiscard]] TramTraffic analysed(double zone_pad = TramTraffic::ZONE_PAD) const {
        TramTraffic t;
        // The name and the parameters must be in place before analyze, which looks for the stored
        // entry.
        t.cache_name = "tram";
        t.zone_pad = zone_pad;
        t.analyze(lines);
        return t;
    }
    static void expect_same(const TramTraffic& a, const TramTraffic& b) {
        // The stored form covers runs and zones. The checks below it compare clusters, neighbours
        // and run lookups too, since an adopted analysis must answer them like a scanned one.
        EXPECT_EQ(a.to_cache_value(), b.to_cache_value());
        ASSERT_EQ(a.clusters.size(), b.clusters.size());
        for (size_t c = 0; c < a.clusters.size(); ++c) EXPECT_EQ(a.clusters[c].spans, b.clusters[c].spans);
        EXPECT_EQ(a.neighbours_of(0), b.neighbours_of(0));
        EXPECT_EQ(a.shared_runs(0, 2).size(), b.shared_runs(0, 2).size());
    }

    std::vector<std::shared_ptr<const TramLine>> lines;
};

}  // namespace

TEST_F(TramTrafficCache, ASecondAnalysisAdoptsTheStoredRunsAndZonesAndAChangedParameterScansAgain) {
    const TramTraffic first = analysed();
    EXPECT_FALSE(first.adopted_from_cache());
    ASSERT_FALSE(first.zones.empty());
    ASSERT_EQ(first.shared_by_line[0].size(), 1u);
    const std::string key = first.cache_key();
    // The key carries a hash of the circulation code, so an entry written under another hash is
    // not found.
    EXPECT_TRUE(key.starts_with("circulation v1|code=" + TileCache::circulation_code_hash() + "|"));
    EXPECT_TRUE(TileCache::has_entry("circulation_tram", 0, 0, key));

    const TramTraffic second = analysed();
    EXPECT_TRUE(second.adopted_from_cache());
    expect_same(first, second);

    const TramTraffic padded = analysed(3.0);
    EXPECT_FALSE(padded.adopted_from_cache());
    EXPECT_NE(padded.cache_key(), key);
    // One metre more pad than the default moves the start of the crossing at 50 m from 46 to 45.
    EXPECT_DOUBLE_EQ(padded.clusters_by_line[0][0].second.first, 45.0);

    // Without a cache name nothing is read or written.
    TramTraffic plain;
    // An entry for these same lines and parameters already exists, so only the empty cache name
    // keeps it from being adopted.
    plain.analyze(lines);
    EXPECT_FALSE(plain.adopted_from_cache());
    expect_same(first, plain);
}

TEST_F(TramTrafficCache, TheKeyChangesWithEveryParameterAndEveryLinesGeometry) {
    TramTraffic base;
    // The key depends on lines and parameters alone and can be asked for without an analysis.
    base.lines = lines;
    const std::string key = base.cache_key();
    const auto changed = [&](auto&& change) {
        TramTraffic t;
        t.lines = lines;
        change(t);
        return t.cache_key();
    };
    // The control: an untouched copy gives the same key, so each difference below comes from its
    // one change.
    EXPECT_EQ(changed([](TramTraffic&) {}), key);
    EXPECT_NE(changed([](TramTraffic& t) { t.conflict_distance = 3.5; }), key);
    EXPECT_NE(changed([](TramTraffic& t) { t.vehicle_length = 24.4; }), key);
    EXPECT_NE(changed([](TramTraffic& t) { t.step = 2.0; }), key);
    EXPECT_NE(changed([](TramTraffic& t) { t.parallel_clearance = 2.6; }), key);
    EXPECT_NE(changed([](TramTraffic& t) { t.curve_clearance = 3.5; }), key);
    EXPECT_NE(changed([](TramTraffic& t) { t.priority = {2}; }), key);
    EXPECT_NE(changed([](TramTraffic& t) { t.lines.pop_back(); }), key);
    EXPECT_NE(changed([&](TramTraffic& t) {
                  // The lines are shared and const, so the change is made on a copy and the
                  // fixture's own line stays as it was.
                  auto moved = std::make_shared<TramLine>(*lines[1]);
                  moved->points[3].y += 0.5f;  // a height alone
                  t.lines[1] = moved;
              }),
              key);
}

TEST_F(TramTrafficCache, AStoredValueOfTheWrongFormIsIgnoredAndWrittenAgain) {
    const TramTraffic first = analysed();
    const std::string key = first.cache_key();
    const Json good = first.to_cache_value();
    Json other_count = good;
    // Runs are stored under each line's index as text; without "2" the entry covers two lines
    // where three are analysed.
    other_count["shared"].erase("2");
    Json bad_run = good;
    bad_run["shared"]["0"][0]["b"] = 9;
    Json bad_zone = good;
    bad_zone["zones"][0]["spans"]["0"] = "x";
    for (const Json& stored : {Json(3), Json{{"shared", good["shared"]}}, Json{{"zones", good["zones"]}}, other_count,
                               bad_run, bad_zone}) {
        // The key is the valid one, so the lookup finds the entry and only its form can cause the
        // rejection.
        TileCache::store("circulation_tram", 0, 0, key, stored);
        const TramTraffic again = analysed();
        EXPECT_FALSE(again.adopted_from_cache()) << stored.dump();
        expect_same(first, again);
        // The new scan must also have replaced the bad entry, or every later start would scan
        // again.
        const auto rewritten = TileCache::fetch("circulation_tram", 0, 0, key);
        ASSERT_TRUE(rewritten.has_value());
        EXPECT_EQ(*rewritten, good);
    }
}
