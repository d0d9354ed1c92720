// The demo cars as the renderer draws them: on parked and traffic cars (one instanced mesh per
// model and level, each level one body surface drawn by the car body shader) and on a driven
// car's body and levels, the body colour reaches the paint alone; the lamps stay white and red,
// the glass, tyres and trim dark; the traffic's lamps, and they only, glow at night, and its
// brake lamps follow each car's flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <map>

#include "engine/assets/model_reader.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/node3d.h"
#include "src/traffic/car_instances.h"
#include "src/vehicles/car_body_shader.h"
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
    // Whether the material is drawn by the car body shader.
    [[nodiscard]] bool body_shader(engine::render::MaterialId id) const {
        const engine::render::ShaderCode* code = server->material_get_shader_code(id);
        return code && code->fragment == CarBodyShader::code().fragment;
    }
    [[nodiscard]] glm::vec4 param(engine::render::MaterialId id, std::string_view name) const {
        const engine::render::ShaderValue* v = server->material_get_param(id, name);
        if (!v) return glm::vec4(0.0f);  // an unset uniform reads zero
        if (const auto* f = std::get_if<float>(v)) return glm::vec4(*f);
        if (const auto* c = std::get_if<glm::vec4>(v)) return *c;
        ADD_FAILURE() << name << " of an unexpected type";
        return glm::vec4(0.0f);
    }
    // The body level a file holds, as the model reader gives it (its part numbers and tones).
    [[nodiscard]] static engine::render::SurfaceArrays body_arrays(const std::string& relative) {
        const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(BRUMALINE_DATA_DIR, relative);
        if (!r || r.model->meshes.empty() || r.model->meshes[0].surfaces.empty()) {
            ADD_FAILURE() << relative << " does not read";
            return {};
        }
        return r.model->meshes[0].surfaces[0].arrays;
    }
    // What the body shader makes of each part before light, sRGB: its vertices' mean tone, the
    // paint's times the material's "paint_color" when set, else the instance's custom colour.
    [[nodiscard]] std::vector<std::pair<std::string, glm::vec3>> body_colours(engine::render::MaterialId id,
                                                                              const engine::render::SurfaceArrays& arrays,
                                                                              glm::vec3 custom) const {
        static constexpr const char* NAMES[] = {"paint", "light", "tail", "glass", "tyre", "trim", "hub", "reverse"};
        std::map<int, std::pair<glm::vec3, int>> sums;
        for (size_t v = 0; v < arrays.uvs.size() && v < arrays.colors.size(); ++v) {
            auto& [sum, n] = sums[static_cast<int>(std::lround(arrays.uvs[v].x))];
            sum += glm::vec3(arrays.colors[v]);
            ++n;
        }
        const glm::vec4 paint_color = param(id, "paint_color");
        const glm::vec3 paint = paint_color.a > 0.0f ? glm::vec3(paint_color) : custom;
        std::vector<std::pair<std::string, glm::vec3>> out;
        for (const auto& [part, sum] : sums) {
            EXPECT_TRUE(part >= 0 && part <= CarBodyShader::REVERSE_LAMP) << part;
            if (part < 0 || part > CarBodyShader::REVERSE_LAMP) continue;
            const glm::vec3 tone = sum.first / static_cast<float>(sum.second);
            out.emplace_back(NAMES[part], part == CarBodyShader::PAINT ? tone * paint : tone);
        }
        return out;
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
        } else if (name == "light" || name == "reverse") {
            EXPECT_GT(std::min({c.r, c.g, c.b}), 0.8f);  // white, not the body's red
        } else if (name == "tail") {
            EXPECT_GT(c.r, 0.5f);
            EXPECT_LT(c.g, 0.15f);
        } else if (name == "hub") {
            EXPECT_NEAR(c.r, c.g, 0.05f);  // grey metal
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
        size_t parts;  // this many parts the body's vertices name
    };
    for (const Row& r : {Row{"parked/compacte.glb", false, 8}, Row{"parked/suv_lod1.glb", false, 5}, Row{"parked/citadine.glb", true, 8},
                         Row{"parked/parked_far.glb", true, 4}}) {
        const std::shared_ptr<engine::Mesh> mesh = CarVisual::first_mesh(std::string(DIR) + r.file);
        ASSERT_NE(mesh, nullptr) << r.file;
        const bool near = std::string(r.file).find("_lod1") == std::string::npos && std::string(r.file).find("far") == std::string::npos;
        CarInstances cars(r.file, mesh, r.traffic ? CarLook::traffic(near) : CarLook::parked(near), false, RoomGrowth::plus_16);
        const CarInstance car{glm::mat4(1.0f), RED_BODY};
        cars.write({&car, 1});
        // One surface, of the body shader, whose vertices name the parts the paint stops at.
        ASSERT_EQ(mesh->surface_count(), 1) << r.file;
        EXPECT_EQ(mesh->surface_name(0), CarLook::BODY_MATERIAL);
        const engine::render::MaterialId id = server->instance_get_surface_material(cars.instance(), 0);
        EXPECT_TRUE(body_shader(id)) << r.file;
        const auto drawn = body_colours(id, body_arrays(std::string(DIR) + r.file), glm::vec3(RED_BODY));
        EXPECT_EQ(drawn.size(), r.parts) << r.file;
        expect_parts(r.file, drawn);
    }
}

