// Materials and lights on screen: transparency, textures, face culling, omni and spot lights,
// the sun through a backlit sheet, glow. Skipped without GL, like the other picture tests.

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/light_settings.h"
#include "engine/render/render_server.h"
#include "tests/render/gl_fixture.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

using testing::at;
using testing::box_arrays;
using testing::GlScene;
using testing::luma;
using testing::shining;

// One quad in the plane z = 0, facing +z.
SurfaceArrays quad(float half) {
    SurfaceArrays a;
    a.positions = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    a.normals.assign(4, {0, 0, 1});
    a.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

glm::vec3 srgb(glm::vec3 linear) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        out[i] = linear[i] <= 0.0031308f ? linear[i] * 12.92f : 1.055f * std::pow(linear[i], 1.0f / 2.4f) - 0.055f;
    }
    return out;
}

class GlMaterials : public GlScene {
protected:
    InstanceId place(const SurfaceArrays& arrays, const StandardMaterial& material, glm::vec3 position) {
        const MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, arrays, server->material_create(material));
        const InstanceId id = server->instance_create();
        server->instance_set_mesh(id, mesh);
        server->instance_set_transform(id, at(position));
        return id;
    }
};

TEST_F(GlMaterials, TransparencyModes) {
    (void)main_camera({0, 0, 5}, {0, 0, 0});
    plain_environment({0, 0, 1});
    StandardMaterial blend;
    blend.albedo_color = {1, 0, 0, 0.5f};
    blend.unshaded = true;
    blend.transparency = Transparency::alpha_blend;
    place(quad(0.6f), blend, {-1.5f, 0, 0});
    // Opaque ignores alpha.
    StandardMaterial opaque = blend;
    opaque.transparency = Transparency::opaque;
    place(quad(0.6f), opaque, {0, 1.2f, 0});
    // A texture whose left half is solid white and right half empty, cut at alpha 0.5.
    TextureData holes;
    holes.width = 2;
    holes.height = 1;
    holes.pixels = {255, 255, 255, 255, 255, 255, 255, 0};
    holes.mipmaps = false;
    holes.filter = false;
    StandardMaterial cut;
    cut.albedo_texture = server->texture_create(holes);
    cut.unshaded = true;
    cut.transparency = Transparency::alpha_scissor;
    place(quad(0.6f), cut, {1.5f, 0, 0});
    const Image image = frame();
    const glm::vec3 half_red = color_at(image, pixel_of({-1.5f, 0, 0}));
    EXPECT_NEAR(half_red.r, srgb(glm::vec3(0.5f)).r, 0.03f);
    EXPECT_NEAR(half_red.b, srgb(glm::vec3(0.5f)).b, 0.03f);
    EXPECT_GT(color_at(image, pixel_of({0, 1.2f, 0})).r, 0.97f);
    EXPECT_LT(color_at(image, pixel_of({0, 1.2f, 0})).b, 0.03f);
    EXPECT_GT(luma(color_at(image, pixel_of({1.2f, 0, 0}))), 0.97f);            // kept
    EXPECT_EQ(color_at(image, pixel_of({1.8f, 0, 0})), glm::vec3(0, 0, 1));  // cut away
}

