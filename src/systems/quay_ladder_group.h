#pragma once
// QuayLadderGroup: the ladders of one 80 m cell at one level of detail, drawn as a single
// instanced mesh at the node's place. Instance transforms are relative to the node.

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/instance_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/node3d.h"

namespace game {

struct LadderInstance {
    glm::mat4 transform{1.0f};  // relative to the group's node
    glm::vec4 custom{0.0f};     // x: the water surface's height relative to the quay top, m
};

struct LadderGroupSettings {
    std::shared_ptr<engine::Mesh> mesh;
    engine::render::MaterialId material;
    engine::render::VisibilityRange range;
    engine::render::ShadowCasting shadows = engine::render::ShadowCasting::on;
    // Each instance culled on its own (view, cascades) and drawn only within this range of the
    // camera, measured to its own centre; off: the whole set is culled at once.
    bool cull_instances = false;
    engine::render::VisibilityRange instance_range;
};

class QuayLadderGroup : public engine::Node3D {
public:
    QuayLadderGroup(std::string name, LadderGroupSettings settings, std::vector<LadderInstance> instances);
    ~QuayLadderGroup() override;

    [[nodiscard]] const LadderGroupSettings& settings() const { return settings_; }
    [[nodiscard]] const std::vector<LadderInstance>& instances() const { return instances_; }
    [[nodiscard]] engine::render::InstanceId instance_id_in_renderer() const { return instance_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _global_transform_changed() override;
    void _visibility_changed() override;

private:
    void release();

    LadderGroupSettings settings_;
    std::vector<LadderInstance> instances_;
    engine::render::MultimeshId multimesh_;
    engine::render::InstanceId instance_;
};

}  // namespace game
