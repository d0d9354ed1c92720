#include "src/profiles/profile_text.h"

#include <algorithm>
#include <cstdint>

namespace game::profile_text {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

struct Decoded {
    std::u32string chars;
    bool valid = true;  // no malformed sequence was met
};

// Length of the sequence led by `lead`, 0 for a byte that cannot lead one.
size_t sequence_length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// One character at `i`, or nothing when the sequence there is malformed.
bool decode_one(std::string_view text, size_t i, size_t len, char32_t& out) {
    if (len == 0 || i + len > text.size()) return false;
    char32_t c = static_cast<uint8_t>(text[i]) & (len == 1 ? 0x7F : 0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        const uint8_t b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past the last character are malformed.
    static constexpr char32_t MIN_FOR_LENGTH[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < MIN_FOR_LENGTH[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out = c;
    return true;
}

Decoded decode(std::string_view text) {
    Decoded d;
    for (size_t i = 0; i < text.size();) {
        const size_t len = sequence_length(static_cast<uint8_t>(text[i]));
        char32_t c = 0;
        if (decode_one(text, i, len, c)) {
            d.chars.push_back(c);
            i += len;
        } else {
            d.chars.push_back(REPLACEMENT);
            d.valid = false;
            ++i;
        }
    }
    return d;
}

std::string encode(std::u32string_view chars) {
    std::string out;
    for (const char32_t c : chars) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool is_white(char32_t c) {
    return c <= 0x20 || c == 0x7F || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Characters that may not appear in a file name on the systems the game runs on.
bool is_file_name_forbidden(char32_t c) {
    static constexpr std::u32string_view FORBIDDEN = U":/\\?*\"|%<>";
    return FORBIDDEN.find(c) != std::u32string_view::npos || is_control(c);
}

// Lower case for the scripts first names are written in: Latin, Greek and Cyrillic.
char32_t to_lower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c == 0x178) return 0xFF;
    const bool latin_a_even = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (latin_a_even && c % 2 == 0) return c + 1;
    const bool latin_a_odd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (latin_a_odd && c % 2 == 1) return c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

std::u32string_view trim(std::u32string_view s) {
    while (!s.empty() && is_white(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
    return s;
}

bool is_id_char(char32_t c) { return c != U' ' && !is_file_name_forbidden(c) && to_lower(c) == c; }

// "_" followed by a number from 2 without a leading zero.
bool is_counter(std::u32string_view s) {
    if (s.size() < 2 || s.size() > 10 || s[0] != U'_' || s[1] == U'0') return false;
    if (s.size() == 2 && s[1] == U'1') return false;
    return std::all_of(s.begin() + 1, s.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

}  // namespace

std::string clean_name(std::string_view name, size_t max_chars) {
    const Decoded d = decode(name);
    std::u32string_view chars = trim(d.chars);
    chars = trim(chars.substr(0, std::min(chars.size(), max_chars)));
    return encode(chars);
}

std::string id_base(std::string_view name, size_t max_chars, std::string_view fallback) {
    std::u32string chars = decode(name).chars;
    for (char32_t& c : chars) {
        c = to_lower(c);
        if (c == U' ' || is_file_name_forbidden(c)) c = U'_';
    }
    if (chars.size() > max_chars) chars.resize(max_chars);
    return chars.empty() ? std::string(fallback) : encode(chars);
}

bool is_id(std::string_view id, size_t max_base_chars) {
    const Decoded d = decode(id);
    if (!d.valid || d.chars.empty()) return false;
    std::u32string_view base = d.chars;
    if (base.size() > max_base_chars) {
        const size_t cut = base.rfind(U'_');
        if (cut == std::u32string_view::npos || cut == 0 || !is_counter(base.substr(cut))) return false;
        base = base.substr(0, cut);
        if (base.size() > max_base_chars) return false;
    }
    return std::all_of(base.begin(), base.end(), is_id_char);
}

}  // namespace game::profile_text
