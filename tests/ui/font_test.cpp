/*
 * Checks how fonts measure, shape, wrap, align and rasterise text, using DejaVu fonts installed on
 * the system. The sans and bold fonts are loaded once and shared by the suite, and its tests skip
 * themselves when the files are absent. Most expectations compare one measurement with another, so
 * they do not depend on exact pixel widths. The last test leaves the fixture aside and shows that
 * a font that failed to load can still be queried and drawn with, giving empty results.
 */
#include "engine/ui/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"

namespace engine::ui {
namespace {

// A font that lacks the sign ✕, which is what gives the fallback something to do; the test asserts
// this before relying on it.
constexpr const char* SERIF_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Holds the two shared fonts. They are static because SetUpTestSuite runs once, before any test
// object exists. The tests just read them; a font that needs a fallback set is created locally.
class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sans = new Font(DEFAULT_FONT_PATH);
        bold = new Font(DEFAULT_BOLD_FONT_PATH);
    }
    static void TearDownTestSuite() {
        delete sans;
        delete bold;
    }
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running, so the bodies can use both
        // fonts without checking them.
        if (!sans->valid() || !bold->valid()) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    }

    // The glyphs of a one-run text, in order.
    static std::vector<uint32_t> glyphs_of(const Font& font, std::string_view text, float size = 24) {
        TextLayout layout;
        // No wrap width is given, so the text stays on one line unless it contains a newline.
        layout.compute(font, text, {.size = size});
        std::vector<uint32_t> out;
        for (const PlacedGlyph& g : layout.glyphs()) out.push_back(g.glyph);
        return out;
    }

    static Font* sans;
    static Font* bold;
};

Font* FontTest::sans = nullptr;
Font* FontTest::bold = nullptr;

// The sizes rise and each result is compared with the one before; the first is compared with
// zeros, which also proves that it is not empty.
TEST_F(FontTest, LargerSizesMeasureWiderAndTaller) {
    const std::string text = "Rue de la Fosse, Île de Nantes";
    TextMetrics previous{};
    for (const float size : {8.0f, 12.0f, 16.0f, 24.0f, 48.0f, 96.0f}) {
        const TextMetrics m = sans->measure(text, size);
        EXPECT_GT(m.width, previous.width) << size;
        EXPECT_GT(m.height, previous.height) << size;
        EXPECT_GT(m.ascent, previous.ascent) << size;
        EXPECT_LT(m.ascent, m.height) << size;
        previous = m;
    }
    // Whole pixel sizes: a fraction rounds to the nearest size instead of inventing a new one.
    EXPECT_EQ(sans->measure(text, 23.8f).width, sans->measure(text, 24.0f).width);
}

TEST_F(FontTest, AccentsAndSignsHaveRealGlyphs) {
    // Each must shape to a glyph of its own, never .notdef (glyph 0, the box).
    const char* const signs[] = {"e", "é", "è", "ê", "à", "ç", "ô", "œ", "É", "«", "»", "€", "…", "→",
                                 "✕", "▶", "↺", "−", "\u00a0", "\u202f", "’", "·"};
    for (const Font* font : {sans, bold}) {
        // Starts empty for each font, since glyph numbers mean something only within their own
        // font.
        std::vector<uint32_t> seen;
        for (const char* sign : signs) {
            const std::vector<uint32_t> glyphs = glyphs_of(*font, sign);
            // Fatal on failure because the checks below read glyphs[0].
            ASSERT_EQ(glyphs.size(), 1u) << sign;
            EXPECT_NE(glyphs[0], 0u) << sign << " in " << font->path();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), glyphs[0]), 0) << sign << " shares a glyph";
            seen.push_back(glyphs[0]);
        }
    }
    // The visible signs draw ink; the two no-break spaces draw none but still take room.
    GlyphBitmap bitmap;
    for (const char* sign : {"€", "✕", "▶", "↺", "−", "«"}) {
        // The glyph number comes from shaping with the same font that rasterises it.
        ASSERT_TRUE(sans->rasterize(glyphs_of(*sans, sign)[0], 24, 0, bitmap)) << sign;
        EXPECT_GT(bitmap.width * bitmap.height, 0) << sign;
    }
}

