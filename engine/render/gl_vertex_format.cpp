/*
 * Turns a surface's separate arrays into compact GPU streams and describes those streams to GL.
 * Packing first picks an encoding per attribute, then writes the vertices interleaved, and finally
 * merges those whose bytes match. The resulting layout is the contract between packing and
 * binding: both walk the attributes in the same order (normal, colour, UV, UV2, custom, bones,
 * weights), so a change to one needs the same change in the other. Index helpers then derive a
 * position-only index list for depth and choose the element width.
 */
#include "engine/render/gl_vertex_format.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/packing.hpp>

namespace engine::render {
namespace {

// Texture coordinates beyond this magnitude keep full floats.
constexpr float HALF_UV_LIMIT = 1.0f;

// Must match what the put functions write and what encoded describes. A snorm10 normal is one
// 32-bit word whatever the component count. With the counts used here every size is a multiple of
// four, which hash_words needs to cover a whole vertex.
uint32_t bytes_of(Encoding e, int components) {
    switch (e) {
    case Encoding::none: return 0;
    case Encoding::unorm8: return static_cast<uint32_t>(components);
    case Encoding::snorm10: return 4;
    case Encoding::half: return 2u * static_cast<uint32_t>(components);
    case Encoding::full: return 4u * static_cast<uint32_t>(components);
    }
    return 0;
}

// One encoding serves the whole surface, so a single coordinate of 1.5 moves every vertex from 4
// to 8 bytes. An array shorter than the vertex count is treated as absent.
Encoding uv_encoding(const std::vector<glm::vec2>& uvs, size_t n) {
    if (uvs.size() < n || n == 0) return Encoding::none;
    for (size_t i = 0; i < n; ++i) {
        if (std::abs(uvs[i].x) > HALF_UV_LIMIT || std::abs(uvs[i].y) > HALF_UV_LIMIT) return Encoding::full;
    }
    return Encoding::half;
}

// Eight-bit storage would clamp values outside 0..1, so one such component switches the whole
// surface to half floats, 8 bytes per colour instead of 4.
Encoding color_encoding(const std::vector<glm::vec4>& colors, size_t n) {
    if (colors.size() < n || n == 0) return Encoding::none;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec4 c = colors[i];
        if (glm::any(glm::lessThan(c, glm::vec4(0.0f))) || glm::any(glm::greaterThan(c, glm::vec4(1.0f)))) {
            return Encoding::half;
        }
    }
    return Encoding::unorm8;
}

// Copies the raw bytes and advances the cursor, so successive calls lay attributes end to end
// without needing aligned addresses.
template <typename T>
void put(uint8_t*& at, T value) {
    std::memcpy(at, &value, sizeof(T));
    at += sizeof(T);
}

void put_uv(uint8_t*& at, Encoding e, glm::vec2 uv) {
    if (e == Encoding::half) put(at, glm::packHalf2x16(uv));
    else if (e == Encoding::full) put(at, uv);
}

void put_color(uint8_t*& at, Encoding e, glm::vec4 c) {
    if (e == Encoding::unorm8) put(at, glm::packUnorm4x8(c));
    else if (e == Encoding::half) put(at, glm::packHalf4x16(c));
}

// Writes 12 bytes, four for the indices and eight for the weights, the amount pack_vertices adds
// to the stride. Indices above 255 are stored as 255.
void put_bones(uint8_t*& at, glm::uvec4 bones, glm::vec4 weights) {
    for (int k = 0; k < 4; ++k) put(at, static_cast<uint8_t>(std::min(bones[k], 255u)));
    // Weights are stored as they come: the vertex stage divides by their sum.
    put(at, glm::packUnorm4x16(glm::clamp(weights, 0.0f, 1.0f)));
}

// GL records the buffer bound to GL_ARRAY_BUFFER at this call, so the right stream must be bound
// first; the offset counts bytes from that buffer's start.
void attribute(GLuint location, GLint size, GLenum type, GLboolean normalized, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
}

void encoded(GLuint location, Encoding e, int components, GLsizei stride, size_t& offset) {
    if (e == Encoding::none) {
        // With its array off, the attribute reads the current constant value. The offset stays put
        // because the stream holds no bytes for it.
        glDisableVertexAttribArray(location);
        return;
    }
    switch (e) {
    case Encoding::unorm8: attribute(location, components, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
    // GL requires a size of 4 for this packed type, even though the normal uses three components.
    case Encoding::snorm10: attribute(location, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, offset); break;
    case Encoding::half: attribute(location, components, GL_HALF_FLOAT, GL_FALSE, stride, offset); break;
    default: attribute(location, components, GL_FLOAT, GL_FALSE, stride, offset); break;
    }
    offset += bytes_of(e, components);
}


constexpr size_t POSITION_BYTES = 3 * sizeof(float);

// Folds `bytes` (a multiple of four long) into `h`.
uint64_t hash_words(uint64_t h, const void* bytes, size_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    for (size_t b = 0; b + 4 <= size; b += 4) {
        uint32_t word = 0;
        std::memcpy(&word, at + b, 4);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        // Brings high bits down, since the table lookup uses only the low bits of the hash.
        h ^= h >> 29;
    }
    return h;
}

// For each of `n` items, the first one equal to it (`same(earlier, later)`, with equal items
// hashing alike); `distinct` is set to the number of different ones.
template <typename Hash, typename Same>
std::vector<uint32_t> first_of_each(size_t n, size_t& distinct, const Hash& hash, const Same& same) {
    // Open addressing, at most half full.
    size_t size = 1;
    while (size < 2 * n) size <<= 1;
    // The size is a power of two so that a mask can replace the modulo: 24 items need at least 48
    // slots and get 64. The spare slots guarantee that each probe meets an empty one and ends.
    std::vector<uint32_t> table(size, UINT32_MAX);
    std::vector<uint32_t> first(n);
    distinct = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Probes linearly, wrapping at the end. Items arrive in index order and only the first of
        // each kind is stored, so a match always yields the lowest index.
        for (size_t h = hash(i) & (size - 1);; h = (h + 1) & (size - 1)) {
            const uint32_t at = table[h];
            if (at == UINT32_MAX) {
                table[h] = i;
                first[i] = i;
                ++distinct;
                break;
            }
            if (same(at, i)) {
                first[i] = at;
                break;
            }
        }
    }
    return first;
}

// Keeps one of each set of vertices packed the same (position and attributes together) and
// gives `out` the triangles over them: `indices` when the surface has some, else its first
// `n / 3 * 3` vertices in order, unless the indices would cost more than the vertices spared.
void weld(PackedVertices& out, const std::vector<uint32_t>& indices) {
    const size_t n = out.positions.size() / 3;
    const size_t stride = out.layout.stride;
    const float* positions = out.positions.data();
    const uint8_t* attributes = out.attributes.data();
    size_t distinct = 0;
    const std::vector<uint32_t> first = first_of_each(
        n, distinct,
        [&](uint32_t i) {
            return hash_words(hash_words(0, positions + 3 * size_t{i}, POSITION_BYTES), attributes + i * stride, stride);
        },
        [&](uint32_t a, uint32_t b) {
            // Compares bits rather than values, so 0.0 and -0.0 stay separate vertices. The stride
            // test skips the comparison when there are no attribute bytes.
            return std::memcmp(positions + 3 * size_t{a}, positions + 3 * size_t{b}, POSITION_BYTES) == 0 &&
                   (stride == 0 || std::memcmp(attributes + a * stride, attributes + b * stride, stride) == 0);
        });
    const bool indexed = !indices.empty();
    // Nothing repeats, so the vertices stay as they are, and a surface without indices stays that
    // way.
    if (distinct == n) {
        out.indices = indices;
        return;
    }
    const size_t drawn = n / 3 * 3;
    if (!indexed) {
        // Up to 65536 distinct vertices fit 16-bit indices, the highest being 65535. For example,
        // 36 vertices with 24 distinct and a stride of 8 spare 12 * 20 = 240 bytes for 72 bytes of
        // indices, so they are welded.
        const size_t index_bytes = distinct <= size_t{UINT16_MAX} + 1 ? sizeof(uint16_t) : sizeof(uint32_t);
        if ((n - distinct) * (POSITION_BYTES + stride) <= drawn * index_bytes) return;
    }
    std::vector<uint32_t> remap(n);
    uint32_t next = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (first[i] != i) {
            // The first occurrence has a lower index, so its new place is already known. With
            // first = {0, 1, 0, 3}, remap becomes {0, 1, 0, 2}.
            remap[i] = remap[first[i]];
            continue;
        }
        remap[i] = next;
        // A kept vertex only ever moves down, over one already read.
        if (next != i) {
            std::memmove(&out.positions[3 * size_t{next}], &out.positions[3 * size_t{i}], POSITION_BYTES);
            if (stride > 0) std::memmove(&out.attributes[next * stride], &out.attributes[i * stride], stride);
        }
        ++next;
    }
    out.positions.resize(3 * size_t{next});
    out.attributes.resize(next * stride);
    if (indexed) {
        out.indices.resize(indices.size());
        for (size_t k = 0; k < indices.size(); ++k) {
            const uint32_t i = indices[k];
            // An out-of-range index keeps its distance past the end: with 10 vertices reduced to
            // 7, index 12 becomes 9.
            out.indices[k] = i < n ? remap[i] : static_cast<uint32_t>(i - n + next);
        }
    } else {
        // Leftover vertices that form no full triangle get no index: 7 vertices give 6 indices.
        out.indices.assign(remap.begin(), remap.begin() + static_cast<std::ptrdiff_t>(drawn));
    }
}

}  // namespace

