// The baked far furniture and lamps on screen: in one mesh, each item is drawn only between its
// own distances, and each lamp's glass shows its own kind of light.

#include <memory>

#include <gtest/gtest.h>

#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/baked_furniture.h"
#include "src/decor/baked_instances.h"
#include "src/decor/lamp_models.h"
#include "tests/render/gl_fixture.h"

namespace engine::render::testing {
namespace {

// A 2 m square facing +z standing on its origin, of that vertex colour, under that material name.
std::shared_ptr<Mesh> square(glm::vec4 colour, const char* material) {
    // Both triangles run counter-clockwise seen from +z, the side the camera looks from.
    auto arrays = std::make_shared<SurfaceArrays>();
    arrays->positions = {{-1, 0, 0}, {1, 0, 0}, {-1, 2, 0}, {1, 2, 0}};
    arrays->normals.assign(4, glm::vec3(0, 0, 1));
    arrays->colors.assign(4, colour);
    arrays->indices = {0, 1, 2, 2, 1, 3};
    auto mesh = std::make_shared<Mesh>();
    mesh->add_kept_surface(arrays, {}, digest_of(*arrays));
    // The baking picks the surface and the look from this name, so the same square can stand for
    // different materials.
    mesh->set_surface_name(0, material);
    return mesh;
}

glm::mat4 at(glm::vec3 p) {
    glm::mat4 m(1.0f);
    m[3] = glm::vec4(p, 1.0f);
    return m;
}

class BakedFurnitureShaderTest : public GlScene {
protected:
    void SetUp() override {
        GlScene::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be tested here
        // before the server is used.
        if (IsSkipped()) return;
        World3D::install(server.get(), nullptr);
        game::BakedFurniture::clear();
        game::LampModels::clear();
        // The items stand 20 m ahead; the grey background shows where nothing is drawn.
        (void)main_camera({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, -20.0f});
        plain_environment({0.5f, 0.5f, 0.5f}, 0.0f);
    }
    void TearDown() override {
        // The order matters: the mesh and the shared models are let go while the server is still
        // installed. This also runs after a skipped SetUp, when both pointers are still null.
        instance_.reset();
        mesh_.reset();
        game::BakedFurniture::clear();
        game::LampModels::clear();
        World3D::install(nullptr, nullptr);
    }
    void show(std::shared_ptr<Mesh> mesh) {
        ASSERT_TRUE(mesh);
        // Kept in the fixture because the instance refers to the mesh only by its id; the mesh
        // must live until the frame is drawn.
        mesh_ = std::move(mesh);
        const InstanceId instance = server->instance_create();
        server->instance_set_mesh(instance, mesh_->id());
        instance_ = std::make_unique<InstanceId>(instance);
    }
    glm::vec3 seen(glm::vec3 p, const Image& image) const { return color_at(image, pixel_of(p)); }

