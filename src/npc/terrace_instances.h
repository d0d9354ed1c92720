#pragma once
// TerraceInstances: one instanced mesh of terrace tables, a child node of the terrace layer.
// Instance transforms are world transforms (the node's own place is ignored); the room grows with
// the tables and is never given back, so rewriting the list allocates nothing once warm. The
// model's two levels of detail are read once for the class.

#include <memory>
#include <span>
#include <string>

#include <glm/mat4x4.hpp>

#include "engine/render/instance_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Mesh;
}

namespace game {

class TerraceInstances : public engine::Node3D {
public:
    TerraceInstances(std::string name, std::shared_ptr<engine::Mesh> mesh, bool shadows);
    ~TerraceInstances() override;

    // The model's part "terrasse_lod<lod>", its surfaces drawn with the furniture catalogue's shared
    // materials; null when the model or the part is missing.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> part(int lod);
    // Forgets the parts read (tests).
    static void clear();

    // Draws exactly these tables.
    void write(std::span<const glm::mat4> xforms);

    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] bool has_mesh() const { return mesh_ != nullptr; }
    [[nodiscard]] bool casts_shadows() const { return shadows_; }
    [[nodiscard]] engine::render::InstanceId instance() const { return instance_; }
    [[nodiscard]] engine::render::MultimeshId multimesh() const { return multimesh_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _visibility_changed() override;

private:
    void release();
    void apply_visible();

    std::shared_ptr<engine::Mesh> mesh_;
    bool shadows_ = true;
    int count_ = 0;
    int room_ = 0;
    engine::render::MultimeshId multimesh_;
    engine::render::InstanceId instance_;
};

}  // namespace game
