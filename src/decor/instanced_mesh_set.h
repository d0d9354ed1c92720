#pragma once
// InstancedMeshSet: one instanced mesh drawn with one material (the moored boats of one model,
// variant and level of detail; the store fronts of one 400 m cell). Instance transforms are
// world transforms; the room is allocated once, so refilling it allocates nothing.

#include <memory>
#include <span>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/instance_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Mesh;
}

namespace game {

class InstancedMeshSet : public engine::Node3D {
public:
    InstancedMeshSet(std::string name, std::shared_ptr<engine::Mesh> mesh, engine::render::MaterialId material, int room,
                        bool shadows);
    ~InstancedMeshSet() override;
    InstancedMeshSet(const InstancedMeshSet&) = delete;
    InstancedMeshSet& operator=(const InstancedMeshSet&) = delete;

    // Draws exactly these instances (at most the room); the meta "count" records how many.
    void write(std::span<const glm::mat4> xforms, std::span<const glm::vec4> custom);
    // The distances the whole set is drawn within (none by default).
    void set_visibility_range(const engine::render::VisibilityRange& range);
    [[nodiscard]] const engine::render::VisibilityRange& visibility_range() const { return range_; }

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
    engine::render::VisibilityRange range_{};
    engine::render::MultimeshId multimesh_;
    engine::render::InstanceId instance_;
};

}  // namespace game