// The layout has to be settled before writing, because the stride sizes the buffer. Surplus
// normals, colours, UVs, bones and weights are ignored, but custom values count only if there is
// exactly one per vertex.
PackedVertices pack_vertices(const SurfaceArrays& a) {
    PackedVertices out;
    const size_t n = a.positions.size();
    VertexLayout& l = out.layout;
    l.normal = a.normals.size() >= n && n > 0 ? Encoding::snorm10 : Encoding::none;
    l.color = color_encoding(a.colors, n);
    l.uv = uv_encoding(a.uvs, n);
    l.uv2 = uv_encoding(a.uv2s, n);
    l.custom = n > 0 && a.custom.size() == n ? Encoding::full : Encoding::none;
    l.skinned = n > 0 && a.bones.size() >= n && a.weights.size() >= n;
    // A normal, an 8-bit colour and half-float UVs make 4 + 4 + 4 = 12 bytes; skinning brings that
    // to 24.
    l.stride = bytes_of(l.normal, 3) + bytes_of(l.color, 4) + bytes_of(l.uv, 2) + bytes_of(l.uv2, 2) +
               bytes_of(l.custom, 4) + (l.skinned ? 12u : 0u);
    out.positions.resize(n * 3);
    std::memcpy(out.positions.data(), a.positions.data(), n * sizeof(glm::vec3));
    out.attributes.resize(n * l.stride);
    uint8_t* at = out.attributes.data();
    for (size_t i = 0; i < n && l.stride > 0; ++i) {
        if (l.normal != Encoding::none) {
            const glm::vec3 v = a.normals[i];
            const float len = glm::length(v);
            // A zero-length normal is stored as zero, avoiding a division that would give NaN.
            put(at, glm::packSnorm3x10_1x2(glm::vec4(len > 0.0f ? v / len : v, 0.0f)));
        }
        if (l.color != Encoding::none) put_color(at, l.color, a.colors[i]);
        if (l.uv != Encoding::none) put_uv(at, l.uv, a.uvs[i]);
        if (l.uv2 != Encoding::none) put_uv(at, l.uv2, a.uv2s[i]);
        if (l.custom != Encoding::none) put(at, a.custom[i]);
        if (l.skinned) put_bones(at, a.bones[i], a.weights[i]);
    }
    // Runs last because it compares packed bytes, so vertices that differed only by precision lost
    // in packing merge too.
    weld(out, a.indices);
    return out;
}

