// Pictures only a working renderer gets right, drawn off screen through SDL's off-screen
// driver. Without GL here these tests skip; the null back end's tests still run.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/io/image.h"
#include "engine/render/render_server.h"
#include "tests/support/allocation_counter.h"
#include "tests/render/gl_fixture.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

using testing::at;
using testing::box_arrays;
using testing::looking_at;
using testing::shining;
using testing::GlScene;
using testing::HEIGHT;
using testing::WIDTH;
using testing::luma;
using testing::settings;

// The shadow scene: a ground, a slab floating above it, a tilted sun, a camera looking down.
struct ShadowScene {
    static constexpr glm::vec3 SUN{0.4f, -1.0f, 0.0f};
    static constexpr glm::vec3 SHADOWED{2.5f, 0.0f, 0.0f};  // under the slab's shadow, not under the slab
    static constexpr glm::vec3 LIT{-3.0f, 0.0f, 0.0f};

    explicit ShadowScene(RenderServer& server) {
        StandardMaterial grey;
        grey.albedo_color = {0.5f, 0.5f, 0.5f, 1.0f};
        const MaterialId material = server.material_create(grey);
        const MeshId ground_mesh = server.mesh_create();
        server.mesh_add_surface(ground_mesh, box_arrays({30, 0.5f, 30}), material);
        ground = server.instance_create();
        server.instance_set_mesh(ground, ground_mesh);
        server.instance_set_transform(ground, at({0, -0.5f, 0}));
        const MeshId slab_mesh = server.mesh_create();
        server.mesh_add_surface(slab_mesh, box_arrays({2, 0.1f, 2}), material);
        slab = server.instance_create();
        server.instance_set_mesh(slab, slab_mesh);
        server.instance_set_transform(slab, at({0, 3, 0}));
        sun = server.light_create(LightType::directional);
        sun_settings.shadows = true;
        sun_settings.directional_shadow.splits = 2;
        sun_settings.directional_shadow.max_distance = 60.0f;
        sun_settings.directional_shadow.atlas_size = 2048;
        server.light_set(sun, sun_settings);
        server.light_set_transform(sun, shining(SUN));
        camera = server.camera_create();
        server.camera_set_transform(camera, looking_at({0, 6, 10}, {0, 0, 0}));
        server.viewport_set_camera(server.main_viewport(), camera);
    }

    InstanceId ground, slab;
    LightId sun;
    LightSettings sun_settings;
    CameraId camera;
};

TEST_F(GlScene, SunlitGroundIsBrighterThanTheSameGroundInShadow) {
    ShadowScene scene(*server);
    look(scene.camera, {0, 6, 10}, {0, 0, 0});
    const Image shadowed = frame();
    ASSERT_EQ(shadowed.width, WIDTH);
    ASSERT_EQ(shadowed.height, HEIGHT);
    const float lit = luma(color_at(shadowed, pixel_of(ShadowScene::LIT)));
    const float dark = luma(color_at(shadowed, pixel_of(ShadowScene::SHADOWED)));
    EXPECT_GT(lit, dark + 0.15f) << "lit " << lit << " shadowed " << dark;
    // The darkness is the slab's shadow: without shadows both points of the ground match.
    scene.sun_settings.shadows = false;
    server->light_set(scene.sun, scene.sun_settings);
    const Image plain = frame();
    EXPECT_NEAR(luma(color_at(plain, pixel_of(ShadowScene::SHADOWED))), lit, 0.03f);
    // A caster that casts shadows only is not seen, but still shades the ground.
    scene.sun_settings.shadows = true;
    server->light_set(scene.sun, scene.sun_settings);
    server->instance_set_cast_shadows(scene.slab, ShadowCasting::shadows_only);
    const Image ghost = frame();
    EXPECT_LT(luma(color_at(ghost, pixel_of(ShadowScene::SHADOWED))), lit - 0.15f);
    EXPECT_EQ(server->viewport_get_stats(server->main_viewport()).visible.objects, 1u);
}

class GlShadowEdges : public GlScene {
protected:
    // Metres of ground along z = 0, from `from_x` in the shadow to `to_x` in the sun, whose light
    // lies clearly between the two: the width of the penumbra as drawn.
    [[nodiscard]] float penumbra_width(const Image& image, float from_x, float to_x) const {
        constexpr int SAMPLES = 240;
        const float step = (to_x - from_x) / SAMPLES;
        std::vector<float> light;
        light.reserve(SAMPLES + 1);
        for (int i = 0; i <= SAMPLES; ++i) light.push_back(luma(color_at(image, pixel_of({from_x + step * float(i), 0, 0}))));
        const float margin = 0.1f * (light.back() - light.front());
        int between = 0;
        for (const float l : light) between += l > light.front() + margin && l < light.back() - margin ? 1 : 0;
        return float(between) * step;
    }
};

TEST_F(GlShadowEdges, EdgesWidenWithTheFilterLevel) {
    ShadowScene scene(*server);
    // Coarse cascade texels, so that a texel spans several pixels.
    scene.sun_settings.directional_shadow.atlas_size = 512;
    const struct {
        ShadowFilter filter;
        const char* name;
    } levels[] = {{ShadowFilter::hard, "hard"},
                  {ShadowFilter::soft_low, "soft_low"},
                  {ShadowFilter::soft_medium, "soft_medium"},
                  {ShadowFilter::soft_ultra, "soft_ultra"}};
    float previous = -1.0f;
    for (const auto& level : levels) {
        SCOPED_TRACE(level.name);
        scene.sun_settings.directional_shadow.filter = level.filter;
        server->light_set(scene.sun, scene.sun_settings);
        look(scene.camera, {0, 6, 10}, {0, 0, 0});
        const Image image = frame();
        // Still a shadow under the slab, whatever the filter.
        EXPECT_GT(luma(color_at(image, pixel_of(ShadowScene::LIT))),
                  luma(color_at(image, pixel_of(ShadowScene::SHADOWED))) + 0.15f);
        const float width = penumbra_width(image, 2.2f, 4.6f);
        EXPECT_GT(width, previous) << "each level softer than the one below";
        previous = width;
    }
    EXPECT_GT(previous, 0.5f) << "the widest filter spreads the edge over half a metre at least";
}

