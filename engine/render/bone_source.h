#pragma once
// BoneSource: where a skinned instance's palette comes from when the renderer works it out
// itself. The renderer asks for it only for an instance it is about to draw, once the source has
// said its bones changed (RenderServer::instance_bones_changed), so that the levels of detail of
// a figure that are out of range cost nothing while its skeleton moves.

#include <vector>

#include <glm/mat4x4.hpp>

namespace engine::render {

class BoneSource {
public:
    virtual ~BoneSource() = default;
    // Writes the palette into `bones` (one matrix per joint, as RenderServer::
    // instance_set_bone_palette takes it); false when it is what `bones` last received.
    virtual bool write_bones(std::vector<glm::mat4>& bones) = 0;
};

}  // namespace engine::render
