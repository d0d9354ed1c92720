#pragma once
// The 2D canvas: each frame the game records shapes, images and text on integer layers, and
// build() turns them into the renderer's draw list. Lower layers come first; within a layer,
// the order of the calls. Buffers are kept from frame to frame, so a warm frame does not
// allocate.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas_types.h"
#include "engine/ui/font.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/shape_builder.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

struct TextStyle {
    float size = 16;                    // px, the font's em size (rounded to whole pixels)
    Color color{};                      // fill; alpha 0 draws the outline alone
    float outline_width = 0;            // px, drawn under the fill; 0 for none
    Color outline_color{0, 0, 0, 1};
    float wrap_width = 0;               // px; above 0, lines also break at ordinary spaces
    TextAlign align = TextAlign::left;  // each line about the origin's x
    bool tabular_digits = false;        // digits 0-9 as wide as each other: figures that change stay put
};

struct CanvasSettings {
    GlyphAtlasSettings atlas;  // pages of the glyph atlas
};

class Canvas {
public:
    explicit Canvas(const CanvasSettings& settings = {});

    // Frame: forgets the last frame's drawing, back to layer 0 with no clip or transform.
    void begin_frame();
    void set_layer(int layer) { layer_ = layer; }
    [[nodiscard]] int layer() const { return layer_; }
    // Window pixels, intersected with the clip in force; not affected by the transform.
    void push_clip(const Rect& rect);
    void pop_clip();
    // Applied to what follows, inside the transform in force.
    void push_transform(const Transform2D& transform);
    void pop_transform();

    // Drawing, in the current layer, clip and transform.
    void rect(const Rect& rect, const RectStyle& style);
    void line(glm::vec2 from, glm::vec2 to, const LineStyle& style);
    // With an outline, the whole outline goes under the whole stroke, so that a line crossing
    // itself stays one line.
    void polyline(std::span<const glm::vec2> points, const LineStyle& style);
    // A colour per point, blended along each segment, in place of the style's colour; the
    // outline's opacity is multiplied by each point's.
    void polyline(std::span<const glm::vec2> points, std::span<const Color> colors, const LineStyle& style);
    // A stroked arc of a circle from angle `from` to `to` (radians from +x, growing clockwise on
    // the screen as y grows downwards; either way round); a whole turn or more is a closed ring.
    void arc(glm::vec2 centre, float radius, float from, float to, const LineStyle& style);
    // Convex or simple concave outline, either winding.
    void polygon(std::span<const glm::vec2> points, Color color, bool anti_aliased = true);
    void circle(glm::vec2 centre, float radius, Color color, bool anti_aliased = true);
    // Indexed triangles without soft edges: a colour per point, or one colour for all.
    void triangles(std::span<const glm::vec2> points, std::span<const uint32_t> rgba,
                   std::span<const uint32_t> indices);
    // Indexed triangles of an image: `uv` per point in 0..1, the texels multiplied by `modulate`.
    void image_triangles(ImageId id, std::span<const glm::vec2> points, std::span<const glm::vec2> uv,
                         Color modulate, std::span<const uint32_t> indices);
    // `uv` is the part of the image shown, in 0..1; the texels are multiplied by `modulate`.
    void image(ImageId id, const Rect& rect, const Rect& uv = {0, 0, 1, 1}, Color modulate = {});
    // A rectangle drawn by a shader of the game's own (add_shader): its image coordinates run
    // from (0, 0) at the top left to (1, 1), its colour is `modulate`, and the shader's
    // parameters are taken as they stand now.
    void shader_rect(ShaderId id, const Rect& rect, Color modulate = {});
    // `origin` is on the first line's baseline; '\n' breaks lines.
    void text(const Font& font, glm::vec2 origin, std::string_view text, const TextStyle& style);
    // Rasterises the glyphs `text` would draw in `style` (fill and outline) into the atlas and
    // draws nothing: a widget whose text changes as it runs (a clock, a counter) warms the
    // characters it can show once, so that a new digit later costs no allocation.
    void warm_glyphs(const Font& font, std::string_view text, const TextStyle& style);

    // The frame's triangles in draw order; runs that share image and clip are one command.
    void build(render::CanvasDrawList& out);

    // Images the canvas keeps for the game, from straight-alpha RGBA pixels (width * height * 4).
    [[nodiscard]] ImageId add_image(int width, int height, std::span<const uint8_t> rgba);
    [[nodiscard]] bool update_image(ImageId id, std::span<const uint8_t> rgba);
    // The image stays valid for the frame already built; it is freed at the next begin_frame().
    void remove_image(ImageId id);
    [[nodiscard]] const render::CanvasImage* find_image(ImageId id) const;
    // Index images (one byte per texel) for shaders: kept as they are, never drawn as a picture.
    [[nodiscard]] ImageId add_index_image(int width, int height, std::vector<uint8_t> texels);

    // Shaders the canvas keeps for the game (see render::CanvasShader); 0 when the parameters
    // are not valid (a size outside 0..4, two images, an empty or repeated name).
    [[nodiscard]] ShaderId add_shader(std::string_view name, std::string_view fragment,
                                      std::span<const render::CanvasShaderParam> params);
    // False, with nothing changed, for an unknown shader or parameter or a value of another size.
    bool set_shader_param(ShaderId id, std::string_view name, std::span<const float> value);
    bool set_shader_param(ShaderId id, std::string_view name, float value) {
        return set_shader_param(id, name, std::span<const float>(&value, 1));
    }
    bool set_shader_image(ShaderId id, std::string_view name, ImageId image);

    [[nodiscard]] const GlyphAtlas& atlas() const { return atlas_; }

private:
    struct Item {
        int layer = 0;
        const render::CanvasImage* image = nullptr;
        render::CanvasClip clip;
        uint32_t first_vertex = 0;  // runs to the next item's first vertex
        uint32_t first_index = 0;   // runs to the next item's first index
        const render::CanvasShader* shader = nullptr;
        uint32_t first_value = 0;   // in shader_values_
    };
    struct KeptShader {
        render::CanvasShader shader;
        std::vector<float> values;  // 4 per parameter
        ImageId image = 0;
    };

    void use(const render::CanvasImage* image);
    // Quads of the laid-out glyphs; each glyph names the font (or fallback) that shaped it.
    void glyph_quads(glm::vec2 origin, float outline, Color color);
    [[nodiscard]] uint32_t item_end(size_t item, bool indices) const;
    void emit(size_t item, render::CanvasDrawList& out) const;

    ShapeBuilder shapes_;
    GlyphAtlas atlas_;
    TextLayout layout_;
    std::vector<Item> items_;
    std::vector<uint32_t> order_;
    std::vector<glm::vec2> uv_scratch_;  // texel coordinates of image_triangles()
    std::vector<Color> outline_colors_;  // of a polyline with a colour per point
    std::vector<glm::vec2> arc_points_;
    std::vector<render::CanvasClip> clips_;
    std::vector<Transform2D> transforms_;
    std::unordered_map<ImageId, std::unique_ptr<render::CanvasImage>> images_;
    std::unordered_map<ShaderId, std::unique_ptr<KeptShader>> shaders_;
    std::vector<float> shader_values_;  // the frame's snapshots of shader parameters
    std::vector<std::unique_ptr<render::CanvasImage>> retired_;  // removed, freed next frame
    int layer_ = 0;
};

}  // namespace engine::ui
