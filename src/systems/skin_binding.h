#pragma once
// SkinBinding: puts the skinned meshes of a freshly instanced character model back on a
// skeleton when their skeleton reference is empty or broken. The player, the pedestrians and
// the skaters call it right after instancing their models.

namespace engine {
class Node;
}

namespace game {

class SkinBinding {
public:
    // Binds every skinned mesh below `model` whose skeleton is missing to the nearest skeleton
    // above it, else to the model's first skeleton in tree order; the number of meshes bound.
    static int bind(engine::Node& model);
};

}  // namespace game
