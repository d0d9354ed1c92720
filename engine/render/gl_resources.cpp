#include "engine/render/gl_resources.h"

#include <algorithm>

namespace engine::render {
namespace {

constexpr int VERTEX_FLOATS = 14;  // position 3, normal 3, colour 4, uv 2, uv2 2
constexpr GLsizei VERTEX_STRIDE = VERTEX_FLOATS * sizeof(float);

std::vector<float> interleave(const SurfaceArrays& a) {
    const size_t n = a.positions.size();
    std::vector<float> out(n * VERTEX_FLOATS);
    for (size_t i = 0; i < n; ++i) {
        float* v = &out[i * VERTEX_FLOATS];
        const glm::vec3 p = a.positions[i];
        const glm::vec3 normal = i < a.normals.size() ? a.normals[i] : glm::vec3(0, 1, 0);
        const glm::vec4 color = i < a.colors.size() ? a.colors[i] : glm::vec4(1.0f);
        const glm::vec2 uv = i < a.uvs.size() ? a.uvs[i] : glm::vec2(0.0f);
        const glm::vec2 uv2 = i < a.uv2s.size() ? a.uv2s[i] : glm::vec2(0.0f);
        const float values[VERTEX_FLOATS] = {p.x, p.y, p.z, normal.x, normal.y, normal.z, color.r, color.g,
                                             color.b, color.a, uv.x, uv.y, uv2.x, uv2.y};
        std::copy(values, values + VERTEX_FLOATS, v);
    }
    return out;
}

void vertex_attributes() {
    const int sizes[5] = {3, 3, 4, 2, 2};
    size_t offset = 0;
    for (GLuint location = 0; location < 5; ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, sizes[location], GL_FLOAT, GL_FALSE, VERTEX_STRIDE,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<size_t>(sizes[location]);
    }
}

template <typename Mirror>
Mirror& slot(std::vector<Mirror>& list, uint32_t index) {
    if (index >= list.size()) list.resize(index + 1);
    return list[index];
}

}  // namespace

GlResources::GlResources() {
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlResources::~GlResources() {
    for (uint32_t i = 0; i < meshes_.size(); ++i) clear_mesh(MeshId{i, meshes_[i].generation});
    for (MultimeshMirror& mirror : multimeshes_) release_multimesh(mirror);
    for (TextureMirror& mirror : textures_) {
        if (mirror.id) glDeleteTextures(1, &mirror.id);
    }
    glDeleteTextures(1, &white_);
}

void GlResources::add_surface(MeshId mesh, uint32_t surface, const SurfaceArrays& arrays) {
    MeshMirror& mirror = slot(meshes_, mesh.index);
    if (mirror.generation != mesh.generation) {
        clear_mesh(MeshId{mesh.index, mirror.generation});
        mirror.generation = mesh.generation;
    }
    if (mirror.surfaces.size() <= surface) mirror.surfaces.resize(surface + 1);
    GlSurface& s = mirror.surfaces[surface];
    const std::vector<float> vertices = interleave(arrays);
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    glGenBuffers(1, &s.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    vertex_attributes();
    s.indexed = !arrays.indices.empty();
    if (s.indexed) {
        glGenBuffers(1, &s.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(arrays.indices.size() * sizeof(uint32_t)),
                     arrays.indices.data(), GL_STATIC_DRAW);
        s.count = static_cast<GLsizei>(arrays.indices.size() / 3 * 3);
    } else {
        s.count = static_cast<GLsizei>(arrays.positions.size() / 3 * 3);
    }
    glBindVertexArray(0);
}

void GlResources::clear_mesh(MeshId mesh) {
    if (mesh.index >= meshes_.size() || meshes_[mesh.index].generation != mesh.generation) return;
    for (GlSurface& s : meshes_[mesh.index].surfaces) {
        if (s.vao) glDeleteVertexArrays(1, &s.vao);
        if (s.vbo) glDeleteBuffers(1, &s.vbo);
        if (s.ibo) glDeleteBuffers(1, &s.ibo);
    }
    meshes_[mesh.index].surfaces.clear();
}

const GlSurface* GlResources::surface(MeshId mesh, uint32_t surface) const {
    if (mesh.index >= meshes_.size()) return nullptr;
    const MeshMirror& mirror = meshes_[mesh.index];
    if (mirror.generation != mesh.generation || surface >= mirror.surfaces.size()) return nullptr;
    const GlSurface& s = mirror.surfaces[surface];
    return s.vao ? &s : nullptr;
}

GLuint GlResources::multimesh_vao(const SceneState& state, uint32_t index, uint32_t surface_index) {
    const MultimeshRecord& record = state.multimeshes.at(index);
    const MeshRecord* mesh = state.meshes.get(record.mesh);
    const GlSurface* surface = this->surface(record.mesh, surface_index);
    if (!mesh || !surface) return 0;
    MultimeshMirror& mirror = slot(multimeshes_, index);
    const uint32_t generation = state.multimeshes.id_at(index).generation;
    if (mirror.generation != generation) {
        release_multimesh(mirror);
        mirror.generation = generation;
    }
    if (!mirror.buffer) glGenBuffers(1, &mirror.buffer);
    if (mirror.uploaded_version != record.version) {
        glBindBuffer(GL_ARRAY_BUFFER, mirror.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(record.data.size() * sizeof(float)), record.data.data(),
                     GL_DYNAMIC_DRAW);
        mirror.uploaded_version = record.version;
    }
    if (mirror.mesh != record.mesh || mirror.mesh_version != mesh->version) {
        for (GLuint& vao : mirror.vaos) {
            if (vao) glDeleteVertexArrays(1, &vao);
        }
        mirror.vaos.assign(mesh->surfaces.size(), 0);
        mirror.mesh = record.mesh;
        mirror.mesh_version = mesh->version;
    }
    if (surface_index >= mirror.vaos.size()) return 0;
    if (!mirror.vaos[surface_index]) mirror.vaos[surface_index] = build_instanced_vao(*surface, mirror.buffer);
    return mirror.vaos[surface_index];
}

GLuint GlResources::build_instanced_vao(const GlSurface& surface, GLuint instance_buffer) const {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, surface.vbo);
    vertex_attributes();
    if (surface.indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    for (GLuint k = 0; k < 5; ++k) {
        const GLuint location = 5 + k;
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, MULTIMESH_FLOATS * sizeof(float),
                              reinterpret_cast<const void*>(k * 4 * sizeof(float)));
        glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
    return vao;
}

void GlResources::free_multimesh(MultimeshId multimesh) {
    if (multimesh.index < multimeshes_.size() && multimeshes_[multimesh.index].generation == multimesh.generation) {
        release_multimesh(multimeshes_[multimesh.index]);
    }
}

void GlResources::release_multimesh(MultimeshMirror& mirror) {
    for (GLuint& vao : mirror.vaos) {
        if (vao) glDeleteVertexArrays(1, &vao);
    }
    if (mirror.buffer) glDeleteBuffers(1, &mirror.buffer);
    mirror = MultimeshMirror{};
}

void GlResources::create_texture(TextureId texture, const TextureData& data) {
    TextureMirror& mirror = slot(textures_, texture.index);
    if (mirror.id) glDeleteTextures(1, &mirror.id);
    mirror.generation = texture.generation;
    glGenTextures(1, &mirror.id);
    glBindTexture(GL_TEXTURE_2D, mirror.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool single = data.format == TextureFormat::r8;
    const GLint internal = single ? GL_R8 : (data.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, data.width, data.height, 0, single ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                 data.pixels.data());
    if (data.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint mag = data.filter ? GL_LINEAR : GL_NEAREST;
    const GLint min = data.mipmaps ? (data.filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = data.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (single) {
        // A mask reads as white with its coverage as alpha, whatever the shader samples.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
}

void GlResources::create_lut(TextureId texture, int size, const std::vector<uint8_t>& rgba) {
    TextureMirror& mirror = slot(textures_, texture.index);
    if (mirror.id) glDeleteTextures(1, &mirror.id);
    mirror.generation = texture.generation;
    glGenTextures(1, &mirror.id);
    glBindTexture(GL_TEXTURE_3D, mirror.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, size, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
        glTexParameteri(GL_TEXTURE_3D, wrap, GL_CLAMP_TO_EDGE);
    }
}

void GlResources::free_texture(TextureId texture) {
    if (texture.index >= textures_.size() || textures_[texture.index].generation != texture.generation) return;
    TextureMirror& mirror = textures_[texture.index];
    if (mirror.id) glDeleteTextures(1, &mirror.id);
    mirror = TextureMirror{};
}

GLuint GlResources::texture(TextureId texture) const {
    if (texture.index >= textures_.size() || textures_[texture.index].generation != texture.generation) return 0;
    return textures_[texture.index].id;
}

}  // namespace engine::render
