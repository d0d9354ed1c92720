/*
 * Keeps settings as sections of keys with typed values, read from and written to an INI-like text.
 * parse goes through the text line by line into `contents_`, a JSON object holding one object per
 * section; a header line selects the section that receives the keys after it. The typed getters
 * look values up through find and return the caller's fallback when the key is missing or its type
 * does not fit. to_text turns `contents_` back into lines, and save hands them to the atomic
 * writer. Both load and parse clear the earlier contents first.
 */
#include "engine/io/config_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/config_text.h"

namespace fs = std::filesystem;

namespace engine::io {
namespace {

// Lines are cut at '\n' only, so removing '\r' here is what makes files with CRLF endings
// readable.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Section and key names that need no quotes: no spaces, brackets, quotes, "=" or control
// characters, and no comment mark in front.
bool is_plain_name(std::string_view name) {
    if (name.empty() || name.front() == ';' || name.front() == '#') return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes of accented UTF-8 letters could be negative as char and pass for
        // control characters; "é" stays a plain name.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '[' || c == ']' || c == '"' || c == '=';
    });
}

// The readers below apply the same is_plain_name test to unquoted names, so a name written bare is
// also accepted bare. Change the rule in one place for both.
void append_name(std::string& out, std::string_view name) {
    if (is_plain_name(name)) out += name;
    else detail::append_config_quoted(out, name);
}

// A "[section]" line; false when it is not well formed.
bool read_section_line(std::string_view line, std::string& section) {
    // The caller has checked that the line starts with '['. In the quoted form the name may itself
    // contain ']', so the closing bracket is looked for only after the end quote.
    detail::ConfigTextReader reader(line.substr(1));
    if (reader.peek() == '"') {
        if (!reader.read_quoted(section)) return false;
        reader.skip_spaces();
        if (!reader.consume(']')) return false;
        reader.skip_spaces();
        return reader.at_end();
    }
    // Also stops a lone "[", for which size() - 2 below would wrap around.
    if (line.back() != ']') return false;
    // "[audio]" has 7 characters, so 5 are taken from index 1. "[]" gives an empty name, which is
    // refused; an empty section name has to be quoted.
    const std::string_view name = line.substr(1, line.size() - 2);
    if (!is_plain_name(name)) return false;
    section = name;
    return true;
}

// A "key=value" line; false when it is not well formed.
bool read_key_line(std::string_view line, std::string& key, Json& value) {
    std::string_view rest;
    if (line.front() == '"') {
        detail::ConfigTextReader reader(line);
        if (!reader.read_quoted(key)) return false;
        // A quoted key may contain '=', so the separator is searched only after its closing quote.
        rest = trim(line.substr(reader.position()));
    } else {
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        const std::string_view name = trim(line.substr(0, eq));
        if (!is_plain_name(name)) return false;
        key = name;
        // `rest` keeps the '=' so that both forms meet the same check below. "a=b=c" splits at the
        // first one: key "a", value text "b=c".
        rest = line.substr(eq);
    }
    if (rest.empty() || rest.front() != '=') return false;
    std::optional<Json> parsed = parse_config_value(trim(rest.substr(1)));
    if (!parsed) return false;
    value = std::move(*parsed);
    return true;
}

enum class ReadState { read, unreadable, too_large };

// At most `limit` bytes of the file; too_large as soon as one more is there.
ReadState read_at_most(const fs::path& path, std::size_t limit, std::string& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return ReadState::unreadable;
    out.clear();
    char buffer[65536];
    // The size is tested between reads, so `out` can run past the limit by up to one buffer before
    // the loop stops. The excess is what shows that the file is too large.
    std::size_t got = 0;
    while (out.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
    // A folder opens but does not read.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return ReadState::unreadable;
    return out.size() > limit ? ReadState::too_large : ReadState::read;
}

}  // namespace

// False means that nothing was loaded and the contents are empty: silently for a file that cannot
// be read, with a warning for one over the limit. Unreadable lines do not make it false; they are
// skipped and the rest is kept.
bool ConfigFile::load(const fs::path& path, std::string_view owner) {
    clear();
    std::string text;
    const ReadState state = read_at_most(path, MAX_FILE_BYTES, text);
    if (state == ReadState::too_large) {
        log::warning(owner, path.string() + " : fichier de plus de " + std::to_string(MAX_FILE_BYTES >> 20) +
                                " Mio, ignoré");
    }
    if (state != ReadState::read) return false;
    (void)parse(text, owner, path.string());
    return true;
}