// Vertices are stored packed and only with the attributes a surface has: each combination must
// still read back its own colours and coordinates (colours above 1 and coordinates beyond 1
// keep their range).
TEST_F(GlMaterials, PackedVerticesKeepTheirAttributes) {
    (void)main_camera({0, 0, 3}, {0, 0, 0});
    plain_environment({0, 0, 1});
    TextureData stripes;  // left texel red, right texel green, repeated
    stripes.width = 2;
    stripes.height = 1;
    stripes.pixels = {255, 0, 0, 255, 0, 255, 0, 255};
    stripes.mipmaps = false;
    stripes.filter = false;
    const TextureId texture = server->texture_create(stripes);
    const struct {
        const char* name;
        bool normals;
        glm::vec4 color;   // vertex colour; alpha 0: none
        float uv_span;     // texture repeats across the quad; 0: no coordinates
        float probe_x;     // metres across the quad where the pixel is read
        glm::vec3 expected;
    } cases[] = {
        {"colours only", false, {0.2f, 0.6f, 0.9f, 1}, 0, 0, srgb({0.2f, 0.6f, 0.9f})},
        {"colours above one", true, {0, 2, 0, 1}, 0, 0, srgb({0, 0.5f, 0})},
        {"coordinates within one", false, {0, 0, 0, 0}, 1, -0.25f, {1, 0, 0}},
        {"coordinates beyond one", true, {0, 0, 0, 0}, 4, 0.31f, {1, 0, 0}},
        {"everything", true, {1, 1, 0.5f, 1}, 4, 0.19f, {0, 1, 0}},
    };
    const InstanceId id = server->instance_create();
    for (const auto& c : cases) {
        SurfaceArrays a = quad(0.5f);
        if (!c.normals) a.normals.clear();
        if (c.color.a > 0) a.colors.assign(4, c.color);
        a.uvs.clear();
        if (c.uv_span > 0) a.uvs = {{0, 1}, {c.uv_span, 1}, {c.uv_span, 0}, {0, 0}};
        StandardMaterial m;
        m.unshaded = true;
        m.use_vertex_color = c.color.a > 0;
        // Linear 0.25 grey, so that a colour of 2 shows as 0.5.
        if (c.color.y > 1.0f) m.albedo_color = {0, srgb(glm::vec3(0.25f)).g, 0, 1};
        if (c.uv_span > 0) m.albedo_texture = texture;
        const MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, a, server->material_create(m));
        server->instance_set_mesh(id, mesh);
        const glm::vec3 seen = color_at(frame(), pixel_of({c.probe_x, 0, 0}));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], c.expected[k], 0.02f) << c.name << ", channel " << k;
        server->free(mesh);
    }
}

// Per-vertex custom values reach the material's code in both stages: across the quad they are
// interpolated (red from 0 on the left edge to 1 on the right), a packed 9999 arrives whole, and
// the vertex stage's own write (blue) is what the fragment stage reads. Without them, or with
// a count that is not one per vertex (refused with a warning), the code reads zeros, and the
// vertex colours before them in the stream stay right.
TEST_F(GlMaterials, PerVertexCustomValuesReachTheShaderInterpolated) {
    (void)main_camera({0, 0, 3}, {0, 0, 0});
    plain_environment({0, 0, 1});
    ShaderCode code;
    code.vertex = "CUSTOM0.b = CUSTOM0.a * 0.25;";
    code.fragment = "ALBEDO = vec3(CUSTOM0.r, abs(CUSTOM0.g - 9999.0) < 0.01 ? 1.0 : 0.0, CUSTOM0.b + COLOR.b);";
    code.unshaded = true;
    const MaterialId material = server->material_create_custom(server->shader_create(code));
    const struct {
        const char* name;
        size_t count;  // custom values given; the quad has four vertices
        glm::vec3 left, right;  // linear colours a quarter of the way in from each side
        bool warned;
    } cases[] = {
        {"une par sommet", 4, {0.25f, 1, 0.5f}, {0.75f, 1, 0.5f}, false},
        {"aucune", 0, {0, 0, 0.25f}, {0, 0, 0.25f}, false},
        {"une de moins", 3, {0, 0, 0.25f}, {0, 0, 0.25f}, true},
    };
    const InstanceId id = server->instance_create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceArrays a = quad(0.5f);
        a.colors.assign(4, {0, 0, 0.25f, 1});
        // Vertices 0 and 3 on the left edge, 1 and 2 on the right.
        const glm::vec4 values[] = {{0, 9999, 0, 1}, {1, 9999, 0, 1}, {1, 9999, 0, 1}, {0, 9999, 0, 1}};
        a.custom.assign(values, values + c.count);
        std::vector<std::string> warnings;
        log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
        const MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, a, material);
        server->instance_set_mesh(id, mesh);
        const Image image = frame();
        log::clear_sink();
        const glm::vec3 left = color_at(image, pixel_of({-0.25f, 0.1f, 0}));
        const glm::vec3 right = color_at(image, pixel_of({0.25f, -0.1f, 0}));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(left[k], srgb(c.left)[k], 0.02f) << "left, channel " << k;
            EXPECT_NEAR(right[k], srgb(c.right)[k], 0.02f) << "right, channel " << k;
        }
        ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(warnings[0].rfind("RenderServer : ", 0), 0u) << warnings[0];
        }
        server->free(mesh);
    }
}