TEST_F(GlShadowEdges, TheSunsSizeWidensPenumbraeWithTheCastersHeight) {
    ShadowScene scene(*server);
    const auto width_at = [&](float height, float angle) {
        server->instance_set_transform(scene.slab, at({0, height, 0}));
        scene.sun_settings.directional_shadow.sun_angle = angle;
        server->light_set(scene.sun, scene.sun_settings);
        look(scene.camera, {0, 6, 10}, {0, 0, 0});
        // The edge of the shadow of a slab `height` above the ground, cast by a sun 0.4 m across
        // for each metre down.
        const float edge = 2.0f + 0.4f * height;
        return penumbra_width(frame(), edge - 1.0f, edge + 1.2f);
    };
    const float sharp_high = width_at(3.0f, 0.0f);
    const float wide_high = width_at(3.0f, 8.0f);
    const float wide_higher = width_at(6.0f, 8.0f);
    EXPECT_GT(wide_high, sharp_high + 0.1f) << "sharp " << sharp_high << " with the sun's size " << wide_high;
    EXPECT_GT(wide_higher, wide_high + 0.1f) << "3 m above " << wide_high << ", 6 m above " << wide_higher;
}

TEST_F(GlScene, FogThickensWithDistance) {
    const CameraId camera = server->camera_create();
    look(camera, {0, 0, 0}, {0, 0, -1});
    server->viewport_set_camera(server->main_viewport(), camera);
    EnvironmentSettings env;
    env.background = Background::clear_color;
    env.clear_color = {0, 0, 0};
    env.tonemap = ToneMapper::linear;
    env.fog.enabled = true;
    env.fog.light_color = {1, 1, 1};
    env.fog.begin = 0.0f;
    env.fog.end = 100.0f;
    env.fog.curve = 1.0f;
    server->environment_set(env);
    StandardMaterial black;
    black.albedo_color = {0, 0, 0, 1};
    black.unshaded = true;
    const MaterialId material = server->material_create(black);
    const MeshId cube = server->mesh_create();
    server->mesh_add_surface(cube, box_arrays(glm::vec3(1.0f)), material);
    const float distances[] = {10, 30, 60};
    std::vector<glm::vec3> centres;
    for (int k = 0; k < 3; ++k) {
        const float d = distances[k];
        const glm::vec3 centre{float(k - 1) * 0.3f * d, 0, -d};
        const InstanceId id = server->instance_create();
        server->instance_set_mesh(id, cube);
        server->instance_set_transform(id, glm::scale(at(centre), glm::vec3(0.1f * d)));
        centres.push_back(centre);
    }
    const Image image = frame();
    float previous = -1.0f;
    for (const glm::vec3& centre : centres) {
        const float value = color_at(image, pixel_of(centre)).r;
        // The front face is nine tenths of the way to the centre; linear fog over 100 m.
        const float fog = 0.9f * glm::length(centre) / 100.0f;
        const float expected = fog <= 0.0031308f ? fog * 12.92f : 1.055f * std::pow(fog, 1.0f / 2.4f) - 0.055f;
        EXPECT_NEAR(value, expected, 0.04f) << "at " << glm::length(centre) << " m";
        EXPECT_GT(value, previous);
        previous = value;
    }
    env.fog.enabled = false;
    server->environment_set(env);
    EXPECT_LT(color_at(frame(), pixel_of(centres[2])).r, 0.02f);
}

TEST_F(GlScene, NullBackEndCountsTheSameFrameAsGl) {
    RenderServer null_server(settings(BackendChoice::null));
    for (RenderServer* s : {server.get(), &null_server}) {
        ShadowScene scene(*s);
        // Add instancing, a visibility range and a culled object so that every rule is exercised.
        const MeshId cube = s->mesh_create();
        s->mesh_add_surface(cube, box_arrays(glm::vec3(0.2f)));
        const MultimeshId crowd = s->multimesh_create();
        s->multimesh_set_mesh(crowd, cube);
        s->multimesh_allocate(crowd, 200);
        for (uint32_t i = 0; i < 200; ++i) s->multimesh_instance_set_transform(crowd, i, at({float(i % 20) - 10, 0.2f, -float(i / 20)}));
        const InstanceId crowd_instance = s->instance_create();
        s->instance_set_multimesh(crowd_instance, crowd);
        const InstanceId far = s->instance_create();
        s->instance_set_mesh(far, cube);
        s->instance_set_transform(far, at({0, 0, -20}));
        s->instance_set_visibility_range(far, {.begin = 0, .end = 15});
        const InstanceId behind = s->instance_create();
        s->instance_set_mesh(behind, cube);
        s->instance_set_transform(behind, at({0, 0, 40}));
        s->draw();
    }
    const RenderStats gl = server->viewport_get_stats(server->main_viewport());
    const RenderStats null = null_server.viewport_get_stats(null_server.main_viewport());
    EXPECT_EQ(gl, null);
    EXPECT_GT(gl.visible.draw_calls, 0u);
    EXPECT_GT(gl.shadow.draw_calls, 0u);
}

