/*
 * Checks how the command line decides the captures folder: each argument list goes through the
 * fixture's use_args, and CapturesFolder::path() is then compared with the expected path.
 */
#include "src/socle/captures_folder.h"

#include <gtest/gtest.h>

#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

class CapturesFolderTest : public DataFolderTest {};

TEST_F(CapturesFolderTest, TheRunsOwnFolderWhenNamedElseTheFolderBesideTheData) {
    namespace fs = std::filesystem;
    const fs::path beside = data.parent_path() / "captures";
    const fs::path own = data / "mes_captures";
    struct Case {
        std::vector<std::string> args;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {{}, beside},
        {{"--captures-dir="}, beside},  // empty: as if not given
        {{"--captures-dir=" + own.string()}, own},
        {{"--captures-dir=" + own.string() + "/"}, own},
        {{"--captures-dir=" + (data / "a" / ".." / "mes_captures").string()}, own},
    };
    for (const Case& c : cases) {
        use_args(c.args);
        // Paths compare element by element, and "x/" has an extra empty last element, so this also
        // holds that a trailing slash and a ".." step are gone from the result.
        EXPECT_EQ(CapturesFolder::path(), c.expected) << (c.args.empty() ? "" : c.args.front());
    }
    // A relative folder is taken from where the game was started.
    use_args({"--captures-dir=rel/captures"});
    EXPECT_EQ(CapturesFolder::path(), (fs::current_path() / "rel" / "captures").lexically_normal());
}

}  // namespace
}  // namespace game
