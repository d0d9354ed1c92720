/*
 * Rasterises lettering with FreeType into white PNG textures whose alpha holds the glyph coverage.
 * The atlas writer works in two passes: it first copies each glyph out of FreeType, then packs the
 * copies on shelves, paints them and describes their places in a JSON file. The fascia writer
 * needs no description, since it draws whole words into fixed rows of a square image. Both split
 * their UTF-8 text with the same decoder and take their faces from one font table. Both return
 * false when FreeType, a font or a write fails.
 */
#include "tools/citygen/sign_glyphs.h"

#include <algorithm>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"

namespace citygen {

namespace {

constexpr int ATLAS_WIDTH = 1024;
constexpr int PIXEL_SIZE = 64;  // px per em
constexpr int GAP = 2;          // px between glyphs, so that filtering does not bleed
constexpr int SOLID = 4;        // px of the solid block

struct FontFile {
    const char* name;
    const char* path;
};
// The order matters: glyph lists are matched to this table by index, and the fascia writer takes
// entry 1.
constexpr FontFile FONTS[] = {{"sobre", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                              {"panneau", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"}};

// The code points of a UTF-8 text (the table above is well formed).
std::vector<std::pair<char32_t, std::string>> code_points(std::string_view text) {
    std::vector<std::pair<char32_t, std::string>> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length and its low bits start the code point; each
        // following byte adds six bits. For "É", bytes C3 89, n is 2 and cp becomes (0x03 << 6) |
        // 0x09 = 0xC9. Continuation bytes are not checked, so the text must be valid UTF-8.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.emplace_back(cp, std::string(text.substr(i, n)));
        i += n;
    }
    return out;
}

// One rendered character: coverage holds w × h bytes without row padding, top is the height of the
// bitmap's first row above the baseline, and x, y stay 0 until packing.
struct Glyph {
    std::string key;
    int w = 0, h = 0, xoff = 0, top = 0, advance = 0;
    std::vector<std::uint8_t> coverage;
    int x = 0, y = 0;
};

}  // namespace

bool write_sign_glyphs(const std::filesystem::path& data_dir) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        engine::log::warning("CityGen", "FreeType ne démarre pas : pas d'atlas des enseignes");
        return false;
    }
    std::vector<std::vector<Glyph>> fonts;
    // Capital height and blank advance, one pair per font, at the same index as in fonts.
    std::vector<std::pair<int, int>> caps_and_space;
    bool ok = true;
    for (const FontFile& f : FONTS) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, f.path, 0, &face) != 0) {
            engine::log::warning("CityGen", std::string("police des enseignes absente : ") + f.path + " (paquet fonts-dejavu)");
            ok = false;
            break;
        }
        FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);
        std::vector<Glyph> glyphs;
        int cap = 0;
        for (const auto& [cp, key] : code_points(SIGN_GLYPH_CHARACTERS)) {
            // Index 0 is the font's missing-glyph box; skipping it leaves the character out of the
            // description instead of drawing a box.
            if (FT_Get_Char_Index(face, cp) == 0 || FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot slot = face->glyph;
            Glyph g;
            g.key = key;
            g.w = static_cast<int>(slot->bitmap.width);
            g.h = static_cast<int>(slot->bitmap.rows);
            g.xoff = slot->bitmap_left;
            g.top = slot->bitmap_top;
            // FreeType advances are in 1/64 px; adding 32 before the shift rounds to the nearest
            // pixel, so 1250 (19.53 px) gives 20.
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            for (int row = 0; row < g.h; ++row) {
                // Rows are copied one at a time because pitch, the byte distance between rows, may
                // differ from the width. The copy is needed since the next load reuses the slot.
                const unsigned char* line = slot->bitmap.buffer + row * slot->bitmap.pitch;
                g.coverage.insert(g.coverage.end(), line, line + g.w);
            }
            if (cp == U'H') cap = g.top;
            glyphs.push_back(std::move(g));
        }
        int space = PIXEL_SIZE / 3;
        if (FT_Load_Char(face, U' ', FT_LOAD_DEFAULT) == 0) space = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        FT_Done_Face(face);
        fonts.push_back(std::move(glyphs));
        caps_and_space.emplace_back(cap, space);
    }
    FT_Done_FreeType(library);
    if (!ok) return false;

    // Shelf packing, row by row, after the solid block.
    int x = SOLID + GAP, y = 0, shelf = SOLID;
    for (auto& glyphs : fonts) {
        for (Glyph& g : glyphs) {
            // A glyph that would pass the right edge opens a new shelf below the tallest glyph of
            // the current one. The first shelf starts at the solid block's height, so the next one
            // clears the block too.
            if (x + g.w + GAP > ATLAS_WIDTH) {
                x = 0;
                y += shelf + GAP;
                shelf = 0;
            }
            g.x = x;
            g.y = y;
            x += g.w + GAP;
            shelf = std::max(shelf, g.h);
        }
    }
    // The height is the smallest power of two that holds the last shelf: 300 px of content gives
    // 512.
    int height = 1;
    while (height < y + shelf) height *= 2;

    engine::io::Image atlas;
    atlas.width = ATLAS_WIDTH;
    atlas.height = height;
    atlas.channels = 4;
    atlas.bytes.assign(static_cast<std::size_t>(ATLAS_WIDTH) * static_cast<std::size_t>(height) * 4U, 0);
    auto put = [&](int px, int py, std::uint8_t alpha) {
        std::uint8_t* p = &atlas.bytes[(static_cast<std::size_t>(py) * ATLAS_WIDTH + static_cast<std::size_t>(px)) * 4U];
        p[0] = p[1] = p[2] = 255;
        p[3] = alpha;
    };
    for (int py = 0; py < SOLID; ++py) {
        for (int px = 0; px < SOLID; ++px) put(px, py, 255);
    }
    engine::io::Json desc;
    desc["atlas"] = {ATLAS_WIDTH, height};
    // The middle of the block, so that filtered samples there meet only opaque neighbours.
    desc["plein"] = {SOLID / 2, SOLID / 2};
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        engine::io::Json font;
        font["cap_height"] = caps_and_space[f].first;
        font["space"] = caps_and_space[f].second;
        engine::io::Json glyphs = engine::io::Json::object();
        for (const Glyph& g : fonts[f]) {
            for (int row = 0; row < g.h; ++row) {
                for (int col = 0; col < g.w; ++col) put(g.x + col, g.y + row, g.coverage[static_cast<std::size_t>(row * g.w + col)]);
            }
            glyphs[g.key] = {g.x, g.y, g.w, g.h, g.xoff, g.top, g.advance};
        }
        font["glyphs"] = std::move(glyphs);
        desc["fonts"][FONTS[f].name] = std::move(font);
    }
    const std::filesystem::path texture = data_dir / SIGN_GLYPHS_TEXTURE;
    // The chain stops at the first failure, so no description is written for a texture that could
    // not be saved.
    return engine::io::make_dirs(texture.parent_path(), "CityGen") && engine::io::write_png(texture, atlas, "CityGen") &&
           engine::io::write_json(data_dir / SIGN_GLYPHS_FILE, desc, "CityGen");
}

