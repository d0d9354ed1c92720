/*
 * Builds a quantized Bullet search tree over a triangle mesh, turns it into bytes, and reads such
 * bytes back without a new build. A built tree is a heap object of its own, while one read back is
 * an object inside an aligned buffer; MeshTree holds either kind. The bytes are a fixed header
 * followed by Bullet's image, and the header is matched against the running library and the mesh
 * before the image is copied. The tree read back is then checked node by node, and only after that
 * does the mesh receive it.
 */
#include "engine/physics/mesh_tree.h"

#include <cmath>
#include <cstring>

namespace engine::physics {
namespace {

// What the bytes begin with: a small header of ours, then Bullet's in-place image of the tree.
constexpr std::uint32_t MAGIC = 0x31485642;  // "BVH1"
// Copied to and from the bytes as raw memory, so the field order is the stored format: eight
// 4-byte fields give 32 bytes with no padding.
struct StoredHeader {
    std::uint32_t magic = MAGIC;
    std::uint32_t bullet_version = 0;     // the image is Bullet's own layout: same version and
    std::uint32_t object_size = 0;        // same object size (precision, alignment) only
    std::uint32_t triangles = 0;          // the mesh it was built over
    std::uint32_t vertices = 0;
    std::uint32_t nodes = 0;
    std::uint32_t subtrees = 0;
    std::uint32_t image_size = 0;
};
static_assert(sizeof(StoredHeader) == 32);

// Leaves name one part (the mesh is one Bullet part) and a triangle after the part bits.
constexpr int PART_SHIFT = 31 - MAX_NUM_PARTS_IN_BITS;
// With Bullet's 10 part bits the shift is 21 and the mask 0x1FFFFF, so a leaf can name triangles 0
// to 2097151.
constexpr std::uint32_t TRIANGLE_MASK = (1u << PART_SHIFT) - 1u;

// Works in 64 bits because the counts may come straight from a stored header: a 32-bit product
// could wrap round and match a small image by accident.
std::uint64_t image_size_of(std::uint64_t nodes, std::uint64_t subtrees) {
    return sizeof(btQuantizedBvh) + btQuantizedBvh::getAlignmentSerializationPadding() +
           subtrees * sizeof(btBvhSubtreeInfo) + nodes * sizeof(btQuantizedBvhNode);
}

std::uint32_t triangle_count(const TriangleMesh& mesh) { return static_cast<std::uint32_t>(mesh.indices.size() / 3); }

// Every walk Bullet makes stays inside the tree and every leaf names a triangle of the mesh.
bool tree_fits(btQuantizedBvh& bvh, const StoredHeader& h) {
    if (!bvh.isQuantized()) return false;
    QuantizedNodeArray& nodes = bvh.getQuantizedNodeArray();
    BvhSubtreeInfoArray& subtrees = bvh.getSubtreeInfoArray();
    if (nodes.size() < 0 || static_cast<std::uint32_t>(nodes.size()) != h.nodes) return false;
    if (subtrees.size() < 0 || static_cast<std::uint32_t>(subtrees.size()) != h.subtrees) return false;
    const auto count = static_cast<std::int64_t>(h.nodes);
    for (std::int64_t i = 0; i < count; ++i) {
        const int value = nodes[static_cast<int>(i)].m_escapeIndexOrTriangleIndex;
        if (value >= 0) {
            // Zero or more marks a leaf. Its part bits must be zero, as part 0 is the only one,
            // and the rest must index a triangle of the mesh.
            if ((value >> PART_SHIFT) != 0 || (static_cast<std::uint32_t>(value) & TRIANGLE_MASK) >= h.triangles) return false;
        } else {
            // A negative value marks an inner node and tells how many nodes to skip when its box
            // is missed. With 8 nodes, node 5 holding -3 leads to 8, the end of the walk, and
            // passes; -4 would lead to 9 and is refused. Widening before the negation keeps the
            // lowest int from overflowing.
            const std::int64_t escape = -static_cast<std::int64_t>(value);
            if (i + escape > count) return false;
        }
    }
    for (int i = 0; i < subtrees.size(); ++i) {
        const btBvhSubtreeInfo& s = subtrees[i];
        // A subtree is a run of nodes walked by itself, so the whole run must lie in the node
        // array: with 8 nodes, root 6 and size 2 fit, size 3 does not.
        if (s.m_rootNodeIndex < 0 || s.m_subtreeSize < 1 ||
            static_cast<std::int64_t>(s.m_rootNodeIndex) + s.m_subtreeSize > count) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Memory from btAlignedAlloc has to go back through btAlignedFree; a plain array delete would not
// match it.
void MeshTree::AlignedFree::operator()(unsigned char* p) const { btAlignedFree(p); }

MeshTree::~MeshTree() {
    // The object read back lives inside `stored`: end it without freeing it.
    if (in_place) in_place->~btQuantizedBvh();
}

bool mesh_is_usable(const TriangleMesh& mesh) {
    if (mesh.indices.empty() || mesh.indices.size() % 3 != 0) return false;
    for (const std::uint32_t index : mesh.indices) {
        if (index >= mesh.vertices.size()) return false;
    }
    for (const glm::vec3& v : mesh.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
    // Bullet takes the vertex count as an int.
    return mesh.vertices.size() < 0x7FFFFFFFu;
}

// The part points into the mesh's arrays, so they must not be freed or reallocated while Bullet
// still reads through it.
btIndexedMesh indexed_mesh(const TriangleMesh& mesh) {
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(mesh.indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
    part.m_triangleIndexStride = 3 * static_cast<int>(sizeof(std::uint32_t));
    part.m_numVertices = static_cast<int>(mesh.vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
    part.m_vertexStride = static_cast<int>(sizeof(glm::vec3));
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    return part;
}

void prepare_mesh_tree(TriangleMesh& mesh) {
    if (!mesh_is_usable(mesh)) return;
    btTriangleIndexVertexArray interface;
    interface.addIndexedMesh(indexed_mesh(mesh), PHY_INTEGER);
    btVector3 lo, hi;
    // Quantizing stores box corners as 16-bit steps between these bounds, so they must be known
    // before the build.
    interface.calculateAabbBruteForce(lo, hi);
    auto tree = std::make_shared<MeshTree>();
    tree->built = std::make_unique<btOptimizedBvh>();
    tree->built->build(&interface, true, lo, hi);
    mesh.tree = std::move(tree);
}

std::vector<std::uint8_t> mesh_tree_bytes(const TriangleMesh& mesh) {
    btQuantizedBvh* bvh = mesh.tree ? mesh.tree->quantized() : nullptr;
    if (!bvh || !bvh->isQuantized()) return {};
    StoredHeader h;
    h.bullet_version = static_cast<std::uint32_t>(btGetVersion());
    h.object_size = sizeof(btQuantizedBvh);
    h.triangles = triangle_count(mesh);
    h.vertices = static_cast<std::uint32_t>(mesh.vertices.size());
    h.subtrees = static_cast<std::uint32_t>(bvh->getSubtreeInfoArray().size());
    const std::uint64_t image = bvh->calculateSerializeBufferSize();
    // Bullet's node array can be longer than the part in use, so the node count is worked back
    // from the image size: take off what does not depend on nodes and divide the rest by the
    // 16-byte node. 3184 bytes left mean 199 nodes.
    const std::uint64_t fixed = image_size_of(0, h.subtrees);
    if (image < fixed || (image - fixed) % sizeof(btQuantizedBvhNode) != 0) return {};
    h.nodes = static_cast<std::uint32_t>((image - fixed) / sizeof(btQuantizedBvhNode));
    h.image_size = static_cast<std::uint32_t>(image);
    // Bullet writes its image into a 16-byte aligned buffer.
    std::unique_ptr<unsigned char[], MeshTree::AlignedFree> aligned(static_cast<unsigned char*>(btAlignedAlloc(image, 16)));
    if (!aligned) return {};
    std::memset(aligned.get(), 0, image);  // padding included, so that one tree gives one image
    // Called as the base's own: a tree read back is a plain btQuantizedBvh.
    if (!bvh->btQuantizedBvh::serialize(aligned.get(), h.image_size, false)) return {};
    std::vector<std::uint8_t> out(sizeof(StoredHeader) + image);
    std::memcpy(out.data(), &h, sizeof(h));
    std::memcpy(out.data() + sizeof(h), aligned.get(), image);
    return out;
}

bool load_mesh_tree(TriangleMesh& mesh, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < sizeof(StoredHeader) || !mesh_is_usable(mesh)) return false;
    StoredHeader h;
    std::memcpy(&h, bytes.data(), sizeof(h));
    // A binary tree over n triangles has 2n - 1 nodes, so 100 triangles give 199, within the limit
    // of 200.
    if (h.magic != MAGIC || h.bullet_version != static_cast<std::uint32_t>(btGetVersion()) ||
        h.object_size != sizeof(btQuantizedBvh) || h.triangles != triangle_count(mesh) ||
        h.vertices != mesh.vertices.size() || h.nodes == 0 || h.nodes > 2ull * h.triangles || h.subtrees > h.nodes ||
        h.image_size != image_size_of(h.nodes, h.subtrees) || bytes.size() - sizeof(h) != h.image_size) {
        return false;
    }
    auto tree = std::make_shared<MeshTree>();
    // Bullet makes its object in this very buffer, so the image needs a 16-byte aligned copy that
    // lives as long as the tree.
    tree->stored.reset(static_cast<unsigned char*>(btAlignedAlloc(h.image_size, 16)));
    if (!tree->stored) return false;
    std::memcpy(tree->stored.get(), bytes.data() + sizeof(h), h.image_size);
    tree->in_place = btQuantizedBvh::deSerializeInPlace(tree->stored.get(), h.image_size, false);
    // On failure the local tree ends its object and frees the buffer, and the mesh keeps whatever
    // tree it had.
    if (!tree->in_place || !tree_fits(*tree->in_place, h)) return false;
    mesh.tree = std::move(tree);
    return true;
}

}  // namespace engine::physics
