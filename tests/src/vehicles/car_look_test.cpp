// The demo cars as the renderer draws them: on parked and traffic cars (one instanced mesh per
// model and level) and on a driven car's body and levels, the body colour reaches the paint
// alone; the lamps stay white and red, the glass, tyres and trim dark; the traffic's lamps,
// and they only, glow at night.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/node3d.h"
#include "src/traffic/car_instances.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/car_visual.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

using engine::render::StandardMaterial;

constexpr const char* DIR = "assets/models/vehicles/";
const glm::vec4 RED_BODY{0.8f, 0.1f, 0.1f, 1.0f};

class CarLookTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/" + std::string(DIR) + "parked/compacte.glb")) {
            GTEST_SKIP() << "demo city not generated";
        }
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        CarLook::clear();
        CarVisual::clear();
    }
    void TearDown() override {
        CarVisual::clear();
        CarLook::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        NullRendererTest::TearDown();
    }
    [[nodiscard]] const StandardMaterial& settings(engine::render::MaterialId id) const {
        static const StandardMaterial none;
        const StandardMaterial* s = server->material_get_standard(id);
        EXPECT_NE(s, nullptr);
        return s ? *s : none;
    }
};

// What the shader makes of a surface before light, sRGB: the albedo, times the vertex colour
// and the instance's colour when the material reads vertex colours (the mesh's mean vertex
// colour when it kept its arrays, else white).
glm::vec3 drawn_colour(const StandardMaterial& m, const engine::Mesh& mesh, int surface, glm::vec3 instance) {
    glm::vec3 c(m.albedo_color);
    if (!m.use_vertex_color) return c;
    glm::vec3 vertex(1.0f);
    if (const auto& arrays = mesh.kept_arrays(surface); arrays && !arrays->colors.empty()) {
        vertex = glm::vec3(0.0f);
        for (const glm::vec4& v : arrays->colors) vertex += glm::vec3(v);
        vertex /= static_cast<float>(arrays->colors.size());
    }
    return c * vertex * instance;
}

// Each named part drawn in its own colour, the paint in the body's.
void expect_parts(const std::string& what, const std::vector<std::pair<std::string, glm::vec3>>& drawn) {
    SCOPED_TRACE(what);
    bool painted = false;
    for (const auto& [name, c] : drawn) {
        SCOPED_TRACE(name);
        if (name == "paint") {
            painted = true;
            EXPECT_NEAR(c.r, RED_BODY.r, 0.02f);
            EXPECT_NEAR(c.g, RED_BODY.g, 0.02f);
        } else if (name == "light") {
            EXPECT_GT(std::min({c.r, c.g, c.b}), 0.8f);  // white, not the body's red
        } else if (name == "tail") {
            EXPECT_GT(c.r, 0.5f);
            EXPECT_LT(c.g, 0.15f);
        } else {
            EXPECT_LT(std::max({c.r, c.g, c.b}), 0.25f);  // glass, tyre, trim: dark
        }
    }
    EXPECT_TRUE(painted);
}

TEST_F(CarLookTest, InstancedCarsPaintOnlyTheirPaint) {
    struct Row {
        const char* file;
        bool traffic;
        size_t parts;  // at least this many surfaces
    };
    for (const Row& r : {Row{"parked/compacte.glb", false, 6}, Row{"parked/suv_lod1.glb", false, 4}, Row{"parked/citadine.glb", true, 6},
                         Row{"parked/parked_far.glb", true, 3}}) {
        const std::shared_ptr<engine::Mesh> mesh = CarVisual::first_mesh(std::string(DIR) + r.file);
        ASSERT_NE(mesh, nullptr) << r.file;
        const bool near = std::string(r.file).find("_lod1") == std::string::npos && std::string(r.file).find("far") == std::string::npos;
        CarInstances cars(r.file, mesh, r.traffic ? CarLook::traffic(near) : CarLook::parked(near), false, RoomGrowth::plus_16);
        const CarInstance car{glm::mat4(1.0f), RED_BODY};
        cars.write({&car, 1});
        std::vector<std::pair<std::string, glm::vec3>> drawn;
        for (int i = 0; i < mesh->surface_count(); ++i) {
            const engine::render::MaterialId id = server->instance_get_surface_material(cars.instance(), i);
            drawn.emplace_back(mesh->surface_name(i), drawn_colour(settings(id), *mesh, i, glm::vec3(RED_BODY)));
        }
        EXPECT_GE(drawn.size(), r.parts) << r.file;
        expect_parts(r.file, drawn);
    }
}

TEST_F(CarLookTest, TheTrafficsLampsAloneGlowAtNight) {
    const std::shared_ptr<engine::Mesh> mesh = CarVisual::first_mesh(std::string(DIR) + "parked/citadine.glb");
    ASSERT_NE(mesh, nullptr);
    CarInstances traffic("traffic", mesh, CarLook::traffic(true), false, RoomGrowth::plus_16);
    CarInstances parked("parked", mesh, CarLook::parked(true), false, RoomGrowth::plus_16);
    CarLook::set_traffic_lights(1.0f);
    for (int i = 0; i < mesh->surface_count(); ++i) {
        const std::string& name = mesh->surface_name(i);
        SCOPED_TRACE(name);
        const bool lamp = name == "light" || name == "tail";
        const float lit = glm::length(settings(server->instance_get_surface_material(traffic.instance(), i)).emission);
        EXPECT_EQ(lit > 0.1f, lamp);
        EXPECT_EQ(glm::length(settings(server->instance_get_surface_material(parked.instance(), i)).emission), 0.0f);
    }
    CarLook::set_traffic_lights(0.0f);
    for (int i = 0; i < mesh->surface_count(); ++i) {
        EXPECT_EQ(glm::length(settings(server->instance_get_surface_material(traffic.instance(), i)).emission), 0.0f);
    }
}

TEST_F(CarLookTest, ADrivenCarsBodyAndLevelsPaintOnlyTheirPaint) {
    const std::string base = std::string(DIR) + "citadine/citadine";
    const std::unique_ptr<engine::Node3D> model = CarVisual::load_model(base);
    ASSERT_NE(model, nullptr);
    const std::shared_ptr<CarPaint> paint = CarLook::driven(glm::vec3(RED_BODY));
    engine::Node3D holder("Voiture");
    CarVisual::add_body(holder, model.get(), base, paint->paint);
    ASSERT_EQ(holder.child_count(), 3U);  // the fine body and its two levels
    for (size_t k = 0; k < holder.child_count(); ++k) {
        const auto* body = dynamic_cast<const engine::MeshInstance3D*>(holder.child(k));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->material_override(), nullptr);
        const engine::Mesh& mesh = *body->mesh();
        std::vector<std::pair<std::string, glm::vec3>> drawn;
        for (int i = 0; i < mesh.surface_count(); ++i) {
            const std::shared_ptr<engine::Material> own = body->surface_override_material(i);
            drawn.emplace_back(mesh.surface_name(i), drawn_colour(settings(own ? own->id() : mesh.surface_material(i)), mesh, i, glm::vec3(1.0f)));
        }
        expect_parts("niveau " + std::to_string(k), drawn);
    }
}

}  // namespace
}  // namespace game
