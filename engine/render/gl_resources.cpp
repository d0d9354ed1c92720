/*
 * Keeps the GL copies of meshes, multimeshes and textures, each found by the index of its handle
 * and accepted only if the generation matches, so a stale handle finds nothing. Surfaces are
 * packed into buffers when added, with one vertex array for ordinary drawing and one for depth.
 * Instanced drawing reuses those buffers in further vertex arrays, built on first request, that
 * read per-instance data from a multimesh's own buffer or from a shared stream. Those arrays refer
 * to the mesh's buffers by name, so they are dropped when the mesh is cleared or changes version.
 * All of it, destruction included, needs the GL context to be current.
 */
#include "engine/render/gl_resources.h"

#include <algorithm>

namespace engine::render {
namespace {

// A surface without separate depth indices draws its depth with the ordinary ones.
GLuint element_buffer(const GlSurface& s, bool depth) { return depth && s.depth_ibo ? s.depth_ibo : s.ibo; }

void upload_indices(GLuint& buffer, const std::vector<uint8_t>& bytes) {
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
}

// Returns the entry at `index`, growing the list to reach it: index 5 in a list of two makes it
// six long, with default entries in between. Growing may move the entries, so a reference from an
// earlier call on the same list must not be kept across this one.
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
    // The default minifying filter expects mipmaps; with only level 0 present the texture would be
    // incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlResources::~GlResources() {
    // Each mirror's own generation is passed, since clear_mesh ignores any other.
    for (uint32_t i = 0; i < meshes_.size(); ++i) clear_mesh(MeshId{i, meshes_[i].generation});
    for (MultimeshMirror& mirror : multimeshes_) release_multimesh(mirror);
    for (TextureMirror& mirror : textures_) {
        if (mirror.id) glDeleteTextures(1, &mirror.id);
    }
    glDeleteTextures(1, &white_);
}

void GlResources::add_surface(MeshId mesh, uint32_t surface, const SurfaceArrays& arrays) {
    MeshMirror& mirror = slot(meshes_, mesh.index);
    // Another generation means the index now belongs to a different mesh. The old surfaces are
    // freed under the old generation, the only one clear_mesh accepts for them, before the new one
    // is recorded.
    if (mirror.generation != mesh.generation) {
        clear_mesh(MeshId{mesh.index, mirror.generation});
        mirror.generation = mesh.generation;
    }
    // Surfaces may arrive in any order. A gap keeps a zero vertex array, which surface() reports
    // as missing.
    if (mirror.surfaces.size() <= surface) mirror.surfaces.resize(surface + 1);
    GlSurface& s = mirror.surfaces[surface];
    const PackedVertices packed = pack_vertices(arrays);
    s.layout = packed.layout;
    glGenBuffers(1, &s.positions);
    glBindBuffer(GL_ARRAY_BUFFER, s.positions);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.positions.size() * sizeof(float)),
                 packed.positions.data(), GL_STATIC_DRAW);
    // Positions have a buffer to themselves; a surface with nothing else leaves the attribute
    // buffer at 0.
    if (!packed.attributes.empty()) {
        glGenBuffers(1, &s.attributes);
        glBindBuffer(GL_ARRAY_BUFFER, s.attributes);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.attributes.size()), packed.attributes.data(),
                     GL_STATIC_DRAW);
    }
    s.indexed = !packed.indices.empty();
    if (s.indexed) {
        // The depth indices are never past the surface's own, so the same type holds them.
        s.index_type = index_type(packed.indices);
        upload_indices(s.ibo, pack_indices(packed.indices, s.index_type));
        // Rounded down to whole triangles: 8 indices draw as 6.
        s.count = static_cast<GLsizei>(packed.indices.size() / 3 * 3);
        const std::vector<uint32_t> depth = depth_indices(packed);
        // When there are none, `depth_ibo` is left alone and element_buffer chooses the ordinary
        // indices.
        if (!depth.empty()) upload_indices(s.depth_ibo, pack_indices(depth, s.index_type));
    } else {
        s.count = static_cast<GLsizei>(arrays.positions.size() / 3 * 3);
    }
    for (const bool depth : {false, true}) {
        GLuint& vao = depth ? s.depth_vao : s.vao;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        bind_vertex_streams(s.layout, s.positions, s.attributes, depth);
        // The index buffer binding is part of the vertex array's state, so it has to be made while
        // that array is bound, whatever was bound during the upload.
        if (s.indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element_buffer(s, depth));
    }
    // Unbound so that a later index buffer binding cannot alter this surface's array.
    glBindVertexArray(0);
}

