/*
 * Checks how the game's own arguments are cut out of the command line and then searched by prefix
 * or as exact flags. Most tests build their own UserArgs; the last one swaps the process-wide set
 * and restores it.
 */
#include "engine/os/user_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::os {
namespace {

// No null pointer follows the last entry as it would in a real argv, so the count alone marks the
// end.
UserArgs from(std::vector<const char*> argv) {
    return UserArgs::from_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(UserArgs, SeparatorDecidesWhichArgumentsAreTheGames) {
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::string> expected;
    };
    // Without "--", everything after the program name is kept. With it, what stands before is
    // dropped, so "--path" and "x" vanish in the third case.
    const std::vector<Case> cases = {
        {{"brumaline"}, {}},
        {{"brumaline", "--lieu=nantes", "--film"}, {"--lieu=nantes", "--film"}},
        {{"brumaline", "--path", "x", "--", "--lieu=nantes"}, {"--lieu=nantes"}},
        {{"brumaline", "--"}, {}},
        // Only the first separator counts; a later "--" is a user argument.
        {{"brumaline", "--", "--a", "--", "--b"}, {"--a", "--", "--b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from(c.argv).all(), c.expected) << "argc " << c.argv.size();
    }
}

TEST(UserArgs, FirstMatchingArgumentWins) {
    const UserArgs args({"--quality=ultra", "--performance", "--quality=bas", "--scenario=a,b",
                         "--capture", "--data-dir="});
    struct Case {
        const char* prefix;
        std::optional<std::string> value;
    };
    // "--capture" is in the list but without "=", so the prefix "--capture=" finds nothing. The
    // comma in "a,b" is kept as is, not split.
    const std::vector<Case> cases = {
        {"--quality=", "ultra"},
        {"--scenario=", "a,b"},
        {"--data-dir=", ""},  // present but empty is not absent
        {"--lieu=", std::nullopt},
        {"--capture=", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(args.value_of(c.prefix), c.value) << c.prefix;
}

TEST(UserArgs, FlagIsExactWhilePrefixIsNot) {
    const UserArgs args({"--capture=vue", "--performance", "--quit-after-startup"});
    struct Case {
        const char* text;
        bool flag;
        bool prefix;
    };
    const std::vector<Case> cases = {
        {"--performance", true, true},
        {"--capture", false, true},       // "--capture=vue" is not the bare flag
        {"--perf", false, true},          // automated-run family test
        {"--quit-after", false, true},
        {"--scenario", false, false},
        {"performance", false, false},    // prefixes match from the start only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(args.has_flag(c.text), c.flag) << c.text;
        EXPECT_EQ(args.starts_with_any(c.text), c.prefix) << c.text;
    }
}

TEST(UserArgs, CurrentCanBeReplaced) {
    // A copy, since the current set is about to be replaced and other tests in the process read it
    // too.
    const UserArgs saved = UserArgs::current();
    UserArgs::set_current(UserArgs({"--mode-test"}));
    EXPECT_TRUE(UserArgs::current().has_flag("--mode-test"));
    UserArgs::set_current(saved);
    EXPECT_FALSE(UserArgs::current().has_flag("--mode-test"));
}

}  // namespace
}  // namespace engine::os
