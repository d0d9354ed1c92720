#pragma once
// Escalator: a moving staircase of the shopping-centre interior, in the landmark's plan frame
// (plan point [x, y] at height z is the local point (x, z, −y)). Three static tread colliders,
// the lower landing "Pied", the incline "Pente" and the upper landing "Haut", move their surface
// at a constant velocity, so a character standing on them rides without any input; a body
// "Joues" of six cheeks keeps walkers on the treads. No per-frame work.

#include <cmath>
#include <limits>
#include <memory>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"
#include "engine/render/material_settings.h"
#include "engine/scene3d/node3d.h"

namespace game {

class Escalator : public engine::Node3D {
public:
    static constexpr double THICKNESS = 0.3;    // m, a tread collider's thickness
    static constexpr double LIFT = 0.03;        // m, the walking surface above the path
    static constexpr double RAIL_HEIGHT = 1.0;  // m, the cheeks above the path
    static constexpr double VISIBLE_RANGE = 160.0;
    static constexpr double FLAT = 1.2;         // m, default landing length
    static constexpr double SPEED = 0.6;        // m/s, default tread speed
    static constexpr double BODY = 1.6;         // m, default body width
    static constexpr double WIDTH = 1.0;        // m, default step width

    Escalator();

    // Keeps `d` as `data`, names the node "Escalator_" + id, computes the geometry and adds the
    // colliders.
    Escalator& setup(const engine::io::Json& d);
    // The walkable height at a point of the node frame along the path; NaN before the foot or
    // past the top. The point's place across the escalator is not tested.
    [[nodiscard]] double surface_height(glm::vec3 p) const;
    // The shared looks of these escalators, a node "EscalatorsRendu" of three merged meshes:
    // "Marches" (the moving steps), "Caisson" (the grey body and black handrails) and "Verre"
    // (the balustrades), in the escalators' common frame; none for no escalator.
    [[nodiscard]] static std::unique_ptr<engine::Node3D> build_visual(std::span<const Escalator* const> items);
    // The steps' shader: a step pattern scrolling along the path in the escalator's direction.
    [[nodiscard]] static engine::render::ShaderCode steps_shader_code();
    // The plan point [x, y] at height z: (x, z, −y).
    [[nodiscard]] static glm::vec3 local_point(glm::vec2 xy, double z);

    engine::io::Json data;
    glm::vec3 foot{0.0F};
    glm::vec3 top{0.0F};
    glm::vec3 along{0.0F, 0.0F, -1.0F};
    glm::vec3 slope{0.0F, 0.0F, -1.0F};
    glm::vec3 a{0.0F};
    glm::vec3 b{0.0F};
    double flat = FLAT;
    double speed = SPEED;
    int sens = 1;
    double body = BODY;
    double width = WIDTH;
};

}  // namespace game
