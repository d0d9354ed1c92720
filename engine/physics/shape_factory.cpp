#include "engine/physics/shape_factory.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <glm/common.hpp>

#include "engine/core/log.h"
#include "engine/physics/bt_convert.h"
#include "engine/physics/mesh_tree.h"

namespace engine::physics {
namespace {

// Bullet pads hulls by their margin; a thin one keeps them close to the points given.
constexpr float HULL_MARGIN = 0.01f;
// Up to this many points a hull is kept as given.
constexpr std::size_t HULL_POINTS_KEPT = 64;

bool positive(float v) { return std::isfinite(v) && v > 0.0f; }
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void warn(std::string_view who, std::string_view what) {
    log::warning(who, std::string(what));
}

// The bounds of the vertices the triangles use (a usable mesh has at least one triangle).
std::pair<glm::vec3, glm::vec3> corner_bounds(const TriangleMesh& mesh) {
    glm::vec3 lo = mesh.vertices[mesh.indices.front()];
    glm::vec3 hi = lo;
    for (const std::uint32_t i : mesh.indices) {
        lo = glm::min(lo, mesh.vertices[i]);
        hi = glm::max(hi, mesh.vertices[i]);
    }
    return {lo, hi};
}

btCollisionShape* build_mesh(const std::shared_ptr<const TriangleMesh>& mesh, BodyRecord& owner,
                             std::string_view who) {
    if (!mesh || !mesh_is_usable(*mesh)) {
        warn(who, "maillage de collision invalide, forme ignorée");
        return nullptr;
    }
    auto interface = std::make_unique<btTriangleIndexVertexArray>();
    interface->addIndexedMesh(indexed_mesh(*mesh), PHY_INTEGER);
    // The shape's bounds, found here in one pass over the triangles' corners: Bullet would find
    // them with six passes of its triangle callbacks, the longest part of standing a tile.
    const auto [lo, hi] = corner_bounds(*mesh);
    interface->setPremadeAabb(to_bt(lo), to_bt(hi));
    btOptimizedBvh* tree = mesh->tree ? mesh->tree->bvh() : nullptr;
    auto shape = std::make_unique<btBvhTriangleMeshShape>(interface.get(), true, tree == nullptr);
    // The tree is shared, and kept alive with the mesh.
    if (tree) shape->setOptimizedBvh(tree);
    owner.meshes.push_back(mesh);
    owner.mesh_interfaces.push_back(std::move(interface));
    owner.shapes.push_back(std::move(shape));
    return owner.shapes.back().get();
}

std::unique_ptr<btCollisionShape> build_convex(const Shape& shape) {
    switch (shape.kind) {
    case ShapeKind::box:
        if (!positive(shape.half_extents.x) || !positive(shape.half_extents.y) || !positive(shape.half_extents.z)) {
            return nullptr;
        }
        return std::make_unique<btBoxShape>(to_bt(shape.half_extents));
    case ShapeKind::sphere:
        if (!positive(shape.radius)) return nullptr;
        return std::make_unique<btSphereShape>(shape.radius);
    case ShapeKind::capsule:
        if (!positive(shape.radius) || !std::isfinite(shape.height)) return nullptr;
        return std::make_unique<btCapsuleShape>(shape.radius, std::max(0.0f, shape.height - 2.0f * shape.radius));
    case ShapeKind::convex_hull: {
        if (shape.points.size() < 4) return nullptr;
        auto hull = std::make_unique<btConvexHullShape>();
        for (const glm::vec3& p : shape.points) {
            if (!finite(p)) return nullptr;
            hull->addPoint(to_bt(p), false);
        }
        // Points inside the hull change nothing a collision sees, only what a support query
        // walks through: a few are cheaper to keep than to compute the hull of.
        if (shape.points.size() > HULL_POINTS_KEPT) hull->optimizeConvexHull();
        hull->setMargin(HULL_MARGIN);
        hull->recalcLocalAabb();
        return hull;
    }
    case ShapeKind::triangle_mesh:
        break;
    }
    return nullptr;
}

}  // namespace

btCollisionShape* build_shape(const Shape& shape, BodyRecord& owner, std::string_view who) {
    if (shape.kind == ShapeKind::triangle_mesh) return build_mesh(shape.mesh, owner, who);
    std::unique_ptr<btCollisionShape> built = build_convex(shape);
    if (!built) {
        warn(who, "forme de collision invalide, ignorée");
        return nullptr;
    }
    owner.shapes.push_back(std::move(built));
    return owner.shapes.back().get();
}

QueryShapeHolder::QueryShapeHolder(const QueryShape& shape) {
    switch (shape.kind) {
    case ShapeKind::sphere:
        if (positive(shape.radius)) built_ = &storage_.emplace<btSphereShape>(shape.radius);
        break;
    case ShapeKind::capsule:
        if (positive(shape.radius) && std::isfinite(shape.height)) {
            built_ = &storage_.emplace<btCapsuleShape>(shape.radius, std::max(0.0f, shape.height - 2.0f * shape.radius));
        }
        break;
    case ShapeKind::box:
        if (positive(shape.half_extents.x) && positive(shape.half_extents.y) && positive(shape.half_extents.z)) {
            built_ = &storage_.emplace<btBoxShape>(to_bt(shape.half_extents));
        }
        break;
    case ShapeKind::convex_hull: {
        const std::size_t count = shape.points.size();
        if (count == 0 || count > points_.size()) break;
        for (std::size_t i = 0; i < count; ++i) {
            if (!finite(shape.points[i])) return;
            points_[i] = to_bt(shape.points[i]);
        }
        auto& cloud = storage_.emplace<btConvexPointCloudShape>(points_.data(), static_cast<int>(count),
                                                                btVector3(1, 1, 1), false);
        cloud.setMargin(HULL_MARGIN);
        cloud.recalcLocalAabb();
        built_ = &cloud;
        break;
    }
    case ShapeKind::triangle_mesh:
        break;
    }
}

}  // namespace engine::physics
