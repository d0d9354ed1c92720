/*
 * Assembles the shader text for façade walls and roofs from two shared pieces, global declarations
 * and a fragment body, so that the variants differ only in the defines put in front. The fragment
 * first splits on the vertex alpha: below 0.5 it draws a roof covering, otherwise a wall. For a
 * wall it unpacks the style, shop and storey heights, then works out storey, bay, shop front or
 * window, floor lines, material grain and grime, in that order. Most patterns are computed from
 * metres on the wall and soften with the pixel footprint w, which keeps thin lines from shimmering
 * at a distance.
 */
#include "src/decor/facade_shaders.h"

#include <string>

namespace game {
namespace {

// Uniforms and helpers, at global scope in both stages (nothing here may use what only the
// fragment stage has, such as derivatives: the pixel footprint `w` is passed in).
const char* const DECLARATIONS = R"(
uniform sampler2D wall_detail;
uniform sampler2D wall_normal;
uniform float material_distance;
uniform float normal_distance;
uniform float parallax_distance;
uniform float wall_detail_on;
uniform float wall_normal_on;
uniform float shop_lights;
uniform float shop_light;
uniform float sign_light;
uniform float wear;

// The four façade values of the wall vertex.
#define FACADE_VALUES CUSTOM0

// 1 inside [a, b], 0 outside, blended over w on either side.
float band(float x, float a, float b, float w) {
    float r = 0.5 / w;
    return clamp((x - a) * r + 0.5, 0.0, 1.0) * clamp((b - x) * r + 0.5, 0.0, 1.0);
}

float hash12(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

// Thin lines every `period` metres, `width` wide, faded out where a pixel covers a period.
float lines(float x, float period, float width, float w) {
    float d = abs(fract(x / period + 0.5) - 0.5) * period;
    float line = clamp((width * 0.5 + w - d) / w, 0.0, 1.0);
    return line * clamp(2.0 - 4.0 * w / period, 0.0, 1.0);
}

struct Facade {
    float style;
    float shop;       // 0 none, 1 retail, 2 food, 3 office, 4 vacant
    float ground;     // m
    float upper;      // m
    float shop_from;  // m along the edge
    float shop_to;
};

Facade facade_of(vec4 v) {
    Facade f;
    float code = floor(v.x + 0.5);
    f.style = mod(code, 16.0);
    f.shop = floor(code / 16.0);
    float heights = floor(v.y + 0.5);
    f.ground = floor(heights / 100.0) * 0.1;
    f.upper = mod(heights, 100.0) * 0.1;
    // No value (or a broken one): an old building's 4.2 m and 2.9 m.
    if (f.ground < 2.0) f.ground = 4.2;
    if (f.upper < 2.0) f.upper = 2.9;
    f.shop_from = v.z;
    f.shop_to = v.w;
    return f;
}

// A style's openings: bay pitch, window width, sill above the floor, gap under the next floor
// (all metres) and its treatment: 0 stone, 1 brick, 2 render, 3 metal ribs, 4 wood boards,
// 5 bare concrete, 6 curtain wall, 7 render with a spandrel band.
struct Look {
    float pitch;
    float width;
    float sill;
    float gap;
    int treatment;
    float shutters;
};

Look look_of(float style) {
    int s = int(style + 0.5);
    if (s == 0) return Look(3.2, 1.2, 0.9, 0.45, 0, 0.0);   // tufa stone
    if (s == 1) return Look(2.7, 1.5, 0.9, 0.4, 7, 0.0);    // painted concrete
    if (s == 2) return Look(3.6, 1.0, 0.95, 0.5, 2, 1.0);   // house render
    if (s == 3) return Look(4.5, 2.8, 1.2, 0.5, 1, 0.0);    // industrial brick
    if (s == 4) return Look(2.8, 1.8, 1.0, 0.35, 7, 0.0);   // 1960s-80s render
    if (s == 5) return Look(3.0, 1.3, 0.9, 0.45, 1, 0.0);   // brick
    if (s == 6) return Look(3.0, 1.6, 0.9, 0.4, 5, 0.0);    // bare concrete
    if (s == 7) return Look(3.0, 1.8, 0.8, 0.4, 3, 0.0);    // metal cladding
    if (s == 8) return Look(3.0, 1.5, 0.8, 0.4, 4, 0.0);    // wood cladding
    if (s == 9) return Look(1.5, 1.42, 0.05, 0.05, 6, 0.0); // glass
    if (s == 10) return Look(3.0, 1.1, 0.95, 0.5, 0, 1.0);  // old render
    return Look(3.4, 2.0, 0.5, 0.3, 2, 0.0);                // contemporary render
}

// The light of a shop front by its kind, linear.
vec3 shop_colour(float kind) {
    if (kind < 1.5) return vec3(1.0, 0.78, 0.5);
    if (kind < 2.5) return vec3(1.0, 0.62, 0.32);
    if (kind < 3.5) return vec3(0.55, 0.62, 0.75);
    return vec3(0.0);
}
)";

// Walls and roofs, inside the fragment's main. FACADE_TREATMENT, FACADE_DETAIL, FACADE_NORMAL
// and FACADE_PARALLAX choose what the variant draws.
const char* const FRAGMENT = R"(
vec3 base = srgb_to_linear(COLOR.rgb);
vec3 n_world = normalize(NORMAL);
float dist = length(u_camera_time.xyz - WORLD_POSITION);
if (COLOR.a < 0.5) {
    // A roof or a ceiling: the covering is the alpha's code.
    float code = floor(COLOR.a * 8.0 + 0.5);
    float w = max(length(fwidth(WORLD_POSITION)), 1e-4);
    float pitched = 1.0 - smoothstep(0.9, 0.99, abs(n_world.y));
    // Courses run level on a pitched roof, along x on a flat one.
    float across = mix(UV.x, WORLD_POSITION.y * 1.6, pitched);
    vec3 c = base;
    ROUGHNESS = 0.9;
    if (code < 0.5) {
        c *= vec3(0.9, 0.95, 1.05) * (1.0 - 0.35 * lines(across, 0.22, 0.03, w));
        ROUGHNESS = 0.55;
        METALLIC = 0.1;
    } else if (code < 1.5) {
        float row = floor(across / 0.3);
        float tile = hash12(vec2(row, floor((UV.y + UV.x * (1.0 - pitched) + row * 0.37) / 0.25)));
        c *= vec3(1.1, 0.92, 0.8) * (0.9 + 0.2 * tile) * (1.0 - 0.4 * lines(across, 0.3, 0.04, w));
        ROUGHNESS = 0.85;
    } else if (code < 2.5) {
        c *= vec3(0.96, 1.0, 1.06) * (1.0 - 0.3 * lines(UV.x + UV.y * (1.0 - pitched), 0.5, 0.04, w));
        ROUGHNESS = 0.32;
        METALLIC = 0.6;
    } else {
        c *= 0.94 + 0.12 * hash12(floor(UV * 6.0));
        ROUGHNESS = 0.95;
    }
    ALBEDO = c;
} else {
    Facade f = facade_of(FACADE_VALUES);
    Look look = look_of(f.style);
    float u = UV.x;
    float h = UV.y;
    float len = UV2.x;
    float top = max(UV2.y, 0.1);
    float w = max(max(fwidth(UV.x), fwidth(UV.y)), 1e-4);  // metres under a pixel
    vec3 up = vec3(0.0, 1.0, 0.0);
    vec3 tangent = normalize(cross(up, n_world));
    float along = dot(tangent, dFdx(WORLD_POSITION)) * dFdx(UV.x) + dot(tangent, dFdy(WORLD_POSITION)) * dFdy(UV.x);
    if (along < 0.0) tangent = -tangent;

    // The storey under the point and the height within it.
    float storey = 0.0;
    float within = h;
    float storey_h = f.ground;
    if (h >= f.ground) {
        float k = floor((h - f.ground) / f.upper);
        storey = k + 1.0;
        within = h - f.ground - k * f.upper;
        storey_h = f.upper;
    }
    float storey_top = storey < 0.5 ? f.ground : f.ground + storey * f.upper;
    bool whole = storey_top <= top + 0.05;

    // Bays fitted to the edge; a plain wall (a post) has none.
    float bays = max(1.0, floor(len / look.pitch + 0.5));
    float bay = len / bays;
    float x = (fract(u / bay) - 0.5) * bay;
    float half_w = min(look.width, bay * 0.8) * 0.5;
    bool openings = len > 1.5 && h >= 0.0;

    vec3 c = base;
    float rough = 0.85;
    float metal = 0.0;
    vec3 emit = vec3(0.0);
    float glass = 0.0;
    float flat_wall = 1.0;  // 0 where the normal detail must not show (glass)

    bool shop = storey < 0.5 && f.shop > 0.5 && f.shop_from <= f.shop_to && u >= f.shop_from && u <= f.shop_to;
    if (h < 0.0) {
        c *= 0.55;  // the foundation below the street
    } else if (shop) {
        // A shop front: glazing over a low sill, its frame, a sign band under the first floor.
        float in_range = band(u, f.shop_from + 0.15, f.shop_to - 0.15, w);
        float glaze_top = f.ground - 0.75;
        float pane = in_range * band(h, 0.3, glaze_top, w);
        float mullion = lines(u - f.shop_from, 2.2, 0.08, w);
        float sign_band = in_range * band(h, glaze_top + 0.1, f.ground - 0.2, w);
        vec3 frame = vec3(0.05, 0.055, 0.06);
        c = mix(c * 0.8, frame, band(u, f.shop_from, f.shop_to, w) * band(h, 0.0, f.ground - 0.15, w));
        float lit = max(shop_lights, shop_light);
        vec3 light = shop_colour(f.shop);
        if (f.shop > 3.5) {
            // Vacant: whitewashed glass, unlit, a blank board.
            c = mix(c, vec3(0.42, 0.42, 0.38), pane * (1.0 - mullion));
            c = mix(c, vec3(0.3), sign_band);
        } else {
            glass = pane * (1.0 - mullion);
            emit += light * 1.8 * lit * glass;
            c = mix(c, vec3(0.12, 0.1, 0.09), sign_band);
            emit += light * 1.2 * lit * sign_light * sign_band * step(0.5, fract(u * 0.9 + 0.25));
        }
    } else if (openings && whole) {
        float rows = band(within, look.sill, storey_h - look.gap, w);
        float cols = band(x, -half_w, half_w, w);
        bool door = storey < 0.5 && mod(floor(u / bay), 3.0) < 0.5 && look.treatment != 6;
        if (door) rows = band(within, 0.0, storey_h - look.gap, w);
        float win = rows * cols;
        float inner = win;
        float jamb = 0.0;
#ifdef FACADE_PARALLAX
        // Windows sit 0.2 m back: seen at a slant, the jamb shows on one side.
        if (win > 0.0 && dist < parallax_distance) {
            float slant = 1.0 - smoothstep(parallax_distance * 0.7, parallax_distance, dist);
            float vz = max(dot(VIEW, n_world), 0.2);
            vec2 back = vec2(x, within) - vec2(dot(VIEW, tangent), dot(VIEW, up)) / vz * 0.2 * slant;
            inner = band(back.y, door ? 0.0 : look.sill, storey_h - look.gap, w) * band(back.x, -half_w, half_w, w);
            jamb = max(win - inner, 0.0);
        }
#endif
#ifdef FACADE_TREATMENT
        // Stone surrounds on old buildings, shutters on houses and old render.
        if (look.treatment == 0) {
            float surround = band(within, look.sill - 0.12, storey_h - look.gap + 0.18, w) *
                             band(x, -half_w - 0.15, half_w + 0.15, w);
            c *= 1.0 + 0.1 * max(surround - win, 0.0);
        }
        if (look.shutters > 0.5 && !door) {
            float leaf = rows * (band(x, -half_w * 2.0, -half_w, w) + band(x, half_w, half_w * 2.0, w));
            c = mix(c, vec3(0.16, 0.22, 0.24), leaf);
        }
#endif
        vec3 glass_tint = door ? vec3(0.07, 0.045, 0.03) : vec3(0.035, 0.045, 0.055);
        c = mix(c, c * 0.55, jamb);
        c = mix(c, glass_tint, inner);
        glass = door ? 0.0 : inner;
        flat_wall = 1.0 - win;
    }

    if (h >= 0.0 && !shop) {
        // The storey lines: a band at each floor, a cornice at the top.
        float floor_line = 0.0;
        if (h >= f.ground - 0.2) floor_line = lines(h - f.ground, f.upper, 0.16, w);
        else floor_line = band(h, f.ground - 0.16, f.ground, w);
        float cornice = band(h, top - 0.35, top + 0.1, w);
        float plinth = band(h, -1.0, 0.6, w);
#ifdef FACADE_TREATMENT
        if (look.treatment == 6) {
            // A curtain wall: glass between mullions, the slabs showing at each floor.
            float frame = max(lines(u, bay, 0.08, w), floor_line);
            c = mix(mix(vec3(0.04, 0.055, 0.065), base * 0.5, 0.25), base * 0.7, frame);
            glass = 1.0 - frame;
            flat_wall = frame;
        } else if (look.treatment == 7) {
            c *= 1.0 - 0.12 * band(within, 0.0, look.sill, w) * step(0.5, storey);
        }
#endif
        c *= 1.0 + 0.08 * floor_line + 0.1 * cornice;
        c *= 1.0 - 0.2 * plinth;
        if (storey >= 0.5 && h < f.ground + 0.25) c *= 0.85;  // the shadow under the first floor's band
    }

#ifdef FACADE_TREATMENT
    // The material's grain, faded where a pixel covers it (and not drawn where it is all faded).
    if (h >= 0.0 && glass < 0.5 && w < 0.12) {
        if (look.treatment == 0) {
            c *= 1.0 - 0.1 * lines(h, 0.38, 0.02, w) - 0.06 * lines(u + floor(h / 0.38) * 0.31, 0.62, 0.02, w);
        } else if (look.treatment == 1) {
            float row = floor(h / 0.075);
            float brick = hash12(vec2(floor((u + mod(row, 2.0) * 0.12) / 0.24), row));
            float mortar = max(lines(h, 0.075, 0.01, w), lines(u + mod(row, 2.0) * 0.12, 0.24, 0.01, w));
            float fade = 1.0 - smoothstep(0.01, 0.04, w);
            c *= mix(1.0, mix(0.88 + 0.24 * brick, 1.25, mortar), fade);
        } else if (look.treatment == 3) {
            float rib = fract(u / 0.5);
            c *= 0.92 + 0.16 * smoothstep(0.0, 0.15, rib) * (1.0 - smoothstep(0.85, 1.0, rib));
            rough = 0.4;
            metal = 0.5;
        } else if (look.treatment == 4) {
            c *= 0.88 + 0.2 * hash12(vec2(floor(u / 0.16), 3.0)) - 0.15 * lines(u, 0.16, 0.01, w);
        } else if (look.treatment == 5) {
            c *= 1.0 - 0.12 * max(lines(u, 2.4, 0.015, w), lines(h, 1.2, 0.015, w));
        }
    }
#endif

#ifdef FACADE_DETAIL
    if (wall_detail_on > 0.5 && dist < material_distance) {
        float fade = 1.0 - smoothstep(material_distance * 0.7, material_distance, dist);
        float grain = texture(wall_detail, UV * 0.25).a;  // one channel: read as alpha
        c *= mix(1.0, 0.7 + 0.6 * grain, fade * (1.0 - glass));
    }
#endif
    // Grime: the street-level metre and a half darkens.
    c *= 1.0 - 0.12 * wear * (1.0 - smoothstep(0.0, 1.5, h));

    rough = mix(rough, 0.08, glass);
    metal = mix(metal, 0.0, glass);
#ifdef FACADE_NORMAL
    if (wall_normal_on > 0.5 && dist < normal_distance && flat_wall > 0.0) {
        float fade = (1.0 - smoothstep(normal_distance * 0.7, normal_distance, dist)) * flat_wall;
        vec3 t = texture(wall_normal, UV * 0.25).xyz * 2.0 - 1.0;
        NORMAL = normalize(mix(n_world, tangent * t.x + up * t.y + n_world * t.z, fade));
    }
#endif
    ALBEDO = c;
    ROUGHNESS = rough;
    METALLIC = metal;
    EMISSION = emit;
}
)";

// The defines must be whole lines, each ended by a newline, because a directive runs to the end of
// its line. Their names are tested only with #ifdef, so a misspelt one raises no error: its block
// is silently left out.
engine::render::ShaderCode code(const char* variant_defines) {
    // Only the declarations and the fragment are filled in; anything else keeps its default. The
    // mesh must therefore supply what the fragment reads: for walls, metres along the edge and
    // above the street in UV, edge length and wall top in UV2, and the packed values in CUSTOM0;
    // for both kinds, an sRGB colour whose alpha tells wall from roof.
    engine::render::ShaderCode c;
    // facade_of unpacks CUSTOM0.x as style + 16 × shop and CUSTOM0.y as two heights in decimetres,
    // ground × 100 + upper. So 37 is style 5 with shop 2, and 4229 is 4.2 m and 2.9 m; an upper
    // storey cannot exceed 9.9 m. Rounding first absorbs small interpolation errors, but the
    // vertices of one wall must carry the same values. Replacing heights under 2 m also keeps the
    // later division by the storey height away from zero.
    c.declarations = std::string(variant_defines) + DECLARATIONS;
    // With storeys of 4.2 m and 2.9 m, a point 8 m up has k = floor(3.8 / 2.9) = 1: storey 2, 0.9
    // m above its floor, ending at 10 m. On a 9 m wall that storey is not whole and gets no
    // windows. Bays stretch to fit the edge: 10 m at a 3 m pitch makes 3 bays of 3.33 m. A shop
    // range whose start lies past its end draws no shop front.
    c.fragment = FRAGMENT;
    // Two rules hold the fragment together. w is kept at 1e-4 or more because band and lines
    // divide by it, and the tangent is flipped to follow growing UV.x, or the recess and the
    // normal detail would be mirrored on some walls. Glass must also be settled before the grain,
    // detail and roughness steps, which it masks.
    return c;
}

}  // namespace

