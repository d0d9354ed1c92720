/*
 * Builds the ground shader's text, with the surface table written in as constants. The fragment
 * part decodes the paving code from the vertex alpha, then passes one colour and one roughness
 * through paving detail, tyre wear and fallen leaves in that order, so leaves cover the wear
 * beneath them. Lamp glow comes last and is tinted by the finished colour. GroundMaterials sets
 * the ground_pbr, leaf and road_wear uniforms by name, so a rename must be made on both sides.
 */
#include "src/decor/ground_shader.h"

#include <string>

#include "engine/core/format.h"
#include "src/systems/ground_surfaces.h"

namespace game {

// The text does not depend on the preset: quality reaches the shader through uniforms, so changing
// it needs no new shader.
engine::render::ShaderCode GroundShader::code() {
    engine::render::ShaderCode code;
    // The texture repeat of each layer, by index.
    std::string repeats = engine::format("const float GROUND_REPEATS[%d] = float[%d](", static_cast<int>(GroundSurfaces::LAYERS.size()),
                                         static_cast<int>(GroundSurfaces::LAYERS.size()));
    // The array's declared size is the table's, so exactly one entry must be written per layer, in
    // the order of the layer index.
    for (size_t i = 0; i < GroundSurfaces::LAYERS.size(); ++i) {
        // The fixed decimals keep each number a GLSL float: 2 is written as 2.000.
        repeats += engine::format(i == 0 ? "%.3f" : ", %.3f", GroundSurfaces::LAYERS[i].tile);
    }
    repeats += ");\n";
    code.declarations = repeats + R"(
uniform sampler2D ground_pbr;
uniform sampler2D ground_pbr_normal;
uniform vec3 ground_pbr_range;
uniform sampler2D leaf_tiles;
uniform float leaf_look;
uniform float fallen_leaves;
uniform sampler2D leaf_litter;
uniform vec4 leaf_litter_rect;
uniform sampler2D road_wear_map;
uniform float road_wear;
uniform sampler2D lamp_light;
uniform vec4 lamp_light_rect;
)";
    // Two places are filled in: the layer count, where "%d.5" makes 8.5 of eight layers, and the
    // lamp gain. The code's low four bits hold the layer plus one and the rest the kind: 19 gives
    // layer 2 and kind 1, which is driven, while 255 gives layer -1 and kind 0. Detail is full up
    // to 70% of its distance and then fades: for 70 m, from 49 m to 70 m.
    code.fragment = engine::format(R"(
vec3 c = srgb_to_linear(COLOR.rgb);
float code = floor(COLOR.a * 255.0 + 0.5);
bool paved = code < 254.5 && mod(code, 16.0) > 0.5 && mod(code, 16.0) < %d.5;
float layer = paved ? mod(code, 16.0) - 1.0 : -1.0;
float kind = paved ? floor(code / 16.0) : 0.0;
float repeat_m = paved ? GROUND_REPEATS[int(layer)] : 1.0;
float driven = kind > 0.5 && kind < 1.5 ? 1.0 : 0.0;
vec2 xz = WORLD_POSITION.xz;
float dist = length(u_camera_time.xyz - WORLD_POSITION);
vec3 n_geo = normalize(NORMAL);
float level = smoothstep(0.6, 0.9, n_geo.y);  // the textures lie on level ground, not kerb faces
float rough = kind < 1.5 ? 0.82 : 0.9;

if (layer >= 0.0 && ground_pbr_range.x > 0.0) {
    float fade = 1.0 - smoothstep(ground_pbr_range.x * 0.7, ground_pbr_range.x, dist);
    if (fade > 0.0) {
        // One repeat of the layer's texture. The gradients stay those of the unwrapped
        // coordinates so that a repeat's seam picks no coarser level, and the rows read stop
        // half the filter's footprint short of the neighbouring layers.
        vec2 size = vec2(textureSize(ground_pbr, 0));
        float layers = max(floor(size.y / size.x + 0.5), 1.0);
        vec2 t = xz / repeat_m;
        vec2 f = fract(t);
        vec2 gx = dFdx(t) * vec2(1.0, 1.0 / layers);
        vec2 gy = dFdy(t) * vec2(1.0, 1.0 / layers);
        float footprint = max(length(gx * size), length(gy * size));  // texels of the finest level
        float edge = clamp(0.5 * exp2(ceil(log2(max(footprint, 1.0)))), 0.5, size.x * 0.5) / size.x;
        vec2 uv = vec2(f.x, (layer + clamp(f.y, edge, 1.0 - edge)) / layers);
        vec3 detail = textureGrad(ground_pbr, uv, gx, gy).rgb;
        // The layer's mean is its texel in the coarsest level: the detail shades the way's own
        // colour around it.
        vec3 mean = textureLod(ground_pbr, vec2(0.5, (layer + 0.5) / layers), log2(size.x)).rgb;
        // Dark asphalt shows its grit only with more contrast than the pale pavings.
        float contrast = mix(1.2, 2.2, driven);
        vec3 shade = clamp(vec3(1.0) + (detail / max(mean, vec3(0.01)) - vec3(1.0)) * contrast, vec3(0.2), vec3(2.5));
        c = mix(c, c * shade, fade);
        float bright = dot(shade, vec3(0.333));
        rough = clamp(rough + (1.0 - bright) * 0.1 * fade, 0.3, 1.0);
        if (ground_pbr_range.y > 0.0 && ground_pbr_range.z > 0.0) {
            float nfade = (1.0 - smoothstep(ground_pbr_range.y * 0.7, ground_pbr_range.y, dist)) * level;
            if (nfade > 0.0) {
                vec3 tn = textureGrad(ground_pbr_normal, uv, gx, gy).xyz * 2.0 - 1.0;
                // The image's x runs east, its y up the picture (north, towards -z).
                vec3 bent = normalize(vec3(tn.x, max(tn.z, 0.05), -tn.y));
                NORMAL = normalize(mix(n_geo, bent, nfade * clamp(ground_pbr_range.z, 0.0, 1.0)));
            }
        }
    }
}

// Tyre bands and stains on the driven surface: mid grey is none.
if (road_wear > 0.0 && driven > 0.0) {
    float w = texture(road_wear_map, xz / 7.0).r;
    float k = road_wear * level;
    c *= mix(1.0, clamp(w * 2.0, 0.4, 1.4), 0.7 * k);
    rough = clamp(rough - (0.5 - w) * 0.3 * k, 0.3, 1.0);
}

// Fallen leaves where the litter mask says trees stand, as many as the season has shed; fewer
// on carriageways, which traffic sweeps.
if (leaf_look > 0.5 && leaf_litter_rect.w > 0.0 && fallen_leaves > 0.0) {
    vec2 m = (xz - leaf_litter_rect.xy) * leaf_litter_rect.z;
    if (m.x > 0.0 && m.y > 0.0 && m.x < 1.0 && m.y < 1.0) {
        float litter = texture(leaf_litter, m).r * leaf_litter_rect.w * clamp(fallen_leaves, 0.0, 1.0) * level;
        litter *= 1.0 - 0.65 * driven;
        vec4 leaf = texture(leaf_tiles, xz / 2.5);
        float cover = clamp(leaf.a * litter, 0.0, 1.0);
        c = mix(c, leaf.rgb, cover);
        rough = mix(rough, 0.7, cover);
    }
}

ALBEDO = c;
ROUGHNESS = rough;

// The glow of the neighbourhood's lamps on the ground.
if (lamp_light_rect.w > 0.0) {
    vec2 l = (xz - lamp_light_rect.xy) * lamp_light_rect.z;
    if (l.x > 0.0 && l.y > 0.0 && l.x < 1.0 && l.y < 1.0) {
        EMISSION += c * texture(lamp_light, l).rgb * lamp_light_rect.w * %.2f;
    }
}
)", static_cast<int>(GroundSurfaces::LAYERS.size()), static_cast<double>(LAMP_GAIN));
    // In the text above, a footprint of 3 texels rounds up to 4, so rows are read at least 2
    // texels inside their layer. The mean relies on square layers: a 1024 x 8192 image has eight,
    // each a single texel at level 10. For wear, 0.5 changes nothing, while 0.2 at full strength
    // multiplies the colour by 0.58.
    return code;
}

}  // namespace game
