// A still view keeps the sun's cascades it has drawn rather than drawing them again. These
// pictures check that it never keeps one it should have redrawn: after each change, the first
// frame must show what a renderer that never drew the scene before shows for the same scene.

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/render_server.h"
#include "tests/render/gl_fixture.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

using testing::at;
using testing::box_arrays;
using testing::looking_at;
using testing::settings;
using testing::shining;

// A small ground under a slab and a row of small boxes (a multimesh culled box by box), lit by a
// sun with four cascades, seen from above.
struct Stage {
    explicit Stage(RenderServer& s) : server(s) {
        grey.albedo_color = {0.5f, 0.5f, 0.5f, 1.0f};
        material = server.material_create(grey);
        const MeshId ground_mesh = server.mesh_create();
        server.mesh_add_surface(ground_mesh, box_arrays({8, 0.5f, 8}), material);
        const InstanceId ground = server.instance_create();
        server.instance_set_mesh(ground, ground_mesh);
        server.instance_set_transform(ground, at({0, -0.5f, 0}));
        slab_mesh = server.mesh_create();
        server.mesh_add_surface(slab_mesh, box_arrays({2, 0.1f, 2}), material);
        slab = server.instance_create();
        server.instance_set_mesh(slab, slab_mesh);
        server.instance_set_transform(slab, at({0, 3, 0}));
        const MeshId cube = server.mesh_create();
        server.mesh_add_surface(cube, box_arrays(glm::vec3(0.3f)), material);
        crowd = server.multimesh_create();
        server.multimesh_set_mesh(crowd, cube);
        server.multimesh_allocate(crowd, 4);
        server.multimesh_set_instance_culling(crowd, true);
        for (uint32_t i = 0; i < 4; ++i) server.multimesh_instance_set_transform(crowd, i, at({-4.5f + 3.0f * i, 1.5f, 4}));
        const InstanceId boxes = server.instance_create();
        server.instance_set_multimesh(boxes, crowd);
        sun = server.light_create(LightType::directional);
        sun_settings.shadows = true;
        sun_settings.directional_shadow.splits = 4;
        // The last cascade starts 40 m away, past the ground: until something is drawn there, no
        // pixel reads it.
        sun_settings.directional_shadow.max_distance = 80.0f;
        sun_settings.directional_shadow.atlas_size = 2048;
        server.light_set(sun, sun_settings);
        server.light_set_transform(sun, shining({0.4f, -1.0f, 0.2f}));
        EnvironmentSettings env;
        env.background = Background::clear_color;
        env.tonemap = ToneMapper::linear;
        env.ambient_energy = 0.2f;
        server.environment_set(env);
        const CameraId camera = server.camera_create();
        server.camera_set_transform(camera, CAMERA);
        server.viewport_set_camera(server.main_viewport(), camera);
    }

    static inline const glm::mat4 CAMERA = looking_at({0, 9, 12}, {0, 0, 1});
    RenderServer& server;
    StandardMaterial grey;
    MaterialId material;
    MeshId slab_mesh;
    InstanceId slab;
    MultimeshId crowd;
    LightId sun;
    LightSettings sun_settings;
};

struct Change {
    const char* name;
    void (*apply)(Stage&);
    void (*setup)(Stage&) = nullptr;  // what the stage has besides, from the start
};

// A post whose own vertex code places it by a global value, which no version follows.
void add_post(Stage& s) {
    ShaderCode code;
    code.declarations = "uniform float shift;\n";
    code.vertex = "VERTEX.x += shift;";
    code.fragment = "ALBEDO = vec3(0.5);";
    s.server.global_shader_parameter_set("shift", 0.0f);
    const MeshId mesh = s.server.mesh_create();
    s.server.mesh_add_surface(mesh, box_arrays({0.2f, 2, 0.2f}), s.server.material_create_custom(s.server.shader_create(code)));
    const InstanceId post = s.server.instance_create();
    s.server.instance_set_mesh(post, mesh);
    s.server.instance_set_transform(post, at({-5, 2, -2}));
}

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// Ground and a slab over it 45 m away, in the last cascade; the slab's shadow falls on
// FAR_SHADOWED and not on FAR_LIT.
constexpr glm::vec3 FAR_SHADOWED{3.0f, 0.0f, -44.2f};
constexpr glm::vec3 FAR_LIT{-5.0f, 0.0f, -44.2f};
void add_far_patch(Stage& s) {
    const MeshId patch = s.server.mesh_create();
    s.server.mesh_add_surface(patch, box_arrays({12, 0.5f, 6}), s.material);
    const InstanceId ground = s.server.instance_create();
    s.server.instance_set_mesh(ground, patch);
    s.server.instance_set_transform(ground, at({0, -0.5f, -45}));
    const InstanceId slab = s.server.instance_create();
    s.server.instance_set_mesh(slab, s.slab_mesh);
    s.server.instance_set_transform(slab, at({0, 4, -45}));
}