// A loading screen warms the pipelines from a view: afterwards the full frame from that view
// compiles nothing, and the warm-up itself leaves the view's statistics alone.
TEST_F(GlScene, WarmUpCompilesEverythingTheViewNeeds) {
    ShadowScene scene(*server);
    TextureData holes;
    holes.width = 2;
    holes.height = 1;
    holes.pixels = {255, 255, 255, 255, 255, 255, 255, 0};
    StandardMaterial cut;
    cut.albedo_texture = server->texture_create(holes);
    cut.transparency = Transparency::alpha_scissor;
    StandardMaterial glass;
    glass.albedo_color = {0.4f, 0.6f, 1.0f, 0.3f};
    glass.transparency = Transparency::alpha_blend;
    ShaderCode code;
    code.vertex = "VERTEX.y += 0.1 * sin(TIME);";
    code.fragment = "ALBEDO = COLOR.rgb;";
    const MaterialId materials[] = {server->material_create(cut), server->material_create(glass),
                                    server->material_create_custom(server->shader_create(code))};
    for (int k = 0; k < 3; ++k) {
        const MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, box_arrays(glm::vec3(0.5f)), materials[k]);
        const InstanceId id = server->instance_create();
        server->instance_set_mesh(id, mesh);
        server->instance_set_transform(id, at({float(k) * 1.5f - 1.5f, 1.0f, 0}));
    }
    const uint64_t before = server->pipeline_compilations();
    const uint32_t compiled = server->viewport_warm_up(server->main_viewport());
    EXPECT_GT(compiled, 0u);
    EXPECT_EQ(server->pipeline_compilations(), before + compiled);
    EXPECT_EQ(server->viewport_get_stats(server->main_viewport()), RenderStats{});
    server->draw();
    EXPECT_EQ(server->pipeline_compilations(), before + compiled);
    EXPECT_GT(server->viewport_get_stats(server->main_viewport()).shadow.draw_calls, 0u);
}

// A bar of two bones: the lower half follows bone 0, the upper half bone 1, jointed at y = 0.
SurfaceArrays two_bone_bar() {
    SurfaceArrays a = box_arrays({0.2f, 1.0f, 0.2f});
    for (const glm::vec3& p : a.positions) {
        a.bones.push_back({p.y > 0.0f ? 1u : 0u, 0u, 0u, 0u});
        a.weights.push_back({1, 0, 0, 0});
    }
    return a;
}

// The upper bone turned a quarter turn about the joint, towards -x.
glm::mat4 bent_elbow() { return glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1)); }

TEST_F(GlScene, SkinnedMeshDrawsItsPose) {
    (void)main_camera({0, 0, 6}, {0, 0, 0});
    plain_environment({0, 0, 1});
    StandardMaterial white;
    white.unshaded = true;
    white.cull = CullMode::disabled;  // the bent faces twist
    const MeshId bar = server->mesh_create();
    server->mesh_add_surface(bar, two_bone_bar(), server->material_create(white));
    const InstanceId id = server->instance_create();
    server->instance_set_mesh(id, bar);
    const auto white_at = [&](const Image& image, glm::vec3 p) { return luma(color_at(image, pixel_of(p))) > 0.9f; };
    const Image rest = frame();
    EXPECT_TRUE(white_at(rest, {0, 0.8f, 0.2f}));
    EXPECT_FALSE(white_at(rest, {-0.9f, 0.0f, 0.2f}));
    const glm::mat4 pose[2] = {glm::mat4(1.0f), bent_elbow()};
    server->instance_set_bone_palette(id, pose);
    const Image bent = frame();
    EXPECT_TRUE(white_at(bent, {0, -0.8f, 0.2f}));   // the lower bone did not move
    EXPECT_FALSE(white_at(bent, {0, 0.8f, 0.2f}));   // the upper one left
    EXPECT_TRUE(white_at(bent, {-0.9f, 0.0f, 0.2f}));  // and points sideways
    // An empty palette is the bind pose again.
    server->instance_set_bone_palette(id, {});
    EXPECT_TRUE(white_at(frame(), {0, 0.8f, 0.2f}));
}

// Both back ends bound a skinned instance by its pose: the box follows the bent bone, and a
// pose that carries the mesh behind the camera culls it on both.
TEST_F(GlScene, SkinnedBoundsFollowThePoseOnBothBackEnds) {
    const glm::mat4 behind = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 50));
    const struct {
        glm::mat4 pose[2];
        float min_x;       // metres, left edge of the box
        uint32_t objects;  // drawn in view
    } cases[] = {{{glm::mat4(1.0f), glm::mat4(1.0f)}, -0.2f, 1}, {{glm::mat4(1.0f), bent_elbow()}, -1.0f, 1},
                 {{behind, behind}, -0.2f, 0}};
    RenderServer null_server(settings(BackendChoice::null));
    for (const auto& c : cases) {
        for (RenderServer* s : {server.get(), &null_server}) {
            const CameraId camera = s->camera_create();
            s->camera_set_transform(camera, looking_at({0, 0, 6}, {0, 0, 0}));
            s->viewport_set_camera(s->main_viewport(), camera);
            const MeshId bar = s->mesh_create();
            s->mesh_add_surface(bar, two_bone_bar());
            const InstanceId id = s->instance_create();
            s->instance_set_mesh(id, bar);
            s->instance_set_bone_palette(id, c.pose);
            s->draw();
            EXPECT_NEAR(s->instance_get_aabb(id).min.x, c.min_x, 1e-4f) << (s->is_gl() ? "gl" : "null");
            EXPECT_EQ(s->viewport_get_stats(s->main_viewport()).visible.objects, c.objects) << (s->is_gl() ? "gl" : "null");
            // Moved, the box keeps its pose; posed again there, it takes the new one.
            s->instance_set_transform(id, glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, 0)));
            s->draw();
            EXPECT_NEAR(s->instance_get_aabb(id).min.x, c.min_x + 3.0f, 1e-4f) << (s->is_gl() ? "gl" : "null");
            const glm::mat4 rest[2] = {glm::mat4(1.0f), glm::mat4(1.0f)};
            s->instance_set_bone_palette(id, rest);
            s->draw();
            EXPECT_NEAR(s->instance_get_aabb(id).min.x, 2.8f, 1e-4f) << (s->is_gl() ? "gl" : "null");
            s->free(id);
            s->free(bar);
            s->free(camera);
        }
    }
}

// A bone source for the tests: the bent elbow, counting the times the renderer asks.
class BentSource : public Object, public BoneSource {
public:
    bool write_bones(std::vector<glm::mat4>& bones) override {
        ++asked;
        if (given == version) return false;
        given = version;
        bones = {glm::mat4(1.0f), bent_elbow()};
        return true;
    }
    int asked = 0;
    int version = 1;
    int given = 0;
};

