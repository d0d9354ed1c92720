#pragma once
// A triangle mesh's search tree (Bullet's quantized BVH): built from the mesh, or read back in
// place from the bytes Bullet's own serialisation wrote, so that a cached tile skips the build.
// Internal to engine/physics.

#include <cstdint>
#include <memory>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_types.h"

namespace engine::physics {

struct MeshTree {
    MeshTree() = default;
    ~MeshTree();
    MeshTree(const MeshTree&) = delete;
    MeshTree& operator=(const MeshTree&) = delete;

    // The tree, quantized, over the mesh's own vertices and indices. One read back is a plain
    // btQuantizedBvh, handed to shapes as Bullet itself does: only its base's members are used.
    [[nodiscard]] btOptimizedBvh* bvh() const {
        return in_place ? static_cast<btOptimizedBvh*>(in_place) : built.get();
    }
    [[nodiscard]] btQuantizedBvh* quantized() const { return in_place ? in_place : built.get(); }

    std::unique_ptr<btOptimizedBvh> built;  // built from the mesh
    // Or read back: the tree object lives inside `stored` (16-byte aligned, Bullet's layout).
    struct AlignedFree {
        void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char[], AlignedFree> stored;
    btQuantizedBvh* in_place = nullptr;
};

// Whether Bullet can take the mesh: whole triangles, indices inside it, finite vertices.
[[nodiscard]] bool mesh_is_usable(const TriangleMesh& mesh);
// The mesh as one Bullet part over its own arrays (no copy).
[[nodiscard]] btIndexedMesh indexed_mesh(const TriangleMesh& mesh);

}  // namespace engine::physics
