#pragma once
// TreeSets: one mesh per tree level gathering every species (the near level, bark and leaves
// in one surface told apart by the vertex colour; the far level), so that a tile draws all its trees of a level with one instanced
// mesh whatever their species. Each vertex carries its species' slot (CUSTOM0.x) and each
// instance its tree's (custom x, the impostors' slot); an instance keeps only its own species'
// part. The shared materials are copies of the broadleaf ones on the gathered shaders
// (TreeShaders::GATHERED), holding slot by slot the species' values and season, as the
// impostor material does.

#include <memory>
#include <string_view>

#include "engine/render/shader_value.h"
#include "engine/scene3d/mesh.h"

namespace game {

class TreeSets {
public:
    // The near level and the far level (one surface each), made
    // together on the first call (any thread, under a lock); null while the model file lacks
    // the broadleaf's level.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> near_mesh();
    [[nodiscard]] static std::shared_ptr<engine::Mesh> far_mesh();
    // Writes the season of every slot into the leaf and far materials; nothing before they
    // exist or while the season is unknown. Main thread.
    static void apply_season();
    // A value of the near leaf material ("clump_fall", "thin_share"); main thread.
    static void set_leaf_param(std::string_view name, const engine::render::ShaderValue& value);
    // Forgets the meshes and materials (with TreeModels::clear_meshes).
    static void clear();
};

}  // namespace game
