#pragma once
// JSON files, with nlohmann::ordered_json so that key order survives a read and a write.
// Nothing here throws: a missing or malformed file is a warning
// "<caller> : <file> illisible (<reason>)" and nullopt.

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

// One shared empty dictionary, for lookups that fall back to "no keys".
[[nodiscard]] const Json& empty_object();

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
