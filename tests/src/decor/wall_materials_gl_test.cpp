// The façade material on screen: a hand-made wall carrying the buildings' per-vertex values
// shows its storeys and windows where its packed floor heights put them, its shop front lit by
// the hour's "shop_lights" or the material's own value, and a roof drawn in the covering its
// colour's alpha names.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/image.h"
#include "engine/jobs/jobs.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/wall_materials.h"
#include "tests/render/gl_fixture.h"

namespace engine::render::testing {
namespace {

// One wall piece as the buildings' walls carry it: UV (metres along the edge, metres above the
// base), UV2 (edge length, wall height), the wall colour with alpha 1; the façade's four
// values go to every vertex (`add`). The wall runs along x at depth z, facing +z.
SurfaceArrays wall(float length, float height, float z, glm::vec3 colour) {
    SurfaceArrays a;
    const glm::vec2 corners[4] = {{0.0f, 0.0f}, {length, 0.0f}, {length, height}, {0.0f, height}};
    for (const glm::vec2& c : corners) {
        a.positions.emplace_back(c.x - length * 0.5f, c.y, z);
        a.normals.emplace_back(0.0f, 0.0f, 1.0f);
        a.uvs.push_back(c);
        a.uv2s.emplace_back(length, height);
        a.colors.emplace_back(colour, 1.0f);
    }
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

// A level square roof of side `side` at height y, its colour's alpha the roof code / 8.
SurfaceArrays roof(glm::vec3 centre, float side, glm::vec4 colour) {
    SurfaceArrays a;
    const glm::vec2 corners[4] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    for (const glm::vec2& c : corners) {
        const glm::vec3 p = centre + glm::vec3(c.x, 0.0f, c.y) * side * 0.5f;
        a.positions.push_back(p);
        a.normals.emplace_back(0.0f, 1.0f, 0.0f);
        a.uvs.emplace_back(p.x, p.z);
        a.colors.push_back(colour);
    }
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

// The façade values: style + 16 × shop kind, floors packed in decimetres, the shop range.
glm::vec4 facade(int style, float ground, float upper, int shop = 0, float from = 1.0f, float to = -1.0f) {
    return {float(style + 16 * shop), std::round(ground * 10.0f) * 100.0f + std::round(upper * 10.0f), from, to};
}

constexpr glm::vec3 STONE{0.867f, 0.831f, 0.745f};  // "#ddd4be"

class WallMaterials : public GlScene {
protected:
    void SetUp() override {
        GlScene::SetUp();
        if (IsSkipped()) return;
        World3D::install(server.get(), nullptr);
    }
    void TearDown() override {
        game::WallMaterials::clear();
        World3D::install(nullptr, nullptr);
    }

    // The material of a preset, the sun behind the eye, a grey sky light, on an empty scene.
    std::shared_ptr<Material> scene(std::string_view preset, float sun = 1.5f) {
        for (const InstanceId i : instances_) server->free(i);
        instances_.clear();
        if (light_.is_valid()) server->free(light_);
        light_ = {};
        plain_environment({0.0f, 0.0f, 0.0f}, 0.4f);
        if (sun > 0.0f) {
            const LightId light = light_ = server->light_create(LightType::directional);
            LightSettings s;
            s.energy = sun;
            server->light_set(light, s);
            server->light_set_transform(light, shining(glm::normalize(glm::vec3(0.3f, -0.5f, -1.0f))));
        }
        return game::WallMaterials::apply(preset, "forward_plus");
    }

    // The surface drawn with the material, `values` the custom values of each of its vertices.
    void add(const SurfaceArrays& arrays, const Material& material, glm::vec4 values) {
        SurfaceArrays with = arrays;
        with.custom.assign(with.positions.size(), values);
        const MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, with, material.id());
        const InstanceId instance = server->instance_create();
        server->instance_set_mesh(instance, mesh);
        instances_.push_back(instance);
    }

    // Luminance of the wall point at u metres along a 16 m wall centred on x = 0, h above its base.
    [[nodiscard]] float at(const Image& image, float u, float h) const {
        return luma(color_at(image, pixel_of({u - 8.0f, h, -20.0f})));
    }

    // A 16 m wide, 10.8 m high stone façade 20 m ahead of an eye at mid-height.
    Image draw_facade(std::string_view preset, glm::vec4 values) {
        const std::shared_ptr<Material> material = scene(preset);
        EXPECT_TRUE(material);
        if (!material) return {};
        (void)main_camera({0.0f, 5.4f, 0.0f}, {0.0f, 5.4f, -20.0f});
        add(wall(16.0f, 10.8f, -20.0f, STONE), *material, values);
        return frame();
    }

    std::vector<InstanceId> instances_;
    LightId light_;
};

// Old stone, 4.2 m ground floor and 3.3 m upper floors: two window rows above a ground floor
// of 5 bays of 3.2 m, whose middle one has a window and the first a door.
TEST_F(WallMaterials, StoreysAndWindowsComeFromThePackedFloorHeights) {
    struct Case {
        std::string_view preset;
    };
    for (const Case& c : {Case{"moyen"}, Case{"bas"}, Case{"tres_bas"}}) {
        SCOPED_TRACE(c.preset);
        const Image image = draw_facade(c.preset, facade(0, 4.2f, 3.3f));
        ASSERT_FALSE(image.is_empty());
        const float wall_between = at(image, 8.0f, 8.0f);   // storey 2, below its sills
        const float first_row = at(image, 8.0f, 6.1f);      // storey 1, mid-window
        const float second_row = at(image, 8.0f, 9.4f);     // storey 2, mid-window
        const float between_bays = at(image, 6.4f, 6.1f);   // storey 1, between two windows
        const float ground_window = at(image, 8.0f, 2.4f);
        EXPECT_GT(wall_between, 0.2f);
        EXPECT_LT(first_row, wall_between * 0.5f);
        EXPECT_LT(second_row, wall_between * 0.5f);
        EXPECT_GT(between_bays, first_row * 2.0f);
        EXPECT_LT(ground_window, wall_between * 0.5f);

        // Other floor heights move the rows: 3 m storeys put a wall where the first row was.
        const Image low = draw_facade(c.preset, facade(0, 3.0f, 3.0f));
        EXPECT_GT(at(low, 8.0f, 6.1f), first_row * 2.0f);
        EXPECT_LT(at(low, 8.0f, 7.6f), at(low, 8.0f, 6.1f) * 0.5f);
    }
}

TEST_F(WallMaterials, TheFacadeIsNotOneFlatColour) {
    const Image image = draw_facade("moyen", facade(0, 4.2f, 3.3f));
    ASSERT_FALSE(image.is_empty());
    // Down the middle bay's axis, the rows alternate between wall and window at least five times.
    int changes = 0;
    bool dark = false;
    const float wall_level = at(image, 8.0f, 8.0f);
    for (float h = 0.2f; h < 10.6f; h += 0.1f) {
        const bool now = at(image, 8.0f, h) < wall_level * 0.5f;
        if (h > 0.2f && now != dark) ++changes;
        dark = now;
    }
    EXPECT_GE(changes, 5);
}

// The shop front of the ground floor's first 6 m glows by the greater of the hour's global and
// the material's own value; a vacant front never does.
TEST_F(WallMaterials, ShopFrontsAreLitByTheHour) {
    struct Case {
        const char* what;
        int kind;
        float global;  // < 0: unset
        float own;
        bool lit;
    };
    for (const Case& c : {Case{"food, no hour, own value", 2, -1.0f, 1.0f, true}, Case{"retail, evening", 1, 1.0f, 0.0f, true},
                          Case{"retail, day", 1, 0.0f, 0.0f, false}, Case{"vacant, evening", 4, 1.0f, 0.0f, false}}) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<Material> material = scene("moyen", 0.0f);
        ASSERT_TRUE(material);
        // The renderer cannot forget a global: the case without one comes first.
        if (c.global >= 0.0f) server->global_shader_parameter_set("shop_lights", c.global);
        material->set_param("shop_light", c.own);
        (void)main_camera({0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, -20.0f});
        add(wall(16.0f, 10.8f, -20.0f, STONE), *material, facade(0, 4.2f, 3.3f, c.kind, 0.0f, 6.0f));
        const Image image = frame();
        const float front = at(image, 2.6f, 2.0f);
        const float beside = at(image, 11.0f, 3.8f);  // plain wall past the range, by the sky light alone
        if (c.lit) {
            EXPECT_GT(front, beside + 0.2f);
        } else {
            EXPECT_LT(front, beside);
        }
    }
}

// Up close the wall shows the detail texture of the data folder (here stripes 0.5 m wide);
// without the texture, or on the minimal shader, the same render is even.
TEST_F(WallMaterials, TheDetailTextureShowsUpClose) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("brumaline_walls_" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    engine::io::Image stripes;
    stripes.width = 64;
    stripes.height = 64;
    stripes.channels = 1;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) stripes.bytes.push_back((x / 8) % 2 == 0 ? 40 : 215);
    }
    const engine::io::Image flat{1, 1, 3, {128, 128, 255}};
    ASSERT_TRUE(io::write_png(data / "assets/textures/walls/walls_detail_1024.png", stripes, "WallMaterialsTest"));
    ASSERT_TRUE(io::write_png(data / "assets/textures/walls/walls_normal_1024.png", flat, "WallMaterialsTest"));
    // Contemporary render between two bays of the first floor, 4 m away.
    const auto spread = [&](std::string_view preset, const std::string& folder) {
        os::UserArgs::set_current(os::UserArgs({"--data-dir=" + folder}));
        os::Folders::reset();
        game::WallMaterials::clear();
        const std::shared_ptr<Material> material = scene(preset);
        // The textures are read on a worker and handed over on the main thread.
        jobs::WorkerPool::shared().wait_idle();
        (void)jobs::run_main_thread_queue();
        (void)main_camera({-1.6f, 6.5f, -16.0f}, {-1.6f, 6.5f, -20.0f});
        add(wall(16.0f, 10.8f, -20.0f, glm::vec3(0.4f)), *material, facade(11, 4.2f, 3.3f));
        const Image image = frame();
        float low = 1.0f, high = 0.0f;
        for (float u = 6.1f; u <= 6.7f; u += 0.05f) {
            for (float h = 6.0f; h <= 7.0f; h += 0.25f) {
                low = std::min(low, at(image, u, h));
                high = std::max(high, at(image, u, h));
            }
        }
        return high - low;
    };
    const float with = spread("moyen", data.string());
    const float minimal = spread("tres_bas", data.string());
    const float without = spread("moyen", (data / "vide").string());
    os::UserArgs::set_current({});
    os::Folders::reset();
    std::filesystem::remove_all(data);
    EXPECT_GT(with, 0.06f);
    EXPECT_LT(minimal, 0.02f);
    EXPECT_LT(without, 0.02f);
}

