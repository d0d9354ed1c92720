#pragma once
// A font face shaped by HarfBuzz and rasterised by FreeType, at whole pixel sizes. Used from the
// main thread only: shaping and measuring reuse scratch buffers kept in the font.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text_layout.h"

namespace engine::ui {

inline constexpr const char* DEFAULT_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* DEFAULT_BOLD_FONT_PATH =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Sizes are clamped to this range of whole pixels.
inline constexpr int MIN_PIXEL_SIZE = 1;
inline constexpr int MAX_PIXEL_SIZE = 512;

struct FontSettings {
    std::string features;  // OpenType features, comma separated ("tnum"); empty: the face's defaults
};

struct FontMetrics {
    float ascent = 0;       // px above the baseline
    float descent = 0;      // px below the baseline (positive)
    float line_height = 0;  // px from one baseline to the next
};

// One glyph's coverage (0..255), with its place relative to the pen on the baseline.
struct GlyphBitmap {
    int width = 0, height = 0;  // px
    int left = 0;               // px from the pen to the bitmap's left edge
    int top = 0;                // px from the baseline up to the bitmap's top edge
    std::vector<uint8_t> pixels;  // row-major, width * height
};

class Font {
public:
    // A file that is missing or not a font leaves the font invalid, with a warning "Font : ...".
    explicit Font(const std::string& path, const FontSettings& settings = {});
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    [[nodiscard]] bool valid() const { return valid_; }
    [[nodiscard]] uint32_t id() const { return id_; }
    [[nodiscard]] const std::string& path() const { return path_; }

    // Draws the characters this font lacks; it must outlive every use of this font.
    void set_fallback(const Font* fallback) { fallback_ = fallback; }
    [[nodiscard]] const Font* fallback() const { return fallback_; }
    [[nodiscard]] bool has_glyph(char32_t codepoint) const;

    [[nodiscard]] static int pixel_size(float size);
    [[nodiscard]] FontMetrics metrics(float size) const;
    // Width of the widest line, height of all lines, ascent of the first; '\n' breaks lines and
    // an empty text is one empty line.
    [[nodiscard]] TextMetrics measure(std::string_view text, float size) const;
    [[nodiscard]] TextMetrics measure(std::string_view text, const TextLayoutSettings& settings) const;

    // Shapes text[begin, end) as one run at `pixel_size` and appends its glyphs, pen moving
    // from `pen_x`; clusters are byte offsets in `text`. Returns the pen after the run.
    float shape_run(std::string_view text, size_t begin, size_t end, int pixel_size, float pen_x,
                    std::vector<PlacedGlyph>& glyphs, std::vector<float>& advances) const;
    // Coverage of a glyph, dilated by `outline` px when above 0; false when it cannot be drawn.
    [[nodiscard]] bool rasterize(uint32_t glyph, int pixel_size, float outline, GlyphBitmap& out) const;

private:
    struct FreeTypeState;
    struct HarfBuzzState;

    bool open();
    void set_pixel_size(int pixel_size) const;

    std::string path_;
    uint32_t id_ = 0;
    bool valid_ = false;
    const Font* fallback_ = nullptr;
    std::vector<uint8_t> data_;                // the font file, read once; both libraries read it
    std::unique_ptr<FreeTypeState> freetype_;  // library, face, stroker, the face's current size
    std::unique_ptr<HarfBuzzState> harfbuzz_;  // face, font, features, scratch buffer
    mutable TextLayout measure_layout_;        // cache: scratch of measure()
};

}  // namespace engine::ui
