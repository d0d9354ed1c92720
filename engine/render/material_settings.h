#pragma once
// What a material says about how its surfaces are drawn.

#include <string>

#include <glm/glm.hpp>

#include "engine/render/render_handles.h"

namespace engine::render {

enum class Transparency { opaque, alpha_scissor, alpha_blend };
enum class CullMode { back, front, disabled };

// The lit material most of the city uses.
struct StandardMaterial {
    glm::vec4 albedo_color{1.0f};          // sRGB colour and alpha
    TextureId albedo_texture;              // multiplies the colour; none: white
    bool use_vertex_color = false;         // multiply by the mesh's vertex colours
    bool vertex_color_is_srgb = false;     // vertex colours are sRGB rather than linear
    float roughness = 1.0f;                // 0 mirror-like .. 1 matte
    float metallic = 0.0f;                 // 0 dielectric .. 1 metal
    glm::vec3 emission{0.0f};              // sRGB colour of the light the surface gives off
    float emission_energy = 1.0f;          // multiplier of the emission
    // Light let through from behind: the sun on the surface's back face lights its front,
    // tinted by `backlight` (sRGB) times the albedo, as a thin sheet of glass or cloth shows.
    bool backlight_enabled = false;
    glm::vec3 backlight{0.0f};
    Transparency transparency = Transparency::opaque;
    float alpha_scissor_threshold = 0.5f;  // alpha below which an alpha-scissor pixel is dropped
    CullMode cull = CullMode::back;
    bool unshaded = false;                 // albedo as is, no lighting
    bool no_depth_test = false;            // drawn over what is in front of it, after the opaque pass
};

// A material written in GLSL 330. `declarations` is placed at global scope in both stages
// (uniforms, helper functions); `vertex` and `fragment` are statement blocks run inside main.
// Vertex stage: read/write VERTEX, NORMAL (model space), COLOR, UV, UV2, CUSTOM0; read
// MODEL_MATRIX, INSTANCE_CUSTOM, TIME. Fragment stage: write ALBEDO, ALPHA, ROUGHNESS, METALLIC,
// EMISSION (linear); read/write NORMAL (world space); read UV, UV2, COLOR, CUSTOM0,
// WORLD_POSITION, VIEW (towards the eye), INSTANCE_CUSTOM, SCREEN_UV, TIME, FRONT_FACING.
// INSTANCE_CUSTOM is the drawn instance's custom data (a multimesh's per instance), CUSTOM0 the
// vertex's own four reals (SurfaceArrays::custom, interpolated across the triangle in the
// fragment stage; (0, 0, 0, 0) on a surface without them).
// A uniform takes the instance's parameter of that name, else the material's, else the
// global shader parameter, else zero.
struct ShaderCode {
    std::string declarations;
    std::string vertex;
    std::string fragment;
    Transparency transparency = Transparency::opaque;
    float alpha_scissor_threshold = 0.5f;  // for alpha scissor
    CullMode cull = CullMode::back;
    bool unshaded = false;                 // ALBEDO + EMISSION as is, no lighting
    bool no_depth_test = false;            // drawn over what is in front of it, after the opaque pass
};

}  // namespace engine::render
