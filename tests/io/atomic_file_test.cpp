/*
 * Checks that write_file_atomic() either replaces a file whole or leaves the old one as it was.
 * The tests write under the fixture's dir, then look at the target and at its temporary and backup
 * companions. Failures are produced by a fault set in advance, which stays in force for later
 * writes until it is changed. Each refused write is also expected to log one warning.
 */
#include "engine/io/atomic_file.h"

#include <gtest/gtest.h>

#include "engine/io/config_file.h"
#include "engine/io/json_file.h"
#include "io_fixture.h"

namespace engine::io {
namespace {

class AtomicFileTest : public IoTest {
protected:
    void TearDown() override {
        // The fault isn't part of the fixture, so it would outlive the test and break the writes
        // of the next one.
        set_atomic_write_fault_for_tests(AtomicWriteFault::none);
        IoTest::TearDown();
    }
};

TEST_F(AtomicFileTest, WritesReplaceAndLeaveNoCompanion) {
    const auto path = dir / "profils.json";
    ASSERT_TRUE(write_file_atomic(path, "un", "PlayerProfiles"));
    ASSERT_TRUE(write_file_atomic(path, "deux", "PlayerProfiles"));
    EXPECT_EQ(contents(path), "deux");
    EXPECT_FALSE(std::filesystem::exists(tmp_path_of(path)));
    EXPECT_FALSE(std::filesystem::exists(bak_path_of(path)));
    // The parent folder is made when missing.
    ASSERT_TRUE(write_file_atomic(dir / "profils" / "a1.json", "{}", "SaveGame"));
    EXPECT_EQ(contents(dir / "profils" / "a1.json"), "{}");
}

TEST_F(AtomicFileTest, BackupKeepsThePreviousVersion) {
    const auto path = dir / "sauvegarde.json";
    const AtomicWriteOptions keep{.keep_backup = true};
    ASSERT_TRUE(write_file_atomic(path, "v1", "SaveGame", keep));
    // The first write has no earlier version to keep, so no backup appears.
    EXPECT_FALSE(std::filesystem::exists(bak_path_of(path)));
    ASSERT_TRUE(write_file_atomic(path, "v2", "SaveGame", keep));
    ASSERT_TRUE(write_file_atomic(path, "v3", "SaveGame", keep));
    EXPECT_EQ(contents(path), "v3");
    // The backup goes one version back: writing v3 moves v2 there, and v1 is gone.
    EXPECT_EQ(contents(bak_path_of(path)), "v2");
}

TEST_F(AtomicFileTest, AnInterruptedWriteLeavesTheOldFileAndNoTmp) {
    const AtomicWriteFault faults[] = {AtomicWriteFault::midway, AtomicWriteFault::sync,
                                       AtomicWriteFault::rename};
    const std::string big(100000, 'n');
    for (const bool keep_backup : {false, true}) {
        for (const AtomicWriteFault fault : faults) {
            const auto path = dir / "settings.cfg";
            const AtomicWriteOptions options{.keep_backup = keep_backup};
            // The previous turn left a fault set, and the reference content must be written
            // without one.
            set_atomic_write_fault_for_tests(AtomicWriteFault::none);
            ASSERT_TRUE(write_file_atomic(path, "ancien", "SettingsManager", options));
            set_atomic_write_fault_for_tests(fault);
            // Cleared after the good write, so the count below covers the failed one alone.
            warnings.clear();
            EXPECT_FALSE(write_file_atomic(path, big, "SettingsManager", options));
            EXPECT_EQ(contents(path), "ancien") << keep_backup;
            EXPECT_FALSE(std::filesystem::exists(tmp_path_of(path)));
            ASSERT_EQ(warnings.size(), 1U);
            EXPECT_EQ(warnings[0].rfind("SettingsManager : écriture impossible (" + path.string(), 0), 0U);
        }
    }
    // The higher-level writers go through the same path.
    set_atomic_write_fault_for_tests(AtomicWriteFault::midway);
    ConfigFile cfg;
    cfg.set("hud", "minimap", true);
    EXPECT_FALSE(cfg.save(dir / "settings.cfg"));
    EXPECT_FALSE(write_json(dir / "settings.cfg", Json::object(), "Test"));
    EXPECT_EQ(contents(dir / "settings.cfg"), "ancien");
}

TEST_F(AtomicFileTest, UnwritableTargetsFailCleanly) {
    // A folder where the file should be: the rename cannot replace it.
    std::filesystem::create_directories(dir / "occupe" / "dedans");
    EXPECT_FALSE(write_file_atomic(dir / "occupe", "x", "TileCache"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "occupe" / "dedans"));
    EXPECT_FALSE(std::filesystem::exists(tmp_path_of(dir / "occupe")));
    // A file where the parent folder should be.
    ASSERT_TRUE(write_file_atomic(dir / "fichier", "x", "Test"));
    EXPECT_FALSE(write_file_atomic(dir / "fichier" / "enfant.json", "x", "TileCache"));
    // One for each refused write. The successful write of "fichier" adds none.
    EXPECT_EQ(warnings.size(), 2U);
}

}  // namespace
}  // namespace engine::io