// An instance that takes its palette from a source asks for it only once it is due and about to
// be drawn: one out of its visibility range works nothing out, and takes the pose when the
// camera comes into range; a source gone leaves the last palette.
TEST_F(GlScene, ASkinnedInstanceAsksItsSourceForThePoseOnlyWhenDrawn) {
    const CameraId camera = main_camera({0, 0, 6}, {0, 0, 0});
    plain_environment({0, 0, 1});
    StandardMaterial white;
    white.unshaded = true;
    white.cull = CullMode::disabled;
    const MeshId bar = server->mesh_create();
    server->mesh_add_surface(bar, two_bone_bar(), server->material_create(white));
    const auto make = [&](glm::vec3 at, VisibilityRange range, BentSource& source) {
        const InstanceId id = server->instance_create();
        server->instance_set_mesh(id, bar);
        server->instance_set_transform(id, glm::translate(glm::mat4(1.0f), at));
        server->instance_set_visibility_range(id, range);
        server->instance_set_bone_source(id, ObjectRef<BoneSource>(&source));
        return id;
    };
    BentSource near_source;
    BentSource far_source;
    auto gone_source = std::make_unique<BentSource>();
    const InstanceId near_id = make({0, 0, 0}, {}, near_source);
    const InstanceId far_id = make({40, 0, 0}, {0.0f, 10.0f}, far_source);  // nearer than 10 m only
    const InstanceId orphan = make({0, 0, -30}, {}, *gone_source);
    const auto white_at = [&](const Image& image, glm::vec3 p) { return luma(color_at(image, pixel_of(p))) > 0.9f; };

    Image image = frame();
    EXPECT_TRUE(white_at(image, {-0.9f, 0.0f, 0.2f})) << "drawn in the source's pose";
    EXPECT_FALSE(white_at(image, {0, 0.8f, 0.2f}));
    EXPECT_EQ(near_source.asked, 1);
    EXPECT_EQ(far_source.asked, 0) << "out of range, nothing asks for its pose";
    (void)frame();
    EXPECT_EQ(near_source.asked, 1) << "not asked again until the source says its pose changed";

    // The sources tell of a change: the drawn instance asks, the one out of range keeps waiting.
    server->instance_bones_changed(near_id);
    server->instance_bones_changed(far_id);
    (void)frame();
    EXPECT_EQ(near_source.asked, 2);
    EXPECT_EQ(far_source.asked, 0);

    // Within its range, the far instance takes the pose once, and its box with it.
    look(camera, {40, 0, 6}, {40, 0, 0});
    image = frame();
    EXPECT_EQ(far_source.asked, 1);
    EXPECT_TRUE(white_at(image, {39.1f, 0.0f, 0.2f}));
    EXPECT_FALSE(white_at(image, {40.0f, 0.8f, 0.2f}));
    EXPECT_LT(server->instance_get_aabb(far_id).min.x, 39.5f);

    // A source freed while due: the instance is drawn as it last was.
    gone_source.reset();
    server->instance_bones_changed(orphan);
    look(camera, {0, 0, -24}, {0, 0, -30});
    image = frame();
    EXPECT_TRUE(white_at(image, {-0.9f, 0.0f, -29.8f}));
    EXPECT_FALSE(white_at(image, {0, 0.8f, -29.8f}));
}

TEST_F(GlScene, CanvasRectanglesLandOnTheirPixels) {
    // No camera: the 3D image is black, the canvas is drawn over it.
    CanvasImage coverage;
    coverage.id = 7;
    coverage.width = coverage.height = 4;
    coverage.channels = 1;
    coverage.pixels.assign(16, 255);
    coverage.version = 1;
    CanvasDrawList list;
    const auto rect = [&](float x0, float y0, float x1, float y1, uint32_t rgba, const CanvasImage* image, CanvasClip clip) {
        const uint32_t base = static_cast<uint32_t>(list.vertices.size());
        list.vertices.push_back({x0, y0, 0, 0, rgba});
        list.vertices.push_back({x1, y0, 1, 0, rgba});
        list.vertices.push_back({x1, y1, 1, 1, rgba});
        list.vertices.push_back({x0, y1, 0, 1, rgba});
        const uint32_t first = static_cast<uint32_t>(list.indices.size());
        for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
        list.commands.push_back({first, 6, image, clip});
    };
    rect(10, 10, 50, 40, 0xff0000ffu, nullptr, {});               // opaque red
    rect(60, 10, 100, 40, 0x0000ff80u, nullptr, {});              // half-transparent blue
    rect(110, 10, 200, 40, 0x00ff00ffu, nullptr, {120, 15, 20, 10});  // green, clipped
    rect(210, 10, 250, 40, 0xffff00ffu, &coverage, {});           // yellow through a coverage mask
    server->set_canvas(&list);
    Image image = frame();
    const auto rgb = [&](int x, int y) { return glm::ivec3(glm::round(color_at(image, {x, y}) * 255.0f)); };
    EXPECT_EQ(rgb(30, 25), glm::ivec3(255, 0, 0));
    EXPECT_EQ(rgb(5, 5), glm::ivec3(0, 0, 0));
    EXPECT_NEAR(rgb(80, 25).b, 128, 2);
    EXPECT_EQ(rgb(130, 20), glm::ivec3(0, 255, 0));  // inside the clip
    EXPECT_EQ(rgb(115, 20), glm::ivec3(0, 0, 0));    // outside it
    EXPECT_EQ(rgb(130, 30), glm::ivec3(0, 0, 0));
    EXPECT_EQ(rgb(230, 25), glm::ivec3(255, 255, 0));
    // New pixels reach the screen only with a new version.
    coverage.pixels.assign(16, 0);
    image = frame();
    EXPECT_EQ(rgb(230, 25), glm::ivec3(255, 255, 0));
    ++coverage.version;
    image = frame();
    EXPECT_EQ(rgb(230, 25), glm::ivec3(0, 0, 0));
    server->set_canvas(nullptr);
}