// Materials that draw over others: without depth test, as a next pass, as an instance overlay.
// Each is seen where it would otherwise be hidden or absent, and counts as one more draw.
TEST_F(GlMaterials, LayeredMaterialsDrawOverTheirBase) {
    StandardMaterial white;
    white.unshaded = true;
    StandardMaterial red = white;
    red.albedo_color = {1, 0, 0, 1};
    StandardMaterial half_blue = white;
    half_blue.albedo_color = {0, 0, 1, 0.5f};
    half_blue.transparency = Transparency::alpha_blend;
    enum class Layer { none, no_depth_test, next_pass, overlay };
    const struct {
        Layer layer;
        glm::vec3 expected;  // at the centre
        uint32_t draw_calls;
    } cases[] = {{Layer::none, {1, 1, 1}, 2},
                 {Layer::no_depth_test, {1, 0, 0}, 2},
                 {Layer::next_pass, srgb({0.5f, 0.5f, 1.0f}), 3},  // half blue over white
                 {Layer::overlay, srgb({0.5f, 0.5f, 1.0f}), 3}};
    for (const auto& c : cases) {
        server.reset();
        server = std::make_unique<RenderServer>(testing::settings(BackendChoice::gl));
        (void)main_camera({0, 0, 5}, {0, 0, 0});
        plain_environment();
        // A white quad in front, a red one behind it.
        StandardMaterial behind = red;
        behind.no_depth_test = c.layer == Layer::no_depth_test;
        const InstanceId front = place(quad(1.0f), white, {0, 0, 1});
        place(quad(1.0f), behind, {0, 0, 0});
        if (c.layer == Layer::next_pass) {
            const MaterialId base = server->material_create(white);
            server->material_set_next_pass(base, server->material_create(half_blue));
            server->instance_set_material_override(front, base);
        }
        if (c.layer == Layer::overlay) server->instance_set_material_overlay(front, server->material_create(half_blue));
        const glm::vec3 seen = color_at(frame(), pixel_of({0, 0, 1}));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], c.expected[k], 0.03f) << "case " << int(c.layer) << ", channel " << k;
        EXPECT_EQ(server->viewport_get_stats(server->main_viewport()).visible.draw_calls, c.draw_calls) << int(c.layer);
    }
}

TEST_F(GlMaterials, CullModesChooseTheVisibleSide) {
    plain_environment();
    StandardMaterial white;
    white.unshaded = true;
    const InstanceId id = place(quad(1.0f), white, {0, 0, 0});
    const struct {
        CullMode cull;
        float camera_z;  // > 0: in front of the quad
        bool seen;
    } cases[] = {{CullMode::back, 3, true},       {CullMode::back, -3, false}, {CullMode::front, 3, false},
                 {CullMode::front, -3, true},     {CullMode::disabled, 3, true}, {CullMode::disabled, -3, true}};
    for (const auto& c : cases) {
        white.cull = c.cull;
        server->instance_set_material_override(id, server->material_create(white));
        (void)main_camera({0, 0, c.camera_z}, {0, 0, 0});
        const float value = luma(color_at(frame(), pixel_of({0, 0, 0})));
        EXPECT_EQ(value > 0.5f, c.seen) << "cull " << int(c.cull) << " from z " << c.camera_z;
    }
}

