/*
 * Turns typed names into display names and into ids fit for file names, and checks ids handed back
 * in. Each public function first decodes UTF-8 to code points, so limits count characters rather
 * than bytes, and what it returns as text is encoded again at the end. id_base and is_id rest on
 * the same lower-casing and the same forbidden set, so the check asks for characters the making
 * would leave alone. Nothing is kept between calls.
 */
#include "src/profiles/profile_text.h"

#include <algorithm>

#include "engine/core/utf8.h"

namespace game::profile_text {
namespace {

struct Decoded {
    std::u32string chars;
    bool valid = true;  // no malformed sequence was met
};

Decoded decode(std::string_view text) {
    Decoded d;
    d.chars = engine::utf8::decode(text, &d.valid);
    return d;
}

using engine::utf8::encode;
using engine::utf8::to_lower;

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

std::u32string_view trim(std::u32string_view s) {
    while (!s.empty() && is_white(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
    return s;
}

// True for a character id_base would leave as it is: no space, not forbidden, already its own
// lower case.
bool is_id_char(char32_t c) { return c != U' ' && !is_file_name_forbidden(c) && to_lower(c) == c; }

// "_" followed by a number from 2 without a leading zero.
bool is_counter(std::u32string_view s) {
    // The size bounds allow one to nine digits after the "_": "_2" up to "_999999999". "_02" fails
    // on the zero test here and "_1" on the next line.
    if (s.size() < 2 || s.size() > 10 || s[0] != U'_' || s[1] == U'0') return false;
    if (s.size() == 2 && s[1] == U'1') return false;
    return std::all_of(s.begin() + 1, s.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

}  // namespace

std::string clean_name(std::string_view name, size_t max_chars) {
    const Decoded d = decode(name);
    std::u32string_view chars = trim(d.chars);
    // The cut can fall right after an inner space, hence the second trim: "Jean Paul" cut to 5
    // gives "Jean ", then "Jean".
    chars = trim(chars.substr(0, std::min(chars.size(), max_chars)));
    return encode(chars);
}

std::string id_base(std::string_view name, size_t max_chars, std::string_view fallback) {
    std::u32string chars = decode(name).chars;
    for (char32_t& c : chars) {
        c = to_lower(c);
        // One character replaces one, so the length stays the same for the cut below.
        if (c == U' ' || is_file_name_forbidden(c)) c = U'_';
    }
    if (chars.size() > max_chars) chars.resize(max_chars);
    // The fallback serves only an empty name and is returned uncut; a name of two spaces gives
    // "__".
    return chars.empty() ? std::string(fallback) : encode(chars);
}

bool is_id(std::string_view id, size_t max_base_chars) {
    const Decoded d = decode(id);
    if (!d.valid || d.chars.empty()) return false;
    std::u32string_view base = d.chars;
    // An id within the limit is checked whole, counter included. Only a longer one must shed a
    // counter: with a limit of 8, "jeanpaul_2" is cut at index 8 and "jeanpaul" is checked.
    if (base.size() > max_base_chars) {
        const size_t cut = base.rfind(U'_');
        if (cut == std::u32string_view::npos || cut == 0 || !is_counter(base.substr(cut))) return false;
        base = base.substr(0, cut);
        if (base.size() > max_base_chars) return false;
    }
    return std::all_of(base.begin(), base.end(), is_id_char);
}

}  // namespace game::profile_text
