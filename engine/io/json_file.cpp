/*
 * Reads, parses and writes JSON, turning parser and writer exceptions into return values or
 * warnings. The readers load text, plain or gzip, and pass it to parse_json(), which logs what
 * try_parse_json() reports. That function scans the nesting depth before the parser runs, so text
 * nested too deeply never becomes a value. Writing goes through dump_json() and then
 * write_file_atomic().
 */
#include "engine/io/json_file.h"

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/compression.h"
#include "engine/io/file_system.h"

namespace fs = std::filesystem;

namespace engine::io {
namespace {

void warn_unreadable(std::string_view caller, std::string_view what, std::string_view reason) {
    log::warning(caller, std::string(what) + " illisible (" + std::string(reason) + ")");
}

// Whether arrays and dictionaries nest deeper than `max_depth`, read before the parser builds
// anything. Brackets inside texts do not count.
bool nests_deeper_than(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_text = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_text) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_text = false;
            }
            continue;
        }
        if (c == '"') {
            in_text = true;
        } else if (c == '[' || c == '{') {
            // With max_depth 1, "[1]" passes, while "[[1]]" reaches depth 2 at its second bracket
            // and stops the scan.
            if (++depth > max_depth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket leaves the depth at 0; going negative would let later
            // openings pass uncounted. Malformed text is left for the parser to refuse.
            --depth;
        }
    }
    return false;
}

}  // namespace

const Json& empty_object() {
    static const Json empty = Json::object();
    return empty;
}

JsonParse try_parse_json(std::string_view text, int max_depth) {
    if (nests_deeper_than(text, max_depth)) return {std::nullopt, "imbrication trop profonde"};
    // The parser's own exceptions stay inside this function; any error is the reason.
    try {
        return {Json::parse(text.begin(), text.end()), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

std::optional<Json> parse_json(std::string_view text, std::string_view caller, std::string_view what) {
    JsonParse parsed = try_parse_json(text);
    if (!parsed.value) warn_unreadable(caller, what, parsed.error);
    // A member is not moved implicitly on return; without std::move the whole value would be
    // copied.
    return std::move(parsed.value);
}

std::optional<Json> read_json(const fs::path& path, std::string_view caller, bool warn_if_missing) {
    std::optional<std::string> text = read_file(path);
    if (!text) {
        if (warn_if_missing) warn_unreadable(caller, path.string(), "fichier absent ou illisible");
        return std::nullopt;
    }
    return parse_json(*text, caller, path.string());
}

std::optional<Json> read_json_gz(const fs::path& path, std::string_view caller, bool warn_if_missing) {
    // Checked apart from reading so that `warn_if_missing` silences only an absent file; a damaged
    // one warns regardless.
    if (!file_exists(path)) {
        if (warn_if_missing) warn_unreadable(caller, path.string(), "fichier absent");
        return std::nullopt;
    }
    std::optional<std::string> text = read_gzip_file(path, caller);
    if (!text) {
        warn_unreadable(caller, path.string(), "flux gzip endommagé");
        return std::nullopt;
    }
    return parse_json(*text, caller, path.string());
}

std::string dump_json(const Json& value, JsonWriteStyle style) {
    try {
        return value.dump(style.indent, style.indent_char, false, Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        log::warning("Json", std::string("écriture impossible (") + e.what() + ")");
        return "null";
    }
}

bool write_json(const fs::path& path, const Json& value, std::string_view caller, JsonWriteStyle style) {
    std::string text = dump_json(value, style);
    text.push_back('\n');
    return write_file_atomic(path, text, caller);
}

}  // namespace engine::io