TEST_F(GlScene, CanvasShadersShadeWithEachCommandsParametersAndABrokenOneDrawsNothing) {
    CanvasShader tint{901, "essai", "vec4 shade(vec2 uv, vec4 c) { return vec4(level, uv.x, 0.0, 1.0) * c; }",
                      {{"level", 1}}};
    CanvasShader broken{902, "cassé", "vec4 shade(vec2 uv, vec4 c) { return nothing; }", {}};
    CanvasDrawList list;
    const auto rect = [&](float x0, float x1, const CanvasShader* shader, float level) {
        const uint32_t base = static_cast<uint32_t>(list.vertices.size());
        list.vertices.push_back({x0, 10, 0, 0, 0xffffffffu});
        list.vertices.push_back({x1, 10, 1, 0, 0xffffffffu});
        list.vertices.push_back({x1, 40, 1, 1, 0xffffffffu});
        list.vertices.push_back({x0, 40, 0, 1, 0xffffffffu});
        const uint32_t first = static_cast<uint32_t>(list.indices.size());
        for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
        list.commands.push_back({first, 6, nullptr, {}, shader, static_cast<uint32_t>(list.shader_values.size())});
        list.shader_values.insert(list.shader_values.end(), {level, 0, 0, 0});
    };
    rect(10, 50, &tint, 1.0f);
    rect(60, 100, &tint, 0.5f);
    rect(110, 150, &broken, 0.0f);
    rect(160, 200, nullptr, 0.0f);  // the canvas's own program again: plain white
    server->set_canvas(&list);
    const Image image = frame();
    const auto rgb = [&](int x, int y) { return glm::ivec3(glm::round(color_at(image, {x, y}) * 255.0f)); };
    EXPECT_NEAR(rgb(11, 25).r, 255, 1);
    EXPECT_LT(rgb(11, 25).g, 12);
    EXPECT_GT(rgb(48, 25).g, 240) << "the image coordinates reach the shader";
    EXPECT_NEAR(rgb(80, 25).r, 128, 2) << "each command has its own parameters";
    EXPECT_EQ(rgb(130, 25), glm::ivec3(0, 0, 0));
    EXPECT_EQ(rgb(180, 25), glm::ivec3(255, 255, 255));
    server->set_canvas(nullptr);
}

TEST_F(GlScene, CustomShadersReadInstanceMaterialAndGlobalParameters) {
    const CameraId camera = server->camera_create();
    look(camera, {0, 0, 5}, {0, 0, 0});
    server->viewport_set_camera(server->main_viewport(), camera);
    EnvironmentSettings env;
    env.background = Background::clear_color;
    env.tonemap = ToneMapper::linear;
    server->environment_set(env);
    ShaderCode code;
    code.declarations = "uniform vec3 tint;\nuniform float night;\n";
    code.fragment = "ALBEDO = tint * (1.0 - night);";
    code.unshaded = true;
    const MaterialId material = server->material_create_custom(server->shader_create(code));
    server->material_set_param(material, "tint", glm::vec3(1, 0, 0));
    const MeshId cube = server->mesh_create();
    server->mesh_add_surface(cube, box_arrays(glm::vec3(0.5f)), material);
    const InstanceId left = server->instance_create();
    server->instance_set_mesh(left, cube);
    server->instance_set_transform(left, at({-1, 0, 0}));
    const InstanceId right = server->instance_create();
    server->instance_set_mesh(right, cube);
    server->instance_set_transform(right, at({1, 0, 0}));
    server->instance_set_shader_parameter(right, "tint", glm::vec3(0, 1, 0));
    server->global_shader_parameter_set("night", 0.0f);
    Image image = frame();
    EXPECT_GT(color_at(image, pixel_of({-1, 0, 0.5f})).r, 0.95f);
    EXPECT_GT(color_at(image, pixel_of({1, 0, 0.5f})).g, 0.95f);
    EXPECT_LT(color_at(image, pixel_of({1, 0, 0.5f})).r, 0.05f);
    server->global_shader_parameter_set("night", 1.0f);
    image = frame();
    EXPECT_LT(color_at(image, pixel_of({-1, 0, 0.5f})).r, 0.05f);

    // A shader that does not compile is reported and its objects fall back to the default material.
    std::vector<std::string> warnings;
    log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    ShaderCode broken;
    broken.fragment = "ALBEDO = undefined_thing;";
    server->instance_set_material_override(left, server->material_create_custom(server->shader_create(broken)));
    image = frame();
    log::clear_sink();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front().rfind("GlBackend : ", 0), 0u) << warnings.front();
    EXPECT_GT(luma(color_at(image, pixel_of({-1, 0, 0.5f}))), 0.05f);
}

// Blended surfaces are drawn far to near, unless a lower render priority puts one first: a
// decal at -1 lies under a farther pane instead of over it.
TEST_F(GlScene, ALowerRenderPriorityDrawsABlendedSurfaceUnderFartherOnes) {
    (void)main_camera({0, 0, 5}, {0, 0, 0});
    plain_environment();
    const auto pane = [this](glm::vec3 colour, float z) {
        StandardMaterial look;
        look.albedo_color = glm::vec4(colour, 0.5f);
        look.unshaded = true;
        look.transparency = Transparency::alpha_blend;
        const MaterialId material = server->material_create(look);
        const MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, box_arrays(glm::vec3(1.0f, 1.0f, 0.01f)), material);
        const InstanceId id = server->instance_create();
        server->instance_set_mesh(id, mesh);
        server->instance_set_transform(id, at({0, 0, z}));
        return material;
    };
    (void)pane({1, 0, 0}, -1.0f);                   // far red
    const MaterialId near = pane({0, 0, 1}, 1.0f);  // near blue
    const glm::ivec2 middle = pixel_of({0, 0, 1.0f});
    // By distance alone the near blue is drawn last, over the red.
    glm::vec3 c = color_at(frame(), middle);
    EXPECT_GT(c.b, c.r + 0.1f);
    server->material_set_render_priority(near, -1);
    EXPECT_EQ(server->material_get_render_priority(near), -1);
    c = color_at(frame(), middle);
    EXPECT_GT(c.r, c.b + 0.1f) << "the blue drawn first, the red over it";
}

