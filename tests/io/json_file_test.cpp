/*
 * Checks JSON reading and writing through plain and gzip files, and the depth limit on nested
 * input. Two parsing routes are covered: try_parse_json returns its error text to the caller,
 * whereas parse_json and the file readers log a warning under an owner's name and return nothing.
 * Bad input of any tested kind must end in an empty result, not an exception.
 */
#include "engine/io/json_file.h"

#include <gtest/gtest.h>

#include "engine/io/atomic_file.h"
#include "engine/io/compression.h"
#include "io_fixture.h"
#include "tests/support/reproducers.h"

namespace engine::io {
namespace {

using JsonFileTest = IoTest;

TEST_F(JsonFileTest, WriteThenReadKeepsOrderTypesAndFrenchText) {
    // Has both 1.0 and an integer, keys out of alphabetical order and accented text in keys and
    // values, so that a loss of kind, order or encoding shows below.
    const Json value = Json::parse(
        R"({"format": "tarvenol", "version": 3, "zèbre": 1.0, "argent": 20000,
            "lieu": {"nom": "Île de Nantes", "arrets": ["Commerce", "Gare Maritime"]}, "aucun": null})");
    ASSERT_TRUE(write_json(dir / "sauvegarde.json", value, "SaveGame"));
    const std::string text = contents(dir / "sauvegarde.json");
    EXPECT_EQ(text.substr(0, 3), "{\n\t");  // tab indentation, as the save files want
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("Île de Nantes"), std::string::npos);  // UTF-8 kept, not \u-escaped
    const std::optional<Json> back = read_json(dir / "sauvegarde.json", "SaveGame");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
    EXPECT_EQ(back->dump(), value.dump());  // same key order
    EXPECT_TRUE((*back)["zèbre"].is_number_float());
    EXPECT_TRUE((*back)["argent"].is_number_integer());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(JsonFileTest, BadFilesWarnAndGiveNothing) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"vide.json", ""},
        {"coupe.json", R"({"a": [1, 2)"},
        {"texte.json", "pas du json"},
        {"virgule.json", R"({"a": 1,})"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file_atomic(dir / c.name, c.text, "Test"));
        warnings.clear();
        EXPECT_FALSE(read_json(dir / c.name, "StreetNames")) << c.name;
        ASSERT_EQ(warnings.size(), 1U) << c.name;
        // Only the start is compared; the reason in the brackets is left open.
        EXPECT_EQ(warnings[0].rfind("StreetNames : " + (dir / c.name).string() + " illisible (", 0), 0U)
            << warnings[0];
    }
}

TEST_F(JsonFileTest, MissingFileWarnsOnlyWhenAsked) {
    // The last argument turns off the warning for a missing file; the call below shows that it is
    // on by default.
    EXPECT_FALSE(read_json(dir / "absent.json", "PlayerProfiles", false));
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(read_json(dir / "absent.json", "PlayerProfiles"));
    EXPECT_EQ(warnings.size(), 1U);
}

TEST_F(JsonFileTest, GzipJsonAndInvalidUtf8NeverThrow) {
    ASSERT_TRUE(write_gzip_file(dir / "batiments.json.gz", R"([{"id": 1, "hauteur": 12.5}])"));
    const std::optional<Json> buildings = read_json_gz(dir / "batiments.json.gz", "BdTopo");
    ASSERT_TRUE(buildings);
    EXPECT_EQ((*buildings)[0]["hauteur"], 12.5);
    // A text with a stray byte is written with a replacement character instead of throwing.
    const Json odd = {{"nom", std::string("caf\xe9")}};
    // \xe9 opens a three-byte UTF-8 sequence that never continues, so it becomes ef bf bd, the
    // encoding of U+FFFD. An indent of -1 puts everything on one line.
    EXPECT_EQ(dump_json(odd, {.indent = -1}), "{\"nom\":\"caf\xef\xbf\xbd\"}");
}

TEST_F(JsonFileTest, NestingBeyondTheLimitIsRefused) {
    // arrays(2) gives "[[]]", so n is exactly the nesting depth.
    const auto arrays = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    // objects(2) gives {"a": {"a": 0}}: the innermost value is a number and adds no level.
    const auto objects = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += R"({"a": )";
        return text + "0" + std::string(n, '}');
    };
    // Each limit is tested from both sides, for arrays and dictionaries alike. In the last case
    // "[]]]]" would take a plain depth counter down to -3, making the arrays after it look
    // shallower than they are.
    const struct {
        const char* what;
        std::string text;
        bool parsed;
    } cases[] = {
        {"arrays at the limit", arrays(MAX_JSON_DEPTH), true},
        {"arrays one deeper", arrays(MAX_JSON_DEPTH + 1), false},
        {"dictionaries at the limit", objects(MAX_JSON_DEPTH), true},
        {"dictionaries one deeper", objects(MAX_JSON_DEPTH + 1), false},
        // Brackets and escaped quotes inside texts do not nest.
        {"brackets in a text", "[\"" + std::string(1000, '[') + "\\\"[{\"]", true},
        {"unbalanced closings", "[]]]]" + arrays(MAX_JSON_DEPTH), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JsonParse result = try_parse_json(c.text);
        EXPECT_EQ(result.value.has_value(), c.parsed) << result.error;
        // The error text is empty exactly when there is a value, so callers can test either one.
        EXPECT_EQ(result.error.empty(), c.parsed);
    }
    // None of the failures above was logged: reporting is left to the caller of try_parse_json.
    EXPECT_TRUE(warnings.empty());
    // A 200 KB file of nested arrays once overflowed the stack of the code copying it.
    EXPECT_FALSE(parse_json(test_support::unpacked_reproducer("support/reproducers/deep_nesting.json.gz"), "Lieu", "lieu.json"));
    // The message names the depth as the cause, so the text was stopped by the limit and not by
    // some other parse error.
    EXPECT_EQ(warnings, std::vector<std::string>{"Lieu : lieu.json illisible (imbrication trop profonde)"});
}

}  // namespace
}  // namespace engine::io
