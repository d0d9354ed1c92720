/*
 * Turns JSON place and lettering records into sign plans, then turns those plans into one triangle
 * list. Planning settles position, ground height, text, style and kind; meshing picks the geometry
 * for the kind and hands it to a local emitter, which sizes text through the same measuring
 * functions that callers can use. Measuring and drawing must advance by the same amounts, or
 * centred text drifts off its panel. Both read one glyph description held in a static slot without
 * a lock, so loading it, replacing it and using it belong on one thread.
 */
#include "src/decor/public_sign_layout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/surface_height.h"
#include "src/systems/world_json.h"

namespace game {

using engine::io::Json;

namespace {

constexpr glm::vec3 UP{0.0F, 1.0F, 0.0F};
constexpr glm::vec3 MARKING_COLOUR{0.92F, 0.92F, 0.9F};
constexpr float MARKING_EMISSION = 0.15F;
constexpr glm::vec3 H_BLUE{0.05F, 0.22F, 0.55F};
constexpr glm::vec3 NEAR_WHITE{0.98F, 0.98F, 0.98F};

// Null means not loaded yet. The slot is handed out by reference so that glyph_meta can fill it
// and set_glyph_meta can replace or clear it.
std::optional<Json>& meta_slot() {
    static std::optional<Json> meta;
    return meta;
}

// Whether the missing glyph description was reported: once, not at every measure.
bool& meta_warned() {
    static bool warned = false;
    return warned;
}

// The sRGB transfer curve undone, for colours from 0 to 1: 0.5 becomes about 0.214. The style
// colours stay in sRGB until quad writes them to the vertices.
float linear(float c) { return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F); }
glm::vec3 linear(glm::vec3 c) { return {linear(c.x), linear(c.y), linear(c.z)}; }

// The characters of a UTF-8 text, each as its own text.
std::vector<std::string> characters(std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: "É" is 0xC3 0x89, so n is 2. A stray
        // continuation byte (0x80 to 0xBF) stays a character of one byte, so the loop moves on.
        size_t n = 1;
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        // A sequence cut off at the end of the text is shortened to the bytes that remain, so i
        // stops exactly at the end.
        n = std::min(n, s.size() - i);
        out.emplace_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// The pointer leads into the shared description and holds until set_glyph_meta replaces it. Null
// stands for an unknown font or a missing description, and callers then measure zero and draw no
// letters.
const Json* font_of(std::string_view font) {
    const Json& meta = PublicSignLayout::glyph_meta();
    const auto fonts = meta.find("fonts");
    if (fonts == meta.end() || !fonts->is_object()) return nullptr;
    const auto f = fonts->find(std::string(font));
    return f == fonts->end() || !f->is_object() ? nullptr : &*f;
}

// Atlas pixels, in the order of the JSON array: the rectangle in the atlas, the shift right from
// the pen, the height of the top edge above the baseline, and the pen's advance.
struct Glyph {
    float x, y, w, h, xoff, top, advance;
};

// A glyph needs seven numbers. When it is absent or malformed, both line_pixels and text_block
// skip the character without advancing, so measured and drawn widths still agree.
std::optional<Glyph> glyph_of(const Json& font, const std::string& ch) {
    const auto glyphs = font.find("glyphs");
    if (glyphs == font.end() || !glyphs->is_object()) return std::nullopt;
    const auto g = glyphs->find(ch);
    if (g == glyphs->end() || !g->is_array() || g->size() < 7) return std::nullopt;
    float v[7];
    for (size_t i = 0; i < 7; ++i) {
        if (!(*g)[i].is_number()) return std::nullopt;
        v[i] = (*g)[i].get<float>();
    }
    return Glyph{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

// A line's width in atlas pixels, the tracking after the last glyph included.
float line_pixels(const Json& font, std::string_view line) {
    const float cap_height = static_cast<float>(number_or(font, "cap_height", 1.0));
    const float space = static_cast<float>(number_or(font, "space", 0.0));
    float w = 0.0F;
    for (const std::string& ch : characters(line)) {
        if (ch == " ") {
            w += space;
        } else if (const std::optional<Glyph> g = glyph_of(font, ch)) {
            // The 0.06 tracking must match the one in text_block, and spaces take none in either
            // place. With a cap height of 100 and two glyphs advancing 60, the line is 2 × (60 +
            // 6) = 132 pixels.
            w += g->advance + 0.06F * cap_height;
        }
    }
    return w;
}

float cap_at(const std::vector<float>& caps, size_t i) { return caps.empty() ? 0.0F : caps[std::min(i, caps.size() - 1)]; }

glm::vec3 world3(glm::dvec2 xz, double y) { return {static_cast<float>(xz.x), static_cast<float>(y), static_cast<float>(xz.y)}; }

// The record's ny is negated on its way to world z, so (0, 1) faces -z. A missing or zero
// direction falls back to +z, since normalising a zero vector would give no usable normal.
glm::vec3 facing_of(const Json& o) {
    const glm::vec3 n(static_cast<float>(number_or(o, "nx", 0.0)), 0.0F, -static_cast<float>(number_or(o, "ny", 0.0)));
    return glm::length(n) > 1e-6F ? glm::normalize(n) : glm::vec3(0.0F, 0.0F, 1.0F);
}

// The fallback stands in for a missing or non-array "lignes"; an empty array is respected and
// gives no lines. Entries that are not strings are dropped.
std::vector<std::string> lines_of(const Json& o, std::vector<std::string> fallback) {
    const auto it = o.find("lignes");
    if (it == o.end() || !it->is_array()) return fallback;
    std::vector<std::string> out;
    for (const Json& l : *it) {
        if (l.is_string()) out.push_back(l.get<std::string>());
    }
    return out;
}

// The fallback covers a missing or non-string style. A name that is given but unknown passes
// through style() and comes out as "lettres", so the plan holds a name from the table.
std::string style_name(const Json& o, const char* fallback) {
    const auto it = o.find("style");
    const std::string name = it != o.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
    return std::string(PublicSignLayout::style(name).name);
}

// The triangles being written, with the colours of the quad in hand.
class Emitter {
public:
    explicit Emitter(engine::render::SurfaceArrays& out) : out_(out) {
        const Json& meta = PublicSignLayout::glyph_meta();
        const auto atlas = meta.find("atlas");
        if (atlas != meta.end() && atlas->is_array() && atlas->size() == 2 && (*atlas)[0].is_number() && (*atlas)[1].is_number()) {
            // Texture coordinates are divided by this size, so it is kept at 1 or more to rule out
            // a division by zero.
            atlas_ = {std::max(1.0F, (*atlas)[0].get<float>()), std::max(1.0F, (*atlas)[1].get<float>())};
        }
        glm::vec2 solid(0.0F);
        const auto plein = meta.find("plein");
        if (plein != meta.end() && plein->is_array() && plein->size() == 2 && (*plein)[0].is_number() && (*plein)[1].is_number()) {
            solid = {(*plein)[0].get<float>(), (*plein)[1].get<float>()};
        }
        // The half pixel aims at the centre of the solid pixel, away from its neighbours: pixel 2
        // of a 100-pixel atlas gives 0.025.
        solid_uv_ = (solid + 0.5F) / atlas_;
    }

    // Corners top-left, top-right, bottom-right, bottom-left seen from the front.
    void quad(const glm::vec3 (&p)[4], const glm::vec2 (&uv)[4], glm::vec3 text, float text_e, float text_a, glm::vec3 bg, float bg_e,
              float bg_a) {
        // Right × down points away from the viewer, hence the sign flip. The corner order
        // therefore decides which way the quad faces, and the two triangles run clockwise seen
        // from the front.
        const glm::vec3 normal = glm::normalize(glm::cross(p[1] - p[0], p[3] - p[0]) * -1.0F);
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (const int k : order) {
            out_.positions.push_back(p[k]);
            out_.normals.push_back(normal);
            out_.uvs.push_back(uv[k]);
            out_.colors.emplace_back(linear(text), text_e);
            out_.custom.emplace_back(linear(bg), bg_e);
            out_.uv2s.emplace_back(bg_a, text_a);
        }
    }

    // A solid rectangle centred on c, `right` and `up` its full sides.
    void solid(glm::vec3 c, glm::vec3 right, glm::vec3 up, glm::vec3 colour, float emission) {
        const glm::vec3 p[4] = {c - right * 0.5F + up * 0.5F, c + right * 0.5F + up * 0.5F, c + right * 0.5F - up * 0.5F,
                                c - right * 0.5F - up * 0.5F};
        const glm::vec2 uv[4] = {solid_uv_, solid_uv_, solid_uv_, solid_uv_};
        // Background opacity 1 and text opacity 0 make this a plain coloured face; glyph quads in
        // text_block use the opposite pair.
        quad(p, uv, glm::vec3(0.0F), 0.0F, 0.0F, colour, emission, 1.0F);
    }

    // A box of `size` (across x, up, along n) centred on c.
    void box(glm::vec3 c, glm::vec3 size, glm::vec3 x, glm::vec3 n, glm::vec3 colour) {
        const glm::vec3 ex = x * size.x;
        const glm::vec3 ey = UP * size.y;
        const glm::vec3 en = n * size.z;
        // The signs of the two sides are chosen so that right × up points out of the box on each
        // face; flipping one of them would turn that face's normal inward.
        solid(c + en * 0.5F, ex, ey, colour, 0.0F);
        solid(c - en * 0.5F, -ex, ey, colour, 0.0F);
        solid(c + ex * 0.5F, -en, ey, colour, 0.0F);
        solid(c - ex * 0.5F, en, ey, colour, 0.0F);
        solid(c + ey * 0.5F, ex, -en, colour, 0.0F);
        solid(c - ey * 0.5F, ex, en, colour, 0.0F);
    }

    // t is the top-left corner of the block, r and u the unit directions in which the text runs
    // and stands. These can be any perpendicular pair, which lets lane markings lie flat on the
    // ground.
    void text_block(const std::vector<std::string>& lines, std::string_view font_name, const std::vector<float>& caps, glm::vec3 t,
                    glm::vec3 r, glm::vec3 u, glm::vec3 colour, float emission, bool centred) {
        const Json* font = font_of(font_name);
        if (!font) return;
        const float cap_height = std::max(1e-3F, static_cast<float>(number_or(*font, "cap_height", 1.0)));
        const float space = static_cast<float>(number_or(*font, "space", 0.0));
        const float tracking = 0.06F * cap_height;
        const glm::vec2 block = PublicSignLayout::measure(lines, font_name, caps);
        float y = 0.0F;
        for (size_t i = 0; i < lines.size(); ++i) {
            const float cap = cap_at(caps, i);
            const float k = cap / cap_height;
            // y is the distance from the block's top down to the baseline: one cap height for the
            // first line, then 1.5 times the line's own cap. measure adds up its height the same
            // way.
            y += i == 0 ? cap : 1.5F * cap;
            // A centred line starts at half of what it lacks against the widest line of the block.
            float x = centred ? (block.x - line_pixels(*font, lines[i]) * k) / 2.0F : 0.0F;
            for (const std::string& ch : characters(lines[i])) {
                if (ch == " ") {
                    x += space * k;
                    continue;
                }
                const std::optional<Glyph> g = glyph_of(*font, ch);
                if (!g) continue;
                // The glyph's top edge sits top × k above the baseline, so less than y is taken
                // off the block's top.
                const glm::vec3 tl = t + r * (x + g->xoff * k) - u * (y - g->top * k);
                const glm::vec3 w = r * (g->w * k);
                const glm::vec3 h = u * (g->h * k);
                const glm::vec3 p[4] = {tl, tl + w, tl + w - h, tl - h};
                const glm::vec2 a = glm::vec2(g->x, g->y) / atlas_;
                const glm::vec2 b = glm::vec2(g->x + g->w, g->y + g->h) / atlas_;
                const glm::vec2 uv[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
                quad(p, uv, colour, emission, 1.0F, glm::vec3(0.0F), 0.0F, 0.0F);
                x += g->advance * k + tracking * k;
            }
        }
    }

    // Lays the background slab centred on `centre`, then the pictogram at its left end, then the
    // body centred in the remaining width. x must point to the reader's right and n towards the
    // reader.
    void panel_text(const std::vector<std::string>& lines, const SignStyle& st, glm::vec3 centre, glm::vec3 x, glm::vec3 n,
                    float width_max, float fixed_height) {
        const PanelLayout l = PublicSignLayout::panel_layout(lines, st, width_max, fixed_height);
        solid(centre, x * l.total, UP * l.height, st.background, st.background_emission);
        glm::vec3 left = centre - x * (l.total / 2.0F);
        if (st.pictogram != 0) {
            const float pw = l.pictogram;
            // The pictogram tile stands 4 mm out from the slab and its letter 4 mm further, so
            // that coplanar faces do not flicker; the body text stands out by LETTER_OUT.
            const glm::vec3 pc = left + x * (pw / 2.0F) + n * 0.004F;
            const bool h = st.pictogram == 'H';
            // An 'H' gets a near-white tile with a blue letter. Another pictogram keeps the
            // panel's colours and stands out through the extra 0.4 of emission.
            solid(pc, x * (0.86F * pw), UP * (0.86F * pw), h ? NEAR_WHITE : st.background, st.background_emission + 0.4F);
            const std::vector<std::string> letter{std::string(1, st.pictogram)};
            const std::vector<float> cap{0.55F * pw};
            const glm::vec2 m = PublicSignLayout::measure(letter, st.font, cap);
            // text_block starts from a top-left corner, so half the measured width goes left and
            // half the height up to centre the letter.
            text_block(letter, st.font, cap, pc + n * 0.004F - x * (m.x / 2.0F) + UP * (m.y / 2.0F), x, UP, h ? H_BLUE : st.text,
                       st.text_emission, true);
            left += x * pw;
        }
        if (l.body.empty()) return;
        // The font sizes take the scale that panel_layout found, which keeps the text inside the
        // shrunken slab.
        const std::vector<float> caps{st.cap_first * l.scale, st.cap_others * l.scale};
        const glm::vec2 m = PublicSignLayout::measure(l.body, st.font, caps);
        const float room = l.total - l.pictogram;
        const glm::vec3 block_centre = left + x * (room / 2.0F) + n * PublicSignLayout::LETTER_OUT;
        text_block(l.body, st.font, caps, block_centre - x * (m.x / 2.0F) + UP * (m.y / 2.0F), x, UP, st.text, st.text_emission, true);
    }

private:
    engine::render::SurfaceArrays& out_;
    glm::vec2 atlas_{1.0F, 1.0F};
    glm::vec2 solid_uv_{0.0F};
};

}  // namespace

// The first entry is what style() returns for an unknown name, so its place matters. "urgences"
// must keep a canopy colour, because build_mesh falls back to it and dereferences that colour.
const std::vector<SignStyle>& PublicSignLayout::styles() {
    static const std::vector<SignStyle> all = {
        {"lettres", "sobre", {0.1F, 0.12F, 0.16F}, 0.0F, {0.9F, 0.89F, 0.85F}, 0.35F, 0.3F, 0.22F, std::nullopt, 0},
        {"lettres_dorees", "sobre", {0.86F, 0.7F, 0.36F}, 0.7F, {0.13F, 0.15F, 0.19F}, 0.05F, 0.32F, 0.24F, std::nullopt, 0},
        {"lettres_bleues", "panneau", {0.08F, 0.27F, 0.78F}, 0.5F, {0.82F, 0.83F, 0.84F}, 0.3F, 0.85F, 0.6F, std::nullopt, 0},
        {"lettres_lumineuses", "sobre", {0.97F, 0.97F, 0.95F}, 1.4F, {0.15F, 0.16F, 0.18F}, 0.0F, 0.42F, 0.3F, std::nullopt, 0},
        {"urgences", "panneau", {0.82F, 0.05F, 0.05F}, 0.9F, {0.97F, 0.97F, 0.96F}, 1.0F, 0.34F, 0.26F, glm::vec3(0.3F, 0.31F, 0.33F), 0},
        {"urgences_jaune", "panneau", {1.0F, 0.8F, 0.12F}, 2.2F, {0.03F, 0.03F, 0.035F}, 0.0F, 0.34F, 0.26F, glm::vec3(0.05F, 0.05F, 0.055F), 0},
        {"hopital", "panneau", {0.97F, 0.97F, 0.97F}, 1.0F, {0.05F, 0.22F, 0.55F}, 0.25F, 0.3F, 0.24F, std::nullopt, 'H'},
        {"police", "panneau", {0.97F, 0.97F, 0.97F}, 1.1F, {0.04F, 0.1F, 0.32F}, 0.2F, 0.32F, 0.26F, std::nullopt, 0},
        {"pompiers", "panneau", {0.98F, 0.97F, 0.95F}, 1.0F, {0.7F, 0.05F, 0.04F}, 0.3F, 0.32F, 0.26F, std::nullopt, 0},
        {"gare", "panneau", {0.97F, 0.97F, 0.97F}, 1.1F, {0.11F, 0.14F, 0.19F}, 0.1F, 0.42F, 0.3F, std::nullopt, 0},
        {"panneau_clair", "panneau", {0.07F, 0.12F, 0.36F}, 0.2F, {0.9F, 0.9F, 0.88F}, 0.8F, 0.3F, 0.24F, std::nullopt, 0},
        {"parking", "panneau", {0.98F, 0.98F, 0.98F}, 1.0F, {0.0F, 0.27F, 0.62F}, 0.35F, 0.3F, 0.24F, std::nullopt, 'P'},
    };
    return all;
}

// Returns a reference into the static table, valid for the whole run. The "marking" style of a
// lane plan has no entry here; build_mesh draws markings from its own constants instead.
const SignStyle& PublicSignLayout::style(std::string_view name) {
    for (const SignStyle& s : styles()) {
        if (s.name == name) return s;
    }
    return styles().front();
}

const Json& PublicSignLayout::glyph_meta() {
    static const Json empty = Json::object();
    std::optional<Json>& meta = meta_slot();
    if (!meta) {
        // Read again at each use while it is missing, but reported once.
        const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(GLYPHS_FILE);
        const std::optional<std::string> text = path ? engine::io::read_file(*path) : std::nullopt;
        engine::io::JsonParse parsed = text ? engine::io::try_parse_json(*text) : engine::io::JsonParse{};
        if (!parsed.value || !parsed.value->is_object()) {
            if (!meta_warned()) {
                meta_warned() = true;
                engine::log::warning("PublicSigns", engine::format("description des glyphes introuvable ou illisible (%s) : "
                                                                   "enseignes sans lettres",
                                                                   GLYPHS_FILE));
            }
            // The slot stays unset, which is what makes the next call try the file again.
            return empty;
        }
        meta = std::move(*parsed.value);
    }
    return *meta;
}

// Replacing the description invalidates references and font pointers taken from the old one.
// Resetting the flag lets a later failed read be reported again.
void PublicSignLayout::set_glyph_meta(std::optional<Json> meta) {
    meta_slot() = std::move(meta);
    meta_warned() = false;
}

// The widest line by the stacked line heights: two lines with caps {0.3, 0.22} are 0.3 + 1.5 ×
// 0.22 = 0.63 m high.
glm::vec2 PublicSignLayout::measure(const std::vector<std::string>& lines, std::string_view font_name, const std::vector<float>& caps) {
    const Json* font = font_of(font_name);
    if (!font || lines.empty()) return {0.0F, 0.0F};
    // Kept above zero because the width is divided by it; text_block applies the same floor.
    const float cap_height = std::max(1e-3F, static_cast<float>(number_or(*font, "cap_height", 1.0)));
    float width = 0.0F;
    float height = 0.0F;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float cap = cap_at(caps, i);
        width = std::max(width, line_pixels(*font, lines[i]) * cap / cap_height);
        height += i == 0 ? cap : 1.5F * cap;
    }
    return {width, height};
}

PanelLayout PublicSignLayout::panel_layout(const std::vector<std::string>& lines, const SignStyle& st, float width_max, float fixed_height) {
    PanelLayout l;
    l.body = lines;
    // The pictogram already shows the "P", so that line is dropped even when it is alone. A
    // leading "HÔPITAL" line goes only when another line follows, so the sign keeps some text.
    if (st.pictogram == 'P' && !l.body.empty() && l.body.front() == "P") l.body.erase(l.body.begin());
    if (st.pictogram == 'H' && l.body.size() > 1 && l.body.front().starts_with("HÔPITAL")) l.body.erase(l.body.begin());
    const glm::vec2 m = measure(l.body, st.font, {st.cap_first, st.cap_others});
    float h = m.y + 2.0F * PAD;
    float pw0 = 0.0F;
    if (st.pictogram != 0) {
        // Beside text the pictogram is a square as high as the padded text and at least two
        // first-line caps. Alone, with a cap of 0.3, it is 0.66 m, which makes a panel 0.9 m wide
        // with its padding.
        pw0 = l.body.empty() ? 2.2F * st.cap_first : std::max(h, 2.0F * st.cap_first);
        h = std::max(h, pw0);
    }
    float total = m.x + 2.0F * PAD + pw0;
    l.scale = total > width_max ? width_max / total : 1.0F;
    // This replaces the width's scale with a smaller one, so the width limit still holds. One line
    // of cap 0.34 needs 0.58 m; a fixed height of 0.47 m scales it by about 0.81.
    if (fixed_height > 0.0F && h * l.scale > fixed_height) l.scale = fixed_height / h;
    l.total = total * l.scale;
    l.height = fixed_height > 0.0F ? fixed_height : h * l.scale;
    l.pictogram = pw0 * l.scale;
    return l;
}

// Plans come out in record order, places first, each directly followed by its lane marking if it
// has one, then the letterings. An argument that is not an array counts as empty.
std::vector<SignPlan> PublicSignLayout::sign_plans(const Json& places, const Json& letterings) {
    std::vector<SignPlan> out;
    for (const Json& p : places.is_array() ? places : Json::array()) {
        if (!p.is_object()) continue;
        const std::optional<glm::dvec2> xz = world_point(Json::array({p.value("lon", Json()), p.value("lat", Json())}));
        if (!xz) continue;
        const glm::vec3 n = facing_of(p);
        // Without a usable access point the place's own position stands in. The ground height is
        // read here, even for a façade sign whose anchor stays at the place itself.
        glm::dvec2 a = world_point(p.value("acces", Json())).value_or(*xz);
        const double ground = SurfaceHeight::at(a);
        const double f = number_or(p, "facade_m", 0.0);
        std::string kind = "facade";
        glm::dvec2 at = *xz;
        if (p.value("entree", Json()) == "point") {
            kind = "totem";
        } else if (LandmarkExclusions::contains(*xz)) {
            kind = "totem";
            const glm::dvec2 away = a - *xz;
            // The totem goes past the access point, on the line from the place: place (0, 0) and
            // access (10, 0) give (11.5, 0). When the two coincide there is no direction, and it
            // stays at the access point.
            at = a + (glm::length(away) > 1e-9 ? away / glm::length(away) : glm::dvec2(0.0)) * static_cast<double>(TOTEM_BEYOND);
        }
        const bool canopy = p.value("auvent", false) == true;
        // Set after the totem cases, so a canopy overrides their kind but keeps the position they
        // chose.
        if (canopy) kind = "canopy";
        const auto sign = p.find("enseigne");
        const bool has_sign = sign != p.end() && sign->is_object();
        // A canopy without a sign record is still planned, with the "URGENCES" text and style.
        // Skipping a place here also skips its ambulance lane.
        if (!has_sign && !canopy) continue;
        const Json& s = has_sign ? *sign : Json::object();
        SignPlan plan;
        plan.id = p.value("id", std::string());
        plan.anchor = world3(at, ground);
        plan.normal = n;
        plan.lines = lines_of(s, {"URGENCES"});
        plan.style = style_name(s, "urgences");
        plan.kind = kind;
        plan.ground = static_cast<float>(ground);
        const auto ff = static_cast<float>(f);
        // A 12 m façade gives 11.4, capped to 9; a 4 m one gives 3.4, raised to WIDTH_MIN. An
        // unknown width (0) takes 3.5 instead.
        plan.width_max = f > 0.0 ? std::clamp(ff - 0.6F, WIDTH_MIN, 9.0F) : 3.5F;
        // An unknown façade width clamps up to the 4 m minimum, which leaves 3.6 m for a canopy's
        // text.
        plan.canopy_w = std::clamp(ff, CANOPY_W_MIN, CANOPY_W_MAX);
        if (canopy) plan.width_max = plan.canopy_w - 0.4F;
        out.push_back(plan);
        const Json lanes = p.value("voie_ambulances", Json::array());
        for (const Json& lane : lanes.is_array() ? lanes : Json::array()) {
            if (!lane.is_array() || lane.size() < 2) continue;
            const std::optional<glm::dvec2> p0 = world_point(lane[0]);
            const std::optional<glm::dvec2> p1 = world_point(lane[1]);
            // Points that coincide give no direction to normalise, so the next lane is tried.
            if (!p0 || !p1 || glm::length(*p1 - *p0) < 1e-6) continue;
            const glm::dvec2 dir = glm::normalize(*p1 - *p0);
            // The marking lies 4.5 m from the lane's first point, or at the middle of a first
            // segment shorter than 9 m: 3 m along a 6 m one.
            const glm::dvec2 m = *p0 + dir * std::min(static_cast<double>(MARKING_FROM), glm::length(*p1 - *p0) / 2.0);
            SignPlan mark;
            mark.id = plan.id + "/ambulances";
            mark.anchor = world3(m, SurfaceHeight::at(m));
            mark.ground = mark.anchor.y;
            // For a marking the normal holds the lane's direction along the ground; build_mesh
            // uses it as the upward direction of the letters.
            mark.normal = glm::vec3(static_cast<float>(dir.x), 0.0F, static_cast<float>(dir.y));
            mark.lines = {"AMBULANCES"};
            mark.style = "marking";
            mark.width_max = MARKING_MAX;
            mark.kind = "marking";
            out.push_back(mark);
            // The first usable lane gets the marking and the others are left bare.
            break;
        }
    }
    for (const Json& l : letterings.is_array() ? letterings : Json::array()) {
        if (!l.is_object()) continue;
        const std::optional<glm::dvec2> xz = world_point(Json::array({l.value("lon", Json()), l.value("lat", Json())}));
        if (!xz) continue;
        SignPlan plan;
        plan.id = l.value("id", std::string());
        plan.normal = facing_of(l);
        // The height is sampled 3 m in front of the façade, while the anchor keeps the lettering's
        // own x and z.
        const glm::dvec2 front = *xz + glm::dvec2(plan.normal.x, plan.normal.z) * 3.0;
        plan.ground = static_cast<float>(SurfaceHeight::at(front));
        plan.anchor = world3(*xz, plan.ground);
        plan.lines = lines_of(l, {});
        plan.style = style_name(l, "lettres");
        plan.width_max = std::clamp(static_cast<float>(number_or(l, "facade_m", 8.0)) - 0.6F, 2.0F, 9.0F);
        plan.kind = "lettering";
        plan.y = static_cast<float>(number_or(l, "hauteur", 4.0));
        out.push_back(plan);
    }
    return out;
}

// Plans need a horizontal, non-zero normal, since the sideways axis is a normalised cross product
// with UP. A plan of an unknown kind adds nothing.
std::optional<engine::render::SurfaceArrays> PublicSignLayout::build_mesh(const std::vector<SignPlan>& plans, glm::vec3 origin) {
    engine::render::SurfaceArrays arrays;
    Emitter e(arrays);
    for (const SignPlan& s : plans) {
        const glm::vec3 base = s.anchor - origin;
        const glm::vec3 n = s.normal;
        // The reader's right when facing the sign: a normal of +z gives +x.
        const glm::vec3 x = glm::normalize(glm::cross(UP, n));
        if (s.kind == "facade" || s.kind == "lettering") {
            const float y = s.kind == "lettering" ? s.y : SIGN_Y;
            e.panel_text(s.lines, style(s.style), base + UP * y + n * OUT, x, n, s.width_max, 0.0F);
        } else if (s.kind == "totem") {
            e.box(base + UP * (TOTEM_Y / 2.0F), {0.12F, TOTEM_Y, 0.12F}, x, n, CANOPY_GREY);
            const glm::vec3 top = base + UP * TOTEM_Y;
            e.panel_text(s.lines, style(s.style), top + n * 0.04F, x, n, s.width_max, 0.0F);
            // Both axes are negated for the back panel, so its text reads from left to right from
            // behind instead of mirrored.
            e.panel_text(s.lines, style(s.style), top - n * 0.04F, -x, -n, s.width_max, 0.0F);
        } else if (s.kind == "canopy") {
            const SignStyle& own = style(s.style);
            // A style without a canopy colour is replaced as a whole, so the text and panel
            // colours become those of "urgences" too.
            const SignStyle& st = own.canopy ? own : style("urgences");
            const glm::vec3 c0 = base + UP * CANOPY_Y;
            // The box is placed by its centre, hence the half sizes: it reaches from the anchor
            // plane 2.6 m outward, with its underside at 3.1 m and its top at 3.65 m.
            e.box(c0 + n * (CANOPY_DEPTH / 2.0F) + UP * (CANOPY_T / 2.0F), {s.canopy_w, CANOPY_T, CANOPY_DEPTH}, x, n, *st.canopy);
            // The text panel sits 1 cm in front of the canopy's edge, with a fixed height of 0.47
            // m that leaves 4 cm of edge above and below.
            e.panel_text(s.lines, st, c0 + n * (CANOPY_DEPTH + 0.01F) + UP * (CANOPY_T / 2.0F), x, n, s.width_max, CANOPY_T - 0.08F);
        } else if (s.kind == "marking") {
            // Lifted 3 cm so that the paint does not fight with the ground surface.
            const glm::vec3 o = base + UP * 0.03F;
            // The cross product is reversed from that of a wall sign: the letters stand along n,
            // and this right-hand direction makes their normal point up instead of into the
            // ground.
            const glm::vec3 right = glm::normalize(glm::cross(n, UP));
            std::vector<float> caps{MARKING_CAP};
            glm::vec2 m = measure(s.lines, "panneau", caps);
            if (m.x > s.width_max && m.x > 0.0F) {
                // Size is proportional to cap height, so the measure is scaled along instead of
                // being taken again: 4 m of text gives k = 0.8 and a cap of 0.72 m.
                const float k = s.width_max / m.x;
                caps[0] *= k;
                m *= k;
            }
            e.text_block(s.lines, "panneau", caps, o - right * (m.x / 2.0F) + n * (m.y / 2.0F), right, n, MARKING_COLOUR, MARKING_EMISSION,
                         false);
        }
    }
    // Reached with no triangles when there are no plans, or when markings are the sole plans and
    // their font is missing.
    if (arrays.positions.empty()) return std::nullopt;
    return arrays;
}

}  // namespace game