// Does nothing for an unknown or outdated handle. The mirror keeps its generation but has no
// surfaces left, so surface() returns null for the same handle until some are added again.
void GlResources::clear_mesh(MeshId mesh) {
    if (mesh.index >= meshes_.size() || meshes_[mesh.index].generation != mesh.generation) return;
    for (GlSurface& s : meshes_[mesh.index].surfaces) {
        // The stream arrays go too: they were built over the buffers deleted below.
        for (GLuint* vao : {&s.vao, &s.depth_vao, &s.stream_vao, &s.stream_depth_vao}) {
            if (*vao) glDeleteVertexArrays(1, vao);
        }
        for (GLuint* buffer : {&s.positions, &s.attributes, &s.ibo, &s.depth_ibo}) {
            if (*buffer) glDeleteBuffers(1, buffer);
        }
    }
    meshes_[mesh.index].surfaces.clear();
}

// The pointer lasts only until the mesh is cleared or either list grows; callers should look it up
// again rather than store it.
const GlSurface* GlResources::surface(MeshId mesh, uint32_t surface) const {
    if (mesh.index >= meshes_.size()) return nullptr;
    const MeshMirror& mirror = meshes_[mesh.index];
    if (mirror.generation != mesh.generation || surface >= mirror.surfaces.size()) return nullptr;
    const GlSurface& s = mirror.surfaces[surface];
    return s.vao ? &s : nullptr;
}

// Brings the GL copy up to date with the record, then returns the vertex array for one surface, or
// 0 if the mesh or surface is not there. The steps run in order: owner, instance data, mesh, then
// the array itself.
GLuint GlResources::multimesh_vao(const SceneState& state, uint32_t index, uint32_t surface_index, bool depth) {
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
    // New data goes into the same buffer object, so vertex arrays already built on it stay valid
    // and need no rebuilding.
    if (mirror.uploaded_version != record.version) {
        glBindBuffer(GL_ARRAY_BUFFER, mirror.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(record.data.size() * sizeof(float)), record.data.data(),
                     GL_DYNAMIC_DRAW);
        mirror.uploaded_version = record.version;
    }
    // The arrays point into one mesh's buffers. A different mesh, or a new version of the same
    // one, makes them all obsolete; they are rebuilt as they are asked for.
    if (mirror.mesh != record.mesh || mirror.mesh_version != mesh->version) {
        for (GLuint& vao : mirror.vaos) {
            if (vao) glDeleteVertexArrays(1, &vao);
        }
        mirror.vaos.assign(mesh->surfaces.size() * 2, 0);
        mirror.mesh = record.mesh;
        mirror.mesh_version = mesh->version;
    }
    // Ordinary arrays come first, then the depth ones: with three surfaces, surface 1 is at 1 for
    // ordinary drawing and at 4 for depth.
    const size_t slot_index = surface_index + (depth ? mesh->surfaces.size() : 0);
    if (slot_index >= mirror.vaos.size()) return 0;
    if (!mirror.vaos[slot_index]) mirror.vaos[slot_index] = build_instanced_vao(*surface, mirror.buffer, depth);
    return mirror.vaos[slot_index];
}

GLuint GlResources::build_instanced_vao(const GlSurface& surface, GLuint instance_buffer, bool depth) const {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    bind_vertex_streams(surface.layout, surface.positions, surface.attributes, depth);
    if (surface.indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element_buffer(surface, depth));
    // glVertexAttribPointer records whichever array buffer is bound when it is called, so the
    // instance buffer is bound after the vertex streams and before the loop.
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    // Each instance supplies five consecutive vec4 attributes, sixteen bytes apart: the third (k =
    // 2) starts at byte 32 of the instance.
    for (GLuint k = 0; k < 5; ++k) {
        const GLuint location = ATTRIB_INSTANCE + k;
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, MULTIMESH_FLOATS * sizeof(float),
                              reinterpret_cast<const void*>(k * 4 * sizeof(float)));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
    return vao;
}

