#pragma once
// UTF-8 text through libutf8proc: decoding, encoding and case mapping for every script. A
// malformed sequence reads as one U+FFFD per byte it spans up to where it breaks.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The character starting at byte `i` of `text` (i < text.size()); `next` is where the following
// one starts. A malformed sequence gives REPLACEMENT and moves on by one byte; `valid` tells.
[[nodiscard]] char32_t decode_at(std::string_view text, size_t i, size_t& next, bool* valid = nullptr);
// Every character of `text`; `valid` (when given) is false when a malformed sequence was met.
[[nodiscard]] std::u32string decode(std::string_view text, bool* valid = nullptr);
// Characters in `text` (a malformed byte counts as one).
[[nodiscard]] size_t length(std::string_view text);
// Appends the UTF-8 form of `c`; a value that is no character appends REPLACEMENT.
void append(std::string& out, char32_t c);
[[nodiscard]] std::string encode(std::u32string_view chars);
// Simple (one character to one) case mappings of the Unicode database.
[[nodiscard]] char32_t to_lower(char32_t c);
[[nodiscard]] char32_t to_upper(char32_t c);

}  // namespace engine::utf8
