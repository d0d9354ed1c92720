/*
 * Turns GLSL source into linked programs and feeds their uniforms. Each stage is compiled, the
 * pair is linked, and a failure at either step logs a shortened driver message and yields 0. A
 * linked scene program is then introspected once: its blocks get fixed binding points, its
 * samplers get texture units, and its user uniforms become slots. At draw time those slots are
 * handed back one by one with a value or texture, which is written into the program in use. The
 * introspection must come first, since setting a sampler relies on the unit assigned there.
 */
#include "engine/render/gl_program.h"

#include <atomic>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::render {
namespace {

// These numbers pair a program's blocks with uniform buffers: a buffer reaches the shader only if
// it is bound to the same index of GL_UNIFORM_BUFFER.
constexpr GLuint FRAME_BLOCK_BINDING = 0;
constexpr GLuint LIGHT_BLOCK_BINDING = 1;
constexpr GLuint BONE_BLOCK_BINDING = 2;

// The first lines of a compiler log: enough to find the fault without flooding standard error.
std::string short_log(std::string text) {
    // `cut` always sits just past the last newline found. A text of eight lines or more is cut
    // after its eighth newline; with "a\nb" the second search finds nothing and the text comes
    // back whole.
    size_t lines = 0, cut = 0;
    while (cut < text.size() && lines < 8) {
        cut = text.find('\n', cut);
        if (cut == std::string::npos) return text;
        ++cut;
        ++lines;
    }
    text.resize(cut);
    return text;
}

// Returns a shader object the caller must delete, or 0 once the failure has been logged and the
// object deleted.
GLuint compile(GLenum stage, const std::string& source, std::string_view label) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating null and is 0 when there is no log, so the buffer
    // holds at least one byte. Passing the text on through c_str() stops at that null.
    std::string message(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, message.data());
    log::warning("GlBackend", format("shader %.*s (%s) ne compile pas : %s", static_cast<int>(label.size()), label.data(),
                                     stage == GL_VERTEX_SHADER ? "sommets" : "fragments", short_log(message).c_str()));
    glDeleteShader(shader);
    return 0;
}

// Sampler types outside these two get no texture unit, and set_uniform ignores them in its default
// case.
bool is_sampler(GLenum type) { return type == GL_SAMPLER_2D || type == GL_SAMPLER_3D; }

}  // namespace

namespace {
std::atomic<uint64_t> links{0};
}  // namespace

uint64_t programs_linked() { return links.load(); }

GLuint build_program(const std::string& vertex, const std::string& fragment, std::string_view label) {
    // Counted on entry, so a build that fails adds one as well.
    ++links;
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, label);
    // The fragment stage is not tried after a failed vertex stage, so one build logs one compile
    // error at most.
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, label) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Detached, the shader objects go with their compiled text: the program keeps its own code.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string message(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, message.data());
    log::warning("GlBackend", format("shader %.*s ne se lie pas : %s", static_cast<int>(label.size()), label.data(),
                                     short_log(message).c_str()));
    glDeleteProgram(program);
    return 0;
}

