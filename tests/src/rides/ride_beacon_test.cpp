/*
 * Checks how visible a ride beacon's column is at a given distance, first through the opacity
 * function alone, then in a scene with a camera and two beacons. The scene test reads the opacity
 * from the material held by the null renderer, so it covers the whole path from camera position to
 * drawn column.
 */
#include "src/rides/ride_beacon.h"

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

TEST(RideBeacon, OpacityFadesInPast25mAndOutBefore800m) {
    // Both ramps are 15 m long and peak at 0.35, so their midpoints, 32.5 m and 792.5 m, give
    // 0.175.
    const struct {
        double d;
        float opacity;
    } cases[] = {{0.0, 0.0F},     {25.0, 0.0F},      {32.5, 0.175F}, {40.0, 0.35F}, {400.0, 0.35F},
                 {785.0, 0.35F}, {792.5, 0.175F}, {800.0, 0.0F},  {5000.0, 0.0F}};
    for (const auto& c : cases) EXPECT_NEAR(RideBeacon::opacity_at(c.d), c.opacity, 1e-6F) << c.d;
}

class RideBeaconTest : public NullRendererTest {
protected:
    // The column's opacity as the renderer draws it, and whether it is drawn at all.
    [[nodiscard]] float drawn_opacity(const RideBeacon& beacon) const {
        const auto* column = dynamic_cast<const engine::MeshInstance3D*>(beacon.find_child("Colonne"));
        if (!column || !column->is_visible_in_tree()) return 0.0F;
        const engine::render::StandardMaterial* look = server->material_get_standard(column->material_override()->id());
        // A missing material gives -1, which matches no expected opacity and so fails the test
        // instead of passing as an invisible column.
        return look ? look->albedo_color.a : -1.0F;
    }
};

TEST_F(RideBeaconTest, TheColumnFollowsTheCurrentCamerasGroundDistance) {
    engine::SceneTree tree;
    auto* camera = tree.root()->add(std::make_unique<engine::Camera3D>("Camera"));
    camera->make_current();
    auto* beacon = tree.root()->add(std::make_unique<RideBeacon>());
    auto* other = tree.root()->add(std::make_unique<RideBeacon>("Autre"));
    beacon->show_at({0.0, 0.0, 0.0});
    other->show_at({500.0, 0.0, 0.0});
    // In the first step the camera is 10 m away on the ground but 31.6 m in a straight line, which
    // would already show the column faintly. In the last, (800 - 795) / 15 × 0.35 gives 0.1167.
    // Two beacons with different values in one frame also prove that they do not share one
    // opacity.
    const struct {
        glm::vec3 eye;
        float mine, other;
    } steps[] = {
        {{10.0F, 30.0F, 0.0F}, 0.0F, 0.35F},     // beside it, high up: only the ground distance counts
        {{0.0F, 2.0F, 32.5F}, 0.175F, 0.35F},
        {{0.0F, 2.0F, 100.0F}, 0.35F, 0.35F},
        {{-795.0F, 2.0F, 0.0F}, 0.1167F, 0.0F},  // 795 m from it, 1295 m from the other
    };
    for (const auto& s : steps) {
        camera->set_position(s.eye);
        // The opacity is brought up to date by the running tree, so a frame must pass after the
        // camera moves.
        tree.iteration(1.0 / 60.0);
        EXPECT_NEAR(drawn_opacity(*beacon), s.mine, 1e-3F) << s.eye.x << " " << s.eye.z;
        EXPECT_NEAR(drawn_opacity(*other), s.other, 1e-3F) << s.eye.x << " " << s.eye.z;
    }
    beacon->hide_beacon();
    EXPECT_FALSE(beacon->active());
    EXPECT_FALSE(beacon->is_visible_in_tree());
}

}  // namespace
}  // namespace game
