#pragma once
// GPU copies of meshes, instance buffers and textures, kept by slot index and generation so a
// reused slot never draws an older object's data.

#include <cstdint>
#include <vector>

#include <epoxy/gl.h>

#include "engine/render/gl_vertex_format.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/render/scene_state.h"
#include "engine/render/texture_data.h"

namespace engine::render {

struct GlSurface {
    GLuint vao = 0;        // every attribute the surface has
    GLuint depth_vao = 0;  // positions only (and bones): what depth passes read
    GLuint stream_vao = 0, stream_depth_vao = 0;  // the same, with instances from the stream buffer
    GLuint positions = 0;
    GLuint attributes = 0;
    GLuint ibo = 0;
    GLuint depth_ibo = 0;  // the indices depth passes draw with (`depth_indices`); 0: the surface's own
    VertexLayout layout;
    GLsizei count = 0;   // indices, or vertices when not indexed
    GLenum index_type = GL_UNSIGNED_INT;  // of both index buffers
    bool indexed = false;
};

class GlResources {
public:
    GlResources();
    ~GlResources();
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;

    void add_surface(MeshId mesh, uint32_t surface, const SurfaceArrays& arrays);
    void clear_mesh(MeshId mesh);
    [[nodiscard]] const GlSurface* surface(MeshId mesh, uint32_t surface) const;

    // The vertex array drawing one surface of the multimesh's mesh with its per-instance data
    // (positions only for a depth pass); the instance buffer is uploaded again when the
    // multimesh changed. 0 when unavailable.
    [[nodiscard]] GLuint multimesh_vao(const SceneState& state, uint32_t multimesh, uint32_t surface, bool depth);
    void free_multimesh(MultimeshId multimesh);
    // The vertex array drawing one surface with per-instance data read from `stream` (the
    // instances left by culling), the instance offset set at each draw by
    // `point_instances_at`. 0 when unavailable.
    [[nodiscard]] GLuint stream_vao(MeshId mesh, uint32_t surface, bool depth, GLuint stream);
    static void point_instances_at(GLuint stream, size_t first_instance);

    void create_texture(TextureId texture, const TextureData& data);
    void create_lut(TextureId texture, int size, const std::vector<uint8_t>& rgba);
    // In-place uploads of a texture made by the two above, same size and format.
    void update_texture(TextureId texture, const TextureData& data);
    void update_lut(TextureId texture, int size, const uint8_t* rgba);
    void free_texture(TextureId texture);
    [[nodiscard]] GLuint texture(TextureId texture) const;  // 0 when unknown
    [[nodiscard]] GLuint white_texture() const { return white_; }

private:
    struct MeshMirror {
        uint32_t generation = 0;
        std::vector<GlSurface> surfaces;
    };
    struct MultimeshMirror {
        uint32_t generation = 0;
        uint32_t uploaded_version = 0;
        GLuint buffer = 0;
        MeshId mesh;  // the mesh the vertex arrays were built for
        uint32_t mesh_version = 0;
        std::vector<GLuint> vaos;  // per surface of the mesh, then the depth ones
    };
    struct TextureMirror {
        uint32_t generation = 0;
        GLuint id = 0;
    };

    void release_multimesh(MultimeshMirror& mirror);
    [[nodiscard]] GLuint build_instanced_vao(const GlSurface& surface, GLuint instance_buffer, bool depth) const;

    std::vector<MeshMirror> meshes_;
    std::vector<MultimeshMirror> multimeshes_;
    std::vector<TextureMirror> textures_;
    GLuint white_ = 0;
};

}  // namespace engine::render
