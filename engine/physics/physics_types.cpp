/*
 * Builds shape descriptions for bodies and for queries: each factory starts from the defaults,
 * then sets the kind and only the fields that kind uses. The other fields keep their default
 * values, so a reader must look at the kind before trusting a size. Dimensions are stored exactly
 * as given.
 */
#include "engine/physics/physics_types.h"

#include <utility>

namespace engine::physics {

Shape Shape::box(glm::vec3 half_extents) {
    Shape shape;
    shape.kind = ShapeKind::box;
    shape.half_extents = half_extents;
    return shape;
}

Shape Shape::sphere(float radius) {
    Shape shape;
    shape.kind = ShapeKind::sphere;
    shape.radius = radius;
    return shape;
}

Shape Shape::capsule(float radius, float height) {
    Shape shape;
    shape.kind = ShapeKind::capsule;
    shape.radius = radius;
    shape.height = height;
    return shape;
}

Shape Shape::convex_hull(std::vector<glm::vec3> points) {
    Shape shape;
    shape.kind = ShapeKind::convex_hull;
    // Moving the by-value argument lets a caller hand over a temporary list without copying its
    // points.
    shape.points = std::move(points);
    return shape;
}

Shape Shape::triangle_mesh(std::shared_ptr<const TriangleMesh> mesh) {
    Shape shape;
    shape.kind = ShapeKind::triangle_mesh;
    // Shares ownership, so several shapes can use one mesh without duplicating its triangles.
    shape.mesh = std::move(mesh);
    return shape;
}

QueryShape QueryShape::sphere(float radius) {
    QueryShape shape;
    shape.kind = ShapeKind::sphere;
    shape.radius = radius;
    return shape;
}

QueryShape QueryShape::capsule(float radius, float height) {
    QueryShape shape;
    shape.kind = ShapeKind::capsule;
    shape.radius = radius;
    shape.height = height;
    return shape;
}

QueryShape QueryShape::box(glm::vec3 half_extents) {
    QueryShape shape;
    shape.kind = ShapeKind::box;
    shape.half_extents = half_extents;
    return shape;
}

QueryShape QueryShape::convex(std::span<const glm::vec3> points) {
    QueryShape shape;
    shape.kind = ShapeKind::convex_hull;
    // Only a view is kept here, unlike Shape::convex_hull, which owns its points.
    shape.points = points;
    return shape;
}

}  // namespace engine::physics