TEST_F(GlMaterials, OmniAndSpotLightsReachOnlyTheirRange) {
    (void)main_camera({0, 9, 9}, {0, 0, 0});
    plain_environment();
    StandardMaterial grey;
    grey.albedo_color = {0.8f, 0.8f, 0.8f, 1};
    place(box_arrays({20, 0.5f, 20}), grey, {0, -0.5f, 0});
    const LightId omni = server->light_create(LightType::omni);
    LightSettings lamp;
    lamp.range = 3.0f;
    lamp.energy = 3.0f;
    server->light_set(omni, lamp);
    server->light_set_transform(omni, at({-3, 1, 0}));
    const LightId spot = server->light_create(LightType::spot);
    LightSettings cone;
    cone.range = 10.0f;
    cone.energy = 8.0f;
    cone.spot_angle = 20.0f;
    server->light_set(spot, cone);
    server->light_set_transform(spot, testing::looking_at({3, 4, 0}, {3, 0, 0}));
    const Image image = frame();
    const auto value = [&](glm::vec3 p) { return luma(color_at(image, pixel_of(p))); };
    EXPECT_GT(value({-3, 0, 0}), 0.3f);    // under the lamp
    EXPECT_LT(value({-3, 0, -4}), 0.02f);  // past its range
    EXPECT_GT(value({3, 0, 0}), 0.3f);     // inside the cone
    EXPECT_LT(value({5.5f, 0, 0}), 0.02f); // outside it, within range
    // Hidden lights light nothing.
    lamp.visible = false;
    server->light_set(omni, lamp);
    EXPECT_LT(luma(color_at(frame(), pixel_of({-3, 0, 0}))), 0.02f);
}

// A ground and a small slab two metres over it, under a spot light shining straight down.
void spot_over_slab(RenderServer& s, bool shadows) {
    const CameraId camera = s.camera_create();
    s.camera_set_transform(camera, testing::looking_at({0, 9, 9}, {0, 0, 0}));
    s.viewport_set_camera(s.main_viewport(), camera);
    EnvironmentSettings env;
    env.background = Background::clear_color;
    env.tonemap = ToneMapper::linear;
    env.ambient_energy = 0.0f;
    s.environment_set(env);
    StandardMaterial grey;
    grey.albedo_color = {0.8f, 0.8f, 0.8f, 1};
    const MaterialId m = s.material_create(grey);
    const struct {
        glm::vec3 half, position;
    } boxes[] = {{{20, 0.5f, 20}, {0, -0.5f, 0}}, {{0.5f, 0.1f, 0.5f}, {0, 2, 0}}};
    for (const auto& b : boxes) {
        const MeshId mesh = s.mesh_create();
        s.mesh_add_surface(mesh, box_arrays(b.half), m);
        const InstanceId id = s.instance_create();
        s.instance_set_mesh(id, mesh);
        s.instance_set_transform(id, at(b.position));
    }
    LightSettings cone;
    cone.range = 10.0f;
    cone.energy = 8.0f;
    cone.spot_angle = 35.0f;
    cone.shadows = shadows;
    const LightId spot = s.light_create(LightType::spot);
    s.light_set(spot, cone);
    s.light_set_transform(spot, testing::looking_at({0, 4, 0}, {0, 0, 0}));
}

// A spot light with shadows darkens the ground behind an occluder and nowhere else; both back
// ends count its shadow draws alike.
TEST_F(GlMaterials, SpotLightShadowsFallBehindTheOccluder) {
    float under[2] = {}, beside[2] = {};
    for (const bool shadows : {false, true}) {
        server.reset();
        server = std::make_unique<RenderServer>(testing::settings(BackendChoice::gl));
        RenderServer null_server(testing::settings(BackendChoice::null));
        spot_over_slab(*server, shadows);
        spot_over_slab(null_server, shadows);
        (void)main_camera({0, 9, 9}, {0, 0, 0});
        const Image image = frame();
        null_server.draw();
        under[shadows] = luma(color_at(image, pixel_of({0, 0, 0.3f})));
        beside[shadows] = luma(color_at(image, pixel_of({1.8f, 0, 0})));
        const RenderStats gl = server->viewport_get_stats(server->main_viewport());
        EXPECT_EQ(gl, null_server.viewport_get_stats(null_server.main_viewport()));
        EXPECT_EQ(gl.shadow.draw_calls > 0, shadows);
    }
    EXPECT_GT(under[0], 0.3f);
    EXPECT_LT(under[1], 0.05f);
    EXPECT_GT(beside[1], 0.3f);
    EXPECT_NEAR(beside[1], beside[0], 0.05f);
}