const Change CHANGES[] = {
    {"slab_moves", [](Stage& s) { s.server.instance_set_transform(s.slab, at({1.5f, 3, 0.5f})); }},
    {"slab_hidden", [](Stage& s) { s.server.instance_set_visible(s.slab, false); }},
    {"slab_reshaped",
     [](Stage& s) {
         s.server.mesh_clear(s.slab_mesh);
         s.server.mesh_add_surface(s.slab_mesh, box_arrays({3, 0.1f, 1}), s.material);
     }},
    {"one_box_moves", [](Stage& s) { s.server.multimesh_instance_set_transform(s.crowd, 1, at({-1.5f, 1.5f, 2})); }},
    {"fewer_boxes", [](Stage& s) { s.server.multimesh_set_visible_instances(s.crowd, 2); }},
    {"slab_cut_out",
     [](Stage& s) {
         // Every pixel of the slab falls under the threshold: it casts nothing.
         StandardMaterial clear = s.grey;
         clear.albedo_color.a = 0.2f;
         clear.transparency = Transparency::alpha_scissor;
         s.server.instance_set_material_override(s.slab, s.server.material_create(clear));
     }},
    {"post_shifted_by_its_shader", [](Stage& s) { s.server.global_shader_parameter_set("shift", 2.5f); }, &add_post},
    {"far_patch_appears", &add_far_patch},
    {"box_keeps_moving_then_stops",
     [](Stage& s) {
         // Redrawn every frame, digested less and less often, then kept once it stays.
         for (int i = 0; i < 40; ++i) {
             const float x = i < 30 ? 0.05f * float(i) : 1.5f;
             s.server.multimesh_instance_set_transform(s.crowd, 1, at({-1.5f + x, 1.5f, 2}));
             s.server.draw();
         }
         s.server.multimesh_instance_set_transform(s.crowd, 1, at({1.0f, 1.5f, 2}));
     }},
    {"sun_turns", [](Stage& s) { s.server.light_set_transform(s.sun, shining({-0.3f, -1.0f, 0.1f})); }},
    {"one_cascade_then_four_again",
     [](Stage& s) {
         // One cascade fills the whole atlas, over the squares the four had kept.
         s.sun_settings.directional_shadow.splits = 1;
         s.server.light_set(s.sun, s.sun_settings);
         s.server.draw();
         // Back to the four, whose casters have not moved; only the shadows' strength shows it.
         s.sun_settings.shadow_opacity = 0.6f;
         s.sun_settings.directional_shadow.splits = 4;
         s.server.light_set(s.sun, s.sun_settings);
     }},
};

class KeptShadows : public ::testing::TestWithParam<Change> {};

struct Pictures {
    Image before, after;
};

// Draws the stage until its cascades are kept, applies the change and draws one frame more.
Pictures kept_then_changed(const Change& change) {
    RenderServer server(settings(BackendChoice::gl));
    Stage stage(server);
    if (change.setup) change.setup(stage);
    for (int i = 0; i < 4; ++i) server.draw();
    Pictures out;
    out.before = server.viewport_get_image(server.main_viewport());
    change.apply(stage);
    server.draw();
    out.after = server.viewport_get_image(server.main_viewport());
    return out;
}

// The same scene, changed before a renderer that never drew it draws its first frame.
Image first_drawn(const Change& change) {
    RenderServer server(settings(BackendChoice::gl));
    Stage stage(server);
    if (change.setup) change.setup(stage);
    change.apply(stage);
    server.draw();
    return server.viewport_get_image(server.main_viewport());
}

int worst_difference(const Image& a, const Image& b, size_t* moved = nullptr) {
    int worst = 0;
    if (moved) *moved = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
        const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        if (moved && d > 8) ++*moved;
        worst = std::max(worst, d);
    }
    return worst;
}

TEST_P(KeptShadows, TheFrameAfterAChangeDrawsTheChangedShadows) {
    {
        RenderServer probe(settings(BackendChoice::gl));
        if (!probe.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
    }
    const Pictures kept = kept_then_changed(GetParam());
    const Image fresh = first_drawn(GetParam());
    ASSERT_EQ(kept.after.rgba.size(), fresh.rgba.size());
    // The change shows in the picture, or the comparison below would prove nothing.
    size_t moved = 0;
    (void)worst_difference(kept.before, fresh, &moved);
    EXPECT_GT(moved, 30u) << "the change moves no shadow";
    EXPECT_LE(worst_difference(kept.after, fresh), 1);
}

// Until the patch comes, no pixel lies as far as the last cascade, which is then left undrawn:
// the frame the patch comes draws it, and the patch shows the slab's shadow.
TEST(KeptShadowsFarAway, ACascadeNothingReadUntilNowIsDrawnWhenSomethingComesIntoIt) {
    RenderServer server(settings(BackendChoice::gl));
    if (!server.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
    Stage stage(server);
    for (int i = 0; i < 4; ++i) server.draw();
    add_far_patch(stage);
    server.draw();
    const Image image = server.viewport_get_image(server.main_viewport());
    const glm::mat4 view_projection = camera_projection(CameraSettings{}, float(testing::WIDTH) / float(testing::HEIGHT)) *
                                      glm::inverse(Stage::CAMERA);
    const auto luma_at = [&](glm::vec3 world) {
        const glm::vec4 clip = view_projection * glm::vec4(world, 1.0f);
        const glm::ivec2 p{int((clip.x / clip.w * 0.5f + 0.5f) * testing::WIDTH),
                           int((0.5f - clip.y / clip.w * 0.5f) * testing::HEIGHT)};
        const size_t i = (static_cast<size_t>(p.y) * image.width + p.x) * 4;
        return testing::luma(glm::vec3(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]) / 255.0f);
    };
    EXPECT_GT(luma_at(FAR_LIT), luma_at(FAR_SHADOWED) + 0.1f)
        << "lit " << luma_at(FAR_LIT) << " shadowed " << luma_at(FAR_SHADOWED);
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptShadows, ::testing::ValuesIn(CHANGES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::render