TEST_F(GlScene, MultimeshInstancesCarryTheirOwnTransformAndColour) {
    const CameraId camera = server->camera_create();
    look(camera, {0, 0, 6}, {0, 0, 0});
    server->viewport_set_camera(server->main_viewport(), camera);
    EnvironmentSettings env;
    env.background = Background::clear_color;
    env.tonemap = ToneMapper::linear;
    server->environment_set(env);
    StandardMaterial painted;
    painted.use_vertex_color = true;
    painted.unshaded = true;
    const MeshId cube = server->mesh_create();
    server->mesh_add_surface(cube, box_arrays(glm::vec3(0.4f)), server->material_create(painted));
    const MultimeshId row = server->multimesh_create();
    server->multimesh_set_mesh(row, cube);
    server->multimesh_allocate(row, 3);
    const glm::vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (uint32_t i = 0; i < 3; ++i) {
        server->multimesh_instance_set_transform(row, i, at({float(i) * 1.5f - 1.5f, 0, 0}));
        server->multimesh_instance_set_color(row, i, colours[i]);
    }
    const InstanceId id = server->instance_create();
    server->instance_set_multimesh(id, row);
    server->instance_set_transform(id, at({0, 0.5f, 0}));
    const Image image = frame();
    for (uint32_t i = 0; i < 3; ++i) {
        const glm::vec3 c = color_at(image, pixel_of({float(i) * 1.5f - 1.5f, 0.5f, 0.4f}));
        EXPECT_NEAR(glm::distance(c, glm::vec3(colours[i])), 0.0f, 0.05f) << "instance " << i;
    }
    EXPECT_EQ(server->viewport_get_stats(server->main_viewport()).visible.draw_calls, 1u);
}

