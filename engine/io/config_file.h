#pragma once
// A configuration file of named sections holding keys with typed values: booleans,
// integers, reals, texts, null, and lists and dictionaries of them, nested at will. What is
// written reads back the same: types (an integer stays an integer, 1.0 stays a real), key
// and section order, UTF-8 text, and reals to the last bit (inf and nan included).
//
//     [graphics]
//     quality="moyen"
//     resolution_floor=0.77
//     performance=false
//     [input]
//     jump=32
//     zones=[1, 2.5, "nord", {"x": 3}]
//
// The parser is tolerant: a line it cannot read is skipped with a warning and the rest of
// the file is kept. Lines beginning with ";" or "#" are comments.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json_file.h"

namespace engine::io {

class ConfigFile {
public:
    using Value = Json;

    // Largest file load() reads, bytes: a configuration file is a few KiB; anything past this
    // is damage, refused without reading it whole.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 20;
    // Broken lines named one by one; the rest are counted in one last warning.
    static constexpr int MAX_LINE_WARNINGS = 20;

    // Replaces the contents with the file's. False when the file is missing, unreadable or
    // larger than MAX_FILE_BYTES (contents then empty; the last with a warning); broken lines
    // only warn. `owner` names the class in warnings.
    [[nodiscard]] bool load(const std::filesystem::path& path, std::string_view owner = "ConfigFile");
    // Replaces the contents with parsed text; returns the number of lines skipped.
    int parse(std::string_view text, std::string_view owner = "ConfigFile",
              std::string_view what = "texte");
    // Writes the whole file atomically.
    [[nodiscard]] bool save(const std::filesystem::path& path,
                            std::string_view owner = "ConfigFile") const;
    // The file text that save() writes.
    [[nodiscard]] std::string to_text() const;

    // Queries.
    [[nodiscard]] bool has_section(std::string_view section) const;
    [[nodiscard]] bool has_key(std::string_view section, std::string_view key) const;
    // The stored value, nullptr when absent. Valid until the next change.
    [[nodiscard]] const Value* find(std::string_view section, std::string_view key) const;
    // The stored value, or `fallback` when absent.
    [[nodiscard]] Value get(std::string_view section, std::string_view key,
                            const Value& fallback = nullptr) const;
    // Typed reads: the fallback when absent or of another kind. A real key accepts an
    // integer, an integer key accepts a real that holds a whole number.
    [[nodiscard]] bool get_bool(std::string_view section, std::string_view key, bool fallback) const;
    [[nodiscard]] std::int64_t get_int(std::string_view section, std::string_view key,
                                       std::int64_t fallback) const;
    [[nodiscard]] double get_real(std::string_view section, std::string_view key, double fallback) const;
    [[nodiscard]] std::string get_text(std::string_view section, std::string_view key,
                                       std::string_view fallback) const;
    // Section names in file order, and a section's keys in order.
    [[nodiscard]] std::vector<std::string> sections() const;
    [[nodiscard]] std::vector<std::string> keys(std::string_view section) const;
    // The whole contents: an object of sections, each an object of keys.
    [[nodiscard]] const Json& data() const { return contents_; }

    // Commands. A new key goes to the end of its section, a new section to the end.
    void set(std::string_view section, std::string_view key, Value value);
    void erase_key(std::string_view section, std::string_view key);
    void erase_section(std::string_view section);
    void clear();

private:
    Json contents_ = Json::object();
};

// The one-line text form of a value used by the file (exposed for tests and tools).
[[nodiscard]] std::string config_value_text(const Json& value);
// Parses a value written by config_value_text; nullopt on malformed text.
[[nodiscard]] std::optional<Json> parse_config_value(std::string_view text);

}  // namespace engine::io