std::vector<uint32_t> depth_indices(const PackedVertices& packed) {
    const size_t n = packed.positions.size() / 3;
    if (packed.indices.empty() || packed.layout.skinned || n < 4) return {};
    const float* positions = packed.positions.data();
    size_t corners = 0;
    const std::vector<uint32_t> first = first_of_each(
        n, corners, [&](uint32_t i) { return hash_words(0, positions + 3 * size_t{i}, POSITION_BYTES); },
        [&](uint32_t a, uint32_t b) {
            return std::memcmp(positions + 3 * size_t{a}, positions + 3 * size_t{b}, POSITION_BYTES) == 0;
        });
    // With 24 vertices, 18 corners still pass (72 is not above 72) while 19 give an empty result.
    if (4 * corners > 3 * n) return {};
    std::vector<uint32_t> out(packed.indices.size());
    for (size_t k = 0; k < out.size(); ++k) {
        const uint32_t i = packed.indices[k];
        // The result indexes the same position buffer, which is not compacted; out-of-range
        // indices pass through unchanged.
        out[k] = i < n ? first[i] : i;
    }
    return out;
}

// An empty list yields the 16-bit type.
GLenum index_type(const std::vector<uint32_t>& indices) {
    const bool narrow = std::all_of(indices.begin(), indices.end(), [](uint32_t i) { return i <= UINT16_MAX; });
    return narrow ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
}