// With culling per instance, only the instances in view are drawn, each still with its own
// transform and colour, and both back ends count the same.
TEST_F(GlScene, CulledMultimeshDrawsOnlyTheInstancesInView) {
    (void)main_camera({0, 0, 6}, {0, 0, 0});
    plain_environment();
    RenderServer null_server(settings(BackendChoice::null));
    const glm::vec3 places[] = {{-1.5f, 0, 0}, {0, 0, 20}, {0, 0, 0}, {1.5f, 0, 0}};  // the second behind the camera
    const glm::vec4 colours[] = {{1, 0, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    MultimeshId rows[2];
    int k = 0;
    for (RenderServer* s : {server.get(), &null_server}) {
        if (s != server.get()) {
            const CameraId camera = s->camera_create();
            s->camera_set_transform(camera, looking_at({0, 0, 6}, {0, 0, 0}));
            s->viewport_set_camera(s->main_viewport(), camera);
        }
        StandardMaterial painted;
        painted.use_vertex_color = true;
        painted.unshaded = true;
        const MeshId cube = s->mesh_create();
        s->mesh_add_surface(cube, box_arrays(glm::vec3(0.4f)), s->material_create(painted));
        const MultimeshId row = s->multimesh_create();
        s->multimesh_set_mesh(row, cube);
        s->multimesh_allocate(row, 4);
        s->multimesh_set_instance_culling(row, true);
        for (uint32_t i = 0; i < 4; ++i) {
            s->multimesh_instance_set_transform(row, i, at(places[i]));
            s->multimesh_instance_set_color(row, i, colours[i]);
        }
        const InstanceId id = s->instance_create();
        s->instance_set_multimesh(id, row);
        rows[k++] = row;
    }
    const Image image = frame();
    null_server.draw();
    for (uint32_t i : {0u, 2u, 3u}) {
        const glm::vec3 c = color_at(image, pixel_of(places[i] + glm::vec3(0, 0, 0.4f)));
        EXPECT_NEAR(glm::distance(c, glm::vec3(colours[i])), 0.0f, 0.05f) << "instance " << i;
    }
    const RenderStats gl = server->viewport_get_stats(server->main_viewport());
    EXPECT_EQ(gl.visible.primitives, 3u * 12u);
    EXPECT_EQ(gl, null_server.viewport_get_stats(null_server.main_viewport()));
    // Moved into view, the culled instance comes back.
    server->multimesh_instance_set_transform(rows[0], 1, at({0, 1.2f, 0}));
    EXPECT_NEAR(glm::distance(color_at(frame(), pixel_of({0, 1.2f, 0.4f})), glm::vec3(1)), 0.0f, 0.05f);
    EXPECT_EQ(server->viewport_get_stats(server->main_viewport()).visible.primitives, 4u * 12u);
}

// Triangles GL itself counts while the server draws one frame, every pass included.
uint64_t triangles_drawn(RenderServer& server) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    server.draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint64 n = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
    glDeleteQueries(1, &query);
    return n;
}

// One multimesh of two groups of posts on two ground patches, 10 m and 26 m away, seen from
// above: the near group in the first of two cascades, the far one in the second. The second
// cascade's slice reaches deep under the ground, so the near posts lie over it as the sun sees
// it; their shadows fall on nothing drawn in it, and only the far posts are drawn there.
TEST_F(GlScene, CascadesDrawTheMultimeshInstancesWhoseShadowsFallOnWhatIsSeen) {
    (void)main_camera({0, 8, 6}, {0, 0, -6});
    plain_environment({0, 0, 0}, 0.2f);
    const LightId sun = server->light_create(LightType::directional);
    LightSettings s;
    s.shadows = true;
    s.directional_shadow.splits = 2;
    s.directional_shadow.split_1 = 0.4f;
    s.directional_shadow.max_distance = 40.0f;
    s.directional_shadow.atlas_size = 2048;
    server->light_set(sun, s);
    // Shadows fall across the view, a metre long for a post of two.
    const glm::vec3 towards = glm::normalize(glm::vec3(0.5f, -1.0f, 0.0f));
    server->light_set_transform(sun, shining(towards));
    StandardMaterial grey_settings;
    grey_settings.albedo_color = {0.6f, 0.6f, 0.6f, 1.0f};
    const MaterialId grey = server->material_create(grey_settings);
    const MeshId patch = server->mesh_create();
    server->mesh_add_surface(patch, box_arrays({8, 0.1f, 2.5f}), grey);
    for (const float z : {-2.0f, -21.0f}) {
        const InstanceId ground = server->instance_create();
        server->instance_set_mesh(ground, patch);
        server->instance_set_transform(ground, at({0, -0.1f, z}));
    }
    const MeshId post = server->mesh_create();
    server->mesh_add_surface(post, box_arrays({0.3f, 1.0f, 0.3f}), grey);
    const MultimeshId posts = server->multimesh_create();
    server->multimesh_set_mesh(posts, post);
    server->multimesh_allocate(posts, 16);
    for (uint32_t i = 0; i < 16; ++i) {
        const float z = (i < 8 ? -1.0f : -20.0f) - 2.0f * float((i / 4) % 2);
        server->multimesh_instance_set_transform(posts, i, at({float(i % 4) * 4.0f - 6.0f, 1.0f, z}));
    }
    const InstanceId set = server->instance_create();
    server->instance_set_multimesh(set, posts);
    // The multimesh's own share of the shadow pass: the frame's triangles with and without its
    // shadows. The sun turns a hair's breadth between the two, so that no cascade is kept.
    server->draw();
    const uint64_t with = triangles_drawn(*server);
    const Image image = server->viewport_get_image(server->main_viewport());
    server->instance_set_cast_shadows(set, ShadowCasting::off);
    server->light_set_transform(sun, shining(glm::normalize(towards + glm::vec3(0, 0, 1e-4f))));
    const uint64_t without = triangles_drawn(*server);
    EXPECT_EQ(with - without, 16u * 12u) << "each post in one cascade, its own";
    // Each group still shades its patch: beside the post at x = -2, the sun's side away.
    for (const float z : {-1.0f, -20.0f}) {
        const float shadowed = luma(color_at(image, pixel_of({-1.2f, 0.0f, z})));
        const float lit = luma(color_at(image, pixel_of({0.5f, 0.0f, z})));
        EXPECT_GT(lit, shadowed + 0.1f) << "group at " << z << " m: lit " << lit << " shadowed " << shadowed;
    }
}

TEST_F(GlScene, MultimeshDrawsItsNewMeshAfterTheMeshChanges) {
    // Two meshes at the same generation and version: the instanced draw must follow the switch.
    (void)main_camera({0, 0, 6}, {0, 0, 0});
    plain_environment();
    StandardMaterial red;
    red.albedo_color = {1, 0, 0, 1};
    red.unshaded = true;
    const MaterialId material = server->material_create(red);
    const MeshId small = server->mesh_create();
    server->mesh_add_surface(small, box_arrays(glm::vec3(0.2f)), material);
    const MeshId large = server->mesh_create();
    server->mesh_add_surface(large, box_arrays(glm::vec3(1.0f)), material);
    const MultimeshId one = server->multimesh_create();
    server->multimesh_set_mesh(one, small);
    server->multimesh_allocate(one, 1);
    const InstanceId id = server->instance_create();
    server->instance_set_multimesh(id, one);
    const glm::ivec2 edge = pixel_of({0.7f, 0, 1.0f});  // inside the large box only
    EXPECT_LT(color_at(frame(), edge).r, 0.05f);
    server->multimesh_set_mesh(one, large);
    EXPECT_GT(color_at(frame(), edge).r, 0.95f);
}

TEST_F(GlScene, ColourGradingTableAppliesToTheWholeImage) {
    // A two-texel table that sends every colour to the same green.
    std::vector<uint8_t> table;
    for (int i = 0; i < 8; ++i) table.insert(table.end(), {0, 200, 0, 255});
    EnvironmentSettings env;
    env.adjustments.enabled = true;
    env.adjustments.color_correction = server->texture_create_lut(2, table);
    server->environment_set(env);
    const CameraId camera = server->camera_create();
    server->viewport_set_camera(server->main_viewport(), camera);
    const Image image = frame();
    const glm::vec3 c = color_at(image, {WIDTH / 2, HEIGHT / 4});
    EXPECT_NEAR(c.g, 200.0f / 255.0f, 0.02f);
    EXPECT_LT(c.r + c.b, 0.02f);

    // Replaced in place: the same table now sends everything to blue; a short one is refused.
    for (size_t i = 0; i < table.size(); i += 4) {
        table[i + 1] = 0;
        table[i + 2] = 180;
    }
    EXPECT_FALSE(server->texture_update_lut(env.adjustments.color_correction, std::span(table).first(16)));
    ASSERT_TRUE(server->texture_update_lut(env.adjustments.color_correction, table));
    EXPECT_EQ(server->texture_get_lut(env.adjustments.color_correction)[2], 180);
    const glm::vec3 b = color_at(frame(), {WIDTH / 2, HEIGHT / 4});
    EXPECT_NEAR(b.b, 180.0f / 255.0f, 0.02f);
    EXPECT_LT(b.r + b.g, 0.02f);
}

TEST_F(GlScene, ATextureReplacedInPlaceDrawsItsNewPixels) {
    (void)main_camera({0, 0, 6}, {0, 0, 0});
    plain_environment();
    TextureData data;
    data.width = data.height = 4;
    data.mipmaps = false;
    data.pixels.assign(4 * 4 * 4, 255);
    for (size_t i = 0; i < data.pixels.size(); i += 4) data.pixels[i + 1] = data.pixels[i + 2] = 0;
    const TextureId texture = server->texture_create(data);
    StandardMaterial lit;
    lit.albedo_texture = texture;
    lit.unshaded = true;
    const MeshId cube = server->mesh_create();
    server->mesh_add_surface(cube, box_arrays(glm::vec3(1.0f)), server->material_create(lit));
    const InstanceId id = server->instance_create();
    server->instance_set_mesh(id, cube);
    const glm::ivec2 centre = pixel_of({0, 0, 1.0f});
    EXPECT_GT(color_at(frame(), centre).r, 0.9f);
    for (size_t i = 0; i < data.pixels.size(); i += 4) {
        data.pixels[i] = 0;
        data.pixels[i + 1] = 255;
    }
    ASSERT_TRUE(server->texture_update(texture, data));
    const glm::vec3 c = color_at(frame(), centre);
    EXPECT_LT(c.r, 0.05f);
    EXPECT_GT(c.g, 0.9f);
    // Another size is refused and changes nothing.
    data.width = 2;
    EXPECT_FALSE(server->texture_update(texture, data));
}

TEST_F(GlScene, OffscreenViewportKeepsItsSizeAtReducedRenderScale) {
    const CameraId camera = server->camera_create();
    look(camera, {0, 0, 4}, {0, 0, 0});
    StandardMaterial red;
    red.albedo_color = {1, 0, 0, 1};
    red.unshaded = true;
    const MeshId cube = server->mesh_create();
    server->mesh_add_surface(cube, box_arrays(glm::vec3(1.0f)), server->material_create(red));
    const InstanceId id = server->instance_create();
    server->instance_set_mesh(id, cube);
    const ViewportId mirror = server->viewport_create(200, 100);
    server->viewport_set_camera(mirror, camera);
    server->viewport_set_render_scale(mirror, 0.5f);
    server->viewport_set_screen_aa(mirror, ScreenAa::fxaa);
    server->draw();
    const Image image = server->viewport_get_image(mirror);
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 100);
    const glm::vec3 centre = color_at(image, {100, 50});
    EXPECT_GT(centre.r, 0.9f);
    EXPECT_LT(centre.g, 0.1f);
    // The main view has no camera: it stays black.
    EXPECT_LT(luma(color_at(server->viewport_get_image(server->main_viewport()), {WIDTH / 2, HEIGHT / 2})), 0.01f);
}