TEST_F(GlMaterials, GlowSpreadsAroundBrightPixels) {
    (void)main_camera({0, 0, 6}, {0, 0, 0});
    EnvironmentSettings env;
    env.background = Background::clear_color;
    env.clear_color = {0, 0, 0};
    env.ambient_energy = 0.0f;
    server->environment_set(env);
    StandardMaterial lamp;
    lamp.albedo_color = {0, 0, 0, 1};
    lamp.emission = {1, 0.9f, 0.6f};
    lamp.emission_energy = 12.0f;
    place(box_arrays(glm::vec3(0.3f)), lamp, {0, 0, 0});
    const glm::vec3 beside{0.8f, 0, 0.3f};
    const float without = luma(color_at(frame(), pixel_of(beside)));
    env.glow.enabled = true;
    server->environment_set(env);
    const Image glowing = frame();
    EXPECT_LT(without, 0.01f);
    EXPECT_GT(luma(color_at(glowing, pixel_of(beside))), without + 0.05f);
    EXPECT_GT(luma(color_at(glowing, pixel_of({0, 0, 0.3f}))), 0.9f);
}

TEST_F(GlMaterials, SkyGradientAndSunDisc) {
    EnvironmentSettings env;
    env.tonemap = ToneMapper::linear;
    env.sky.top_color = {0.1f, 0.3f, 0.7f};
    env.sky.horizon_color = {0.8f, 0.6f, 0.5f};
    env.sky.ground_horizon_color = {0.1f, 0.1f, 0.1f};
    env.sky.sun_disc_size = 2.0f;
    server->environment_set(env);
    const LightId sun = server->light_create(LightType::directional);
    server->light_set_transform(sun, testing::shining({0, -1, -1}));
    const CameraId camera = main_camera({0, 0, 0}, {0, 0, -1});
    const glm::ivec2 centre{testing::WIDTH / 2, testing::HEIGHT / 2};
    // Just above and just below the horizon.
    Image image = frame();
    EXPECT_LT(glm::distance(color_at(image, centre - glm::ivec2(0, 2)), env.sky.horizon_color), 0.03f);
    EXPECT_LT(glm::distance(color_at(image, centre + glm::ivec2(0, 2)), env.sky.ground_horizon_color), 0.03f);
    look(camera, {0, 0, 0}, {0.001f, 1, 0});
    EXPECT_LT(glm::distance(color_at(frame(), centre), env.sky.top_color), 0.03f);
    // Towards the sun the disc is far brighter than the sky a few degrees beside it.
    look(camera, {0, 0, 0}, {0, 1, 1});
    image = frame();
    EXPECT_GT(luma(color_at(image, centre)), 0.98f);
    look(camera, {0, 0, 0}, {0.15f, 1, 1});
    EXPECT_LT(luma(color_at(frame(), centre)), 0.8f);
}

// Clouds over the whole sky hide its colour and the sun's disc, flat or marched as a volume;
// with no clouds the sky shows through.
TEST_F(GlMaterials, CloudsCoverTheSkyAndTheSun) {
    EnvironmentSettings env;
    env.tonemap = ToneMapper::linear;
    env.sky.top_color = {0.1f, 0.3f, 0.7f};
    env.sky.sun_disc_size = 2.0f;
    env.sky.cloud_color = {1.0f, 0.0f, 0.0f};
    env.sky.cloud_shade_color = {1.0f, 1.0f, 1.0f};
    env.sky.cloud_coverage = 1.0f;
    env.sky.cloud_softness = 0.0f;
    env.sky.cloud_opacity = 1.0f;
    const LightId sun = server->light_create(LightType::directional);
    server->light_set_transform(sun, testing::shining({0, -1, -1}));
    const CameraId camera = main_camera({0, 0, 0}, {0.001f, 1, 0});
    const glm::ivec2 centre{testing::WIDTH / 2, testing::HEIGHT / 2};
    for (const CloudShader kind : {CloudShader::none, CloudShader::flat, CloudShader::volume}) {
        env.sky.clouds = kind;
        server->environment_set(env);
        look(camera, {0, 0, 0}, {0.001f, 1, 0});
        const glm::vec3 up = color_at(frame(), centre);
        look(camera, {0, 0, 0}, {0, 1, 1});
        const float disc = luma(color_at(frame(), centre));
        if (kind == CloudShader::none) {
            EXPECT_LT(glm::distance(up, env.sky.top_color), 0.03f);
            EXPECT_GT(disc, 0.98f);
        } else {
            EXPECT_GT(up.r, 0.8f) << static_cast<int>(kind);
            EXPECT_LT(up.b, 0.2f) << static_cast<int>(kind);
            EXPECT_LT(disc, 0.7f) << static_cast<int>(kind);  // a glow at most, not the disc
        }
    }
}

