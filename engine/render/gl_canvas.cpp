/*
 * Uploads a draw list's vertices and indices on each drawing call and plays its commands in order,
 * switching scissor, texture and program between them. draw asks image_texture for a command's
 * texture and use_shader for a game shader's program; both fill caches keyed by id as commands
 * need them. frame_ counts calls to draw and is the clock by which forget_unused drops textures,
 * while shader programs stay until the destructor. Construction, drawing and destruction make GL
 * calls, so they need a current context.
 */
#include "engine/render/gl_canvas.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

#include "engine/render/gl_program.h"
#include "engine/render/gl_shader_sources.h"

namespace engine::render {
namespace {

constexpr uint64_t FORGET_AFTER_FRAMES = 120;  // images not drawn for this long leave the GPU

// Works on the buffer bound to `target`, so bind it first. The new storage is empty: the caller
// has to write its data again afterwards. Doubling keeps reallocations rare: with 1000 bytes held,
// asking for 1500 gives 2000, and asking for 5000 gives 5000.
void grow(GLenum target, size_t bytes, size_t& capacity) {
    if (bytes <= capacity) return;
    capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
}

// The two inputs have to match the outputs of CANVAS_VERTEX, which is linked with this fragment.
const char* const SHADED_HEADER = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
)";

// The game's fragment with its parameters declared, ending in the call to its shade().
std::string shaded_fragment(const CanvasShader& shader) {
    // Indexed by a parameter's size, where 0 means a sampler; use_shader picks its glUniform call
    // by the same numbers.
    static const char* const TYPES[5] = {"sampler2D", "float", "vec2", "vec3", "vec4"};
    std::string text = SHADED_HEADER;
    for (const CanvasShaderParam& p : shader.params) {
        text += "uniform ";
        text += TYPES[std::clamp(p.size, 0, 4)];
        text += " " + p.name + ";\n";
    }
    // Makes the compiler count lines from the game's own first line, so its messages fit the
    // source the game wrote.
    text += "#line 1\n";
    text += shader.fragment;
    // The leading newline keeps main() out of a `//` comment that ends the fragment without a line
    // break.
    text += "\nvoid main() { o_color = shade(v_uv, v_color); }\n";
    return text;
}

}  // namespace

GlCanvas::GlCanvas() {
    program_ = build_program(glsl::CANVAS_VERTEX, glsl::CANVAS_FRAGMENT, "canvas");
    // On failure the other GL names stay 0, valid() is false and draw returns early.
    if (!program_) return;
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "u_image"), 0);
    size_at_ = glGetUniformLocation(program_, "u_size");
    mode_at_ = glGetUniformLocation(program_, "u_mode");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The element buffer binding is recorded in the vertex array, hence after glBindVertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = sizeof(CanvasVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, u)));
    // 0xRRGGBBAA read byte by byte on a little-endian machine gives A, B, G, R.
    glEnableVertexAttribArray(2);
    // GL_TRUE maps 0..255 to 0..1: 0xFF8000FF arrives as (1.0, 0.0, 0.5, 1.0), in A, B, G, R
    // order.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, rgba)));
    glBindVertexArray(0);
}