bool write_superette_signs(const std::filesystem::path& data_dir) {
    constexpr int SIZE = 1024, ROW = SIZE / SUPERETTE_SIGN_ROWS, MARGIN_X = 48, MARGIN_Y = 24;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        engine::log::warning("CityGen", "FreeType ne démarre pas : pas d'enseignes des supérettes");
        return false;
    }
    FT_Face face = nullptr;
    const char* path = FONTS[1].path;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        engine::log::warning("CityGen", std::string("police des enseignes absente : ") + path + " (paquet fonts-dejavu)");
        FT_Done_FreeType(library);
        return false;
    }
    engine::io::Image atlas;
    atlas.width = SIZE;
    atlas.height = SIZE;
    atlas.channels = 4;
    atlas.bytes.assign(static_cast<std::size_t>(SIZE) * SIZE * 4U, 0);
    for (int row = 0; row < SUPERETTE_SIGN_ROWS; ++row) {
        const auto text = code_points(SUPERETTE_SIGNS[row]);
        // The largest size whose line fits the row, inside its margins.
        int pixels = ROW - 2 * MARGIN_Y;
        int width = 0, ascent = 0;
        // Sizes go down from 80 px in steps of 2 until the line is at most 928 px wide. The face
        // keeps the last size tried, which is the one rendered below, and width and ascent belong
        // to it.
        for (; pixels > 8; pixels -= 2) {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
            width = 0;
            for (const auto& [cp, key] : text) {
                if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) width += static_cast<int>((face->glyph->advance.x + 32) >> 6);
            }
            ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
            if (width <= SIZE - 2 * MARGIN_X) break;
        }
        int pen = (SIZE - width) / 2;
        // Seven tenths of the ascent stand for the capital height, to centre the letters
        // vertically. With an ascent of 74 in row 1: 128 + (128 + 51) / 2 = 217.
        const int baseline = row * ROW + (ROW + ascent * 7 / 10) / 2;
        for (const auto& [cp, key] : text) {
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            for (unsigned y = 0; y < g->bitmap.rows; ++y) {
                for (unsigned x = 0; x < g->bitmap.width; ++x) {
                    const int px = pen + g->bitmap_left + static_cast<int>(x);
                    const int py = baseline - g->bitmap_top + static_cast<int>(y);
                    // Clipping to the row keeps accents and descenders out of the neighbouring
                    // signs.
                    if (px < 0 || px >= SIZE || py < row * ROW || py >= (row + 1) * ROW) continue;
                    std::uint8_t* p = &atlas.bytes[(static_cast<std::size_t>(py) * SIZE + static_cast<std::size_t>(px)) * 4U];
                    p[0] = p[1] = p[2] = 255;
                    // Neighbouring glyph boxes may overlap; keeping the larger coverage stops an
                    // empty corner from erasing the previous letter.
                    p[3] = std::max(p[3], g->bitmap.buffer[y * static_cast<unsigned>(g->bitmap.pitch) + x]);
                }
            }
            pen += static_cast<int>((g->advance.x + 32) >> 6);
        }
    }
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    const std::filesystem::path texture = data_dir / SUPERETTE_SIGNS_TEXTURE;
    return engine::io::make_dirs(texture.parent_path(), "CityGen") && engine::io::write_png(texture, atlas, "CityGen");
}

}  // namespace citygen