// The only variant with recessed windows. Seen at 45 degrees to the side, the glass is looked up
// 0.2 m across, and the part of the opening it no longer covers becomes the darker jamb. The lower
// limit of 0.2 on vz holds the shift to 1 m at grazing angles. Jamb and normal detail both fade
// over the last 30 % of their distance, so no edge shows where they stop.
engine::render::ShaderCode FacadeShaders::complet() {
    // A define only makes its block available. Detail and normal also need wall_detail_on or
    // wall_normal_on above 0.5 and a camera near enough, while the recess depends on
    // parallax_distance alone, so zero turns it off. A detail sample of 0.5 changes nothing: 0.7 +
    // 0.6 × 0.5 = 1.
    return code("#define FACADE_TREATMENT\n#define FACADE_DETAIL\n#define FACADE_NORMAL\n#define FACADE_PARALLAX\n");
}

// Without the recess the glass fills the whole opening and no jamb is drawn, and walls keep their
// mesh normal. Openings are placed by code outside the defines, so windows stay where they are
// when a wall changes variant.
engine::render::ShaderCode FacadeShaders::allege() { return code("#define FACADE_TREATMENT\n#define FACADE_DETAIL\n"); }

// Samples neither texture, yet keeps shop fronts, windows, doors, floor lines, grime and the roof
// coverings, which stand outside the defines. Metal cladding loses its ribs and its sheen, and the
// glass style shows separate panes instead of a curtain wall: in a 1.5 m bay, min(1.42, 1.5 × 0.8)
// = 1.2 m wide.
engine::render::ShaderCode FacadeShaders::minimal() { return code(""); }

}  // namespace game
