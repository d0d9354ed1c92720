/*
 * Exercises the on-disk cache of computed tile values with real files: values are stored under a
 * layer, a cell and a key string, then looked up through fetch, has_entry, newest_entries and
 * fetch_path. TileCache keeps its counters, fingerprints and held writes as static state, so
 * clear() runs on both sides of a test, and in the middle of one it stands for a new run of the
 * game. Paths and headers are built with the cache's own entry_path and header_of, which lets a
 * test damage an entry or plant one without going through store.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/io/hashing.h"
#include "engine/map/cache_entry.h"
#include "engine/map/packed_values.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_cache.h"
#include "tests/support/data_folder_fixture.h"

using namespace game;
namespace fs = std::filesystem;
using engine::io::Json;

namespace {

// A data folder with a prepared tile and its neighbours' folder, and a user folder beside it.
class TileCacheTest : public DataFolderTest {
protected:
    // The base class goes first, since user is derived from data, and use_user_args in turn needs
    // user. The closing clear drops whatever was computed before the input files were written.
    void SetUp() override {
        DataFolderTest::SetUp();
        user = data / "user";
        use_user_args({});
        write("hydro/water.json", "{\"bodies\": []}");
        write("landmarks/far_colours.json", "{}");
        write("zone.json", "{\"tiles\": {}}");
        write("tiles3d/twm/tile_16_10_20.twm", "tuile 10 20");
        TileCache::clear();
    }
    // The write fault stays set until someone resets it, so it goes back to none here whatever
    // point a test stopped at; otherwise the stores of later tests would fail too.
    void TearDown() override {
        engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::none);
        TileCache::clear();
        DataFolderTest::TearDown();
    }
    // The user folder is appended on every call, so a test that passes one flag of its own still
    // works under user. The clear after the new arguments also brings the hit and miss counters
    // back to zero.
    void use_user_args(std::vector<std::string> extra) {
        extra.push_back("--user-dir=" + user.string());
        use_args(std::move(extra));
        TileCache::clear();
    }
    [[nodiscard]] fs::path user_entry(std::string_view layer, int x, int y, std::string_view key) const {
        return user / TileCache::FOLDER / TileCache::entry_path(layer, x, y, key);
    }
    // The number n appears twice, as a plain field and as the last component of the packed array,
    // so a test can tell which of two stored values came back on both routes. value(7) packs
    // (1,2,3) and (4,5,7).
    static Json value(int n) {
        return Json{{"n", n}, {"v", engine::map::pack(std::vector<glm::vec3>{{1, 2, 3}, {4, 5, static_cast<float>(n)}})}};
    }
    [[nodiscard]] std::string key_of_tile() const { return TileCache::results_key(10, 20, data / "tiles3d/twm/tile_16_10_20.twm"); }

    fs::path user;
};

}  // namespace

// The key holds a non-ASCII letter and a space, but the file name carries only the cell and the
// first eight hex digits of the key's MD5, so such characters never reach the file system.
TEST_F(TileCacheTest, StoredValueComesBackWithItsPackedArraysAndNegativeCellsAreListed) {
    TileCache::store("lointain", -3, 5, "clé A", value(7));
    const fs::path path = user_entry("lointain", -3, 5, "clé A");
    EXPECT_EQ(path.filename().string(), "tile_-3_5_" + engine::io::md5_hex("clé A").substr(0, 8) + ".bin");
    ASSERT_TRUE(fs::exists(path));
    EXPECT_TRUE(TileCache::has_entry("lointain", -3, 5, "clé A"));

    const std::optional<Json> back = TileCache::fetch("lointain", -3, 5, "clé A");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["n"], 7);
    std::vector<glm::vec3> v;
    ASSERT_TRUE(engine::map::unpack((*back)["v"], v));
    EXPECT_EQ(v, (std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 7}}));
    // has_entry was asked before the fetch and must leave the counters alone: one hit is expected
    // after both calls.
    EXPECT_EQ(TileCache::hits(), 1);

    const auto newest = TileCache::newest_entries("lointain");
    ASSERT_EQ(newest.size(), 1U);
    EXPECT_EQ(newest.begin()->first, glm::ivec2(-3, 5));
    EXPECT_EQ(newest.begin()->second, path);
    ASSERT_TRUE(TileCache::fetch_path(path));
}

// Every way an entry can fail to be the right one: each is a miss, and has_entry agrees.
TEST_F(TileCacheTest, DamagedOrForeignEntriesMiss) {
    struct Case {
        const char* what;
        // Gets the path of an intact entry stored just before and ruins the file in place.
        std::function<void(const fs::path&)> spoil;
    };
    const std::vector<Case> cases = {
        {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 5); }},
        {"cut inside its header", [](const fs::path& p) { fs::resize_file(p, 6); }},
        {"not compressed", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "TVTC1|clé"; }},
        {"another key under the same name",
         [](const fs::path& p) {
             // The file is well formed and sits at the path of the right key; only its header
             // names another one. Two keys whose digests share their first eight digits would
             // collide like this, which is why the header is compared and not the name alone.
             ASSERT_TRUE(engine::map::write_cache_entry(p, TileCache::header_of("autre clé"),
                                                        engine::map::encode_value(Json{{"n", 1}}), "test"));
         }},
        {"another version",
         [](const fs::path& p) {
             // The text after the bar is the right key, so this miss rests on the prefix alone.
             ASSERT_TRUE(engine::map::write_cache_entry(p, "TVTC2|clé", engine::map::encode_value(Json{{"n", 1}}), "test"));
         }},
        {"holding no value",
         [](const fs::path& p) { ASSERT_TRUE(engine::map::write_cache_entry(p, TileCache::header_of("clé"), "", "test")); }},
    };
    // Counts one miss per case, from 1 to 6. The fetch of the intact entry adds a hit and no miss,
    // so a case counted twice or not at all breaks the sequence.
    int64_t misses = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Storing again replaces the file ruined by the case before, and the fetch that follows
        // proves the entry good. Without that check a miss could come from something other than
        // the damage.
        TileCache::store("tuile", 1, 2, "clé", value(1));
        ASSERT_TRUE(TileCache::fetch("tuile", 1, 2, "clé"));
        c.spoil(user_entry("tuile", 1, 2, "clé"));
        EXPECT_FALSE(TileCache::fetch("tuile", 1, 2, "clé"));
        EXPECT_EQ(TileCache::misses(), ++misses);
        // Here the header matches and the emptiness shows only in the body, so what has_entry
        // answers is left open.
        if (std::string_view(c.what) != "holding no value") {
            EXPECT_FALSE(TileCache::has_entry("tuile", 1, 2, "clé"));
        }
    }
}

TEST_F(TileCacheTest, ChangedDataOrTerrainGivesAnotherKeyThatMisses) {
    const std::string first = key_of_tile();
    TileCache::store("tuile", 10, 20, first, value(1));
    ASSERT_TRUE(TileCache::fetch("tuile", 10, 20, first));

    struct Case {
        const char* what;
        const char* file;
        const char* text;
    };
    // The changes pile up, as no file is put back between cases. The last one creates a file that
    // was not there: cell 11,20 touches 10,20, so a neighbour that appears must change the key
    // just as an edited file does.
    const Case cases[] = {
        {"a game data file", "zone.json", "{\"tiles\": {\"min_x\": 1}}"},
        {"a terrain file", "hydro/water.json", "{\"bodies\": [1]}"},
        {"a landmark file", "landmarks/far_colours.json", "{\"x\": [1, 1, 1]}"},
        {"the tile file itself", "tiles3d/twm/tile_16_10_20.twm", "tuile 10 20 bis"},
        {"a neighbour tile", "tiles3d/twm/tile_16_11_20.twm", "voisine"},
    };
    // Each key is compared with the one right before it, not with the first; against the first, a
    // change that never reached the key would stay hidden behind the earlier ones.
    std::string before = first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file, c.text);
        TileCache::clear();  // a new run: the fingerprints are computed again
        const std::string after = key_of_tile();
        EXPECT_NE(after, before);
        EXPECT_FALSE(TileCache::has_entry("tuile", 10, 20, after));
        EXPECT_FALSE(TileCache::fetch("tuile", 10, 20, after));
        before = after;
    }
    // Unchanged inputs give the same key again.
    TileCache::clear();
    // The files keep all their changes, so the key to find again is that of the last case.
    EXPECT_EQ(key_of_tile(), before);
}

// There is no clear between the calls to terrain_hash: the fingerprint has to follow the reference
// position by itself, both when it moves by one unit and when it returns.
TEST_F(TileCacheTest, AnotherReferencePositionChangesTheTerrainFingerprint) {
    const glm::dvec2 was = TerrainManager::reference_position();
    const std::string a = TileCache::terrain_hash();
    TerrainManager::set_reference_position(was + glm::dvec2(1.0, 0.0));
    const std::string b = TileCache::terrain_hash();
    // The position is static and would carry over into other tests; the last check also needs it
    // back.
    TerrainManager::set_reference_position(was);
    EXPECT_NE(a, b);
    EXPECT_EQ(TileCache::terrain_hash(), a);
}

TEST_F(TileCacheTest, PruningKeepsTheTwelveNewestOfATileAndLeavesOthersAlone) {
    const fs::path dir = user / TileCache::FOLDER / "blocs_Buildings";
    // Ten digits where store writes eight: the name does not fit the pattern of an entry, so
    // pruning must pass over it although it belongs to the same cell.
    write("user/tiles3d/cache/blocs_Buildings/tile_4_4_0123456789.bin", "odd name");
    // Same cell but no digest at all. Storing an entry for that cell removes this file.
    write("user/tiles3d/cache/blocs_Buildings/tile_4_4.bin", "older name");
    TileCache::store("blocs_Buildings", 5, 4, "autre tuile", value(0));
    // An hour in the past keeps every date set below older than a file just written. Starting from
    // the present, the entry with i = 11 would be dated eleven seconds ahead, and the next store
    // would look older than it and could be pruned itself.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Thirteen entries for one cell are one more than is kept. The dates rise with i, so the last
    // store has to remove key 0 and leave keys 1 to 12.
    for (int i = 0; i < 13; ++i) {
        const std::string key = "clé " + std::to_string(i);
        TileCache::store("blocs_Buildings", 4, 4, key, value(i));
        fs::last_write_time(user_entry("blocs_Buildings", 4, 4, key), base + std::chrono::seconds(i));
    }
    int mine = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Twelve characters after the prefix are eight digest digits and the four of the
        // extension. The planted ten-digit name has fourteen and is not counted.
        if (name.starts_with("tile_4_4_") && name.size() == std::string("tile_4_4_").size() + 12) ++mine;
    }
    EXPECT_EQ(mine, TileCache::KEEP);
    EXPECT_FALSE(fs::exists(user_entry("blocs_Buildings", 4, 4, "clé 0"))) << "the oldest goes";
    EXPECT_TRUE(fs::exists(user_entry("blocs_Buildings", 4, 4, "clé 1")));
    EXPECT_TRUE(fs::exists(user_entry("blocs_Buildings", 4, 4, "clé 12")));
    EXPECT_TRUE(fs::exists(user_entry("blocs_Buildings", 5, 4, "autre tuile")));
    EXPECT_TRUE(fs::exists(dir / "tile_4_4_0123456789.bin"));
    EXPECT_FALSE(fs::exists(dir / "tile_4_4.bin")) << "the name without digest is replaced";
}

TEST_F(TileCacheTest, AStoreCutHalfWayLeavesThePreviousEntryReadable) {
    TileCache::store("tuile", 3, 3, "clé", value(1));
    // The fault strikes at three stages of an atomic write: halfway through the data, at the sync
    // and at the final rename. The old file is replaced only by a rename that succeeds, so value 1
    // must survive all three.
    for (const auto fault : {engine::io::AtomicWriteFault::midway, engine::io::AtomicWriteFault::sync,
                             engine::io::AtomicWriteFault::rename}) {
        engine::io::set_atomic_write_fault_for_tests(fault);
        TileCache::store("tuile", 3, 3, "clé", value(2));
        // Lifted before reading, so that the fetch is judged without any fault in force.
        engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::none);
        const std::optional<Json> back = TileCache::fetch("tuile", 3, 3, "clé");
        ASSERT_TRUE(back);
        EXPECT_EQ((*back)["n"], 1);
        EXPECT_TRUE(TileCache::has_entry("tuile", 3, 3, "clé"));
    }
    bool warned = false;
    // A failed store does not stop the caller; the trace it leaves is this line in the log. One
    // match among all the lines is enough.
    for (const std::string& line : logged) warned |= line.find("TileCache: écriture impossible ") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(TileCacheTest, ThePrebuiltFolderIsReadAndAUserCopyIsFoundFirstOnceStored) {
    // The same relative path as a stored entry, but under data instead of user. The file is
    // written by hand because store writes to the user folder.
    const fs::path packed = data / TileCache::FOLDER / TileCache::entry_path("tuile", 8, 9, "clé");
    fs::create_directories(packed.parent_path());
    ASSERT_TRUE(engine::map::write_cache_entry(packed, TileCache::header_of("clé"), engine::map::encode_value(value(1)), "test"));
    ASSERT_TRUE(TileCache::has_entry("tuile", 8, 9, "clé"));
    ASSERT_TRUE(TileCache::fetch("tuile", 8, 9, "clé"));
    EXPECT_EQ((*TileCache::fetch("tuile", 8, 9, "clé"))["n"], 1);
    EXPECT_EQ(TileCache::newest_entries("tuile").at({8, 9}), packed);

    TileCache::store("tuile", 8, 9, "clé", value(2));
    EXPECT_EQ((*TileCache::fetch("tuile", 8, 9, "clé"))["n"], 2);
    // The listing must prefer the user copy as fetch does, or a reader going by path would get
    // value 1 while a reader going by key gets value 2.
    EXPECT_EQ(TileCache::newest_entries("tuile").at({8, 9}), user_entry("tuile", 8, 9, "clé"));
    // fetch_path opens exactly the file it is given and skips the search order, so it can still
    // look at the copy that the user entry now hides.
    EXPECT_EQ((*TileCache::fetch_path(packed))["n"], 1) << "the pre-built folder is never written";
}

TEST_F(TileCacheTest, WithTheCacheOffNothingIsReadWrittenOrCounted) {
    // Stored while the cache is still on, so a good entry lies on disk. Without it the failed
    // lookups below would prove nothing.
    TileCache::store("tuile", 1, 1, "clé", value(1));
    use_user_args({TileCache::ARG_OFF});
    ASSERT_TRUE(TileCache::disabled());
    EXPECT_FALSE(TileCache::fetch("tuile", 1, 1, "clé"));
    EXPECT_FALSE(TileCache::has_entry("tuile", 1, 1, "clé"));
    EXPECT_TRUE(TileCache::newest_entries("tuile").empty());
    TileCache::store("tuile", 2, 2, "clé", value(1));
    EXPECT_FALSE(fs::exists(user_entry("tuile", 2, 2, "clé")));
    (void)TileCache::code_hash();
    (void)TileCache::data_hash();
    // The two fingerprint calls above normally leave version files behind; with the cache off they
    // must still run but write nothing.
    EXPECT_FALSE(fs::exists(user / TileCache::FOLDER / TileCache::CODE_VERSION_FILE));
    EXPECT_EQ(TileCache::misses(), 0);
    EXPECT_EQ(TileCache::hits(), 0);
}

TEST_F(TileCacheTest, CodeAndDataFingerprintsAreWrittenToTheirVersionFiles) {
    const std::string code = TileCache::code_hash();
    // 32 characters is the length of an MD5 in hex digits; an empty fingerprint would fail here.
    EXPECT_EQ(code.size(), 32U) << "the build gives the game its code fingerprint";
    const std::string data_fp = TileCache::data_hash();
    EXPECT_EQ(data_fp.size(), 32U);
    EXPECT_EQ(engine::io::read_file(user / TileCache::FOLDER / TileCache::CODE_VERSION_FILE), code);
    EXPECT_EQ(engine::io::read_file(user / TileCache::FOLDER / TileCache::DATA_VERSION_FILE), data_fp);
    // The title file and the prepared tiles are not part of the data fingerprint.
    write("titre.json", "{\"titre\": \"autre\"}");
    write("tiles3d/extra.json", "{}");
    // Without the clear, data_hash could answer with the value it remembered, and the two files
    // just written would not be tested.
    TileCache::clear();
    EXPECT_EQ(TileCache::data_hash(), data_fp);
}

TEST_F(TileCacheTest, TheFirstResultsKeyIsPrintedPartByPartWhenAsked) {
    use_user_args({TileCache::ARG_PRINT_KEY});
    std::vector<std::string> out;
    // The line is only a view, so it is copied into out at once. Lines not meant for standard
    // output are dropped, which keeps ordinary log messages out of the count below.
    engine::log::set_sink([&](engine::log::Level, bool to_stdout, std::string_view line) {
        if (to_stdout) out.emplace_back(line);
    });
    const std::string key = key_of_tile();
    (void)key_of_tile();
    // Stops the test before out[0] and out[1] are read if too little was printed.
    ASSERT_GE(out.size(), 2U);
    EXPECT_EQ(out[0], "CACHE_CLE tuile 10,20 twm=" + engine::io::md5_hex("tuile 10 20") + " (" +
                          (data / "tiles3d/twm/tile_16_10_20.twm").string() + ")");
    EXPECT_EQ(out[1], "CACHE_CLE tuile v2");
    EXPECT_EQ(out.size(), 1U + 10U) << "one line per part of the key, once in the run";
    EXPECT_EQ(out.back(), "CACHE_CLE surfaces=false");
    // The key joins with bars the same parts that are printed one to a line, starting with the
    // part seen in out[1].
    EXPECT_TRUE(key.starts_with("tuile v2|code="));
}

// While the game loads, fresh entries wait in memory: the cache answers from there, nothing is on
// disk yet; once released they are written, a later value of the same entry winning.
TEST_F(TileCacheTest, HeldEntriesAreReadFromMemoryAndWrittenOnceReleased) {
    TileCache::hold_writes();
    // Two stores under one layer, cell and key: the second has to replace the first while both
    // exist only in memory.
    TileCache::store("lointain", 4, 5, "clé A", value(1));
    TileCache::store("lointain", 4, 5, "clé A", value(2));
    TileCache::store("tuile", 6, 7, "clé B", value(3));
    const fs::path a = user_entry("lointain", 4, 5, "clé A");
    const fs::path b = user_entry("tuile", 6, 7, "clé B");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(TileCache::has_entry("lointain", 4, 5, "clé A"));
    EXPECT_FALSE(TileCache::has_entry("lointain", 4, 5, "clé C")) << "held under another key";
    std::optional<Json> held = TileCache::fetch("lointain", 4, 5, "clé A");
    ASSERT_TRUE(held);
    EXPECT_EQ((*held)["n"], 2);
    std::vector<glm::vec3> held_v;
    ASSERT_TRUE(engine::map::unpack((*held)["v"], held_v)) << "the packed arrays come back from the held bytes";
    EXPECT_EQ(held_v.back(), glm::vec3(4, 5, 2));
    EXPECT_FALSE(TileCache::fetch("lointain", 4, 5, "clé C"));
    // The far ring lists a layer's newest entries and reads them by path: held ones included.
    const auto newest = TileCache::newest_entries("lointain");
    ASSERT_EQ(newest.count(glm::ivec2(4, 5)), 1U);
    // The path listed is the one the entry will have once written, though no file stands there
    // yet; fetch_path has to recognise it and answer from memory.
    EXPECT_EQ(newest.at(glm::ivec2(4, 5)), a);
    const std::optional<Json> by_path = TileCache::fetch_path(a);
    ASSERT_TRUE(by_path);
    EXPECT_EQ((*by_path)["n"], 2);

    TileCache::write_held();
    TileCache::store("tuile", 8, 9, "clé D", value(4));  // released: written at once
    EXPECT_TRUE(fs::exists(user_entry("tuile", 8, 9, "clé D")));
    // The two held files are looked for only after this call, so the test makes no claim on how
    // far write_held has got when it returns.
    TileCache::finish_writes();
    ASSERT_TRUE(fs::exists(a));
    ASSERT_TRUE(fs::exists(b));
    const std::optional<Json> from_disk = TileCache::fetch_path(a);
    ASSERT_TRUE(from_disk);
    EXPECT_EQ((*from_disk)["n"], 2);
    std::vector<glm::vec3> v;
    ASSERT_TRUE(engine::map::unpack((*from_disk)["v"], v));
    EXPECT_EQ(v.back(), glm::vec3(4, 5, 2));
    EXPECT_EQ((*TileCache::fetch_path(b))["n"], 3);
}

// A run that ends before it is playable still writes what it holds.
TEST_F(TileCacheTest, HeldEntriesAreWrittenWhenTheGameEndsBeforeItIsPlayable) {
    TileCache::hold_writes();
    TileCache::store("tuile", 1, 2, "clé", value(5));
    // write_held was never called, so finish_writes has to release the held entries by itself.
    TileCache::finish_writes();
    const std::optional<Json> back = TileCache::fetch_path(user_entry("tuile", 1, 2, "clé"));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["n"], 5);
}
