/*
 * Records drawing calls as triangles in one shared vertex and index buffer, cut into items that
 * each hold a layer, image, clip and optional shader. Apart from shader_rect(), which opens its
 * own item, drawing goes through use(), which continues the last item or opens one at the buffers'
 * current ends before geometry is added. build() sorts the items by layer, copies their index
 * ranges in that order and joins neighbours that can share a command. Items and commands point
 * straight at images, so a removed image is kept until begin_frame(). A frame runs begin_frame(),
 * drawing, then build().
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::ui {
namespace {

constexpr int MAX_IMAGE_SIDE = 16384;  // px

bool same_clip(const render::CanvasClip& a, const render::CanvasClip& b) {
    // A negative width means no clip, so two such clips match whatever their other fields hold.
    if (a.width < 0 || b.width < 0) return a.width < 0 && b.width < 0;
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

render::CanvasClip intersect(const render::CanvasClip& a, const render::CanvasClip& b) {
    if (b.width < 0) return a;
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Disjoint clips give size 0, never a negative one, which would read as no clip: spans 0..10
    // and 20..25 give x0 = 20, x1 = 10 and width 0.
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

}  // namespace

Canvas::Canvas(const CanvasSettings& settings) : atlas_(settings.atlas) {}

// Images, shaders and the glyph atlas survive; only the recording and the removed images go.
// Clearing retired_ frees pixels that the last draw list may still point to, so that list must be
// finished with before this call.
void Canvas::begin_frame() {
    shapes_.clear();
    items_.clear();
    clips_.clear();
    transforms_.clear();
    retired_.clear();
    shader_values_.clear();
    layer_ = 0;
}

void Canvas::push_clip(const Rect& rect) {
    // Rounds outwards so that partly covered pixels stay inside: x 10.4 with width 5.2 ends at
    // 15.6, giving 10 to 16. A negative size counts as 0.
    const int x0 = static_cast<int>(std::floor(rect.x));
    const int y0 = static_cast<int>(std::floor(rect.y));
    const int x1 = static_cast<int>(std::ceil(rect.x + std::max(rect.width, 0.0f)));
    const int y1 = static_cast<int>(std::ceil(rect.y + std::max(rect.height, 0.0f)));
    render::CanvasClip clip{x0, y0, x1 - x0, y1 - y0};
    // Each entry is already cut by the ones below it, so the top alone is the clip in force and a
    // pop restores the previous one.
    if (!clips_.empty()) clip = intersect(clip, clips_.back());
    clips_.push_back(clip);
}

void Canvas::pop_clip() {
    if (!clips_.empty()) clips_.pop_back();
}

void Canvas::push_transform(const Transform2D& transform) {
    const Transform2D outer = transforms_.empty() ? Transform2D{} : transforms_.back();
    transforms_.push_back(outer * transform);
    shapes_.set_transform(transforms_.back());
}

void Canvas::pop_transform() {
    if (!transforms_.empty()) transforms_.pop_back();
    shapes_.set_transform(transforms_.empty() ? Transform2D{} : transforms_.back());
}

// Must run before the shape is added, since a new item starts at the current ends of both buffers.
// A shaded item is never continued, because its parameter values belong to one call.
void Canvas::use(const render::CanvasImage* image) {
    const render::CanvasClip clip = clips_.empty() ? render::CanvasClip{} : clips_.back();
    if (!items_.empty()) {
        const Item& last = items_.back();
        if (last.layer == layer_ && last.image == image && !last.shader && same_clip(last.clip, clip)) return;
    }
    items_.push_back({layer_, image, clip, static_cast<uint32_t>(shapes_.vertices().size()),
                      static_cast<uint32_t>(shapes_.indices().size())});
}

void Canvas::rect(const Rect& rect, const RectStyle& style) {
    use(nullptr);
    shapes_.rect(rect, style);
}

void Canvas::line(glm::vec2 from, glm::vec2 to, const LineStyle& style) {
    const glm::vec2 points[2] = {from, to};
    LineStyle open = style;
    open.closed = false;
    polyline(points, open);
}

void Canvas::polyline(std::span<const glm::vec2> points, const LineStyle& style) {
    use(nullptr);
    if (style.outline_width > 0 && style.outline_color.a > 0) {
        LineStyle under = style;
        // The outline adds its width on both sides: a 4 px stroke with a 2 px outline gets an 8 px
        // stroke beneath it.
        under.width = style.width + 2 * style.outline_width;
        under.color = style.outline_color;
        shapes_.polyline(points, under);
    }
    shapes_.polyline(points, style);
}

void Canvas::polyline(std::span<const glm::vec2> points, std::span<const Color> colors, const LineStyle& style) {
    use(nullptr);
    if (style.outline_width > 0 && style.outline_color.a > 0 && colors.size() == points.size()) {
        outline_colors_.clear();
        // Fades the outline with the stroke: an outline alpha of 0.5 at a point of alpha 0.4 gives
        // 0.2. The buffer is a member so that its capacity is reused.
        for (const Color& c : colors) outline_colors_.push_back(style.outline_color.with_alpha(style.outline_color.a * c.a));
        LineStyle under = style;
        under.width = style.width + 2 * style.outline_width;
        shapes_.polyline(points, outline_colors_, under);
    }
    shapes_.polyline(points, colors, style);
}

void Canvas::arc(glm::vec2 centre, float radius, float from, float to, const LineStyle& style) {
    constexpr float TURN = 6.283185307f;
    const float sweep = std::min(std::abs(to - from), TURN);
    // The negated comparisons also turn away NaN, which `radius <= 0` would let through.
    if (!(radius > 0) || !(sweep > 0)) return;
    const bool whole = sweep >= TURN;
    // Segments no longer than about 2 px, and at least one per 15 degrees.
    const int segments = std::clamp(static_cast<int>(std::ceil(std::max(sweep * radius / 2.0f, sweep * 24.0f / TURN))), 1, 512);
    // The sign of the step keeps the direction. A quarter turn at radius 40 gives 1.5708 * 40 / 2
    // = 31.4, so 32 segments.
    const float step = (to >= from ? sweep : -sweep) / static_cast<float>(segments);
    arc_points_.clear();
    // An open arc needs one point more than it has segments, 33 for 32; a whole turn omits the
    // last, which would repeat the first, and closes the loop instead.
    for (int k = 0; k < segments + (whole ? 0 : 1); ++k) {
        const float a = from + step * static_cast<float>(k);
        arc_points_.push_back(centre + radius * glm::vec2(std::cos(a), std::sin(a)));
    }
    LineStyle stroke = style;
    stroke.closed = whole;
    polyline(arc_points_, stroke);
}

void Canvas::polygon(std::span<const glm::vec2> points, Color color, bool anti_aliased) {
    use(nullptr);
    shapes_.polygon(points, color, anti_aliased);
}

void Canvas::circle(glm::vec2 centre, float radius, Color color, bool anti_aliased) {
    use(nullptr);
    shapes_.circle(centre, radius, color, anti_aliased);
}

void Canvas::triangles(std::span<const glm::vec2> points, std::span<const uint32_t> rgba,
                       std::span<const uint32_t> indices) {
    use(nullptr);
    shapes_.triangles(points, rgba, {}, indices);
}

void Canvas::image_triangles(ImageId id, std::span<const glm::vec2> points, std::span<const glm::vec2> uv,
                             Color modulate, std::span<const uint32_t> indices) {
    const render::CanvasImage* img = find_image(id);
    if (!img || uv.size() != points.size()) return;
    use(img);
    // Texels, as every textured shape is recorded: build() scales them back with the image's size.
    uv_scratch_.clear();
    const glm::vec2 size(static_cast<float>(img->width), static_cast<float>(img->height));
    for (const glm::vec2 t : uv) uv_scratch_.push_back(t * size);
    const uint32_t colour = modulate.rgba();
    shapes_.triangles(points, std::span<const uint32_t>(&colour, 1), uv_scratch_, indices);
}

void Canvas::image(ImageId id, const Rect& rect, const Rect& uv, Color modulate) {
    const render::CanvasImage* img = find_image(id);
    if (!img) return;
    use(img);
    const auto w = static_cast<float>(img->width);
    const auto h = static_cast<float>(img->height);
    shapes_.quad(rect, {uv.x * w, uv.y * h, uv.width * w, uv.height * h}, modulate.rgba());
}

void Canvas::shader_rect(ShaderId id, const Rect& rect, Color modulate) {
    const auto it = shaders_.find(id);
    if (it == shaders_.end() || rect.width <= 0 || rect.height <= 0) return;
    const KeptShader& kept = *it->second;
    const render::CanvasImage* image = kept.image ? find_image(kept.image) : nullptr;
    // A shaded run of its own: its parameters are this call's.
    const render::CanvasClip clip = clips_.empty() ? render::CanvasClip{} : clips_.back();
    items_.push_back({layer_, image, clip, static_cast<uint32_t>(shapes_.vertices().size()),
                      static_cast<uint32_t>(shapes_.indices().size()), &kept.shader,
                      static_cast<uint32_t>(shader_values_.size())});
    // Copies the values as they are now: changing a parameter later in the frame affects later
    // calls only, so one shader can be drawn several times with different values.
    shader_values_.insert(shader_values_.end(), kept.values.begin(), kept.values.end());
    // Image coordinates in 0..1 whatever the image: build() scales only the canvas's own images.
    shapes_.quad(rect, {0, 0, 1, 1}, modulate.rgba());
}

void Canvas::text(const Font& font, glm::vec2 origin, std::string_view text, const TextStyle& style) {
    if (!font.valid() || text.empty()) return;
    layout_.compute(font, text, {style.size, style.wrap_width, style.align, style.tabular_digits});
    // Every outline goes first, so that no outline covers the fill of the glyph before it.
    if (style.outline_width > 0 && style.outline_color.a > 0) {
        glyph_quads(origin, style.outline_width, style.outline_color);
    }
    if (style.color.a > 0) glyph_quads(origin, 0, style.color);
}

// Goes through the same layout and atlas requests as text() but ignores the results. Colours are
// not consulted, so the glyphs of a fully transparent fill are requested too.
void Canvas::warm_glyphs(const Font& font, std::string_view text, const TextStyle& style) {
    if (!font.valid() || text.empty()) return;
    layout_.compute(font, text, {style.size, style.wrap_width, style.align, style.tabular_digits});
    const int size = layout_.pixel_size();
    for (const PlacedGlyph& g : layout_.glyphs()) {
        if (style.outline_width > 0) (void)atlas_.glyph(*g.font, g.glyph, size, style.outline_width);
        (void)atlas_.glyph(*g.font, g.glyph, size, 0);
    }
}

void Canvas::glyph_quads(glm::vec2 origin, float outline, Color color) {
    const int size = layout_.pixel_size();
    const uint32_t rgba = color.rgba();
    const std::span<const PlacedGlyph> glyphs = layout_.glyphs();
    // Whole pixels keep the coverage crisp: the atlas holds glyphs rasterised at whole positions.
    const glm::vec2 base{std::round(origin.x), std::round(origin.y)};
    for (const TextLine& line : layout_.lines()) {
        for (uint32_t i = line.first_glyph; i < line.first_glyph + line.glyph_count; ++i) {
            const PlacedGlyph& g = glyphs[i];
            const AtlasGlyph& a = atlas_.glyph(*g.font, g.glyph, size, outline);
            if (a.page < 0) continue;
            // Glyphs of one text can lie on different pages, and each change of page opens a new
            // item.
            use(&atlas_.page(a.page));
            // Pen position and bitmap offset are added as whole pixels: origin 10.4, g.x 3.6 and
            // left 1 give 10 + 4 + 1 = 15.
            const float x = base.x + std::round(g.x) + static_cast<float>(a.left);
            const float y = base.y + std::round(g.y) - static_cast<float>(a.top);
            const auto w = static_cast<float>(a.width);
            const auto h = static_cast<float>(a.height);
            shapes_.quad({x, y, w, h}, {static_cast<float>(a.x), static_cast<float>(a.y), w, h}, rgba);
        }
    }
}

// Items store only their starts, so an end is the next item's start or, for the last, the end of
// the buffer. This holds only while items_ stays in recording order, which is why build() sorts
// order_ instead.
uint32_t Canvas::item_end(size_t item, bool indices) const {
    if (item + 1 < items_.size()) return indices ? items_[item + 1].first_index : items_[item + 1].first_vertex;
    return static_cast<uint32_t>(indices ? shapes_.indices().size() : shapes_.vertices().size());
}

void Canvas::build(render::CanvasDrawList& out) {
    out.clear();
    const std::vector<render::CanvasVertex>& vertices = shapes_.vertices();
    // Vertices are copied whole in recording order and only index ranges are rearranged, so the
    // index values stay right without an offset. Scaling the copy leaves shapes_ in texels, so
    // build() can run again on the same recording.
    out.vertices.insert(out.vertices.end(), vertices.begin(), vertices.end());
    out.shader_values.insert(out.shader_values.end(), shader_values_.begin(), shader_values_.end());
    order_.resize(items_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    // The item's position breaks ties, so the unstable sort keeps the order of the calls.
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        return items_[a].layer != items_[b].layer ? items_[a].layer < items_[b].layer : a < b;
    });
    for (const uint32_t item : order_) emit(item, out);
}

void Canvas::emit(size_t index, render::CanvasDrawList& out) const {
    const Item& item = items_[index];
    const uint32_t index_end = item_end(index, true);
    // use() may have opened an item whose shape added no triangles; it would become an empty
    // command.
    if (index_end == item.first_index) return;
    if (!item.shader && item.image && item.image->width > 0 && item.image->height > 0) {
        // Texels to 0..1 with the image's size now, after every glyph of the frame was packed.
        const float inv_w = 1.0f / static_cast<float>(item.image->width);
        const float inv_h = 1.0f / static_cast<float>(item.image->height);
        // Each vertex belongs to one item and each item is emitted once, so no coordinate is
        // scaled twice: u = 64 on a 256 px wide image becomes 0.25.
        for (uint32_t v = item.first_vertex, end = item_end(index, false); v < end; ++v) {
            out.vertices[v].u *= inv_w;
            out.vertices[v].v *= inv_h;
        }
    }
    const uint32_t count = index_end - item.first_index;
    // Joins the previous command after sorting, even across layers: plain shapes recorded on
    // layers 0, 1, 0 under one clip make three items but one command. Extending the count is
    // enough because index ranges are appended back to back.
    if (!item.shader && !out.commands.empty() && !out.commands.back().shader && out.commands.back().image == item.image &&
        same_clip(out.commands.back().clip, item.clip)) {
        out.commands.back().index_count += count;
    } else {
        out.commands.push_back(
            {static_cast<uint32_t>(out.indices.size()), count, item.image, item.clip, item.shader, item.first_value});
    }
    const auto first = shapes_.indices().begin() + item.first_index;
    out.indices.insert(out.indices.end(), first, first + count);
}

ImageId Canvas::add_image(int width, int height, std::span<const uint8_t> rgba) {
    // The byte count must match exactly: 2 x 2 px needs 16 bytes. A refusal returns 0, which
    // KeptShader also uses for no image.
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        log::warning("Canvas", format("image refusée : %d x %d px pour %zu octets", width, height, rgba.size()));
        return 0;
    }
    auto image = std::make_unique<render::CanvasImage>();
    image->id = next_image_id();
    image->width = width;
    image->height = height;
    image->channels = 4;
    image->pixels.assign(rgba.begin(), rgba.end());
    image->version = 1;
    const ImageId id = image->id;
    images_.emplace(id, std::move(image));
    return id;
}

bool Canvas::update_image(ImageId id, std::span<const uint8_t> rgba) {
    const auto it = images_.find(id);
    if (it == images_.end()) return false;
    render::CanvasImage& image = *it->second;
    // Only the byte count is compared; width, height and channels keep the values given when the
    // image was added. An index image can be updated this way too.
    if (rgba.size() != image.pixels.size()) {
        log::warning("Canvas", format("image %llu : %zu octets au lieu de %zu", static_cast<unsigned long long>(id),
                                      rgba.size(), image.pixels.size()));
        return false;
    }
    std::copy(rgba.begin(), rgba.end(), image.pixels.begin());
    ++image.version;
    return true;
}

void Canvas::remove_image(ImageId id) {
    const auto it = images_.find(id);
    if (it == images_.end()) return;
    // Moving the unique_ptr keeps the image at its address, so items and commands recorded this
    // frame still point at live pixels.
    retired_.push_back(std::move(it->second));
    images_.erase(it);
}

ImageId Canvas::add_index_image(int width, int height, std::vector<uint8_t> texels) {
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE ||
        texels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        log::warning("Canvas", format("image d'index refusée : %d x %d px pour %zu octets", width, height, texels.size()));
        return 0;
    }
    auto image = std::make_unique<render::CanvasImage>();
    image->id = next_image_id();
    image->width = width;
    image->height = height;
    image->channels = 1;
    image->pixels = std::move(texels);
    image->version = 1;
    const ImageId id = image->id;
    images_.emplace(id, std::move(image));
    return id;
}

ShaderId Canvas::add_shader(std::string_view name, std::string_view fragment,
                            std::span<const render::CanvasShaderParam> params) {
    int images = 0;
    for (size_t i = 0; i < params.size(); ++i) {
        const render::CanvasShaderParam& p = params[i];
        const bool repeated = std::any_of(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const render::CanvasShaderParam& q) { return q.name == p.name; });
        // Size 0 marks an image parameter; a second one brings the count to 2 and refuses the
        // shader.
        images += p.size == 0 ? 1 : 0;
        if (p.name.empty() || repeated || p.size < 0 || p.size > 4 || images > 1) {
            log::warning("Canvas", format("shader %.*s refusé : paramètre « %s »", static_cast<int>(name.size()),
                                          name.data(), p.name.c_str()));
            return 0;
        }
    }
    auto kept = std::make_unique<KeptShader>();
    kept->shader.id = next_image_id();
    kept->shader.name = std::string(name);
    kept->shader.fragment = std::string(fragment);
    kept->shader.params.assign(params.begin(), params.end());
    // Each parameter has a slot of 4 floats whatever its size, image parameters included, so
    // parameter i starts at i * 4. All begin at 0.
    kept->values.assign(params.size() * 4, 0.0f);
    const ShaderId id = kept->shader.id;
    shaders_.emplace(id, std::move(kept));
    return id;
}

bool Canvas::set_shader_param(ShaderId id, std::string_view name, std::span<const float> value) {
    const auto it = shaders_.find(id);
    if (it == shaders_.end()) return false;
    KeptShader& kept = *it->second;
    for (size_t i = 0; i < kept.shader.params.size(); ++i) {
        const render::CanvasShaderParam& p = kept.shader.params[i];
        if (p.name != name) continue;
        if (p.size == 0 || value.size() != static_cast<size_t>(p.size)) return false;
        // Parameter 2 with size 2 writes values 8 and 9 and leaves 10 and 11 as they were.
        std::copy(value.begin(), value.end(), kept.values.begin() + static_cast<std::ptrdiff_t>(i * 4));
        return true;
    }
    return false;
}

bool Canvas::set_shader_image(ShaderId id, std::string_view name, ImageId image) {
    const auto it = shaders_.find(id);
    if (it == shaders_.end() || !find_image(image)) return false;
    for (const render::CanvasShaderParam& p : it->second->shader.params) {
        if (p.name == name && p.size == 0) {
            // Keeps the id, not a pointer: shader_rect() looks the image up when it draws, and
            // gets null if it has been removed since.
            it->second->image = image;
            return true;
        }
    }
    return false;
}

const render::CanvasImage* Canvas::find_image(ImageId id) const {
    const auto it = images_.find(id);
    return it == images_.end() ? nullptr : it->second.get();
}

}  // namespace engine::ui
