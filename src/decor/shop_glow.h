#pragma once
// ShopGlow: the glow that lit ground-floor shop fronts throw onto the pavement at dusk and at
// night. The building layer computes each tile's front records on its workers
// (TileNode::fronts(), see TileBuildingLayer::front_records); each standing tile registers them
// with the tile node as the owner, and the first registration makes the node "ShopGlow" under the
// current scene. The node draws one glow quad on the ground in front of each of the nearest lit
// fronts around the camera, in one instanced draw, and looks again only after 4 m of camera
// travel or a change of the registry. It hides by day, above 25 m of camera height (a helicopter
// view) and while `set_enabled(false)`.
// Everything here, registration included, runs on the main thread only: the tiles register from
// their main-thread build, and the node reads the registry in place every frame.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/render/material_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace game {

class ShopGlow : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "ShopGlow";
    // Values of a front record: world x, ground height, world z of the front's middle; the
    // façade edge's unit direction (x, z), its left pointing to the street; half the front's
    // length; the gain.
    static constexpr size_t STRIDE = 7;
    static constexpr float MAX_EYE_HEIGHT = 25.0F;  // m above the walkable ground
    static constexpr float MOVE_STEP = 4.0F;        // m of camera travel between refreshes
    static constexpr glm::vec3 AABB_HALF{150.0F, 60.0F, 150.0F};
    static constexpr uint32_t SPARE_SLOTS = 32;
    static constexpr double LIT_FROM = 0.02;        // shop light level from which the glow shows
    static constexpr float DEFAULT_RANGE = 55.0F;
    static constexpr int DEFAULT_MAX_FRONTS = 96;

    // Reach around the camera and most fronts drawn, by graphics preset ("moyen"'s for an
    // unknown one).
    [[nodiscard]] static float range_for(std::string_view preset);
    [[nodiscard]] static int max_fronts_for(std::string_view preset);

    // Stores (or replaces) an owner's front records, STRIDE reals each (an empty array
    // unregisters it), raises the version and makes sure the node exists.
    static void register_fronts(const engine::Node3D* owner, std::span<const float> records);
    // Drops an owner's records; the version rises only when there were some.
    static void unregister_fronts(const engine::Node3D* owner);
    // Fronts registered, of owners not freed.
    [[nodiscard]] static size_t count_registered();
    // Raised by every change of the registry.
    [[nodiscard]] static uint64_t version();
    // Up to `count` records nearest to `center` in x and z, strictly within `radius`, nearest
    // first, into `out` (cleared first; STRIDE reals each; allocates only while buffers grow).
    // Freed owners are dropped, hidden ones skipped, and a tile whose rectangle grown by
    // `radius` misses the point is not looked into.
    static void nearest_fronts(glm::vec3 center, int count, float radius, std::vector<float>& out);
    [[nodiscard]] static std::vector<float> nearest_fronts(glm::vec3 center, int count, float radius);
    // The switch of the feature (on at start); off hides the node at any hour.
    static void set_enabled(bool on);
    [[nodiscard]] static bool enabled();
    // Forgets every front and turns the switch back on (tests).
    static void clear();

    // Makes sure the node exists: when there is none (or it is being freed or has left the
    // scene) and `from` is in a scene, a new one is added at the end of the frame under the
    // current scene (the root when there is none). A node waiting to be added counts.
    static void ensure(const engine::Node* from);
    // The node in the scene, or waiting to enter it; nullptr when none.
    [[nodiscard]] static ShopGlow* current();
    // The glow's shader: a soft warm patch out from the front, fading with the distance to the
    // camera up to "max_distance".
    [[nodiscard]] static engine::render::ShaderCode shader_code();

    ShopGlow();
    ~ShopGlow() override;

    // Places the instances on the nearest fronts around pos now.
    void refresh(glm::vec3 pos);

    [[nodiscard]] float range() const { return range_m_; }
    [[nodiscard]] int max_fronts() const { return max_fronts_; }
    [[nodiscard]] int refreshes() const { return refreshes_; }
    // The records drawn by the last refresh (STRIDE reals each), and whether any shows now.
    [[nodiscard]] std::span<const float> drawn() const { return {near_.data(), drawn_ * STRIDE}; }
    [[nodiscard]] bool showing() const { return showing_; }
    [[nodiscard]] engine::render::MultimeshId multimesh() const { return multimesh_; }
    [[nodiscard]] engine::render::InstanceId instance() const { return instance_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _visibility_changed() override;

private:
    void show_count(size_t count);

    bool waiting_ = false;
    float range_m_ = DEFAULT_RANGE;
    int max_fronts_ = DEFAULT_MAX_FRONTS;
    bool has_refresh_ = false;
    glm::vec3 refreshed_at_{0.0F};
    uint64_t version_seen_ = 0;
    int refreshes_ = 0;
    bool showing_ = false;
    size_t drawn_ = 0;
    uint32_t capacity_ = 0;
    std::vector<float> near_;  // the last refresh's records, reused
    engine::render::MeshId mesh_;
    engine::render::MultimeshId multimesh_;
    engine::render::ShaderId shader_;
    engine::render::MaterialId material_;
    engine::render::InstanceId instance_;
};

}  // namespace game