TEST_F(FontTest, NoBreakSpacesTakeRoomAndHoldWordsTogether) {
    struct Case {
        const char* joined;
        const char* bare;
    };
    const Case cases[] = {{"10\u00a0€", "10€"}, {"1\u202f000", "1000"}};
    // A single line is ascent + descent high, and each further line adds one line_height. The
    // heights below use this to count lines.
    const FontMetrics one_line = sans->metrics(20);
    for (const Case& c : cases) {
        // The two strings differ by the no-break space alone, so the margin of 2 pixels is the
        // room that the space itself takes.
        EXPECT_GT(sans->measure(c.joined, 20).width, sans->measure(c.bare, 20).width + 2) << c.joined;
        // Far too narrow for the text: an ordinary space would break, these must not.
        const TextMetrics wrapped = sans->measure(c.joined, {.size = 20, .wrap_width = 5});
        EXPECT_FLOAT_EQ(wrapped.height, one_line.ascent + one_line.descent) << c.joined;
    }
    // The counterpart with an ordinary space: at the same width of 5 it breaks once, giving two
    // lines.
    const TextMetrics broken = sans->measure("10 €", {.size = 20, .wrap_width = 5});
    EXPECT_FLOAT_EQ(broken.height, one_line.ascent + one_line.descent + one_line.line_height);
}

TEST_F(FontTest, LinesBreakAtNewlinesAndAtSpacesWhenWrapping) {
    const FontMetrics m = sans->metrics(16);
    const float one = m.ascent + m.descent;
    const TextMetrics single = sans->measure("Commerce", 16);
    const TextMetrics two = sans->measure("Commerce\nGare", 16);
    EXPECT_FLOAT_EQ(single.height, one);
    EXPECT_FLOAT_EQ(two.height, one + m.line_height);
    EXPECT_FLOAT_EQ(two.width, single.width);  // the widest line
    // The carriage return before the newline adds nothing to the width.
    EXPECT_FLOAT_EQ(sans->measure("Commerce\r\nGare", 16).width, single.width);
    // The empty line in the middle still counts, which makes three lines.
    EXPECT_FLOAT_EQ(sans->measure("a\n\nb", 16).height, one + 2 * m.line_height);

    // Wrapping drops the space it breaks at, and a word wider than the limit stays whole.
    TextLayout layout;
    // One pixel more than "Commerce" needs: that word fits on a line, but not together with the
    // words before it.
    layout.compute(*sans, "Place du Commerce", {.size = 16, .wrap_width = single.width + 1});
    ASSERT_EQ(layout.lines().size(), 2u);
    // Equal to the word measured alone, so no space was carried over to the second line.
    EXPECT_FLOAT_EQ(layout.lines()[1].width, single.width);
    // Baselines are counted from that of the first line, which is at 0.
    EXPECT_FLOAT_EQ(layout.lines()[1].baseline, m.line_height);
    EXPECT_FLOAT_EQ(layout.glyphs()[layout.lines()[1].first_glyph].x, 0);
    // The only word is wider than 10 pixels and there is no space to break at, so one line
    // remains.
    layout.compute(*sans, "Commerce", {.size = 16, .wrap_width = 10});
    EXPECT_EQ(layout.lines().size(), 1u);
}

TEST_F(FontTest, AlignmentPlacesEachLineAboutTheOrigin) {
    TextLayout layout;
    for (const TextAlign align : {TextAlign::left, TextAlign::centre, TextAlign::right}) {
        layout.compute(*sans, "Gare\nMédiathèque", {.size = 20, .align = align});
        ASSERT_EQ(layout.lines().size(), 2u);
        for (const TextLine& line : layout.lines()) {
            const float start = layout.glyphs()[line.first_glyph].x;
            // The origin is x = 0: a line starts there, is centred on it or ends at it. The two
            // lines differ in width, so each has to be shifted by its own.
            const float expected = align == TextAlign::left ? 0 : align == TextAlign::centre ? -line.width / 2 : -line.width;
            EXPECT_NEAR(start, expected, 0.01f);
        }
    }
}

TEST_F(FontTest, ShapingAppliesKerning) {
    // DejaVu kerns these pairs; shaped together they are narrower than their letters apart.
    for (const char* pair : {"AV", "To", "Ta"}) {
        const std::string text(pair);
        // Measuring the letters separately leaves the shaper no pair to kern. The half pixel below
        // asks for more than a rounding difference.
        const float apart = sans->measure(text.substr(0, 1), 40).width + sans->measure(text.substr(1), 40).width;
        EXPECT_LT(sans->measure(text, 40).width, apart - 0.5f) << pair;
    }
}

