#pragma once
// How a surface's vertices sit in GPU memory: positions alone in one buffer (what depth and
// shadow passes read), the other attributes packed and interleaved in a second one, and only
// the attributes the surface has. Normals are 10-bit signed, colours 8-bit unless they leave
// 0..1, texture coordinates half floats while they stay within -1..1 (a 2048-texel map keeps
// its texel precision there). Custom values stay full floats: materials pack integers of up
// to five digits with decimals into them (3630.0 or 9999.0; a half float holds integers exactly
// only up to 2048) and lengths of tens of metres whose centimetres count. An attribute the
// surface lacks takes no byte in the stream and reads a constant instead
// (`set_missing_attribute_defaults`). Vertices that come out the same once packed are kept once.

#include <cstdint>
#include <vector>

#include <epoxy/gl.h>

#include "engine/render/mesh_arrays.h"

namespace engine::render {

// Attribute locations shared by every scene program.
constexpr GLuint ATTRIB_POSITION = 0;
constexpr GLuint ATTRIB_NORMAL = 1;
constexpr GLuint ATTRIB_COLOR = 2;
constexpr GLuint ATTRIB_UV = 3;
constexpr GLuint ATTRIB_UV2 = 4;
constexpr GLuint ATTRIB_INSTANCE = 5;   // five vec4: three transform rows, colour, custom data
constexpr GLuint ATTRIB_BONES = 10;     // four bone indices (skinned surfaces)
constexpr GLuint ATTRIB_WEIGHTS = 11;   // four bone weights (skinned surfaces)
constexpr GLuint ATTRIB_CUSTOM = 12;    // four custom reals per vertex (CUSTOM0 in material code)

enum class Encoding : uint8_t { none, unorm8, snorm10, half, full };

struct VertexLayout {
    Encoding normal = Encoding::none;
    Encoding color = Encoding::none;
    Encoding uv = Encoding::none;
    Encoding uv2 = Encoding::none;
    Encoding custom = Encoding::none;  // full, or none
    bool skinned = false;         // bone indices (4 x u8) and weights (4 x unorm8)
    uint32_t stride = 0;          // bytes of one vertex in the attribute buffer; 0: no buffer
};

struct PackedVertices {
    VertexLayout layout;
    std::vector<float> positions;      // 3 per vertex
    std::vector<uint8_t> attributes;   // layout.stride per vertex
    std::vector<uint32_t> indices;     // the triangles; empty: the vertices in order, three by three
};

// The surface's vertices packed, each vertex whose packed position and attributes repeat an
// earlier one's bit for bit dropped and its indices pointed at the earlier one: the vertex stage
// is fed the same values for the same triangles in the same order, so the picture is the same.
// A surface without indices gets some where that makes it smaller. An index past the vertices
// stays past them.
[[nodiscard]] PackedVertices pack_vertices(const SurfaceArrays& arrays);

// The indices a depth pass draws with: each vertex replaced by the first one holding the same
// position, bit for bit, so that the vertex cache shades a corner once rather than once per
// face meeting there (a box's 24 vertices are 8 corners). The triangles and their order are the
// surface's own, so the depths come out the same. Empty where that would spare less than a
// quarter of the vertices, or where the surface is skinned (its corners may move apart) or not
// indexed.
[[nodiscard]] std::vector<uint32_t> depth_indices(const PackedVertices& packed);

// The narrowest type that holds every index: GL_UNSIGNED_SHORT or GL_UNSIGNED_INT.
[[nodiscard]] GLenum index_type(const std::vector<uint32_t>& indices);
// The indices as an element buffer of that type holds them.
[[nodiscard]] std::vector<uint8_t> pack_indices(const std::vector<uint32_t>& indices, GLenum type);

// Binds the position stream (and, unless `positions_only`, the attribute stream) to the vertex
// array currently bound.
void bind_vertex_streams(const VertexLayout& layout, GLuint position_buffer, GLuint attribute_buffer,
                         bool positions_only);
// The values that attributes missing from a surface read: normal up, white, zero coordinates,
// identity instance, no bones, custom values (0, 0, 0, 0).
void set_missing_attribute_defaults();

}  // namespace engine::render
