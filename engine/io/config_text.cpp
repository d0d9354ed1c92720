// The one-line text form of configuration values: JSON-like, but reals always carry a "."
// or an exponent (so 1.0 stays a real), and inf, -inf and nan are words of their own.

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/utf8.h"
#include "engine/io/config_file.h"
#include "engine/io/config_text.h"

namespace engine::io::detail {
namespace {

// Deepest nesting that read_value accepts, counting the outermost value as 0. It bounds the
// recursion through read_list and read_dict, so a long run of opening brackets fails as malformed
// text instead of exhausting the stack.
constexpr int MAX_DEPTH = 200;

}  // namespace

// Escapes the text so that read_quoted gives the same bytes back and the result stays on one line.
// Bytes from 0x80 up are copied as they are, which keeps UTF-8 readable in the file.
void append_config_quoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    static constexpr char HEX[] = "0123456789abcdef";
                    out += "\\u00";
                    out.push_back(HEX[u >> 4]);
                    out.push_back(HEX[u & 0xf]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

namespace {

// Nan and the infinities are settled first: to_chars writes an infinity without "." or "e", so the
// ending added below would make it inf.0, which the reader refuses. The sign of a nan is not kept.
void append_real(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The shortest text that reads back as the same double.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
    out += text;
    // This mark carries the type. to_chars turns 1.0 into 1, which must become 1.0 or it would
    // read back as an integer; 0.5 and 1e+30 already have their mark.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Takes signed and unsigned values alike, so numbers above the int64 maximum are not squeezed
// through a signed type. A 64-bit integer needs at most 20 characters.
template <typename T>
void append_integer(std::string& out, T value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc()) out.append(buffer, end);
}

}  // namespace

// Calls itself for the items of lists and dictionaries. The separator goes before each item but
// the first, because the reader refuses a comma with nothing after it.
void append_config_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: append_integer(out, value.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: append_integer(out, value.get<std::uint64_t>()); break;
        case Json::value_t::number_float: append_real(out, value.get<double>()); break;
        case Json::value_t::string: append_config_quoted(out, value.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const Json& item : value) {
                if (!first) out += ", ";
                first = false;
                append_config_value(out, item);
            }
            out.push_back(']');
            break;
        }
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out += ", ";
                first = false;
                append_config_quoted(out, key);
                out += ": ";
                append_config_value(out, item);
            }
            out.push_back('}');
            break;
        }
        // Null arrives here, as does any kind without a case above, such as binary.
        default: out += "null"; break;
    }
}

