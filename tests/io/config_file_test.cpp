/*
 * Checks the settings format: sections of key=value lines, held as ordered JSON and written back
 * as text. Most tests build a ConfigFile with set() or parse(), send it through to_text() or
 * save(), and compare what comes back. Broken lines are skipped, counted and reported, while a
 * file that can't be loaded at all leaves the object empty. The fixture's warnings show which of
 * these happened.
 */
#include "engine/io/config_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/io/atomic_file.h"
#include "io_fixture.h"

namespace engine::io {
namespace {

using ConfigFileTest = IoTest;

// One value of each kind the format has to carry. The order of the calls matters, since the test
// below expects sections and keys back in the order they were first set.
ConfigFile sample() {
    ConfigFile cfg;
    cfg.set("input", "preset", "azerty");
    cfg.set("input", "jump", 32);
    cfg.set("graphics", "quality", "moyen");
    cfg.set("graphics", "resolution_floor", 0.77);
    cfg.set("graphics", "performance", false);
    cfg.set("audio", "master", 1.0);
    cfg.set("audio", "Pas", 0.1 + 0.2);  // not a short decimal: must survive to the bit
    // The line break, tab, quotes and backslash would break or alter the line if they were written
    // as they stand.
    cfg.set("hud", "message", "Élan, « déjà » vu\nà Nantes\t\"quai\" \\ fin");
    cfg.set("tactile", "zones", Json::parse(R"([1, -2, 2.5, "nord", [true, null], {"z": 1, "a": [0.5]}])"));
    // "zeta" comes before "alpha" so that a writer or reader that sorts keys is caught.
    cfg.set("tactile", "layout", Json::parse(R"({"zeta": 1, "alpha": {"b": 2, "a": 1.0}})"));
    cfg.set("world", "aircraft", true);
    // The two ends of the integer range. The largest unsigned value, 18446744073709551615, has no
    // exact double, so a detour through a real would change it.
    cfg.set("world", "big", std::numeric_limits<std::int64_t>::min());
    cfg.set("world", "huge", std::numeric_limits<std::uint64_t>::max());
    return cfg;
}

TEST_F(ConfigFileTest, SaveThenLoadGivesBackTypesOrderAndText) {
    const ConfigFile written = sample();
    ASSERT_TRUE(written.save(dir / "settings.cfg"));
    ConfigFile read;
    ASSERT_TRUE(read.load(dir / "settings.cfg"));
    EXPECT_TRUE(warnings.empty());
    // ordered_json compares types too: 1.0 is not 1, and key order is part of dump().
    EXPECT_EQ(read.data(), written.data());
    EXPECT_EQ(read.data().dump(), written.data().dump());
    EXPECT_EQ(read.sections(), (std::vector<std::string>{"input", "graphics", "audio", "hud", "tactile", "world"}));
    EXPECT_EQ(read.keys("graphics"), (std::vector<std::string>{"quality", "resolution_floor", "performance"}));
    EXPECT_TRUE(read.find("audio", "master")->is_number_float());
    EXPECT_TRUE(read.find("input", "jump")->is_number_integer());
    // Compared without tolerance: the sum is 0.30000000000000004, and a writer that rounds to a
    // few digits would give back 0.3.
    EXPECT_EQ(read.get_real("audio", "Pas", 0), 0.1 + 0.2);
    // Writing the loaded copy gives the same text, so repeated loads and saves don't drift.
    EXPECT_EQ(read.to_text(), written.to_text());
}

TEST_F(ConfigFileTest, RealsRoundTripExactly) {
    // Among these are the smallest subnormal (5e-324), the largest finite double, a whole number
    // above 2^53 and values usually written with an exponent. Whole values such as 1.0 must still
    // read back as reals, not integers.
    const double values[] = {0.0, -0.0, 1.0, -1.5, 0.77, 1e-300, 5e-324, 1.7976931348623157e308,
                             123456789012345678.0, 1.0 / 3.0, 1e21,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double v : values) {
        const std::string text = config_value_text(v);
        const std::optional<Json> back = parse_config_value(text);
        ASSERT_TRUE(back && back->is_number_float()) << text;
        // -0.0 == 0.0 holds, so the equality below wouldn't notice a lost sign.
        EXPECT_EQ(std::signbit(back->get<double>()), std::signbit(v)) << text;
        EXPECT_EQ(back->get<double>(), v) << text;
    }
    // NaN is unequal even to itself, so it can't go through the loop above.
    const std::optional<Json> nan = parse_config_value(config_value_text(std::nan("")));
    ASSERT_TRUE(nan && nan->is_number_float());
    EXPECT_TRUE(std::isnan(nan->get<double>()));
}

TEST_F(ConfigFileTest, BrokenLinesAreSkippedAndTheRestKept) {
    const std::string text =
        "; comment\n"
        "[graphics]\n"
        "quality=\"eleve\"\n"
        "quality_broken=\"no end\n"
        "= 3\n"
        "justtext\n"
        "[unclosed\n"
        "performance = true\r\n"
        "floor=0.7 extra\n"
        "list=[1, 2\n"
        "[audio]\n"
        "\"Ambiance sonore\"=0.5\n"
        "master=1e400\n";
    ConfigFile cfg;
    EXPECT_EQ(cfg.parse(text, "SettingsManager", "settings.cfg"), 7);
    ASSERT_EQ(warnings.size(), 7U);
    EXPECT_EQ(warnings[0], "SettingsManager : settings.cfg : ligne 4 illisible, ignorée");
    EXPECT_EQ(cfg.get_text("graphics", "quality", ""), "eleve");
    EXPECT_TRUE(cfg.get_bool("graphics", "performance", false));
    EXPECT_EQ(cfg.get_real("audio", "Ambiance sonore", 0), 0.5);
    EXPECT_FALSE(cfg.has_key("graphics", "floor"));
    EXPECT_FALSE(cfg.has_key("audio", "master"));  // out of range, not silently infinite
}

// A typed read gives the fallback unless the stored value fits without loss. Integers widen to
// reals, and a real passes as an integer only when it is whole: 4.0 gives 4, 0.5 gives the
// fallback.
TEST_F(ConfigFileTest, TypedReadsFallBackOnOtherKinds) {
    ConfigFile cfg;
    cfg.set("s", "int", 3);
    cfg.set("s", "whole_real", 4.0);
    cfg.set("s", "real", 0.5);
    cfg.set("s", "text", "2");
    cfg.set("s", "bool", true);
    EXPECT_EQ(cfg.get_int("s", "int", -1), 3);
    EXPECT_EQ(cfg.get_int("s", "whole_real", -1), 4);
    EXPECT_EQ(cfg.get_int("s", "real", -1), -1);
    // Text is never parsed as a number, even when it looks like one.
    EXPECT_EQ(cfg.get_int("s", "text", -1), -1);
    EXPECT_EQ(cfg.get_real("s", "int", -1), 3.0);
    EXPECT_EQ(cfg.get_real("s", "text", -1), -1.0);
    // The fallback is false, so a conversion of 3 to true would show.
    EXPECT_EQ(cfg.get_bool("s", "int", false), false);
    EXPECT_EQ(cfg.get_text("s", "bool", "x"), "x");
    EXPECT_EQ(cfg.get_text("absent", "key", "défaut"), "défaut");
}

TEST_F(ConfigFileTest, UnknownKeysSurviveAnEditAndErasedOnesGo) {
    // Written with no blank line between the sections; the saved file below has one, so save()
    // lays the text out afresh instead of patching it.
    ASSERT_TRUE(write_file_atomic(dir / "settings.cfg",
                                  "[graphics]\nquality=\"bas\"\ndynamic_resolution=true\n"
                                  "[tactile]\nmode=\"auto\"\n",
                                  "Test"));
    ConfigFile cfg;
    ASSERT_TRUE(cfg.load(dir / "settings.cfg"));
    cfg.set("graphics", "quality", "ultra");
    cfg.erase_key("graphics", "dynamic_resolution");
    cfg.set("mouse", "scale", 1.0);
    ASSERT_TRUE(cfg.save(dir / "settings.cfg"));
    // The changed key keeps its place, the erased one leaves no trace, the new section goes last,
    // and [tactile], which the test never touches, is carried over.
    EXPECT_EQ(contents(dir / "settings.cfg"),
              "[graphics]\nquality=\"ultra\"\n\n[tactile]\nmode=\"auto\"\n\n[mouse]\nscale=1.0\n");
}

TEST_F(ConfigFileTest, OddNamesAreQuotedAndReadBack) {
    ConfigFile cfg;
    // An empty section name is allowed, and so is an empty key further down.
    cfg.set("", "top", 1);
    // Unquoted, the "]" would close the header early and the "=" would split the key in the wrong
    // place; the next key would read as a comment.
    cfg.set("a]b", "k=v", "x");
    cfg.set("a]b", "; not a comment", 2);
    cfg.set("empty", "", 3);
    cfg.set("vide", "touche", 4);
    // Erasing the last key leaves the section in place, and its bare header must survive the round
    // trip too.
    cfg.erase_key("vide", "touche");
    ConfigFile back;
    EXPECT_EQ(back.parse(cfg.to_text()), 0) << cfg.to_text();
    EXPECT_EQ(back.data(), cfg.data());
    EXPECT_TRUE(back.has_section("vide"));
}

// A file past the size cap is damage: refused with one warning, never read whole (an endless
// device included); one at the cap still loads.
TEST_F(ConfigFileTest, AFileOverTheSizeCapIsRefusedWithOneWarning) {
    const std::string line = "[graphics]\nquality=\"bas\"\n";
    std::string at_cap = line;
    // Blank lines are valid, so the padding reaches the cap without adding warnings.
    at_cap.resize(ConfigFile::MAX_FILE_BYTES, '\n');
    ASSERT_TRUE(write_file_atomic(dir / "at_cap.cfg", at_cap, "test"));
    ASSERT_TRUE(write_file_atomic(dir / "over.cfg", at_cap + "\n", "test"));

    ConfigFile cfg;
    EXPECT_TRUE(cfg.load(dir / "at_cap.cfg", "SettingsManager"));
    EXPECT_EQ(cfg.get_text("graphics", "quality", ""), "bas");
    EXPECT_TRUE(warnings.empty());
    // /dev/zero never ends and reports no useful size, so the cap has to hold while reading, not
    // only through a size check beforehand.
    for (const std::filesystem::path& path : {dir / "over.cfg", std::filesystem::path("/dev/zero")}) {
        warnings.clear();
        // Gives the object something to lose, so that the empty section list proves the failed
        // load cleared it.
        cfg.set("a", "b", 1);
        EXPECT_FALSE(cfg.load(path, "SettingsManager"));
        EXPECT_TRUE(cfg.sections().empty());
        EXPECT_EQ(warnings, std::vector<std::string>{"SettingsManager : " + path.string() +
                                                     " : fichier de plus de 1 Mio, ignoré"});
    }
}

// Garbage gives a bounded number of warnings: the first broken lines by number, then a count.
TEST_F(ConfigFileTest, BrokenLineWarningsStopAfterTheFirstOnes) {
    std::string text = "[graphics]\n";
    for (int i = 0; i < ConfigFile::MAX_LINE_WARNINGS + 5; ++i) text += "pas une ligne\n";
    // A good line after all the broken ones shows that parsing goes on once the warnings have
    // stopped.
    text += "quality=\"bas\"\n";
    ConfigFile cfg;
    EXPECT_EQ(cfg.parse(text, "SettingsManager", "settings.cfg"), ConfigFile::MAX_LINE_WARNINGS + 5);
    // One warning for each of the first MAX_LINE_WARNINGS broken lines, plus the closing count.
    // The value returned by parse() still includes them all.
    ASSERT_EQ(warnings.size(), static_cast<size_t>(ConfigFile::MAX_LINE_WARNINGS) + 1);
    EXPECT_EQ(warnings.front(), "SettingsManager : settings.cfg : ligne 2 illisible, ignorée");
    // The warning at index k is about line k + 2, so the last numbered one, at MAX_LINE_WARNINGS -
    // 1, names line MAX_LINE_WARNINGS + 1.
    EXPECT_EQ(warnings[ConfigFile::MAX_LINE_WARNINGS - 1],
              "SettingsManager : settings.cfg : ligne " + std::to_string(ConfigFile::MAX_LINE_WARNINGS + 1) +
                  " illisible, ignorée");
    EXPECT_EQ(warnings.back(), "SettingsManager : settings.cfg : 5 autres lignes illisibles, ignorées");
    EXPECT_EQ(cfg.get_text("graphics", "quality", ""), "bas");
}

TEST_F(ConfigFileTest, MissingFileLoadsEmptyWithoutWarning) {
    ConfigFile cfg;
    // The old value must be gone afterwards: a missing file empties the object even though it
    // isn't reported.
    cfg.set("a", "b", 1);
    EXPECT_FALSE(cfg.load(dir / "absent.cfg"));
    EXPECT_TRUE(cfg.sections().empty());
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace engine::io
