#pragma once
// FurnitureBake: the node under a tile's "StreetFurniture" that bakes the tile's far furniture,
// lamps and near furniture's shadows into their three meshes (BakedFurniture) while the camera
// is near enough to see any of them, and frees the meshes once it has gone well past.
// A tile is baked when the camera comes within REACH_MARGIN of the farthest distance one of its
// items is drawn to, measured to the box of the items' feet; its meshes are freed past twice that
// margin, so that a camera at the edge does not bake and free by turns. The bake runs on a
// worker; its meshes reach their nodes on the main thread, unless the camera went away
// meanwhile or the tile is gone. The camera is looked at a few times a second, paused or not.

#include <array>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Mesh;
class MeshInstance3D;
}

namespace game {

class FurnitureBake : public engine::Node3D {
public:
    static constexpr const char* NAME = "FurnitureBake";
    static constexpr float REACH_MARGIN = 40.0F;  // m
    static constexpr double CHECK_EVERY = 0.25;   // s

    // The meshes a tile bakes: its far furniture, its lamps, and its near furniture's shadows.
    enum Kind : size_t { FAR, LAMPS, SHADOWS, KINDS };

    // A group with its mesh, baked into one of the tile's meshes, its items drawn between begin
    // and end m (lamps: to end).
    struct Input {
        std::shared_ptr<engine::Mesh> mesh;
        std::vector<glm::mat4> transforms;
        std::vector<glm::vec4> custom;
        float begin = 0.0F, end = 0.0F;
        Kind into = FAR;
    };
    using Nodes = std::array<engine::MeshInstance3D*, KINDS>;

    // `nodes` (null where the tile has none of that kind) stand beside this node, in the same
    // space as the inputs' transforms.
    FurnitureBake(std::vector<Input> inputs, const Nodes& nodes);

    // Bakes or frees as a camera at `eye` (world metres) asks.
    void update(glm::vec3 eye);
    // Whether the meshes are asked for (being baked or standing), and whether they stand.
    [[nodiscard]] bool wanted() const { return wanted_; }
    [[nodiscard]] bool landed() const { return landed_; }
    // Whether a camera at `eye` (world metres) asks for the meshes.
    [[nodiscard]] bool needed_at(glm::vec3 eye) const;
    // The distance from a point of this node's space to the items' feet, on the ground.
    [[nodiscard]] float distance_to(glm::vec3 local) const;
    [[nodiscard]] float reach() const { return reach_; }
    // The groups baked, and the node a kind of mesh lands on (null where the tile has none).
    [[nodiscard]] const std::vector<Input>& inputs() const { return *inputs_; }
    [[nodiscard]] engine::MeshInstance3D* node(Kind kind) const;

    void _enter_tree() override;
    void _process(double delta) override;

private:
    void bake();
    void release();

    std::shared_ptr<const std::vector<Input>> inputs_;
    std::array<engine::ObjectRef<engine::MeshInstance3D>, KINDS> nodes_;
    glm::vec2 lo_{0.0F}, hi_{0.0F};
    float reach_ = 0.0F;
    bool wanted_ = false;
    bool landed_ = false;
    unsigned generation_ = 0;  // raised at each bake and release: a bake landing late is dropped
    double timer_ = 0.0;
};

}  // namespace game
