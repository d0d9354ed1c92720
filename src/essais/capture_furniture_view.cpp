/*
 * Tallies the furniture and lamps drawn for a camera at one moment. count() builds a Census from
 * the camera's transform, settings and aspect, then passes it the children of each tile's visible
 * furniture node: ladder groups go to near_group(), bakes to baked(). Both turn instance
 * transforms into world foot points and keep those inside their draw distances. add() then applies
 * the field test and updates the shared totals.
 */
#include "src/essais/capture_furniture_view.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/map/dressing_layers.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/decor/furniture_bake.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/quay_ladder_group.h"

namespace game {

namespace {

// Height is left out, so a camera straight above an item is at distance 0 from it.
float ground_distance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class Census {
public:
    Census(const CameraView& view, double reach) : view_(view), reach_(reach) {}

    void add(glm::vec3 foot, bool lamp) {
        // The raised point matters only to the view test, since reach is measured on the ground.
        // An item whose foot is just under the frame's lower edge can therefore still count.
        if (!CaptureFurnitureView::in_field(view_, foot + glm::vec3(0.0F, CaptureFurnitureView::FOOT_RISE, 0.0F), reach_)) return;
        ++(lamp ? count_.lamps : count_.furniture);
        const float d = ground_distance(foot, view_.position());
        count_.nearest = count_.nearest ? std::min(*count_.nearest, d) : d;
    }

    // The near models of one cell: drawn while the cell's node is shown, each instance within
    // the node's distances.
    void near_group(const QuayLadderGroup& group) {
        if (!group.is_visible_in_tree() || !group.settings().mesh) return;
        const engine::render::VisibilityRange& range = group.settings().range;
        const glm::mat4 m = group.global_transform().to_mat4();
        for (const LadderInstance& i : group.instances()) {
            const glm::vec3 foot(m * i.transform[3]);
            const float d = ground_distance(foot, view_.position());
            // An end of 0 or less means no far limit: a range of 0 to 0 keeps an item 25 m away,
            // while 0 to 20 drops it.
            if (d >= range.begin && (range.end <= 0.0F || d <= range.end)) add(foot, false);
        }
    }

    // The far furniture and the lamps of a tile once its bake has landed on shown nodes, each
    // item within its own distances as the baked meshes' shaders keep them.
    void baked(const FurnitureBake& bake, const engine::Node3D& space) {
        if (!bake.landed()) return;
        const glm::mat4 m = space.global_transform().to_mat4();
        for (const FurnitureBake::Input& in : bake.inputs()) {
            // Without this skip shadow entries would reach add() and be counted as furniture,
            // because only LAMPS is told apart there.
            if (in.into == FurnitureBake::SHADOWS) continue;
            const engine::MeshInstance3D* node = bake.node(in.into);
            if (node == nullptr || !node->is_visible_in_tree() || !node->mesh()) continue;
            for (const glm::mat4& t : in.transforms) {
                const glm::vec3 foot(m * t[3]);
                const float d = ground_distance(foot, view_.position());
                if (d >= in.begin && d <= in.end) add(foot, in.into == FurnitureBake::LAMPS);
            }
        }
    }

    [[nodiscard]] const CaptureFurnitureView::Count& result() const { return count_; }

private:
    CameraView view_;
    double reach_;
    CaptureFurnitureView::Count count_;
};

}  // namespace

bool CaptureFurnitureView::in_field(const CameraView& view, glm::vec3 point, double reach) {
    return ground_distance(point, view.position()) <= reach && view.contains(point);
}

CaptureFurnitureView::Count CaptureFurnitureView::count(engine::SceneTree& tree, const engine::Camera3D& camera, float aspect,
                                                        double reach) {
    Census census(CameraView(camera.global_transform().to_mat4(), camera.settings(), aspect), reach);
    const engine::map::MapStreamer* map = MapNode::of(tree).get();
    // Without a map the result is zero items and an unset nearest, the same answer as an empty
    // view.
    if (map == nullptr) return census.result();
    for (const engine::map::TileNode* tile : map->tiles()) {
        const auto* furniture = dynamic_cast<const engine::Node3D*>(tile->find_child(engine::map::FURNITURE_NODE));
        if (furniture == nullptr || !furniture->is_visible_in_tree()) continue;
        for (const auto& child : furniture->get_children()) {
            // A ladder group carries its own transform, whereas the bake's item transforms are
            // relative to the furniture node, so that node goes along as their space.
            if (const auto* group = dynamic_cast<const QuayLadderGroup*>(child.get())) census.near_group(*group);
            else if (const auto* bake = dynamic_cast<const FurnitureBake*>(child.get())) census.baked(*bake, *furniture);
        }
    }
    return census.result();
}

}  // namespace game