TEST_F(CarLookTest, TheTrafficsLampsAloneGlowAtNight) {
    const std::shared_ptr<engine::Mesh> mesh = CarVisual::first_mesh(std::string(DIR) + "parked/citadine.glb");
    ASSERT_NE(mesh, nullptr);
    // Traffic made before and after the night falls, near and far, against the parked cars.
    CarInstances traffic("traffic", mesh, CarLook::traffic(true), false, RoomGrowth::plus_16);
    CarInstances parked("parked", mesh, CarLook::parked(true), false, RoomGrowth::plus_16);
    CarLook::set_traffic_lights(1.0f);
    CarInstances traffic_far("traffic_far", mesh, CarLook::traffic(false), false, RoomGrowth::plus_16);
    CarInstances parked_far("parked_far", mesh, CarLook::parked(false), false, RoomGrowth::plus_16);
    const auto drawn_with = [&](const CarInstances& cars) { return server->instance_get_surface_material(cars.instance(), 0); };
    for (const CarInstances* cars : {&traffic, &traffic_far}) {
        SCOPED_TRACE(cars->key());
        EXPECT_TRUE(body_shader(drawn_with(*cars)));
        EXPECT_FLOAT_EQ(param(drawn_with(*cars), "lights_on").x, 1.0f);
        EXPECT_FLOAT_EQ(param(drawn_with(*cars), "brake_lamps").x, 1.0f);  // the custom alpha is its braking
    }
    for (const CarInstances* cars : {&parked, &parked_far}) {
        SCOPED_TRACE(cars->key());
        EXPECT_TRUE(body_shader(drawn_with(*cars)));
        EXPECT_FLOAT_EQ(param(drawn_with(*cars), "lights_on").x, 0.0f);
        EXPECT_FLOAT_EQ(param(drawn_with(*cars), "brake_lamps").x, 0.0f);  // its custom alpha is its window
    }
    CarLook::set_traffic_lights(0.0f);
    EXPECT_FLOAT_EQ(param(drawn_with(traffic), "lights_on").x, 0.0f);
    EXPECT_FLOAT_EQ(param(drawn_with(traffic_far), "lights_on").x, 0.0f);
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
            const engine::render::MaterialId id = own ? own->id() : mesh.surface_material(i);
            if (mesh.surface_name(i) == CarLook::BODY_MATERIAL) {
                // A level: the body shader in the car's own colour, whatever the custom colour.
                ASSERT_TRUE(body_shader(id));
                const std::string file = base + (k == 1 ? ".glb" : "_lod1.glb");
                for (const auto& part : body_colours(id, body_arrays(file), glm::vec3(0.0f))) drawn.push_back(part);
            } else {
                drawn.emplace_back(mesh.surface_name(i), drawn_colour(settings(id), mesh, i, glm::vec3(1.0f)));
            }
        }
        expect_parts("niveau " + std::to_string(k), drawn);
    }
    // Both levels share one body material, the car's.
    const auto* near = dynamic_cast<const engine::MeshInstance3D*>(holder.child(1));
    const auto* mid = dynamic_cast<const engine::MeshInstance3D*>(holder.child(2));
    ASSERT_TRUE(near && mid);
    EXPECT_EQ(near->surface_override_material(0), mid->surface_override_material(0));
    EXPECT_EQ(near->surface_override_material(0), paint->body);
}

}  // namespace
}  // namespace game
