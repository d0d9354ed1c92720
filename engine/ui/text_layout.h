#pragma once
// Shaped, broken and aligned lines of one text, ready to be measured or drawn.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine::ui {

class Font;

enum class TextAlign { left, centre, right };

struct TextLayoutSettings {
    float size = 16;                    // px, the font's em size (rounded to whole pixels)
    float wrap_width = 0;               // px; above 0, lines also break at ordinary spaces
    TextAlign align = TextAlign::left;  // each line about the origin's x
    bool tabular_digits = false;        // each digit 0-9 in a cell as wide as the widest, so figures line up
};

struct TextMetrics {
    float width = 0;   // px, widest line
    float height = 0;  // px, top of the first line to the bottom of the last
    float ascent = 0;  // px, top of the first line to its baseline
};

// A glyph at its pen position, relative to the origin on the first line's baseline.
struct PlacedGlyph {
    const Font* font = nullptr;  // the font or its fallback
    uint32_t glyph = 0;          // glyph index in that font
    uint32_t cluster = 0;        // byte offset of its first character in the text
    float x = 0, y = 0;          // px
};

struct TextLine {
    uint32_t first_glyph = 0;
    uint32_t glyph_count = 0;
    float width = 0;     // px, without the space it broke at
    float baseline = 0;  // px below the first line's baseline
};

class TextLayout {
public:
    // Lays `text` (UTF-8) out with `font`; an invalid font gives no lines and zero metrics.
    void compute(const Font& font, std::string_view text, const TextLayoutSettings& settings);

    [[nodiscard]] std::span<const PlacedGlyph> glyphs() const { return glyphs_; }
    [[nodiscard]] std::span<const TextLine> lines() const { return lines_; }
    [[nodiscard]] const TextMetrics& metrics() const { return metrics_; }
    [[nodiscard]] int pixel_size() const { return pixel_size_; }

private:
    void shape_paragraph(const Font& font, std::string_view text, size_t begin, size_t end);
    // Widens each digit's advance to its font's widest digit, the glyph in the middle of its cell.
    void tabulate_digits(std::string_view text, size_t first);
    [[nodiscard]] float digit_cell(const Font& font);
    void break_paragraph(std::string_view text, size_t first_glyph, float wrap_width);
    void close_line(size_t first, size_t end, float start_x, float width);
    void place_lines(TextAlign align, float line_height);

    std::vector<PlacedGlyph> glyphs_;
    std::vector<float> advances_;  // px, per glyph, parallel to glyphs_ while shaping
    std::vector<TextLine> lines_;
    TextMetrics metrics_;
    int pixel_size_ = 0;
    // The last digit cell measured, and the scratch of its measure.
    const Font* cell_font_ = nullptr;
    int cell_size_ = 0;
    float cell_width_ = 0;
    std::vector<PlacedGlyph> cell_glyphs_;
    std::vector<float> cell_advances_;
};

}  // namespace engine::ui
