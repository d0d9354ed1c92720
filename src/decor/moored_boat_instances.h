#pragma once
// MooredBoatInstances: one instanced mesh of moored boats, all of one model, variant and level
// of detail, drawn with the boats' material. Instance transforms are world transforms; the room is
// allocated once for every boat of the set, so refilling it allocates nothing.

#include <memory>
#include <span>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Mesh;
}

namespace game {

class MooredBoatInstances : public engine::Node3D {
public:
    MooredBoatInstances(std::string name, std::shared_ptr<engine::Mesh> mesh, engine::render::MaterialId material, int room,
                        bool shadows);
    ~MooredBoatInstances() override;
    MooredBoatInstances(const MooredBoatInstances&) = delete;
    MooredBoatInstances& operator=(const MooredBoatInstances&) = delete;

    // Draws exactly these boats (at most the room); the meta "count" records how many.
    void write(std::span<const glm::mat4> xforms, std::span<const glm::vec4> custom);

    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] bool casts_shadows() const { return shadows_; }
    [[nodiscard]] engine::render::MultimeshId multimesh() const { return multimesh_; }
    [[nodiscard]] engine::render::InstanceId instance() const { return instance_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _visibility_changed() override;

private:
    void release();
    void apply_visible();

    std::shared_ptr<engine::Mesh> mesh_;
    engine::render::MaterialId material_;
    int room_ = 0;
    bool shadows_ = true;
    int count_ = 0;
    engine::render::MultimeshId multimesh_;
    engine::render::InstanceId instance_;
};

}  // namespace game
