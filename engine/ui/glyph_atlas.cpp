/*
 * Caches glyph coverage in square single-channel images. glyph() builds a key and returns the
 * stored place if there is one; otherwise it has the font draw into scratch_, finds room with
 * pack() and copies the pixels in. Packing fills shelves, which are horizontal strips of a page,
 * and works on the last page only: when that is full it grows to the size limit, then another page
 * is added.
 */
#include "engine/ui/glyph_atlas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/ui/canvas_types.h"

namespace engine::ui {
namespace {

// Shelves are a little taller than their first glyph so that the next ones of the size fit.
constexpr int SHELF_STEP = 4;  // texels

// For positive values: 13 with a step of 4 gives 16, and 16 stays 16.
int round_up(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

size_t GlyphAtlas::KeyHash::operator()(const GlyphKey& k) const {
    uint64_t h = 1469598103934665603ull;
    // Multiplying between fields makes the hash depend on their order, so a font id and a glyph
    // index that trade values do not simply cancel out.
    for (const uint32_t part : {k.font_id, k.glyph, k.pixel_size, k.outline}) {
        h ^= part;
        h *= 1099511628211ull;
    }
    // Folds high bits into the low ones, which matter most to a table that picks buckets from
    // them.
    return static_cast<size_t>(h ^ (h >> 29));
}

GlyphAtlas::GlyphAtlas(const GlyphAtlasSettings& settings) : settings_(settings) {
    settings_.padding = std::max(settings_.padding, 0);
    settings_.initial_size = std::max(settings_.initial_size, 16);
    // Must follow the line above, as it uses the corrected initial size: 4 and 8 end up as 16 and
    // 16.
    settings_.max_size = std::max(settings_.max_size, settings_.initial_size);
}

GlyphKey GlyphAtlas::key(const Font& font, uint32_t glyph, int pixel_size, float outline) {
    // Quantised to 1/64 px so that nearly equal widths share an entry: 1.5 becomes 96. Zero,
    // negative and tiny widths all give 0, the fill, and the clamp caps the outline at 64 px.
    const long outline_64 = outline > 0 ? std::lround(outline * 64.0f) : 0;
    return {font.id(), glyph, static_cast<uint32_t>(pixel_size),
            static_cast<uint32_t>(std::clamp(outline_64, 0L, 64L * 64L))};
}

const AtlasGlyph* GlyphAtlas::find(const GlyphKey& key) const {
    const auto it = glyphs_.find(key);
    return it == glyphs_.end() ? nullptr : &it->second;
}

const AtlasGlyph& GlyphAtlas::glyph(const Font& font, uint32_t glyph, int pixel_size, float outline) {
    const GlyphKey k = key(font, glyph, pixel_size, outline);
    // Map references survive later insertions, so a returned place stays valid while other glyphs
    // are added.
    if (const auto it = glyphs_.find(k); it != glyphs_.end()) return it->second;

    AtlasGlyph place;
    // Taken back from the key and not from `outline`, so the pixels stored under a key do not
    // depend on which caller came first.
    const float outline_px = static_cast<float>(k.outline) / 64.0f;
    if (font.rasterize(glyph, pixel_size, outline_px, scratch_) && !scratch_.pixels.empty()) {
        if (pack(scratch_.width, scratch_.height, place)) {
            place.left = scratch_.left;
            place.top = scratch_.top;
            copy_in(scratch_, place);
        } else {
            log::warning("GlyphAtlas", format("glyphe %u trop grand pour l'atlas (%d px)", glyph, pixel_size));
        }
    }
    // Empty and failed glyphs are remembered too, so that they are not rasterised every frame.
    return glyphs_.emplace(k, place).first->second;
}

bool GlyphAtlas::pack(int width, int height, AtlasGlyph& out) {
    const int pad = settings_.padding;
    // Also what guarantees that the loop below ends: anything that passes fits an empty page at
    // its maximum size.
    if (width + 2 * pad > settings_.max_size || height + 2 * pad > settings_.max_size) return false;
    if (pages_.empty()) add_page();
    for (;;) {
        // Fetched again on each round, because add_page() can reallocate pages_.
        Page& page = pages_.back();
        if (pack_in(page, width, height, out)) {
            out.page = static_cast<int>(pages_.size()) - 1;
            return true;
        }
        // With the default settings a page goes 256, 512, 1024, 2048, and the next one starts at
        // 256 again.
        if (page.image->width < settings_.max_size) {
            grow(page);
        } else {
            add_page();
        }
    }
}

bool GlyphAtlas::pack_in(Page& page, int width, int height, AtlasGlyph& out) const {
    const int pad = settings_.padding;
    const int size = page.image->width;
    // Padding is counted on the right and bottom only; the left and top margins come from the
    // starting x of a shelf and the starting next_y of a page.
    const int w = width + pad;
    const int h = height + pad;
    Shelf* best = nullptr;
    for (Shelf& shelf : page.shelves) {
        // Takes the lowest shelf that is tall enough, to waste little height: with shelves of 16
        // and 24, an h of 15 goes into the 16.
        if (shelf.height >= h && shelf.x + w <= size && (!best || shelf.height < best->height)) best = &shelf;
    }
    if (!best) {
        if (page.next_y + h > size || pad + w > size) return false;
        // Capped by the space left: an h of 17 asks for 20, but gets 18 if only 18 texels remain.
        const int shelf_height = std::min(round_up(h, SHELF_STEP), size - page.next_y);
        page.shelves.push_back({page.next_y, shelf_height, pad});
        page.next_y += shelf_height;
        best = &page.shelves.back();
    }
    out.x = best->x;
    out.y = best->y;
    out.width = width;
    out.height = height;
    best->x += w;
    return true;
}

void GlyphAtlas::grow(Page& page) const {
    render::CanvasImage& image = *page.image;
    const int old_size = image.width;
    const int new_size = std::min(old_size * 2, settings_.max_size);
    // The old content keeps its top left position, so shelves and stored places need no update;
    // they simply gain room to the right and below.
    std::vector<uint8_t> pixels(static_cast<size_t>(new_size) * static_cast<size_t>(new_size), 0);
    for (int row = 0; row < old_size; ++row) {
        // Copied row by row because the row length changes with the page width.
        const auto src = image.pixels.begin() + static_cast<ptrdiff_t>(row) * old_size;
        std::copy(src, src + old_size, pixels.begin() + static_cast<ptrdiff_t>(row) * new_size);
    }
    image.pixels = std::move(pixels);
    image.width = new_size;
    image.height = new_size;
    // Raised whenever the pixels change, here and in copy_in(), so that a reader can tell its copy
    // is stale.
    ++image.version;
}

void GlyphAtlas::add_page() {
    Page page;
    page.image = std::make_unique<render::CanvasImage>();
    page.image->id = next_image_id();
    page.image->width = settings_.initial_size;
    page.image->height = settings_.initial_size;
    page.image->channels = 1;
    page.image->pixels.assign(static_cast<size_t>(settings_.initial_size) * static_cast<size_t>(settings_.initial_size), 0);
    page.image->version = 1;
    page.next_y = settings_.padding;
    pages_.push_back(std::move(page));
}

void GlyphAtlas::copy_in(const GlyphBitmap& bitmap, const AtlasGlyph& place) {
    render::CanvasImage& image = *pages_[static_cast<size_t>(place.page)].image;
    for (int row = 0; row < bitmap.height; ++row) {
        const auto src = bitmap.pixels.begin() + static_cast<ptrdiff_t>(row) * bitmap.width;
        // Writes only the glyph's own rectangle, leaving the padding around it at zero.
        const auto dst = image.pixels.begin() + static_cast<ptrdiff_t>(place.y + row) * image.width + place.x;
        std::copy(src, src + bitmap.width, dst);
    }
    ++image.version;
}

}  // namespace engine::ui
