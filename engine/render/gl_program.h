#pragma once
// Compiling and linking GLSL, and the uniforms of a linked scene program. Errors are warnings;
// a program that does not build is 0 and its draws fall back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <epoxy/gl.h>

#include "engine/render/scene_state.h"

namespace engine::render {

// Texture units of a scene program: 0 the sun's atlas compared, 1 the spot lights', 2 the sun's
// read as depths; the material's textures from 3 on.
constexpr int SHADOW_DEPTH_UNIT = 2;

[[nodiscard]] GLuint build_program(const std::string& vertex, const std::string& fragment, std::string_view label);

// A user-visible uniform of a scene program: matched by name against instance, material and
// global parameters.
struct UniformSlot {
    std::string name;
    uint32_t hash = 0;
    GLint location = -1;
    GLenum type = 0;
    int texture_unit = -1;  // samplers
};

struct GlSceneProgram {
    GLuint id = 0;
    GLint model = -1;
    GLint light_view_projection = -1;
    GLint light_count = -1;
    GLint light_index = -1;
    GLint alpha_scissor = -1;
    bool positions_only = false;  // reads no attribute but positions (and bones): the depth stream
    bool skinned = false;         // reads the bone palette
    std::vector<UniformSlot> slots;
};

// Finds the engine uniforms and the user uniforms of a linked program, binds its blocks and
// assigns texture units (0 is the sun's shadow atlas, 1 the spots').
void introspect_scene_program(GlSceneProgram& program);
// Programs compiled and linked since start (what a pipeline warm-up counts).
[[nodiscard]] uint64_t programs_linked();

// Sets one uniform from a value; a value of the wrong kind, or none, sets zero.
void set_uniform(const UniformSlot& slot, const ShaderValue* value, GLuint texture, GLuint fallback_texture);

}  // namespace engine::render