TEST_F(GlScene, SettledFramesDoNotAllocate) {
    ShadowScene scene(*server);
    look(scene.camera, {0, 6, 10}, {0, 0, 0});
    const MeshId cube = server->mesh_create();
    server->mesh_add_surface(cube, box_arrays(glm::vec3(0.2f)));
    const MultimeshId crowd = server->multimesh_create();
    server->multimesh_set_mesh(crowd, cube);
    server->multimesh_allocate(crowd, 100);
    const InstanceId id = server->instance_create();
    server->instance_set_multimesh(id, crowd);
    const LightId lamp = server->light_create(LightType::omni);
    server->light_set_transform(lamp, at({0, 2, 2}));
    EnvironmentSettings env;
    env.glow.enabled = true;
    env.fog.enabled = true;
    server->environment_set(env);
    CanvasDrawList list;
    list.vertices = {{0, 0, 0, 0, 0xffffffffu}, {10, 0, 0, 0, 0xffffffffu}, {10, 10, 0, 0, 0xffffffffu}};
    list.indices = {0, 1, 2};
    list.commands.push_back({0, 3, nullptr, {}});
    server->set_canvas(&list);
    server->viewport_set_screen_aa(server->main_viewport(), ScreenAa::fxaa);
    for (int i = 0; i < 3; ++i) server->draw();
    const long before = test_support::allocation_count();
    for (int i = 0; i < 5; ++i) {
        server->multimesh_instance_set_transform(crowd, 0, at({0.1f * float(i), 0, 0}));
        server->draw();
    }
    EXPECT_EQ(test_support::allocation_count(), before);
    server->set_canvas(nullptr);
}

TEST_F(GlScene, RenderTimeIsMeasuredOnGlOnly) {
    ShadowScene scene(*server);
    RenderServer null_server(settings(BackendChoice::null));
    ShadowScene null_scene(null_server);
    server->viewport_set_measure_render_time(server->main_viewport(), true);
    null_server.viewport_set_measure_render_time(null_server.main_viewport(), true);
    for (int i = 0; i < 8; ++i) {
        server->draw();
        null_server.draw();
    }
    EXPECT_GT(server->viewport_get_render_time_ms(server->main_viewport()), 0.0f);
    EXPECT_EQ(null_server.viewport_get_render_time_ms(null_server.main_viewport()), 0.0f);
}

TEST_F(GlScene, ScreenshotFileHoldsTheReadBackImage) {
    ShadowScene scene(*server);
    look(scene.camera, {0, 6, 10}, {0, 0, 0});
    server->draw();
    const Image image = server->viewport_get_image(server->main_viewport());
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "brumaline_render_test" / "shot.png";
    std::filesystem::remove(path);
    ASSERT_TRUE(server->viewport_save_png(server->main_viewport(), path));
    const auto read = io::read_png(path, "test", 4);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->width, image.width);
    EXPECT_EQ(read->height, image.height);
    EXPECT_EQ(read->bytes, image.rgba);
    std::filesystem::remove_all(path.parent_path());
}

TEST_F(GlScene, ViewportTooLargeForGlStaysWithoutAnImage) {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    ASSERT_GT(max_size, 0);
    const ViewportId huge = server->viewport_create(max_size * 2, 4);
    server->viewport_set_camera(huge, server->camera_create());
    std::vector<std::string> warnings;
    log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    // Not only the frame that made the framebuffers: the later ones are no more complete.
    for (int i = 0; i < 3; ++i) {
        server->draw();
        EXPECT_TRUE(server->viewport_get_image(huge).is_empty()) << "frame " << i;
    }
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "brumaline_render_test" / "huge.png";
    EXPECT_FALSE(server->viewport_save_png(huge, path));
    EXPECT_FALSE(std::filesystem::exists(path));
    log::clear_sink();
    EXPECT_FALSE(warnings.empty());
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Saves and restores environment variables around a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(RenderBackendChoice, AutomaticChoiceFollowsTheDisplay) {
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    {
        ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        RenderServer server(settings(BackendChoice::automatic));
        EXPECT_FALSE(server.is_gl()) << "no display and no off-screen request";
        EXPECT_EQ(server.display_driver_name(), "headless");
        EXPECT_EQ(server.window_size(), glm::ivec2(WIDTH, HEIGHT));
    }
    {
        ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
        EXPECT_FALSE(RenderServer(settings(BackendChoice::automatic)).is_gl());
    }
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    RenderServer server(settings(BackendChoice::automatic));
    if (!server.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici";
    EXPECT_EQ(server.display_driver_name(), "offscreen");
    EXPECT_EQ(server.window_size(), glm::ivec2(WIDTH, HEIGHT));
}

}  // namespace
}  // namespace engine::render
