/*
 * Packs rasterised glyphs into atlas pages and checks that they survive growth and new pages, and
 * that asking again for a known glyph changes nothing. A glyph is identified by font, number, size
 * and outline together. The pages are compared with fresh rasters from the same font, so the
 * expected pixels are not stored here.
 */
#include "engine/ui/glyph_atlas.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace engine::ui {
namespace {

// The texels of a packed glyph, copied out of its page.
std::vector<uint8_t> texels_of(const GlyphAtlas& atlas, const AtlasGlyph& g) {
    // Needs a glyph that was really packed; one without ink has page -1 and must not be passed in.
    const render::CanvasImage& page = atlas.page(g.page);
    std::vector<uint8_t> out;
    for (int y = 0; y < g.height; ++y) {
        // The page is stored row by row, one byte per texel. On a page 64 wide, a glyph at x 5, y
        // 2 has its second row at (2 + 1) * 64 + 5 = 197.
        const auto row = page.pixels.begin() + static_cast<ptrdiff_t>((g.y + y) * page.width + g.x);
        out.insert(out.end(), row, row + g.width);
    }
    return out;
}

TEST(GlyphAtlas, FullPagesGrowThenOpenNewPagesWithoutLosingGlyphs) {
    Font font(DEFAULT_FONT_PATH);
    if (!font.valid()) GTEST_SKIP() << "DejaVu Sans is not installed";
    // Tiny pages, so that a couple of hundred glyphs force both growth from 32 to 64 and the
    // opening of further pages.
    GlyphAtlas atlas({.initial_size = 32, .max_size = 64, .padding = 1});
    struct Entry {
        uint32_t glyph;
        int size;
        float outline;
    };
    std::vector<Entry> entries;
    for (uint32_t glyph = 30; glyph < 130; ++glyph) {
        // 100 glyph numbers at two sizes give 200 entries, all different, so glyph_count() can be
        // compared with their number below. Glyphs divisible by 3 also take the outlined path.
        for (const int size : {12, 21}) entries.push_back({glyph, size, glyph % 3 == 0 ? 1.5f : 0.0f});
    }
    // The returned glyphs are ignored on purpose: the checks look them up again once all the
    // packing is over, when any damage done by later growth would show.
    for (const Entry& e : entries) (void)atlas.glyph(font, e.glyph, e.size, e.outline);
    ASSERT_GT(atlas.page_count(), 1);
    std::set<uint64_t> ids;
    for (int p = 0; p < atlas.page_count(); ++p) {
        const render::CanvasImage& page = atlas.page(p);
        EXPECT_EQ(page.channels, 1);
        EXPECT_EQ(page.pixels.size(), static_cast<size_t>(page.width * page.height));
        ids.insert(page.id);
        if (p + 1 < atlas.page_count()) {
            EXPECT_EQ(page.width, 64) << "a page opens only once the last is at its largest";
        }
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(atlas.page_count()));
    EXPECT_EQ(atlas.glyph_count(), entries.size());

    // Every glyph still holds exactly its own raster, and none overlaps another.
    GlyphBitmap fresh;
    // One flag per texel at the largest page size. A last page that is still smaller uses its own
    // width for the index and so stays within the same 64 * 64 flags.
    std::vector<std::vector<bool>> taken(static_cast<size_t>(atlas.page_count()), std::vector<bool>(64 * 64, false));
    for (const Entry& e : entries) {
        const AtlasGlyph* g = atlas.find(GlyphAtlas::key(font, e.glyph, e.size, e.outline));
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(font.rasterize(e.glyph, e.size, e.outline, fresh));
        if (fresh.pixels.empty()) {
            // A glyph without ink, such as a space, is remembered and counted but takes no place
            // on a page.
            EXPECT_EQ(g->page, -1);
            continue;
        }
        ASSERT_GE(g->page, 0);
        EXPECT_EQ(g->left, fresh.left);
        EXPECT_EQ(g->top, fresh.top);
        // Comparing every byte catches a glyph that was moved badly or partly overwritten when its
        // page grew.
        EXPECT_EQ(texels_of(atlas, *g), fresh.pixels) << "glyph " << e.glyph << " at " << e.size;
        const int width = atlas.page(g->page).width;
        for (int y = g->y; y < g->y + g->height; ++y) {
            for (int x = g->x; x < g->x + g->width; ++x) {
                std::vector<bool>& page = taken[static_cast<size_t>(g->page)];
                const auto cell = static_cast<size_t>(y * width + x);
                EXPECT_FALSE(page[cell]) << "overlap on page " << g->page;
                page[cell] = true;
            }
        }
    }
}

TEST(GlyphAtlas, KnownGlyphsLeaveThePagesUntouched) {
    Font font(DEFAULT_FONT_PATH);
    if (!font.valid()) GTEST_SKIP() << "DejaVu Sans is not installed";
    GlyphAtlas atlas;
    const AtlasGlyph& first = atlas.glyph(font, 36, 18, 0);
    // Copied as a number, since the page's own version moves on when more glyphs are packed.
    const uint32_t version = atlas.page(0).version;
    const AtlasGlyph& again = atlas.glyph(font, 36, 18, 0);
    // The same address shows that the second call found the stored entry and did not make another.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(atlas.page(0).version, version);
    EXPECT_EQ(atlas.glyph_count(), 1u);
    // Another size or an outline is another raster.
    (void)atlas.glyph(font, 36, 19, 0);
    (void)atlas.glyph(font, 36, 18, 2);
    EXPECT_EQ(atlas.glyph_count(), 3u);
    // The two new rasters were written to the page, and its version rose with them.
    EXPECT_GT(atlas.page(0).version, version);
}

}  // namespace
}  // namespace engine::ui
