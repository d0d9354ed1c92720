/*
 * Turns a string into a textured quad: the glyph bitmaps are merged into one image, which is
 * uploaded as a texture and shown through the inherited mesh instance. A text change goes through
 * rebuild(), which replaces both texture and mesh, while a colour change only rewrites the
 * material. The texture is tied to the renderer that made it and is freed only while that renderer
 * is still the current one.
 */
#include "engine/scene3d/label3d.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_server.h"
#include "engine/render/texture_data.h"
#include "engine/scene3d/world3d.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"

namespace engine {

namespace {

constexpr int PAD = 2;  // px of empty border, so that filtering never reaches the next glyph

// The text's coverage as white pixels whose alpha is the coverage.
render::TextureData raster(const ui::Font& font, std::string_view text, int size, glm::ivec2& px) {
    ui::TextLayout layout;
    layout.compute(font, text, {static_cast<float>(size), 0.0f, ui::TextAlign::left});
    const ui::TextMetrics& m = layout.metrics();
    // Rounded up so that no part of a pixel is lost, then padded on both sides: metrics of 50.2 by
    // 20 px give an image of 55 by 24.
    px = {static_cast<int>(std::ceil(m.width)) + 2 * PAD, static_cast<int>(std::ceil(m.height)) + 2 * PAD};
    render::TextureData tex;
    tex.width = px.x;
    tex.height = px.y;
    tex.pixels.assign(static_cast<size_t>(px.x * px.y * 4), 0);
    // Uncovered pixels are white as well, so filtering across a glyph's edge changes the alpha but
    // never darkens the colour.
    for (size_t i = 0; i < tex.pixels.size(); i += 4) tex.pixels[i] = tex.pixels[i + 1] = tex.pixels[i + 2] = 255;
    tex.mipmaps = false;
    tex.repeat = false;
    ui::GlyphBitmap bitmap;
    for (const ui::PlacedGlyph& g : layout.glyphs()) {
        const ui::Font* f = g.font ? g.font : &font;
        if (!f->rasterize(g.glyph, layout.pixel_size(), 0.0f, bitmap)) continue;
        const int x0 = PAD + static_cast<int>(std::lround(g.x)) + bitmap.left;
        // Rows count downwards from the image's top: with an ascent of 24, g.y of 0 and bitmap.top
        // of 18, the glyph's first row is 2 + 24 - 18 = 8.
        const int y0 = PAD + static_cast<int>(std::lround(m.ascent + g.y)) - bitmap.top;
        for (int y = 0; y < bitmap.height; ++y) {
            const int ty = y0 + y;
            if (ty < 0 || ty >= px.y) continue;
            for (int x = 0; x < bitmap.width; ++x) {
                const int tx = x0 + x;
                if (tx < 0 || tx >= px.x) continue;
                uint8_t& a = tex.pixels[static_cast<size_t>((ty * px.x + tx) * 4 + 3)];
                // Neighbouring glyph boxes may overlap; keeping the larger coverage stops an empty
                // corner of one from erasing the other.
                a = std::max(a, bitmap.pixels[static_cast<size_t>(y * bitmap.width + x)]);
            }
        }
    }
    return tex;
}

}  // namespace

render::SurfaceArrays Label3D::quad(glm::vec2 size) {
    const float w = size.x / 2, h = size.y / 2;
    render::SurfaceArrays a;
    a.positions = {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
    a.normals.assign(4, {0, 0, 1});
    a.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

Label3D::Label3D(std::string name, std::shared_ptr<const ui::Font> font, const Label3DSettings& settings)
    : MeshInstance3D(std::move(name)), font_(std::move(font)), settings_(settings) {
    material_ = std::make_shared<Material>(material_settings());
    set_cast_shadows(render::ShadowCasting::off);
}

Label3D::~Label3D() {
    // A texture outliving its renderer (one replaced since) has nothing left to free.
    if (server_ && server_ == World3D::current().render && texture_.is_valid()) server_->free(texture_);
}

render::StandardMaterial Label3D::material_settings() const {
    render::StandardMaterial s;
    s.albedo_color = settings_.modulate;
    s.albedo_texture = texture_;
    s.unshaded = true;
    s.transparency = render::Transparency::alpha_scissor;
    s.alpha_scissor_threshold = settings_.alpha_cut;
    s.cull = render::CullMode::back;
    return s;
}

void Label3D::set_text(std::string_view text) {
    // An unchanged text is skipped only if its mesh exists or there is nothing to show, so a text
    // that got no mesh for want of a valid font is tried again.
    if (text == text_ && (mesh() || text.empty())) return;
    text_ = std::string(text);
    rebuild();
}

void Label3D::set_modulate(glm::vec4 colour) {
    settings_.modulate = colour;
    material_->set(material_settings());
}

float Label3D::measure_width(std::string_view text) const {
    if (!font_ || !font_->valid() || text.empty()) return 0.0f;
    // Leaves out the image's border: 50.2 px at 0.01 m measure 0.502 m, while the quad is 0.55 m
    // wide.
    return font_->measure(text, static_cast<float>(settings_.font_size)).width * settings_.pixel_size;
}

void Label3D::rebuild() {
    auto* rs = World3D::current().render;
    if (server_ && server_ == rs && texture_.is_valid()) server_->free(texture_);
    texture_ = {};
    server_ = rs;
    if (text_.empty() || !font_ || !font_->valid()) {
        set_mesh(nullptr);
        material_->set(material_settings());
        return;
    }
    glm::ivec2 px{0};
    const render::TextureData tex = raster(*font_, text_, settings_.font_size, px);
    if (rs) texture_ = rs->texture_create(tex);
    // Has to follow texture_create(), because material_settings() reads the new texture_ handle.
    material_->set(material_settings());
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(quad(glm::vec2(px) * settings_.pixel_size), material_->id());
    set_mesh(std::move(mesh));
}

}  // namespace engine