// One roof colour, four covering codes: each covering draws differently.
TEST_F(WallMaterials, TheRoofCoveringComesFromTheColoursAlpha) {
    std::vector<glm::vec3> seen;
    for (const float code : {0.0f, 1.0f, 2.0f, 3.0f}) {
        const std::shared_ptr<Material> material = scene("moyen");
        ASSERT_TRUE(material);
        (void)main_camera({0.0f, 14.0f, 6.0f}, {0.0f, 0.0f, -6.0f});
        add(roof({0.0f, 0.0f, -6.0f}, 12.0f, glm::vec4(0.56f, 0.59f, 0.61f, code / 8.0f)), *material, glm::vec4(0.0f));
        const Image image = frame();
        glm::vec3 mean(0.0f);
        int n = 0;
        for (float x = -3.0f; x <= 3.0f; x += 0.5f) {
            for (float z = -9.0f; z <= -3.0f; z += 0.5f) {
                mean += color_at(image, pixel_of({x, 0.0f, z}));
                ++n;
            }
        }
        mean /= float(n);
        EXPECT_GT(luma(mean), 0.05f) << code;
        for (const glm::vec3& other : seen) EXPECT_GT(glm::length(mean - other), 0.02f) << code;
        seen.push_back(mean);
    }
}

}  // namespace
}  // namespace engine::render::testing