    std::shared_ptr<Mesh> mesh_;
    std::unique_ptr<InstanceId> instance_;
};

TEST_F(BakedFurnitureShaderTest, AFarItemIsDrawnOnlyBetweenItsOwnDistances) {
    const auto matte = square({0.8f, 0.8f, 0.8f, 1.0f}, "fm_matte");
    const auto glow = square({0.8f, 0.8f, 0.8f, 1.0f}, "fm_glow");
    game::BakedInstances baked(game::BakedFurniture::SURFACES);
    // The squares are 2 m wide and 3 m apart, so each probe point hits one item or the bare
    // background. All four stand 20.1 to 20.5 m from the camera.
    const std::vector<glm::mat4> in_range = {at({-4.5f, 0.0f, -20.0f})};
    const std::vector<glm::mat4> too_far = {at({-1.5f, 0.0f, -20.0f})};
    const std::vector<glm::mat4> too_near = {at({1.5f, 0.0f, -20.0f})};
    const std::vector<glm::mat4> glowing = {at({4.5f, 0.0f, -20.0f})};
    // At about 20 m, the range 5 to 40 includes the item, 5 to 15 ends before it and 25 to 100
    // starts behind it. All share one mesh, so the choice has to be made per item.
    game::BakedFurniture::add_far(baked, *matte, in_range, 5.0f, 40.0f);
    game::BakedFurniture::add_far(baked, *matte, too_far, 5.0f, 15.0f);
    game::BakedFurniture::add_far(baked, *matte, too_near, 25.0f, 100.0f);
    game::BakedFurniture::add_far(baked, *glow, glowing, 5.0f, 40.0f);
    // One material for each surface, in the order of the surface indices.
    const std::array<MaterialId, game::BakedFurniture::SURFACES> materials = {
        game::BakedFurniture::far_material(game::BakedFurniture::OPAQUE)->id(),
        game::BakedFurniture::far_material(game::BakedFurniture::BAG)->id()};
    show(baked.mesh(materials));
    const Image image = frame();

    EXPECT_LT(luma(seen({-4.5f, 1.0f, -20.0f}, image)), 0.2f);  // unlit: dark on the grey
    // The background's own grey shows that nothing was drawn here.
    EXPECT_NEAR(luma(seen({-1.5f, 1.0f, -20.0f}, image)), 0.5f, 0.03f);
    EXPECT_NEAR(luma(seen({1.5f, 1.0f, -20.0f}, image)), 0.5f, 0.03f);
    // The glowing square has the same vertex colour as the matte one, so the orange can only come
    // from its material name.
    const glm::vec3 orange = seen({4.5f, 1.0f, -20.0f}, image);
    EXPECT_GT(orange.r, 0.8f);
    EXPECT_GT(orange.r, orange.g + 0.3f);
    EXPECT_GT(orange.g, orange.b);
}

TEST_F(BakedFurnitureShaderTest, ABakedLampsGlassShowsItsOwnLightWithinItsReach) {
    const auto glass = square({1.0f, 1.0f, 1.0f, 0.0f}, "lamp");  // alpha 0: the glowing glass
    game::BakedInstances baked(1);
    const std::vector<glm::mat4> left = {at({-3.0f, 0.0f, -20.0f})};
    const std::vector<glm::mat4> right = {at({3.0f, 0.0f, -20.0f})};
    // The two lamps differ only in this flag: true gives sodium, false LED.
    const glm::vec4 sodium = game::LampModels::instance_custom(0, true);
    const glm::vec4 led = game::LampModels::instance_custom(0, false);
    // The lamps are about 20.2 m away, within the reach of 30 m.
    game::BakedFurniture::add_lamps(baked, *glass, left, std::vector<glm::vec4>{sodium}, 30.0f);
    game::BakedFurniture::add_lamps(baked, *glass, right, std::vector<glm::vec4>{led}, 30.0f);
    // A second bake, so that the lamps with the long reach are not in the mesh shown later.
    game::BakedInstances beyond(1);
    const std::array<MaterialId, 1> material = {game::LampModels::material()->id()};
    show(baked.mesh(material));
    Image image = frame();
    const glm::vec3 orange = seen({-3.0f, 1.0f, -20.0f}, image);
    const glm::vec3 white = seen({3.0f, 1.0f, -20.0f}, image);
    EXPECT_GT(orange.r, 0.9f);
    EXPECT_LT(orange.b, 0.7f);  // sodium
    EXPECT_GT(white.b, 0.9f);   // LED

    // The same lamps with a reach short of the camera are not drawn.
    server->free(*instance_);
    // Resetting drops only the stored id; the instance had to be freed on the server first, or the
    // old lamps would still be drawn.
    instance_.reset();
    // 15 m falls short of the 20.2 m to the camera, so the background must show where the left
    // lamp was.
    game::BakedFurniture::add_lamps(beyond, *glass, left, std::vector<glm::vec4>{sodium}, 15.0f);
    show(beyond.mesh(material));
    image = frame();
    EXPECT_NEAR(luma(seen({-3.0f, 1.0f, -20.0f}, image)), 0.5f, 0.03f);
}

}  // namespace
}  // namespace engine::render::testing