TEST_F(FontTest, FallbackDrawsWhatTheMainFontLacks) {
    Font serif(SERIF_PATH);
    if (!serif.valid()) GTEST_SKIP() << "DejaVu Serif is not installed";
    ASSERT_FALSE(serif.has_glyph(U'✕'));
    // Without a fallback the missing sign still yields one glyph, number 0.
    EXPECT_EQ(glyphs_of(serif, "✕"), std::vector<uint32_t>{0});

    // The fallback is passed as a pointer to the suite's font, which outlives the local serif.
    serif.set_fallback(sans);
    TextLayout layout;
    layout.compute(serif, "Fermer ✕ ici", {.size = 20});
    // Six letters, a space, the sign, a space and three letters make 12 glyphs, with the sign at
    // index 7. The text is thus shaped as three runs: serif, sans, serif.
    ASSERT_EQ(layout.glyphs().size(), 12u);
    for (size_t i = 0; i < layout.glyphs().size(); ++i) {
        const PlacedGlyph& g = layout.glyphs()[i];
        EXPECT_NE(g.glyph, 0u) << i;
        EXPECT_EQ(g.font, i == 7 ? static_cast<const Font*>(sans) : &serif) << i;
        if (i > 0) {
            EXPECT_GT(g.x, layout.glyphs()[i - 1].x) << i;  // the pen carries across runs
        }
    }
    // An accent written as a combining mark stays with its letter's font.
    layout.compute(serif, "e\u0301", {.size = 20});
    // The number of glyphs is left open, as shaping may merge the letter and its mark into one.
    for (const PlacedGlyph& g : layout.glyphs()) EXPECT_EQ(g.font, &serif);
}

TEST_F(FontTest, MalformedUtf8IsShapedWithoutReadingPastTheText) {
    Font serif(SERIF_PATH);
    if (!serif.valid()) GTEST_SKIP() << "DejaVu Serif is not installed";
    serif.set_fallback(sans);  // the fallback path decodes the text itself
    // A lead byte cut off at the end, a three-byte sequence missing its last byte, stray
    // continuation bytes, a code point above U+10FFFF, and bytes that UTF-8 never uses mixed with
    // a newline and a valid é. The third literal is split because "abc" would otherwise be read as
    // part of the hex escape.
    const std::string texts[] = {"caf\xc3", "\xe2\x82", "\x80\x80" "abc", "\xf4\x90\x80\x80", "a\xff\xfe\n\xc3\xa9\xe2"};
    TextLayout layout;
    for (const std::string& text : texts) {
        layout.compute(serif, text, {.size = 16, .wrap_width = 20});
        EXPECT_FALSE(layout.lines().empty());
        // Clusters are byte offsets into the text, so one at or past its size would point outside
        // it.
        for (const PlacedGlyph& g : layout.glyphs()) EXPECT_LT(g.cluster, text.size());
    }
}

TEST(FontFailure, MissingOrBadFontWarnsAndDrawsNothing) {
    const std::string garbage = ::testing::TempDir() + "brumaline_pas_une_police.ttf";
    {
        // The inner scope closes the stream, so the contents are on disk before the font opens the
        // file.
        std::ofstream out(garbage, std::ios::binary);
        out << "ceci n'est pas une police";
    }
    std::vector<std::string> warnings;
    // Both fonts must be constructed while this sink is set. It refers to the local vector, so it
    // is cleared before the first assertion, where a failure would leave the function with the
    // sink still in place.
    log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    Font missing("/nonexistent/brumaline/police.ttf");
    Font not_a_font(garbage);
    log::clear_sink();

    ASSERT_EQ(warnings.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    for (const std::string& w : warnings) EXPECT_EQ(w.rfind("Font : ", 0), 0u) << w;
    for (const Font* font : {&missing, &not_a_font}) {
        EXPECT_FALSE(font->valid());
        EXPECT_FALSE(font->has_glyph(U'a'));
        const TextMetrics m = font->measure("Bonjour", 20);
        EXPECT_EQ(m.width, 0);
        EXPECT_EQ(m.height, 0);

        Canvas canvas;
        // The canvas is used in its normal order: begin the frame, record the text, then build the
        // list. The outlined text must leave no trace in it.
        canvas.begin_frame();
        canvas.text(*font, {10, 10}, "Bonjour", {.size = 20, .outline_width = 2});
        render::CanvasDrawList list;
        canvas.build(list);
        EXPECT_TRUE(list.commands.empty());
        EXPECT_TRUE(list.vertices.empty());
    }
}

}  // namespace
}  // namespace engine::ui
