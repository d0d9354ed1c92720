#pragma once
// A physics world with a flat ground at 0 and one static body of triangles (three points each),
// as a map tile's collider stands them, and what a wheel's ray or a walker's capsule meets there.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"

namespace game {

struct ColliderFaces {
    engine::physics::PhysicsWorld world;

    explicit ColliderFaces(std::vector<glm::vec3> faces) {
        using engine::physics::BodySettings;
        using engine::physics::Shape;
        using engine::physics::ShapePart;
        BodySettings ground;
        ground.shapes.push_back(ShapePart{Shape::box({200.0F, 0.5F, 200.0F}), {{0.0F, -0.5F, 0.0F}}, "Ground"});
        (void)world.create_body(ground);
        if (faces.size() < 3) return;
        auto mesh = std::make_shared<engine::physics::TriangleMesh>();
        mesh->vertices = std::move(faces);
        for (uint32_t i = 0; i + 2 < mesh->vertices.size(); i += 3) mesh->indices.insert(mesh->indices.end(), {i, i + 1, i + 2});
        BodySettings body;
        body.shapes.push_back(ShapePart{Shape::triangle_mesh(std::move(mesh)), {}, "Surfaces"});
        (void)world.create_body(body);
    }

    // Height a wheel's ray finds at (x, z).
    [[nodiscard]] float ground_at(float x, float z) const {
        engine::physics::RayQuery q;
        q.from = {x, 5.0F, z};
        q.to = {x, -5.0F, z};
        const auto hit = world.cast_ray(q);
        return hit ? hit->point.y : -100.0F;
    }

    // The player's capsule (or one with the given floor settings) walking from `from` at
    // `velocity` (m/s, a fall included) for `ticks` physics ticks; where it ends.
    [[nodiscard]] glm::vec3 walk(glm::vec3 from, glm::vec3 velocity, int ticks, float floor_max_angle = 0.8F, float snap = 0.3F) {
        engine::physics::CharacterSettings cs;
        cs.radius = 0.3F;
        cs.height = 1.8F;
        cs.floor_snap_length = snap;
        cs.floor_max_angle = floor_max_angle;
        cs.position = from;
        engine::physics::CharacterBody body(world, cs);
        for (int i = 0; i < ticks; ++i) {
            body.set_velocity(velocity);
            body.move_and_slide(1.0F / 60.0F);
        }
        return body.position();
    }
};

}  // namespace game
