#pragma once
// QuayLadderView: draws every quay ladder as instanced copies of one ladder model, grouped by
// 80 m cells and drawn at three distance levels. It also fixes the ladder's measures and frame,
// which the player's climbing uses to put the body and the hands on the rungs. Bank exits are
// not drawn.

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/render/render_handles.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/quay_ladders.h"

namespace engine {
class SceneTree;
}

namespace game {

class QuayLadderView : public engine::Node3D {
public:
    static constexpr std::string_view GROUP = "quay_ladders_view";
    static constexpr std::string_view NODE_NAME = "QuayLadders";
    static constexpr std::string_view MODEL = "assets/models/furniture/echelle_quai/echelle_quai.glb";
    static constexpr std::string_view SHADER = "assets/shaders/quay_ladder";
    static constexpr double HALF_WIDTH = 0.2;     // m, half the ladder's width
    static constexpr double RUNG_STEP = 0.3;      // m between rungs
    static constexpr double OFF_WALL = 0.18;      // m from the shore point toward the water
    static constexpr double LENGTH_BELOW = 7.2;   // m of ladder below the quay top
    static constexpr double CROSS_HEIGHT = 1.0;   // m, top part above the quay top
    static constexpr double CROSS_BACK = 0.45;    // m, depth of the top part over the quay
    static constexpr double CELL = 80.0;          // m, cell of the instance groups
    static constexpr std::array<double, 3> LOD_FROM{0.0, 28.0, 90.0};  // m where each level begins
    static constexpr double VISIBLE = 380.0;      // m where the last level ends
    static constexpr double RANGE_MARGIN = 2.0;   // m at both ends of a level's range

    QuayLadderView();

    // The view of the tree, made under the current scene when there is none; nullptr without
    // a current scene.
    static QuayLadderView* ensure(engine::SceneTree& tree);
    // Replaces the children by the instanced ladders.
    void build(std::span<const QuayAccess> ladders);

    // Origin at the shore point, z toward the water, y up, x = y × z.
    [[nodiscard]] static engine::Transform3D ladder_transform(const QuayAccess& ladder);
    // The levels' meshes in the order "LOD0", "LOD1", "LOD2"; empty (and a warning) without the model.
    [[nodiscard]] static const std::vector<std::shared_ptr<engine::Mesh>>& meshes();
    [[nodiscard]] static engine::render::MaterialId material();
    // m, rung i relative to the quay top.
    [[nodiscard]] static double rung_height(int i) { return -RUNG_STEP * (i + 0.5); }
    // Forgets the meshes and the material (tests that change renderers or data folders).
    static void clear_cache();

protected:
    void _enter_tree() override;

private:
    bool built_ = false;
};

}  // namespace game
