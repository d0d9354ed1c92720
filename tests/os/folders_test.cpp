/*
 * Checks how the engine picks its data and user folders, and how it joins relative paths to a base
 * folder. Each test gets its own scratch folder, a pretend environment held in a map, and a log
 * sink that collects the logged lines. Most tests hand the folder and the map to the resolving
 * functions through inputs(), so the real command line and environment play no part. One test goes
 * through the process-wide arguments and folders instead, and puts both back at its end.
 */
#include "engine/os/folders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine::os {
namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep the folders of tests running side by side apart, so one
        // cannot delete another's files.
        root_ = fs::temp_directory_path() /
               ("brumaline_folders_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // Neither "data" folder is made here, because its absence is the first case of the data
        // folder test.
        fs::create_directories(root_ / "game" / "bin");
        // The sink holds a pointer to this fixture, so TearDown has to clear it before warnings_
        // is destroyed.
        log::set_sink([this](log::Level, bool, std::string_view line) { warnings_.emplace_back(line); });
    }
    void TearDown() override {
        log::clear_sink();
        fs::remove_all(root_);
    }

    // The lambda takes a copy of env_, so a change to the map counts only for the next call of
    // inputs().
    FolderInputs inputs(std::vector<std::string> args) const {
        return FolderInputs{UserArgs(std::move(args)),
                            [env = env_](std::string_view name) -> std::optional<std::string> {
                                const auto it = env.find(std::string(name));
                                // Unset gives no value while "" gives an empty string, so a test
                                // can tell the two cases apart.
                                if (it == env.end()) return std::nullopt;
                                return it->second;
                            },
                            root_ / "game" / "bin"};
    }

    fs::path root_;
    std::map<std::string, std::string> env_;
    std::vector<std::string> warnings_;
};

TEST_F(FoldersTest, DataFolderFollowsItsOrderOfRules) {
    const fs::path bin = root_ / "game" / "bin";
    // Neither "data" beside nor above the executable: the one beside is named anyway, and both
    // are the folders searched.
    EXPECT_EQ(Folders::resolve_data_dir(inputs({})), bin / "data");
    EXPECT_EQ(Folders::data_dir_candidates(inputs({})), (std::vector<fs::path>{bin / "data", root_ / "game" / "data"}));
    // From here each step adds a source that outranks the ones before, and leaves those in place
    // to prove it.
    fs::create_directories(root_ / "game" / "data");
    EXPECT_EQ(Folders::resolve_data_dir(inputs({})), root_ / "game" / "data");
    fs::create_directories(bin / "data");
    EXPECT_EQ(Folders::resolve_data_dir(inputs({})), bin / "data");
    env_["BRUMALINE_DATA_DIR"] = (root_ / "env_data").string();
    EXPECT_EQ(Folders::resolve_data_dir(inputs({})), root_ / "env_data");
    const std::string arg = "--data-dir=" + (root_ / "arg_data").string();
    EXPECT_EQ(Folders::resolve_data_dir(inputs({arg, "--data-dir=/ignored"})), root_ / "arg_data");
    // A folder named on purpose is the only one searched, even when it is missing.
    EXPECT_EQ(Folders::data_dir_candidates(inputs({arg})), std::vector<fs::path>{root_ / "arg_data"});
    // Empty values do not count.
    env_["BRUMALINE_DATA_DIR"] = "";
    EXPECT_EQ(Folders::resolve_data_dir(inputs({"--data-dir="})), bin / "data");
}

TEST_F(FoldersTest, UserFolderFollowsItsOrderOfRules) {
    env_["HOME"] = (root_ / "home").string();
    EXPECT_EQ(Folders::resolve_user_dir(inputs({})), root_ / "home" / ".local" / "share" / "brumaline");
    // The XDG base directory rules call for absolute paths, so a relative value falls back to
    // HOME.
    env_["XDG_DATA_HOME"] = "relative/ignored";
    EXPECT_EQ(Folders::resolve_user_dir(inputs({})), root_ / "home" / ".local" / "share" / "brumaline");
    env_["XDG_DATA_HOME"] = (root_ / "xdg").string();
    EXPECT_EQ(Folders::resolve_user_dir(inputs({})), root_ / "xdg" / "brumaline");
    const std::string arg = "--user-dir=" + (root_ / "mine").string();
    EXPECT_EQ(Folders::resolve_user_dir(inputs({arg})), root_ / "mine");
    // Resolving creates nothing.
    EXPECT_FALSE(fs::exists(root_ / "mine"));
}

TEST_F(FoldersTest, ProcessUserFolderIsCreatedOnFirstUse) {
    const UserArgs saved = UserArgs::current();
    // The new arguments go in before the reset, so that the lookups after it start from them.
    UserArgs::set_current(UserArgs({"--user-dir=" + (root_ / "u").string(),
                                    "--data-dir=" + (root_ / "game" / "data").string()}));
    Folders::reset();
    EXPECT_EQ(Folders::user_dir(), root_ / "u");
    EXPECT_TRUE(fs::is_directory(root_ / "u"));
    EXPECT_EQ(Folders::user_path("profils/a.json"), root_ / "u" / "profils" / "a.json");
    // This folder was never created, yet it is returned because it was named.
    EXPECT_EQ(Folders::data_dir(), root_ / "game" / "data");
    UserArgs::set_current(saved);
    // Without this second reset, later tests in the process could still get folders that TearDown
    // removes.
    Folders::reset();
}

TEST_F(FoldersTest, RelativePathsCannotLeaveTheirFolder) {
    const fs::path base = root_ / "data";
    struct Case {
        const char* relative;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {"lieux/nantes/lieu.json", base / "lieux" / "nantes" / "lieu.json"},
        {"./tram//tram_lines.json", base / "tram" / "tram_lines.json"},
        {".", base},
        {"", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"../secret", std::nullopt},
        {"lieux/../../secret", std::nullopt},
        {"lieux/..", std::nullopt},  // stays inside, yet ".." is refused outright
        {"a/b/../../..", std::nullopt},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count below is that of one call: one line for a
        // refusal, none for an accepted path.
        warnings_.clear();
        EXPECT_EQ(Folders::join_inside(base, c.relative), c.expected) << c.relative;
        EXPECT_EQ(warnings_.size(), c.expected ? 0U : 1U) << c.relative;
    }
    // The explicit length keeps all three characters; built from the literal alone, the string
    // would end at the NUL and be the acceptable "a".
    const std::string with_nul("a\0b", 3);
    EXPECT_FALSE(Folders::join_inside(base, with_nul));
}

}  // namespace
}  // namespace engine::os
