#pragma once
// Rasterised glyphs packed into 1-channel pages (coverage) that the renderer uploads. A page
// that is full doubles its sides up to a limit; past it a new page opens. Glyphs never move, so
// texel positions handed out stay valid while pages grow.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/canvas_draw_list.h"
#include "engine/ui/font.h"

namespace engine::ui {

struct GlyphAtlasSettings {
    int initial_size = 256;  // px, side of a new page
    int max_size = 2048;     // px, side up to which a page grows before another page opens
    int padding = 1;         // px of empty texels kept between glyphs
};

struct GlyphKey {
    uint32_t font_id = 0;
    uint32_t glyph = 0;
    uint32_t pixel_size = 0;
    uint32_t outline = 0;  // 1/64 px, 0 for the glyph's fill

    bool operator==(const GlyphKey&) const = default;
};

struct AtlasGlyph {
    int page = -1;              // -1: nothing to draw (a space, or a glyph that failed)
    int x = 0, y = 0;           // texels, top left corner in the page
    int width = 0, height = 0;  // texels
    int left = 0, top = 0;      // px from the pen to the left edge, from the baseline up to the top
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(const GlyphAtlasSettings& settings = {});

    // The glyph's place, rasterised and packed on first use.
    const AtlasGlyph& glyph(const Font& font, uint32_t glyph, int pixel_size, float outline);

    [[nodiscard]] static GlyphKey key(const Font& font, uint32_t glyph, int pixel_size, float outline);
    [[nodiscard]] const AtlasGlyph* find(const GlyphKey& key) const;
    [[nodiscard]] size_t glyph_count() const { return glyphs_.size(); }
    [[nodiscard]] int page_count() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] const render::CanvasImage& page(int index) const { return *pages_[static_cast<size_t>(index)].image; }

private:
    struct KeyHash {
        size_t operator()(const GlyphKey& k) const;
    };
    struct Shelf {
        int y = 0, height = 0;  // texels
        int x = 0;              // texels, where the next glyph goes
    };
    struct Page {
        std::unique_ptr<render::CanvasImage> image;  // stable address: the draw list points at it
        std::vector<Shelf> shelves;
        int next_y = 0;  // texels, top of the next shelf
    };

    bool pack(int width, int height, AtlasGlyph& out);
    bool pack_in(Page& page, int width, int height, AtlasGlyph& out) const;
    void grow(Page& page) const;
    void add_page();
    void copy_in(const GlyphBitmap& bitmap, const AtlasGlyph& place);

    GlyphAtlasSettings settings_;
    std::unordered_map<GlyphKey, AtlasGlyph, KeyHash> glyphs_;
    std::vector<Page> pages_;
    GlyphBitmap scratch_;
};

}  // namespace engine::ui
