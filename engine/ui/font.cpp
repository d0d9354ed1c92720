/*
 * Loads a font file into memory and opens it twice, with HarfBuzz to shape text and read line
 * metrics, and with FreeType to look up characters and draw glyph bitmaps. The constructor reads
 * the bytes, calls open(), parses the feature list and only then marks the font valid; the methods
 * that use either library test that flag first. shape_run() yields glyph indices and pen
 * positions, and rasterize() turns such an index into coverage. Both libraries read data_ in
 * place, so the bytes must stay unchanged as long as the library states exist. Each library keeps
 * its own current size, which is set before use.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <hb.h>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::ui {
namespace {

// Larger files are not fonts the game ships; refusing them keeps a bad path from eating memory.
constexpr std::streamoff MAX_FONT_FILE_BYTES = 64LL * 1024 * 1024;

// Pre-increment makes the first id 1, so 0 is not handed out at the start. The atomic keeps ids
// distinct even if fonts are created on several threads.
uint32_t next_font_id() {
    static std::atomic<uint32_t> last{0};
    return ++last;
}

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    // Opening at the end makes tellg() give the file size directly.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // A failed tellg() returns -1 and is refused here along with empty files.
    if (size <= 0 || size > MAX_FONT_FILE_BYTES) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(in);
}

// Copies a FreeType 8-bit bitmap, whichever way its rows run.
void copy_bitmap(const FT_Bitmap& bitmap, int left, int top, GlyphBitmap& out) {
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = left;
    out.top = top;
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    // A bitmap that is not 8-bit grey keeps its dimensions but becomes fully transparent, since
    // its bytes could not be read as one coverage value per pixel.
    if (out.pixels.empty() || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        std::fill(out.pixels.begin(), out.pixels.end(), uint8_t{0});
        return;
    }
    const int pitch = bitmap.pitch;
    // With a negative pitch the buffer starts at the bottom row. For pitch -8 and 3 rows the top
    // row is at buffer + 16, and adding the pitch then reaches +8 and +0.
    const uint8_t* first_row = pitch >= 0 ? bitmap.buffer : bitmap.buffer - pitch * (out.height - 1);
    for (int row = 0; row < out.height; ++row) {
        const uint8_t* src = first_row + static_cast<ptrdiff_t>(row) * pitch;
        // Copies only `width` bytes per row, which drops any padding the pitch includes.
        std::copy(src, src + out.width, out.pixels.begin() + static_cast<ptrdiff_t>(row) * out.width);
    }
}

}  // namespace

struct Font::FreeTypeState {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    int pixel_size = 0;  // the size the face is set to, 0 before the first raster

    // The stroker and the face belong to the library and must go before it. The null tests cover
    // an open() that stopped halfway.
    ~FreeTypeState() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

struct Font::HarfBuzzState {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;  // reused by every shaping call
    std::vector<hb_feature_t> features;
    // Fixed for every run, so fonts with language-specific forms use the French ones.
    hb_language_t language = hb_language_from_string("fr", -1);

    ~HarfBuzzState() {
        if (buffer) hb_buffer_destroy(buffer);
        if (font) hb_font_destroy(font);
        if (face) hb_face_destroy(face);
        if (blob) hb_blob_destroy(blob);
    }
    // 64 units per pixel: size 16 gives a scale of 1024, and an advance of 576 then means 9 px.
    // This is why the values read back are divided by 64.
    void set_pixel_size(int pixel_size) const { hb_font_set_scale(font, pixel_size * 64, pixel_size * 64); }
};

Font::Font(const std::string& path, const FontSettings& settings) : path_(path), id_(next_font_id()) {
    if (!read_file(path, data_)) {
        log::warning("Font", format("police introuvable ou illisible %s", path.c_str()));
        data_.clear();
        return;
    }
    if (!open()) {
        log::warning("Font", format("fichier qui n'est pas une police %s", path.c_str()));
        // The library states go before the bytes, because their faces still point into data_.
        freetype_.reset();
        harfbuzz_.reset();
        data_.clear();
        return;
    }
    // Splits at commas. In "tnum,,kern" the empty middle name is skipped without a warning, and
    // after the last name `start` lands past the end, which stops the loop.
    size_t start = 0;
    while (start < settings.features.size()) {
        size_t end = settings.features.find(',', start);
        if (end == std::string::npos) end = settings.features.size();
        const std::string_view name(settings.features.data() + start, end - start);
        hb_feature_t feature;
        // The view is not null-terminated, so its length is passed along.
        if (hb_feature_from_string(name.data(), static_cast<int>(name.size()), &feature)) {
            harfbuzz_->features.push_back(feature);
        } else if (!name.empty()) {
            log::warning("Font", format("option OpenType inconnue « %.*s »", static_cast<int>(name.size()), name.data()));
        }
        start = end + 1;
    }
    valid_ = true;
}

// Defined here because both state structs are incomplete in the header. Members die in reverse
// order of declaration, so the two states are released before data_.
Font::~Font() = default;

bool Font::open() {
    freetype_ = std::make_unique<FreeTypeState>();
    if (FT_Init_FreeType(&freetype_->library) != 0) return false;
    // FreeType does not copy the buffer: resizing data_ while the face is open would leave it
    // reading freed memory.
    if (FT_New_Memory_Face(freetype_->library, data_.data(), static_cast<FT_Long>(data_.size()), 0,
                           &freetype_->face) != 0) {
        freetype_->face = nullptr;
        return false;
    }
    // Refuses fonts made only of fixed-size bitmaps, which could not follow an arbitrary pixel
    // size.
    if (!FT_IS_SCALABLE(freetype_->face)) return false;
    // Not fatal: without a stroker, rasterize() draws the plain fill even when an outline is asked
    // for.
    if (FT_Stroker_New(freetype_->library, &freetype_->stroker) != 0) freetype_->stroker = nullptr;

    harfbuzz_ = std::make_unique<HarfBuzzState>();
    harfbuzz_->blob = hb_blob_create(reinterpret_cast<const char*>(data_.data()),
                                     static_cast<unsigned>(data_.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    harfbuzz_->face = hb_face_create(harfbuzz_->blob, 0);
    harfbuzz_->font = hb_font_create(harfbuzz_->face);
    harfbuzz_->buffer = hb_buffer_create();
    // HarfBuzz creation functions return an inert empty object on failure and not null, so success
    // is judged by the glyph count and the buffer state.
    return hb_face_get_glyph_count(harfbuzz_->face) > 0 && hb_buffer_allocation_successful(harfbuzz_->buffer);
}

int Font::pixel_size(float size) {
    if (!(size > 0)) return MIN_PIXEL_SIZE;  // also catches NaN
    // Rounds to the nearest pixel before clamping: 15.5 gives 16, 0.4 rounds to 0 and becomes 1,
    // 9000 becomes 512.
    return static_cast<int>(std::clamp(std::lround(size), long{MIN_PIXEL_SIZE}, long{MAX_PIXEL_SIZE}));
}

bool Font::has_glyph(char32_t codepoint) const {
    // Index 0 is FreeType's answer for a character the face lacks.
    return valid_ && FT_Get_Char_Index(freetype_->face, codepoint) != 0;
}

FontMetrics Font::metrics(float size) const {
    if (!valid_) return {};
    // Set on every call, as the last shaping may have left the shared font at another size.
    harfbuzz_->set_pixel_size(pixel_size(size));
    hb_font_extents_t extents{};
    hb_font_get_h_extents(harfbuzz_->font, &extents);
    FontMetrics m;
    m.ascent = static_cast<float>(extents.ascender) / 64.0f;
    // HarfBuzz gives the descender as negative, below the baseline. Raw values 960, -256 and a gap
    // of 64 yield ascent 15, descent 4 and line height 20.
    m.descent = static_cast<float>(-extents.descender) / 64.0f;
    m.line_height = m.ascent + m.descent + static_cast<float>(extents.line_gap) / 64.0f;
    return m;
}

TextMetrics Font::measure(std::string_view text, float size) const {
    return measure(text, TextLayoutSettings{.size = size});
}

TextMetrics Font::measure(std::string_view text, const TextLayoutSettings& settings) const {
    measure_layout_.compute(*this, text, settings);
    return measure_layout_.metrics();
}

float Font::shape_run(std::string_view text, size_t begin, size_t end, int size, float pen_x,
                      std::vector<PlacedGlyph>& glyphs, std::vector<float>& advances) const {
    // On a bad or empty range nothing is appended and the pen comes back unchanged. The INT_MAX
    // test protects the casts to int below.
    if (!valid_ || end <= begin || end > text.size() || text.size() > static_cast<size_t>(INT_MAX)) return pen_x;
    hb_buffer_t* buffer = harfbuzz_->buffer;
    hb_buffer_clear_contents(buffer);
    // The whole text is passed with the run as a window in it, so shaping can see the neighbouring
    // characters and clusters count from the start of `text`.
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(begin),
                       static_cast<int>(end - begin));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_language(buffer, harfbuzz_->language);
    // Fills in only what is still unset: the direction and language above are kept, and the script
    // is derived from the text.
    hb_buffer_guess_segment_properties(buffer);
    harfbuzz_->set_pixel_size(size);
    hb_shape(harfbuzz_->font, buffer, harfbuzz_->features.data(),
             static_cast<unsigned>(harfbuzz_->features.size()));

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
        const hb_glyph_position_t& p = positions[i];
        // Offsets shift this glyph alone, while the pen moves by the advance. HarfBuzz counts y
        // upwards and the layout downwards, hence the sign: a y_offset of 128 places the glyph at
        // -2.
        glyphs.push_back({this, infos[i].codepoint, infos[i].cluster,
                          pen_x + static_cast<float>(p.x_offset) / 64.0f,
                          -static_cast<float>(p.y_offset) / 64.0f});
        const float advance = static_cast<float>(p.x_advance) / 64.0f;
        // One advance is pushed per glyph, in the same order.
        advances.push_back(advance);
        pen_x += advance;
    }
    return pen_x;
}

void Font::set_pixel_size(int size) const {
    if (freetype_->pixel_size == size) return;
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(freetype_->face, 0, static_cast<FT_UInt>(size));
    freetype_->pixel_size = size;
}

bool Font::rasterize(uint32_t glyph, int size, float outline, GlyphBitmap& out) const {
    // Cleared first, so a failure leaves an empty bitmap and not the previous glyph's pixels.
    out.width = out.height = out.left = out.top = 0;
    out.pixels.clear();
    if (!valid_) return false;
    set_pixel_size(size);
    FT_Face face = freetype_->face;
    // Embedded bitmaps are ignored so that the slot holds an outline the stroker can work on.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return false;
    const bool stroke = outline > 0 && freetype_->stroker && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    if (!stroke) {
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
        copy_bitmap(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top, out);
        return true;
    }
    // The outer border alone is the glyph grown by the radius: filling it gives the outline
    // that sits under the glyph's own fill.
    FT_Glyph shape = nullptr;
    if (FT_Get_Glyph(face->glyph, &shape) != 0) return false;
    // The radius is in 1/64 px: an outline of 1.5 becomes 96.
    FT_Stroker_Set(freetype_->stroker, static_cast<FT_Fixed>(std::lround(outline * 64.0f)),
                   FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    // Each call, when it succeeds, destroys the glyph it was given and stores the new one in
    // `shape`. The single FT_Done_Glyph below therefore frees whichever one is left, on success or
    // failure.
    bool ok = FT_Glyph_StrokeBorder(&shape, freetype_->stroker, false, true) == 0 &&
              FT_Glyph_To_Bitmap(&shape, FT_RENDER_MODE_NORMAL, nullptr, true) == 0;
    if (ok) {
        const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(shape);
        copy_bitmap(bitmap->bitmap, bitmap->left, bitmap->top, out);
    }
    FT_Done_Glyph(shape);
    return ok;
}

}  // namespace engine::ui
