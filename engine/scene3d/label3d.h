#pragma once
// Label3D: a line of text shown in the world on a flat quad, facing its node's +z. The text is
// shaped and rasterised once per change into a texture of its own; `pixel_size` metres per pixel
// turn the font's pixels into the quad's size, centred on the node. Drawn unshaded, its pixels
// cut off by their coverage (no blending), from the front only.

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/render_handles.h"
#include "engine/scene3d/mesh_instance3d.h"

namespace engine::ui {
class Font;
}
namespace engine::render {
class RenderServer;
}

namespace engine {

struct Label3DSettings {
    int font_size = 32;           // px, the font's em size
    float pixel_size = 0.01f;     // m per pixel
    glm::vec4 modulate{1.0f};     // sRGB colour and alpha the text is drawn in
    float alpha_cut = 0.5f;       // coverage below which a pixel is dropped
};

class Label3D : public MeshInstance3D {
public:
    Label3D(std::string name, std::shared_ptr<const ui::Font> font, const Label3DSettings& settings = {});
    ~Label3D() override;

    // Lays the text out again (nothing shown for an empty text).
    void set_text(std::string_view text);
    [[nodiscard]] const std::string& text() const { return text_; }
    void set_modulate(glm::vec4 colour);
    [[nodiscard]] glm::vec4 modulate() const { return settings_.modulate; }
    [[nodiscard]] float pixel_size() const { return settings_.pixel_size; }
    [[nodiscard]] int font_size() const { return settings_.font_size; }
    [[nodiscard]] const std::shared_ptr<const ui::Font>& font() const { return font_; }
    // m, the width of `text` in this label's font and sizes (before any scale of the node).
    [[nodiscard]] float measure_width(std::string_view text) const;
    // The material the text is drawn with (its colour is the modulate).
    [[nodiscard]] const std::shared_ptr<Material>& text_material() const { return material_; }

    // A flat quad of `size` m centred on the origin, facing +z, v = 0 along its top edge.
    [[nodiscard]] static render::SurfaceArrays quad(glm::vec2 size);

private:
    void rebuild();
    [[nodiscard]] render::StandardMaterial material_settings() const;

    std::shared_ptr<const ui::Font> font_;
    Label3DSettings settings_;
    std::string text_;
    std::shared_ptr<Material> material_;
    render::TextureId texture_;
    render::RenderServer* server_ = nullptr;  // the renderer the texture belongs to
};

}  // namespace engine
