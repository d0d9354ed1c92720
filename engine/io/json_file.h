#pragma once
// JSON files, with nlohmann::ordered_json so that key order survives a read and a write.
// Nothing here throws: a missing or malformed file is a warning
// "<caller> : <file> illisible (<reason>)" and nullopt. Every JSON text the game reads goes
// through try_parse_json(), which refuses nesting deeper than MAX_JSON_DEPTH.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::io {

using Json = nlohmann::ordered_json;

struct JsonWriteStyle {
    int indent = 1;          // indent characters per level; -1 writes everything on one line
    char indent_char = '\t'; // the character repeated for indentation
};

// Arrays and dictionaries nested deeper than this are refused as damaged: no file the game
// reads comes near it, and a deeper value would overflow the stack when copied or written.
inline constexpr int MAX_JSON_DEPTH = 256;

// A parsed value, or why the text was refused.
struct JsonParse {
    std::optional<Json> value;  // nullopt when refused
    std::string error;          // the reason, "" when parsed
};

// One shared empty dictionary, for lookups that fall back to "no keys".
[[nodiscard]] const Json& empty_object();

// Parses JSON text without logging anything (the caller words its own warning).
[[nodiscard]] JsonParse try_parse_json(std::string_view text, int max_depth = MAX_JSON_DEPTH);
// Parses JSON text; `what` names the source in the warning (a path or a label).
[[nodiscard]] std::optional<Json> parse_json(std::string_view text, std::string_view caller,
                                             std::string_view what);
// Reads and parses a file. A missing file warns too unless `warn_if_missing` is false.
[[nodiscard]] std::optional<Json> read_json(const std::filesystem::path& path,
                                            std::string_view caller, bool warn_if_missing = true);
// Reads a gzip-compressed JSON file ("batiments.json.gz").
[[nodiscard]] std::optional<Json> read_json_gz(const std::filesystem::path& path,
                                               std::string_view caller,
                                               bool warn_if_missing = true);

// JSON text of a value; invalid UTF-8 in texts is replaced, never thrown on.
[[nodiscard]] std::string dump_json(const Json& value, JsonWriteStyle style = {});
// Writes the value atomically (see atomic_file.h), with a final line feed.
[[nodiscard]] bool write_json(const std::filesystem::path& path, const Json& value,
                              std::string_view caller, JsonWriteStyle style = {});

}  // namespace engine::io