// The array is built once per surface and pass, so `stream` matters only on the first call. To
// read another buffer or another starting instance, bind the array and call point_instances_at.
GLuint GlResources::stream_vao(MeshId mesh, uint32_t surface_index, bool depth, GLuint stream) {
    if (!surface(mesh, surface_index)) return 0;
    GlSurface& s = meshes_[mesh.index].surfaces[surface_index];
    GLuint& vao = depth ? s.stream_depth_vao : s.stream_vao;
    if (!vao) vao = build_instanced_vao(s, stream, depth);
    return vao;
}

// Acts on the vertex array currently bound, which must be one made by build_instanced_vao: only
// the pointers change, while the enabled attributes and divisors stay as set there.
void GlResources::point_instances_at(GLuint stream, size_t first_instance) {
    glBindBuffer(GL_ARRAY_BUFFER, stream);
    // Byte offset of the first instance to read. Instance 0 of the next draw then takes its data
    // from `first_instance` in the stream.
    const size_t base = first_instance * MULTIMESH_FLOATS * sizeof(float);
    for (GLuint k = 0; k < 5; ++k) {
        glVertexAttribPointer(ATTRIB_INSTANCE + k, 4, GL_FLOAT, GL_FALSE, MULTIMESH_FLOATS * sizeof(float),
                              reinterpret_cast<const void*>(base + k * 4 * sizeof(float)));
    }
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
    // Resetting the mirror forgets the deleted names, so releasing it twice deletes nothing the
    // second time.
    mirror = MultimeshMirror{};
}

// Creating over an index already in use deletes the texture held there, so GL names obtained
// earlier through texture() must not be kept.
void GlResources::create_texture(TextureId texture, const TextureData& data) {
    TextureMirror& mirror = slot(textures_, texture.index);
    if (mirror.id) glDeleteTextures(1, &mirror.id);
    mirror.generation = texture.generation;
    glGenTextures(1, &mirror.id);
    glBindTexture(GL_TEXTURE_2D, mirror.id);
    // Rows are tightly packed. With the default alignment of 4, a one-channel image 5 texels wide
    // would be read as 8 bytes a row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool single = data.format == TextureFormat::r8;
    // The sRGB flag counts only for four-channel images; a single channel is stored as it is.
    const GLint internal = single ? GL_R8 : (data.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, data.width, data.height, 0, single ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                 data.pixels.data());
    if (data.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint mag = data.filter ? GL_LINEAR : GL_NEAREST;
    // Without mipmaps the minifying filter must not ask for any, or the texture is incomplete; it
    // then equals the magnifying one.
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

// Lookup tables share the list of 2D textures, so the handle does not tell the two apart: the
// caller has to bind a table as GL_TEXTURE_3D and update it with update_lut. `rgba` must hold size
// cubed times 4 bytes, 16384 for a size of 16.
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
        // Clamped on all three axes, so that filtering at the edge of the table does not mix in
        // colours from the opposite side.
        glTexParameteri(GL_TEXTURE_3D, wrap, GL_CLAMP_TO_EDGE);
    }
}

// Overwrites the texels in place and keeps the GL name, filters and wrapping. Storage is not
// reallocated, so the image must fit the size given at creation and keep its format. A stale
// handle is ignored.
void GlResources::update_texture(TextureId texture, const TextureData& data) {
    const GLuint id = this->texture(texture);
    if (!id) return;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool single = data.format == TextureFormat::r8;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, data.width, data.height, single ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                    data.pixels.data());
    // Only level 0 was written; the smaller levels would still show the previous image.
    if (data.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
}

// `size` should be the one the table was created with, and `rgba` must point to size cubed times 4
// bytes, as nothing here can check its length.
void GlResources::update_lut(TextureId texture, int size, const uint8_t* rgba) {
    const GLuint id = this->texture(texture);
    if (!id) return;
    glBindTexture(GL_TEXTURE_3D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, size, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// The generation test keeps a late call with an old handle from deleting the texture that has
// since taken its index.
void GlResources::free_texture(TextureId texture) {
    if (texture.index >= textures_.size() || textures_[texture.index].generation != texture.generation) return;
    TextureMirror& mirror = textures_[texture.index];
    if (mirror.id) glDeleteTextures(1, &mirror.id);
    mirror = TextureMirror{};
}

// Returns 0 for an unknown or outdated handle, which callers treat as having no texture. The name
// stays owned here.
GLuint GlResources::texture(TextureId texture) const {
    if (texture.index >= textures_.size() || textures_[texture.index].generation != texture.generation) return 0;
    return textures_[texture.index].id;
}

}  // namespace engine::render
