/*
 * Checks UTF-8 decoding, encoding and case mapping, with malformed input as the main concern.
 * Decoding never stops at a bad byte: it puts in a replacement, reports the text invalid and reads
 * on.
 */
#include <gtest/gtest.h>

#include "engine/core/utf8.h"

using namespace engine;

TEST(Utf8, MalformedSequencesGiveOneReplacementPerByteAndTheRestReadsOn) {
    struct Case {
        std::string text;
        std::u32string chars;
        bool valid;
    };
    constexpr char32_t R = utf8::REPLACEMENT;
    const Case cases[] = {
        {"Zoé ∑ 𝄞", U"Zoé ∑ 𝄞", true},
        {"a\xffz", {U'a', R, U'z'}, false},
        {"\xc3", {R}, false},                   // cut short at the end
        {"\xe2\x88z", {R, R, U'z'}, false},     // cut short before a character
        {"\xc0\xaf", {R, R}, false},            // overlong "/"
        {"\xed\xa0\x80", {R, R, R}, false},     // a surrogate
        {"\xf4\x90\x80\x80", {R, R, R, R}, false},  // past the last character
        {"", U"", true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if decode leaves the
        // flag unwritten.
        bool valid = !c.valid;
        EXPECT_EQ(utf8::decode(c.text, &valid), c.chars) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
        // The length counts replacements too: "\xe2\x88z" is three characters, two of them
        // replacements.
        EXPECT_EQ(utf8::length(c.text), c.chars.size()) << c.text;
    }
    EXPECT_EQ(utf8::encode(U"Zoé ∑ 𝄞"), "Zoé ∑ 𝄞");
    EXPECT_EQ(utf8::encode(std::u32string{char32_t(0xD800), char32_t(0x110000)}), "\uFFFD\uFFFD") << "no character, no bytes of one";
}

TEST(Utf8, CaseMapsEveryScript) {
    EXPECT_EQ(utf8::to_lower(U'É'), U'é');
    EXPECT_EQ(utf8::to_lower(U'Ա'), U'ա');  // Armenian
    EXPECT_EQ(utf8::to_lower(U'Ỳ'), U'ỳ');
    // The capital is U+0178, outside Latin-1, so the usual step of 32 down from U+00FF would give
    // the wrong letter.
    EXPECT_EQ(utf8::to_upper(U'ÿ'), U'Ÿ');
    EXPECT_EQ(utf8::to_lower(U'7'), U'7');
}