// Returns the number of lines skipped as malformed; blank lines and comments do not count.
int ConfigFile::parse(std::string_view text, std::string_view owner, std::string_view what) {
    clear();
    std::string section;
    int skipped = 0;
    int line_number = 0;
    std::size_t start = 0;
    // `<=` lets the last line be handled with or without a final newline. For "a=1\n", `start`
    // reaches 4, the size, and one empty line is read and passed over; then `start` is 5 and the
    // loop ends.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        ++line_number;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        bool ok = false;
        if (line.front() == '[') {
            ok = read_section_line(line, section);
            // A header met again reopens its section and keeps the keys already there. A header
            // without keys still leaves an empty section, so has_section finds it.
            if (ok && !contents_.contains(section)) contents_[section] = Json::object();
        } else {
            std::string key;
            Json value;
            ok = read_key_line(line, key, value);
            // A repeated key takes its last value. Keys before the first header go to the section
            // with the empty name.
            if (ok) contents_[section][key] = std::move(value);
        }
        // Every bad line is counted, but only the first MAX_LINE_WARNINGS get their own message;
        // the summary after the loop gives the number of the others.
        if (!ok && ++skipped <= MAX_LINE_WARNINGS) {
            log::warning(owner, std::string(what) + " : ligne " + std::to_string(line_number) +
                                    " illisible, ignorée");
        }
    }
    if (skipped > MAX_LINE_WARNINGS) {
        log::warning(owner, std::string(what) + " : " + std::to_string(skipped - MAX_LINE_WARNINGS) +
                                " autres lignes illisibles, ignorées");
    }
    return skipped;
}

bool ConfigFile::save(const fs::path& path, std::string_view owner) const {
    return write_file_atomic(path, to_text(), owner);
}

std::string ConfigFile::to_text() const {
    std::string out;
    bool first = true;
    // The unnamed section goes without a header only when it comes first and has keys. Elsewhere,
    // or when empty, it gets a quoted empty name, so its keys do not fall into the section above
    // and the section itself is not lost.
    for (const auto& [section, keys] : contents_.items()) {
        // Keys outside any section can only be read back before the first header.
        if (!(first && section.empty() && !keys.empty())) {
            if (!first) out += '\n';
            out += '[';
            append_name(out, section);
            out += "]\n";
        }
        first = false;
        for (const auto& [key, value] : keys.items()) {
            append_name(out, key);
            out += '=';
            detail::append_config_value(out, value);
            out += '\n';
        }
    }
    return out;
}

bool ConfigFile::has_section(std::string_view section) const {
    return contents_.contains(std::string(section));
}

bool ConfigFile::has_key(std::string_view section, std::string_view key) const {
    return find(section, key) != nullptr;
}

// The pointer leads into `contents_`: use it before any change to the contents. Unlike operator[],
// this lookup never creates a missing section or key.
const ConfigFile::Value* ConfigFile::find(std::string_view section, std::string_view key) const {
    const auto s = contents_.find(std::string(section));
    if (s == contents_.end()) return nullptr;
    const auto k = s->find(std::string(key));
    return k == s->end() ? nullptr : &*k;
}

// Gives the stored value whatever its type; the fallback serves only when the key is missing.
ConfigFile::Value ConfigFile::get(std::string_view section, std::string_view key,
                                  const Value& fallback) const {
    const Value* v = find(section, key);
    return v ? *v : fallback;
}

// No conversion: a number such as 1 or a quoted "true" gives the fallback.
bool ConfigFile::get_bool(std::string_view section, std::string_view key, bool fallback) const {
    const Value* v = find(section, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::int64_t ConfigFile::get_int(std::string_view section, std::string_view key,
                                 std::int64_t fallback) const {
    const Value* v = find(section, key);
    if (v == nullptr) return fallback;
    // is_number_integer() is true for unsigned values as well, so those are set apart and get
    // their range check below.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        // An unsigned value above INT64_MAX gives the fallback instead of wrapping to a negative
        // number.
        return u <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(u) : fallback;
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // Only whole numbers inside the range convert (2^63 itself is outside it).
        constexpr double LIMIT = 9223372036854775808.0;
        // 3.0 gives 3, while 3.5, NaN and the infinities give the fallback. -2^63 is accepted
        // because it is exactly the smallest int64.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -LIMIT && d < LIMIT)
            return static_cast<std::int64_t>(d);
    }
    return fallback;
}

// Integers are accepted too, so 3 reads as 3.0; beyond 2^53 they may be rounded.
double ConfigFile::get_real(std::string_view section, std::string_view key, double fallback) const {
    const Value* v = find(section, key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

std::string ConfigFile::get_text(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
    const Value* v = find(section, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

// The list includes the empty name when keys were set outside any section.
std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> names;
    for (const auto& [section, keys] : contents_.items()) names.push_back(section);
    return names;
}

// An unknown section gives an empty list, the same as a section without keys.
std::vector<std::string> ConfigFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    const auto s = contents_.find(std::string(section));
    if (s == contents_.end()) return names;
    for (const auto& [key, value] : s->items()) names.push_back(key);
    return names;
}

// Creates the section when it is missing and replaces an existing value. Any name will do here,
// since to_text quotes those that are not plain.
void ConfigFile::set(std::string_view section, std::string_view key, Value value) {
    contents_[std::string(section)][std::string(key)] = std::move(value);
}

// Does nothing when the section or key is missing. A section that loses its last key remains, and
// is still written as a header.
void ConfigFile::erase_key(std::string_view section, std::string_view key) {
    const auto s = contents_.find(std::string(section));
    if (s != contents_.end()) s->erase(std::string(key));
}

void ConfigFile::erase_section(std::string_view section) { contents_.erase(std::string(section)); }

// Resets to an empty object rather than a null value, so the contents stay a table of sections.
void ConfigFile::clear() { contents_ = Json::object(); }

}  // namespace engine::io
