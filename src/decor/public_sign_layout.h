#pragma once
// PublicSignLayout: where the names of the public places go and how they are lettered. It turns
// the public places and the façade letterings into sign plans (façade panels, totems, emergency
// canopies, letterings and "AMBULANCES" lane markings), measures text in the glyph atlas
// ("data/lieux_publics_glyphes.json", read at first use and again while it is missing) and
// emits the signs of one 400 m square as one triangle list.
//
// Vertex channels of the emitted mesh: colour = the text colour (linear) and its emission;
// custom = the background colour (linear) and its emission; uv2 = (background opacity, text
// opacity). Solid quads sample the atlas's solid pixel.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"
#include "engine/render/mesh_arrays.h"

namespace game {

struct SignStyle {
    std::string_view name;
    std::string_view font;
    glm::vec3 text{1.0F};  // sRGB
    float text_emission = 0.0F;
    glm::vec3 background{0.0F};  // sRGB
    float background_emission = 0.0F;
    float cap_first = 0.3F;  // m
    float cap_others = 0.22F;
    std::optional<glm::vec3> canopy;  // sRGB
    char pictogram = 0;               // 'P', 'H' or none
};

struct SignPlan {
    std::string id;
    glm::vec3 anchor{0.0F};  // world (x, ground, z)
    glm::vec3 normal{0.0F, 0.0F, 1.0F};
    std::vector<std::string> lines;
    std::string style;
    float width_max = 3.5F;
    std::string kind;  // "facade", "totem", "canopy", "lettering" or "marking"
    float ground = 0.0F;
    float canopy_w = 0.0F;
    float y = 0.0F;  // the panel height of a lettering
};

// A panel's measures once shrunk.
struct PanelLayout {
    std::vector<std::string> body;  // the lines written beside the pictogram
    float total = 0.0F;             // m wide
    float height = 0.0F;            // m high (the fixed height when there is one)
    float scale = 1.0F;
    float pictogram = 0.0F;         // m, the pictogram's width
};

class PublicSignLayout {
public:
    static constexpr const char* GLYPHS_FILE = "lieux_publics_glyphes.json";
    static constexpr double CHUNK = 400.0;
    static constexpr float OUT = 0.12F;
    static constexpr float LETTER_OUT = 0.015F;
    static constexpr float WIDTH_MIN = 4.5F;
    static constexpr float SIGN_Y = 3.35F;
    static constexpr float CANOPY_Y = 3.1F;
    static constexpr float CANOPY_T = 0.55F;
    static constexpr float CANOPY_DEPTH = 2.6F;
    static constexpr float CANOPY_W_MIN = 4.0F;
    static constexpr float CANOPY_W_MAX = 7.0F;
    static constexpr float TOTEM_Y = 2.3F;
    static constexpr float TOTEM_BEYOND = 1.5F;
    static constexpr float PAD = 0.12F;
    static constexpr float MARKING_CAP = 0.9F;
    static constexpr float MARKING_MAX = 3.2F;
    static constexpr float MARKING_FROM = 4.5F;
    static constexpr glm::vec3 CANOPY_GREY{0.3F, 0.31F, 0.33F};

    [[nodiscard]] static const std::vector<SignStyle>& styles();
    // The named style, or "lettres".
    [[nodiscard]] static const SignStyle& style(std::string_view name);
    // The glyph description; empty while it is missing.
    [[nodiscard]] static const engine::io::Json& glyph_meta();
    // Installs a description directly (tests); null reads the file again at next use.
    static void set_glyph_meta(std::optional<engine::io::Json> meta);

    [[nodiscard]] static std::vector<SignPlan> sign_plans(const engine::io::Json& places, const engine::io::Json& letterings);
    // (width, height) in metres; (0, 0) for an unknown font.
    [[nodiscard]] static glm::vec2 measure(const std::vector<std::string>& lines, std::string_view font, const std::vector<float>& caps);
    [[nodiscard]] static PanelLayout panel_layout(const std::vector<std::string>& lines, const SignStyle& style, float width_max,
                                                  float fixed_height);
    // The signs' triangles relative to `origin`; none when nothing was emitted.
    [[nodiscard]] static std::optional<engine::render::SurfaceArrays> build_mesh(const std::vector<SignPlan>& plans, glm::vec3 origin);
};

}  // namespace game
