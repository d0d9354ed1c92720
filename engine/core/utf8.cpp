/*
 * Converts between UTF-8 bytes and code points on top of utf8proc. decode() and length() both step
 * through the text with decode_at(), so they agree on the character count even for malformed
 * input; encode() builds its result with append().
 */
#include "engine/core/utf8.h"

#include <utf8proc.h>

namespace engine::utf8 {

char32_t decode_at(std::string_view text, size_t i, size_t& next, bool* valid) {
    utf8proc_int32_t c = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i);
    const utf8proc_ssize_t used = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // utf8proc returns a negative code for a malformed sequence. Stepping one byte regardless
    // keeps the callers' loops moving to the end of the text.
    if (used <= 0 || c < 0) {
        next = i + 1;
        if (valid) *valid = false;
        return REPLACEMENT;
    }
    next = i + static_cast<size_t>(used);
    return static_cast<char32_t>(c);
}

std::u32string decode(std::string_view text, bool* valid) {
    std::u32string out;
    out.reserve(text.size());
    // decode_at() writes false on an error and leaves the flag alone otherwise, so it has to start
    // as true here.
    if (valid) *valid = true;
    // The index goes in by value and comes back through next, which is why i can fill both places.
    for (size_t i = 0; i < text.size();) out.push_back(decode_at(text, i, i, valid));
    return out;
}

size_t length(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) (void)decode_at(text, i, i);
    return n;
}

void append(std::string& out, char32_t c) {
    utf8proc_uint8_t bytes[4];
    const auto code = static_cast<utf8proc_int32_t>(c);
    if (!utf8proc_codepoint_valid(code)) {
        // Surrogates such as 0xD800 and values above 0x10FFFF land here. The recursion is one
        // level deep, as REPLACEMENT is itself valid.
        append(out, REPLACEMENT);
        return;
    }
    const utf8proc_ssize_t n = utf8proc_encode_char(code, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

std::string encode(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (const char32_t c : chars) append(out, c);
    return out;
}

char32_t to_lower(char32_t c) { return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))); }

char32_t to_upper(char32_t c) { return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))); }

}  // namespace engine::utf8