// The type should come from index_type for the same list, as the 16-bit path simply truncates:
// 65540 would turn into 4.
std::vector<uint8_t> pack_indices(const std::vector<uint32_t>& indices, GLenum type) {
    std::vector<uint8_t> out;
    if (type == GL_UNSIGNED_SHORT) {
        out.resize(indices.size() * sizeof(uint16_t));
        uint8_t* at = out.data();
        for (const uint32_t i : indices) put(at, static_cast<uint16_t>(i));
    } else {
        out.resize(indices.size() * sizeof(uint32_t));
        std::memcpy(out.data(), indices.data(), out.size());
    }
    return out;
}

void bind_vertex_streams(const VertexLayout& l, GLuint position_buffer, GLuint attribute_buffer, bool positions_only) {
    glBindBuffer(GL_ARRAY_BUFFER, position_buffer);
    attribute(ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), 0);
    // Unskinned depth drawing needs nothing more, so the attribute buffer is not touched and the
    // other arrays keep their state.
    if (positions_only && !l.skinned) return;
    glBindBuffer(GL_ARRAY_BUFFER, attribute_buffer);
    const auto stride = static_cast<GLsizei>(l.stride);
    size_t offset = 0;
    // A skinned surface needs its bones even for depth; everything else only for colour.
    const auto skip = [&](Encoding e, int components) {
        // Advances past an attribute without enabling it, so that the bones are found at the right
        // offset; absent attributes add zero.
        offset += bytes_of(e, components);
    };
    if (positions_only) {
        skip(l.normal, 3);
        skip(l.color, 4);
        skip(l.uv, 2);
        skip(l.uv2, 2);
        skip(l.custom, 4);
    } else {
        encoded(ATTRIB_NORMAL, l.normal, 3, stride, offset);
        encoded(ATTRIB_COLOR, l.color, 4, stride, offset);
        encoded(ATTRIB_UV, l.uv, 2, stride, offset);
        encoded(ATTRIB_UV2, l.uv2, 2, stride, offset);
        encoded(ATTRIB_CUSTOM, l.custom, 4, stride, offset);
    }
    if (l.skinned) {
        glEnableVertexAttribArray(ATTRIB_BONES);
        // The integer variant hands the shader whole bone numbers instead of converting them to
        // floats. The weights follow the four index bytes.
        glVertexAttribIPointer(ATTRIB_BONES, 4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offset));
        attribute(ATTRIB_WEIGHTS, 4, GL_UNSIGNED_SHORT, GL_TRUE, stride, offset + 4);
    }
}

// These constants are context state, not part of a vertex array, and apply wherever an attribute's
// array is disabled.
void set_missing_attribute_defaults() {
    glVertexAttrib4f(ATTRIB_NORMAL, 0, 1, 0, 0);
    glVertexAttrib4f(ATTRIB_COLOR, 1, 1, 1, 1);
    glVertexAttrib4f(ATTRIB_UV, 0, 0, 0, 0);
    glVertexAttrib4f(ATTRIB_UV2, 0, 0, 0, 0);
    glVertexAttrib4f(ATTRIB_INSTANCE + 0, 1, 0, 0, 0);
    glVertexAttrib4f(ATTRIB_INSTANCE + 1, 0, 1, 0, 0);
    glVertexAttrib4f(ATTRIB_INSTANCE + 2, 0, 0, 1, 0);
    glVertexAttrib4f(ATTRIB_INSTANCE + 3, 1, 1, 1, 1);
    glVertexAttrib4f(ATTRIB_INSTANCE + 4, 0, 0, 0, 0);
    glVertexAttribI4ui(ATTRIB_BONES, 0, 0, 0, 0);
    // A first weight of 1 keeps the sum non-zero for the vertex stage's division.
    glVertexAttrib4f(ATTRIB_WEIGHTS, 1, 0, 0, 0);
    glVertexAttrib4f(ATTRIB_CUSTOM, 0, 0, 0, 0);
}

}  // namespace engine::render
