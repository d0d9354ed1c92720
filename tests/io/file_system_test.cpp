/*
 * Runs the folder and file helpers against a real scratch folder. Failures come back as nullopt or
 * false instead of exceptions, so the tests check the returned value first and then the log. For a
 * missing folder, list_dir warns only when it is given an owner's name.
 */
#include "engine/io/file_system.h"

#include <gtest/gtest.h>

#include "engine/io/atomic_file.h"
#include "io_fixture.h"

namespace engine::io {
namespace {

using FileSystemTest = IoTest;

TEST_F(FileSystemTest, ListingIsSortedByNameWithFoldersMarked) {
    // Digits get no special treatment: tile_10 sorts before tile_2 because '1' is less than '2'.
    for (const char* name : {"tile_2_1_b.bin", "tile_10_1_a.bin", "Zone.json", "élan.json"})
        ASSERT_TRUE(write_file_atomic(dir / name, "12345", "Test"));
    // Creates both levels at once. "deep" must not show up in the listing, which covers one level
    // only.
    ASSERT_TRUE(make_dirs(dir / "blocs_Buildings" / "deep"));
    const std::optional<std::vector<DirEntry>> entries = list_dir(dir);
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const DirEntry& e : *entries) names.push_back(e.name);
    // Byte order: upper case before lower case, UTF-8 after ASCII.
    EXPECT_EQ(names, (std::vector<std::string>{"Zone.json", "blocs_Buildings", "tile_10_1_a.bin",
                                               "tile_2_1_b.bin", "élan.json"}));
    // The indexes rely on the order checked above: 0 is Zone.json, 1 is the folder.
    EXPECT_TRUE((*entries)[1].is_dir);
    EXPECT_FALSE((*entries)[0].is_dir);
    EXPECT_EQ((*entries)[0].size, 5U);
    EXPECT_GT((*entries)[0].modified_ns, 0);
}

TEST_F(FileSystemTest, MissingThingsAreAnswersNotCrashes) {
    EXPECT_EQ(list_dir(dir / "absent"), std::nullopt);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(list_dir(dir / "absent", "TileCache"), std::nullopt);
    EXPECT_EQ(warnings.size(), 1U);
    EXPECT_EQ(read_file(dir / "absent"), std::nullopt);
    EXPECT_EQ(read_file(dir), std::nullopt);  // a folder has no contents to read
    // Removing what is already absent counts as success, while moving it does not.
    EXPECT_TRUE(remove_file(dir / "absent"));
    EXPECT_FALSE(move_file(dir / "absent", dir / "autre"));
    EXPECT_EQ(modified_ns(dir / "absent"), std::nullopt);
}

TEST_F(FileSystemTest, MoveReplacesAndRemoveLeavesFolders) {
    ASSERT_TRUE(write_file_atomic(dir / "sauvegarde.json", "ancienne", "Test"));
    // The "profils" folder doesn't exist yet; the write creates it.
    ASSERT_TRUE(write_file_atomic(dir / "profils" / "p1.json", "autre", "Test"));
    EXPECT_TRUE(move_file(dir / "sauvegarde.json", dir / "profils" / "p1.json"));
    EXPECT_EQ(contents(dir / "profils" / "p1.json"), "ancienne");
    EXPECT_FALSE(file_exists(dir / "sauvegarde.json"));
    EXPECT_FALSE(remove_file(dir / "profils"));
    EXPECT_TRUE(dir_exists(dir / "profils"));
    EXPECT_FALSE(make_dirs(dir / "profils" / "p1.json"));  // a file is in the way
}

TEST_F(FileSystemTest, FoldersThatCannotBeReachedAreRefusedWithAWarning) {
    // The relative target is resolved in the link's own folder, so the link leads back to itself
    // and no path through it can be followed.
    std::filesystem::create_symlink("boucle", dir / "boucle");
    const std::filesystem::path unreachable[] = {
        dir / "boucle" / "cache",         // a link to itself
        dir / std::string(300, 'n'),      // a name longer than the system allows
    };
    for (const std::filesystem::path& path : unreachable) {
        warnings.clear();
        EXPECT_FALSE(make_dirs(path, "TileCache")) << path;
        ASSERT_EQ(warnings.size(), 1U) << path;
        EXPECT_EQ(warnings[0].rfind("TileCache : création du dossier impossible (", 0), 0U);
        // The query must answer false for these paths too, not throw.
        EXPECT_FALSE(dir_exists(path));
    }
}

}  // namespace
}  // namespace engine::io
