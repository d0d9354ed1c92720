/*
 * Turns one text into placed glyphs grouped into lines, with overall metrics. `compute` clears the
 * earlier result, then takes the text one newline-separated paragraph at a time: shaping appends
 * glyphs and their advances, digits may be widened, and wrapping records the lines. Alignment and
 * baselines come last, over all the lines. `glyphs_` and `advances_` grow together and share
 * indexes, and each glyph's cluster leads back to its byte in the whole text.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>

#include <hb.h>

#include "engine/core/utf8.h"
#include "engine/ui/font.h"

namespace engine::ui {
namespace {

// Marks and joiners belong with the character before them, whatever font drew it.
bool joins_previous(char32_t cp) {
    // The zero-width joiners have a format category, not a mark one, so the switch below would let
    // them start a new run.
    if (cp == 0x200c || cp == 0x200d || (cp >= 0xfe00 && cp <= 0xfe0f)) return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// `current` is the font of the run so far, null at the start of a paragraph. Keeping a mark in
// that run lets it be shaped together with its base character. A character that neither font has
// goes to the main font.
const Font* font_for(const Font& main, const Font& fallback, char32_t cp, const Font* current) {
    if (current && joins_previous(cp)) return current;
    if (main.has_glyph(cp) || !fallback.has_glyph(cp)) return &main;
    return &fallback;
}

// Only ordinary spaces and tabs break a line: U+00A0 and U+202F hold their neighbours together.
bool breaks_line(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void TextLayout::compute(const Font& font, std::string_view text, const TextLayoutSettings& settings) {
    glyphs_.clear();
    advances_.clear();
    lines_.clear();
    metrics_ = {};
    // Set before the validity test, so `pixel_size()` answers for the new settings even when the
    // font is invalid.
    pixel_size_ = Font::pixel_size(settings.size);
    if (!font.valid()) return;

    size_t begin = 0;
    // The body runs at least once, so even an empty text yields one empty line and `lines_.size()
    // - 1` below cannot wrap around. A text ending in a newline gets a last empty line.
    for (;;) {
        const size_t newline = text.find('\n', begin);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        // Drops the '\r' of a CRLF ending. In "a\r\nb" the newline is at 2, so bytes 0 to 1 are
        // shaped and the next paragraph begins at 3.
        const size_t stop = end > begin && text[end - 1] == '\r' ? end - 1 : end;
        const size_t first = glyphs_.size();
        shape_paragraph(font, text, begin, stop);
        // Must come before the breaking, which measures lines with the widened advances.
        if (settings.tabular_digits) tabulate_digits(text, first);
        break_paragraph(text, first, settings.wrap_width);
        if (newline == std::string_view::npos) break;
        begin = newline + 1;
    }

    const FontMetrics m = font.metrics(static_cast<float>(pixel_size_));
    place_lines(settings.align, m.line_height);
    for (const TextLine& line : lines_) metrics_.width = std::max(metrics_.width, line.width);
    metrics_.ascent = m.ascent;
    metrics_.height = m.ascent + m.descent + static_cast<float>(lines_.size() - 1) * m.line_height;
}

void TextLayout::shape_paragraph(const Font& font, std::string_view text, size_t begin, size_t end) {
    const Font* fallback = font.fallback();
    if (!fallback || !fallback->valid()) {
        font.shape_run(text, begin, end, pixel_size_, 0, glyphs_, advances_);
        return;
    }
    // Runs of characters drawn by the same font, each shaped on its own.
    float pen = 0;
    const Font* run_font = nullptr;
    size_t run_start = begin;
    for (size_t i = begin, next = begin; i < end; i = next) {
        // Cutting the view at `end` keeps the decoder inside the paragraph, while `i` stays an
        // offset into the whole text.
        const Font* f = font_for(font, *fallback, utf8::decode_at(text.substr(0, end), i, next), run_font);
        if (run_font && f != run_font) {
            // The returned pen is where the next run starts, so runs in different fonts follow one
            // another on one line.
            pen = run_font->shape_run(text, run_start, i, pixel_size_, pen, glyphs_, advances_);
            run_start = i;
        }
        run_font = f;
    }
    if (run_font) run_font->shape_run(text, run_start, end, pixel_size_, pen, glyphs_, advances_);
}

float TextLayout::digit_cell(const Font& font) {
    if (&font == cell_font_ && pixel_size_ == cell_size_) return cell_width_;
    static constexpr std::string_view DIGITS = "0123456789";
    cell_glyphs_.clear();
    cell_advances_.clear();
    font.shape_run(DIGITS, 0, DIGITS.size(), pixel_size_, 0, cell_glyphs_, cell_advances_);
    cell_font_ = &font;
    cell_size_ = pixel_size_;
    // Reset first, or a wider cell from the previous font or size would survive the maximum.
    cell_width_ = 0;
    for (const float a : cell_advances_) cell_width_ = std::max(cell_width_, a);
    return cell_width_;
}

void TextLayout::tabulate_digits(std::string_view text, size_t first) {
    float shift = 0;  // px, what the cells before added
    for (size_t i = first; i < glyphs_.size(); ++i) {
        PlacedGlyph& g = glyphs_[i];
        // Every glyph moves by what earlier cells added, digit or not, so the text after a widened
        // digit keeps its spacing.
        g.x += shift;
        const char c = text[g.cluster];
        if (c < '0' || c > '9' || !g.font) continue;
        const float cell = std::max(digit_cell(*g.font), advances_[i]);
        // With a cell of 10 and a digit advancing 6, the glyph moves 2 to the right and everything
        // after it 4.
        g.x += (cell - advances_[i]) / 2;
        shift += cell - advances_[i];
        advances_[i] = cell;
    }
}

// Greedy wrapping: a line is closed at its last space once the next glyph would pass the limit.
// With advances of 10 and a width of 50, "aaa bbb" overflows at the second b (50 + 10): the first
// line is 30 wide and the second starts at pen 40. A word with no space before it on its line is
// left to overflow.
void TextLayout::break_paragraph(std::string_view text, size_t first, float wrap_width) {
    const size_t end = glyphs_.size();
    size_t line_first = first;
    float line_start = 0;           // pen where the current line starts
    float pen = 0;
    size_t space = end;             // last glyph the current line may break at
    float pen_at_space = 0, pen_after_space = 0;
    for (size_t i = first; i < end; ++i) {
        const bool is_space = breaks_line(text[glyphs_[i].cluster]);
        if (wrap_width > 0 && !is_space && space != end && pen + advances_[i] - line_start > wrap_width) {
            // The space itself falls between the two lines: it stays in `glyphs_` but belongs to
            // no line, so neither its start nor its alignment is adjusted.
            close_line(line_first, space, line_start, pen_at_space - line_start);
            line_first = space + 1;
            line_start = pen_after_space;
            space = end;
        }
        if (is_space) {
            space = i;
            pen_at_space = pen;
            pen_after_space = pen + advances_[i];
        }
        pen += advances_[i];
    }
    close_line(line_first, end, line_start, pen - line_start);
}

void TextLayout::close_line(size_t first, size_t end, float start_x, float width) {
    for (size_t i = first; i < end; ++i) glyphs_[i].x -= start_x;
    lines_.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(end - first), width, 0});
}

void TextLayout::place_lines(TextAlign align, float line_height) {
    for (size_t k = 0; k < lines_.size(); ++k) {
        TextLine& line = lines_[k];
        line.baseline = static_cast<float>(k) * line_height;
        const float dx = align == TextAlign::left ? 0 : align == TextAlign::centre ? -line.width / 2 : -line.width;
        for (uint32_t i = line.first_glyph; i < line.first_glyph + line.glyph_count; ++i) {
            glyphs_[i].x += dx;
            glyphs_[i].y += line.baseline;
        }
    }
}

}  // namespace engine::ui