void ConfigTextReader::skip_spaces() {
    while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

bool ConfigTextReader::consume(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
}

// The first character decides which reader takes over. On false, `out` may hold a partly built
// list or dictionary and must not be used.
bool ConfigTextReader::read_value(Json& out, int depth) {
    if (depth > MAX_DEPTH) return false;
    skip_spaces();
    switch (peek()) {
        case '"': {
            std::string s;
            if (!read_quoted(s)) return false;
            out = std::move(s);
            return true;
        }
        case '[': return read_list(out, depth);
        case '{': return read_dict(out, depth);
        default: return read_word_or_number(out);
    }
}

bool ConfigTextReader::read_list(Json& out, int depth) {
    ++pos_;  // '['
    out = Json::array();
    skip_spaces();
    if (consume(']')) return true;
    while (true) {
        Json item;
        // A value must follow each comma: in [1,] this call meets the closing bracket, finds an
        // empty word and fails the whole list.
        if (!read_value(item, depth + 1)) return false;
        out.push_back(std::move(item));
        skip_spaces();
        if (consume(']')) return true;
        if (!consume(',')) return false;
    }
}

bool ConfigTextReader::read_dict(Json& out, int depth) {
    ++pos_;  // '{'
    out = Json::object();
    skip_spaces();
    if (consume('}')) return true;
    while (true) {
        std::string key;
        skip_spaces();
        if (!read_quoted(key)) return false;
        skip_spaces();
        if (!consume(':')) return false;
        Json item;
        if (!read_value(item, depth + 1)) return false;
        // A repeated key keeps its last value: {"a": 1, "a": 2} gives 2.
        out[key] = std::move(item);
        skip_spaces();
        if (consume('}')) return true;
        if (!consume(',')) return false;
    }
}

// Takes the longest run of word characters, then requires all of it to parse, so 12abc is refused
// rather than read as 12. At the end of the text the word is empty, which also fails.
bool ConfigTextReader::read_word_or_number(Json& out) {
    const std::size_t start = pos_;
    while (!at_end() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '-' ||
                         text_[pos_] == '+' || text_[pos_] == '.'))
        ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    if (word.empty()) return false;
    if (word == "true" || word == "false") {
        out = word == "true";
        return true;
    }
    if (word == "null") return (out = nullptr), true;
    if (word == "inf") return (out = std::numeric_limits<double>::infinity()), true;
    if (word == "-inf") return (out = -std::numeric_limits<double>::infinity()), true;
    if (word == "nan") return (out = std::numeric_limits<double>::quiet_NaN()), true;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // The spelling picks the type: 3 is an integer, 3.0 and 3e0 are reals. from_chars ignores the
    // locale, so the decimal mark is a point everywhere; it takes no leading plus sign.
    if (word.find_first_of(".eE") != std::string_view::npos) {
        double d = 0;
        const auto [end, ec] = std::from_chars(first, last, d);
        return ec == std::errc() && end == last && ((out = d), true);
    }
    std::int64_t i = 0;
    if (const auto [end, ec] = std::from_chars(first, last, i); ec == std::errc() && end == last) {
        out = i;
        return true;
    }
    // Beyond the signed range, a positive whole number is still whole.
    std::uint64_t u = 0;
    // 9223372036854775808 is one past the int64 maximum, so it fails above and is read here. An
    // unsigned from_chars takes no minus sign, so a number below the int64 minimum is refused.
    const auto [end, ec] = std::from_chars(first, last, u);
    return ec == std::errc() && end == last && ((out = u), true);
}

bool ConfigTextReader::read_quoted(std::string& out) {
    if (!consume('"')) return false;
    out.clear();
    while (!at_end()) {
        const char c = text_[pos_++];
        if (c == '"') return true;
        if (c != '\\') {
            out.push_back(c);
        } else if (!read_escape(out)) {
            return false;
        }
    }
    return false;  // no closing quote
}

namespace {

// Succeeds only on exactly four hex digits. The bound is checked before any pointer is formed, and
// the end check refuses text such as 12g4, where from_chars would stop early with a value.
bool hex4(std::string_view text, std::size_t at, std::uint32_t& value) {
    if (at + 4 > text.size()) return false;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + 4, value, 16);
    return ec == std::errc() && end == text.data() + at + 4;
}

}  // namespace

// Runs after read_quoted has consumed the backslash. An unknown escape fails the whole text rather
// than being kept literally.
bool ConfigTextReader::read_escape(std::string& out) {
    if (at_end()) return false;
    const char c = text_[pos_++];
    switch (c) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return false;
    }
    std::uint32_t cp = 0;
    if (!hex4(text_, pos_, cp)) return false;
    pos_ += 4;
    // A UTF-16 surrogate pair written by another tool.
    if (cp >= 0xd800 && cp < 0xdc00) {
        std::uint32_t low = 0;
        if (text_.substr(pos_, 2) != "\\u" || !hex4(text_, pos_ + 2, low) || low < 0xdc00 || low >= 0xe000)
            return false;
        pos_ += 6;
        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
    } else if (cp >= 0xdc00 && cp < 0xe000) {
        return false;
    }
    utf8::append(out, static_cast<char32_t>(cp));
    return true;
}

}  // namespace engine::io::detail

namespace engine::io {

std::string config_value_text(const Json& value) {
    std::string out;
    detail::append_config_value(out, value);
    return out;
}

// The text must hold one value and nothing else: spaces and tabs around it are accepted, but "1 2"
// gives nullopt.
std::optional<Json> parse_config_value(std::string_view text) {
    detail::ConfigTextReader reader(text);
    Json value;
    if (!reader.read_value(value)) return std::nullopt;
    reader.skip_spaces();
    if (!reader.at_end()) return std::nullopt;
    return value;
}

}  // namespace engine::io