// A black car in the shade of the buildings, drawn as the parked cars are (one instanced box, a
// shiny paint coloured per instance): its roof, front and side must not all come out as one
// flat colour, since the faces mirror the sky at different angles.
TEST_F(GlMaterials, DarkShinyPaintStillShowsItsFaces) {
    (void)main_camera({2.2f, 2.2f, 3.0f}, {0, 0, 0});
    EnvironmentSettings env;
    env.background = Background::clear_color;
    env.clear_color = {0.5f, 0.6f, 0.8f};
    env.tonemap = ToneMapper::linear;
    server->environment_set(env);  // the game's default ambient light, no sun
    StandardMaterial paint;
    paint.albedo_color = {1, 1, 1, 1};
    paint.roughness = 0.35f;
    paint.metallic = 0.4f;
    paint.use_vertex_color = true;
    paint.vertex_color_is_srgb = true;
    const MeshId box = server->mesh_create();
    server->mesh_add_surface(box, box_arrays(glm::vec3(0.8f, 0.5f, 0.8f)), server->material_create(paint));
    const MultimeshId cars = server->multimesh_create();
    server->multimesh_set_mesh(cars, box);
    server->multimesh_allocate(cars, 1);
    server->multimesh_instance_set_transform(cars, 0, glm::mat4(1.0f));
    server->multimesh_instance_set_color(cars, 0, {0.06f, 0.06f, 0.07f, 1});
    const InstanceId id = server->instance_create();
    server->instance_set_multimesh(id, cars);
    const Image image = frame();
    const float roof = luma(color_at(image, pixel_of({0, 0.5f, 0})));
    const float front = luma(color_at(image, pixel_of({0, 0, 0.8f})));
    const float side = luma(color_at(image, pixel_of({0.8f, 0, 0})));
    const float spread = std::max({roof, front, side}) - std::min({roof, front, side});
    EXPECT_GT(spread, 0.04f) << "roof " << roof << ", front " << front << ", side " << side;
    // Still a black car: shading, not a lighter paint.
    EXPECT_LT(std::max({roof, front, side}), 0.3f);
}

TEST_F(GlMaterials, BacklightLetsTheSunBehindASheetThrough) {
    plain_environment({0, 0, 0}, 0.05f);
    const LightId sun = server->light_create(LightType::directional);
    server->light_set(sun, LightSettings{});
    (void)main_camera({0, 0, 3}, {0, 0, 0});
    StandardMaterial sheet;
    sheet.albedo_color = {0.8f, 0.8f, 0.8f, 1};
    sheet.cull = CullMode::disabled;
    const InstanceId id = place(quad(1.0f), sheet, {0, 0, 0});
    StandardMaterial backlit = sheet;
    backlit.backlight_enabled = true;
    backlit.backlight = {0.72f, 0.75f, 0.78f};
    const auto seen = [&](const StandardMaterial& m, glm::vec3 shining_to) {
        server->instance_set_material_override(id, server->material_create(m));
        server->light_set_transform(sun, shining(shining_to));
        return luma(color_at(frame(), pixel_of({0, 0, 0})));
    };
    // The sun behind the sheet (shining toward the camera): only the backlit one shows it.
    const glm::vec3 behind = glm::normalize(glm::vec3(0.2f, -0.3f, 1.0f));
    const float plain_behind = seen(sheet, behind);
    const float backlit_behind = seen(backlit, behind);
    EXPECT_GT(backlit_behind, plain_behind + 0.1f) << "plain " << plain_behind << ", backlit " << backlit_behind;
    // A backlight off keeps the sheet as it was, whatever its colour says.
    StandardMaterial off = backlit;
    off.backlight_enabled = false;
    EXPECT_NEAR(seen(off, behind), plain_behind, 0.01f);
    // In front, the sun lights both alike.
    const glm::vec3 front = glm::normalize(glm::vec3(0.2f, -0.3f, -1.0f));
    EXPECT_NEAR(seen(backlit, front), seen(sheet, front), 0.01f);
}

}  // namespace
}  // namespace engine::render