GlCanvas::~GlCanvas() {
    for (auto& [id, cached] : images_) glDeleteTextures(1, &cached.texture);
    for (auto& [id, cached] : shaders_) {
        if (cached.program) glDeleteProgram(cached.program);
    }
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

void GlCanvas::draw(const CanvasDrawList& list, glm::ivec2 size) {
    ++frame_;
    // Done before the early return, so images age even while the lists are empty.
    if (frame_ % FORGET_AFTER_FRAMES == 0) forget_unused();
    if (!program_ || list.commands.empty() || list.vertices.empty()) return;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    grow(GL_ARRAY_BUFFER, list.vertices.size() * sizeof(CanvasVertex), vbo_capacity_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(CanvasVertex)),
                    list.vertices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    grow(GL_ELEMENT_ARRAY_BUFFER, list.indices.size() * sizeof(uint32_t), ibo_capacity_);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                    list.indices.data());
    glUseProgram(program_);
    glUniform2f(size_at_, static_cast<float>(size.x), static_cast<float>(size.y));
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so that coverage adds up in the target: alpha 0.5 over an
    // empty pixel stores 0.5, where GL_SRC_ALPHA would store 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    const uint32_t index_total = static_cast<uint32_t>(list.indices.size());
    bool shaded = false;  // a game shader's program is bound
    for (const CanvasCommand& command : list.commands) {
        if (command.first_index >= index_total) continue;
        // Keeps the range inside the uploaded indices: with 100 indices, a command for 20 from
        // index 90 draws 10. The check above keeps the subtraction from wrapping.
        const uint32_t count = std::min(command.index_count, index_total - command.first_index);
        // A negative width means no clipping; a width of 0 is a real clip that hides everything.
        if (command.clip.width >= 0) {
            glEnable(GL_SCISSOR_TEST);
            // GL counts scissor rows from the bottom, the clip from the top: in a 600 pixel high
            // target, y 10 and height 100 give 490.
            glScissor(command.clip.x, size.y - (command.clip.y + command.clip.height), std::max(command.clip.width, 0),
                      std::max(command.clip.height, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        const GLuint texture = command.image ? image_texture(*command.image) : 0;
        if (command.shader) {
            // use_shader refuses before it calls glUseProgram, so skipping the command leaves
            // `shaded` as it was.
            if (!use_shader(command, list, size)) continue;
        } else {
            if (shaded) glUseProgram(program_);
            // Mode 0 is for no usable texture, 1 for four channels, 2 for one. A nonzero texture
            // implies an image, so the pointer is read only when set.
            glUniform1i(mode_at_, texture == 0 ? 0 : (command.image->channels == 1 ? 2 : 1));
        }
        shaded = command.shader != nullptr;
        glBindTexture(GL_TEXTURE_2D, texture);
        // With an element buffer bound, the last argument is an offset in bytes: first_index 6
        // gives 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<size_t>(command.first_index) * sizeof(uint32_t)));
    }
    // Depth test and culling stay off after this, so a later pass that wants them must enable
    // them.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

bool GlCanvas::use_shader(const CanvasCommand& command, const CanvasDrawList& list, glm::ivec2 size) {
    const CanvasShader& shader = *command.shader;
    const CachedShader& cached = shader_program(shader);
    // A parameter takes four floats whatever its size: three parameters from first_value 8 need at
    // least 20 values.
    if (!cached.program || command.first_value + shader.params.size() * 4 > list.shader_values.size()) return false;
    glUseProgram(cached.program);
    glUniform2f(cached.size_at, static_cast<float>(size.x), static_cast<float>(size.y));
    for (size_t i = 0; i < shader.params.size(); ++i) {
        const GLint at = cached.params_at[i];
        const float* v = list.shader_values.data() + command.first_value + i * 4;
        switch (shader.params[i].size) {
            // Samplers read unit 0, where draw binds the command's image.
            case 0: glUniform1i(at, 0); break;
            case 1: glUniform1f(at, v[0]); break;
            case 2: glUniform2f(at, v[0], v[1]); break;
            case 3: glUniform3f(at, v[0], v[1], v[2]); break;
            default: glUniform4f(at, v[0], v[1], v[2], v[3]); break;
        }
    }
    return true;
}

// Looks up by id alone, so a changed fragment needs a new id to be built. A failed build stays
// cached with program 0 and is not tried again.
GlCanvas::CachedShader& GlCanvas::shader_program(const CanvasShader& shader) {
    const auto found = shaders_.find(shader.id);
    if (found != shaders_.end()) return found->second;
    CachedShader& cached = shaders_[shader.id];
    // A shader that does not build is reported once by build_program and then left out.
    cached.program = build_program(glsl::CANVAS_VERTEX, shaded_fragment(shader), shader.name);
    if (!cached.program) {
        log::warning("GlCanvas", "shader " + shader.name + " inutilisable : ses formes ne sont pas dessinées");
        return cached;
    }
    cached.size_at = glGetUniformLocation(cached.program, "u_size");
    for (const CanvasShaderParam& p : shader.params) {
        // Kept in the order of shader.params, which use_shader indexes alike. A parameter the
        // linker dropped gives -1, which glUniform ignores.
        cached.params_at.push_back(glGetUniformLocation(cached.program, p.name.c_str()));
    }
    return cached;
}

// Returns 0 when the size is not positive or the pixels are too few; draw then uses no texture. A
// channel count other than 1 is taken as 4, so 64 by 64 needs 16384 bytes.
GLuint GlCanvas::image_texture(const CanvasImage& image) {
    const int channels = image.channels == 1 ? 1 : 4;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * channels) {
        return 0;
    }
    CachedImage& cached = images_[image.id];
    if (!cached.texture || cached.version != image.version || cached.width != image.width ||
        cached.height != image.height || cached.channels != channels) {
        upload(cached, image);
    }
    cached.last_used = frame_;
    return cached.texture;
}

void GlCanvas::upload(CachedImage& cached, const CanvasImage& image) const {
    const int channels = image.channels == 1 ? 1 : 4;
    if (!cached.texture) glGenTextures(1, &cached.texture);
    glBindTexture(GL_TEXTURE_2D, cached.texture);
    // Rows are tightly packed: at the default alignment of 4, a one-channel row of 5 pixels would
    // be read as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, channels == 1 ? GL_R8 : GL_RGBA8, image.width, image.height, 0,
                 channels == 1 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    cached.version = image.version;
    cached.width = image.width;
    cached.height = image.height;
    // Stores the reduced count, the one image_texture compares, or an image with another count
    // would upload at each use.
    cached.channels = channels;
}

// Runs once per 120 calls to draw, so a texture goes 120 to 239 calls after its last use: one last
// used at 121 survives 240 and goes at 360.
void GlCanvas::forget_unused() {
    for (auto it = images_.begin(); it != images_.end();) {
        if (frame_ - it->second.last_used >= FORGET_AFTER_FRAMES) {
            glDeleteTextures(1, &it->second.texture);
            it = images_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::render