void introspect_scene_program(GlSceneProgram& program) {
    const GLuint id = program.id;
    const GLuint frame = glGetUniformBlockIndex(id, "FrameData");
    // A block the program lacks, or that the linker dropped as unused, has no index; binding it
    // anyway would raise a GL error.
    if (frame != GL_INVALID_INDEX) glUniformBlockBinding(id, frame, FRAME_BLOCK_BINDING);
    const GLuint lights = glGetUniformBlockIndex(id, "LightData");
    if (lights != GL_INVALID_INDEX) glUniformBlockBinding(id, lights, LIGHT_BLOCK_BINDING);
    const GLuint bones = glGetUniformBlockIndex(id, "BoneData");
    // Skinning is read from the linked program itself: having an active bone block is what marks
    // it.
    program.skinned = bones != GL_INVALID_INDEX;
    if (program.skinned) glUniformBlockBinding(id, bones, BONE_BLOCK_BINDING);
    // A uniform that is not active gives -1, which glUniform calls silently ignore, so none of
    // these locations needs a test before use.
    program.model = glGetUniformLocation(id, "u_model");
    program.light_view_projection = glGetUniformLocation(id, "u_light_view_projection");
    program.light_count = glGetUniformLocation(id, "u_light_count");
    program.light_index = glGetUniformLocation(id, "u_light_index");
    program.alpha_scissor = glGetUniformLocation(id, "u_alpha_scissor");
    // glUniform1i writes to the program in use, so this must precede the sampler assignments here
    // and in the loop below. The program stays in use on return.
    glUseProgram(id);
    glUniform1i(glGetUniformLocation(id, "u_shadow_atlas"), 0);
    glUniform1i(glGetUniformLocation(id, "u_spot_shadow_atlas"), 1);
    glUniform1i(glGetUniformLocation(id, "u_shadow_depth_atlas"), SHADOW_DEPTH_UNIT);
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    int next_unit = SHADOW_DEPTH_UNIT + 1;  // 0 and 1: the shadow atlases, 2: the sun's as depths
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        const std::string_view text(name, static_cast<size_t>(length));
        // Names starting with "u_" belong to the engine, and a dot marks a member of a struct or
        // of a named block; neither becomes a user slot.
        if (text.rfind("u_", 0) == 0 || text.find('.') != std::string_view::npos) continue;
        UniformSlot slot;
        slot.name = std::string(text);
        slot.hash = param_hash(slot.name);
        slot.location = glGetUniformLocation(id, name);
        slot.type = type;
        // Members of uniform blocks are listed as active uniforms too but have no location: their
        // values come from the buffer.
        if (slot.location < 0) continue;
        // Units follow the order in which GL lists the uniforms: the first user sampler gets 3,
        // the next 4. The unit is stored in the program once, so drawing only has to bind a
        // texture to it.
        if (is_sampler(type)) {
            slot.texture_unit = next_unit++;
            glUniform1i(slot.location, slot.texture_unit);
        }
        program.slots.push_back(std::move(slot));
    }
}

// The slot's program must be in use. Samplers ignore `value` and take `texture`; the other types
// ignore both textures.
void set_uniform(const UniformSlot& slot, const ShaderValue* value, GLuint texture, GLuint fallback_texture) {
    const GLint at = slot.location;
    switch (slot.type) {
    case GL_FLOAT: {
        const float* f = value ? std::get_if<float>(value) : nullptr;
        const int* i = value ? std::get_if<int>(value) : nullptr;
        // Floats and ints stand in for each other, so an int 2 sets 2.0.
        glUniform1f(at, f ? *f : (i ? static_cast<float>(*i) : 0.0f));
        break;
    }
    case GL_INT:
    case GL_BOOL: {
        const int* i = value ? std::get_if<int>(value) : nullptr;
        const float* f = value ? std::get_if<float>(value) : nullptr;
        // The cast truncates toward zero: a float of 0.9 sets 0, which a bool reads as false.
        glUniform1i(at, i ? *i : (f ? static_cast<int>(*f) : 0));
        break;
    }
    case GL_FLOAT_VEC2: {
        const glm::vec2* v = value ? std::get_if<glm::vec2>(value) : nullptr;
        glUniform2fv(at, 1, glm::value_ptr(v ? *v : glm::vec2(0.0f)));
        break;
    }
    case GL_FLOAT_VEC3: {
        const glm::vec3* v = value ? std::get_if<glm::vec3>(value) : nullptr;
        glUniform3fv(at, 1, glm::value_ptr(v ? *v : glm::vec3(0.0f)));
        break;
    }
    case GL_FLOAT_VEC4: {
        const glm::vec4* v = value ? std::get_if<glm::vec4>(value) : nullptr;
        glUniform4fv(at, 1, glm::value_ptr(v ? *v : glm::vec4(0.0f)));
        break;
    }
    case GL_FLOAT_MAT4: {
        const glm::mat4* m = value ? std::get_if<glm::mat4>(value) : nullptr;
        // Unlike the other types, a matrix without a usable value becomes the identity, not zero.
        glUniformMatrix4fv(at, 1, GL_FALSE, glm::value_ptr(m ? *m : glm::mat4(1.0f)));
        break;
    }
    case GL_SAMPLER_2D:
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot.texture_unit));
        // The fallback replaces a missing 2D texture only; a 3D sampler without one gets texture 0
        // bound.
        glBindTexture(GL_TEXTURE_2D, texture ? texture : fallback_texture);
        break;
    case GL_SAMPLER_3D:
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot.texture_unit));
        glBindTexture(GL_TEXTURE_3D, texture);
        break;
    default:
        break;
    }
}

}  // namespace engine::render
