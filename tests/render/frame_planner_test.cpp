// What the null back end decides: culling, visibility ranges, shadow casting modes, instancing
// and statistics. These run everywhere, display or not.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/render_server.h"
#include "tests/support/allocation_counter.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

using testing::at;
using testing::box_arrays;
using testing::looking_at;
using testing::shining;

RenderServerSettings null_settings() {
    RenderServerSettings s;
    s.backend = BackendChoice::null;
    return s;
}

// A sun casting shadows up to `max_distance` m in `splits` cascades, shining toward `towards`.
LightId add_shadowing_sun(RenderServer& server, float max_distance, glm::vec3 towards, int splits = 4) {
    const LightId sun = server.light_create(LightType::directional);
    LightSettings s;
    s.shadows = true;
    s.directional_shadow.splits = splits;
    s.directional_shadow.max_distance = max_distance;
    server.light_set(sun, s);
    server.light_set_transform(sun, shining(towards));
    return sun;
}

// A spot light casting shadows, 30 m long and 40° wide, at `from` shining toward `to`.
LightId add_shadowed_spot(RenderServer& server, glm::vec3 from, glm::vec3 to) {
    const LightId spot = server.light_create(LightType::spot);
    LightSettings s;
    s.shadows = true;
    s.range = 30.0f;
    s.spot_angle = 40.0f;
    server.light_set(spot, s);
    server.light_set_transform(spot, looking_at(from, to));
    return spot;
}

class NullScene : public ::testing::Test {
protected:
    NullScene() : server_(null_settings()) {
        box_ = server_.mesh_create();
        server_.mesh_add_surface(box_, box_arrays(glm::vec3(0.5f)));
        camera_ = server_.camera_create();
        server_.camera_set_transform(camera_, looking_at({0, 0, 0}, {0, 0, -1}));
        server_.viewport_set_camera(server_.main_viewport(), camera_);
    }

    InstanceId place(glm::vec3 position) {
        const InstanceId id = server_.instance_create();
        server_.instance_set_mesh(id, box_);
        server_.instance_set_transform(id, at(position));
        return id;
    }

    void add_sun(int splits) { add_shadowing_sun(server_, 100.0f, {0.2f, -1.0f, -0.1f}, splits); }

    RenderStats frame() {
        server_.draw();
        return server_.viewport_get_stats(server_.main_viewport());
    }

    RenderServer server_;
    MeshId box_;
    CameraId camera_;
};

TEST_F(NullScene, RunsWithoutDisplayAndCountsWhatTheFrustumHolds) {
    EXPECT_FALSE(server_.is_gl());
    EXPECT_EQ(server_.display_driver_name(), "headless");
    place({0, 0, -10});   // ahead
    place({0, 0, 10});    // behind
    place({200, 0, -10}); // far off to the side
    place({0, 0, -5000}); // beyond the far plane
    const RenderStats stats = frame();
    EXPECT_EQ(stats.visible.draw_calls, 1u);
    EXPECT_EQ(stats.visible.objects, 1u);
    EXPECT_EQ(stats.visible.primitives, 12u);
    EXPECT_EQ(stats.shadow, PassStats{});
    EXPECT_TRUE(server_.viewport_get_image(server_.main_viewport()).is_empty());
}

TEST_F(NullScene, HiddenAndFreedInstancesAreNotDrawn) {
    const InstanceId hidden = place({0, 0, -10});
    const InstanceId freed = place({1, 0, -10});
    place({-1, 0, -10});
    server_.instance_set_visible(hidden, false);
    server_.free(freed);
    server_.instance_set_transform(freed, at({0, 0, -3}));  // stale id: ignored
    EXPECT_EQ(frame().visible.objects, 1u);
    server_.free(box_);
    EXPECT_EQ(frame().visible.objects, 0u);
}

TEST_F(NullScene, VisibilityRangeFollowsDistanceWithHysteresis) {
    const InstanceId id = place({0, 0, -50});
    server_.instance_set_visibility_range(id, {.begin = 20, .end = 100, .begin_margin = 5, .end_margin = 10});
    struct Step {
        float camera_z;  // the box is at z = -50
        bool drawn;
    };
    // Walking away then back: margins keep a shown box a little longer, never bring one back early.
    const Step steps[] = {
        {0, true},      // 50 m
        {45, true},     // 95 m
        {55, true},     // 105 m: within the end margin
        {65, false},    // 115 m: past it
        {55, false},    // 105 m: hidden boxes come back only inside the range
        {45, true},     // 95 m
        {-33, true},    // 17 m: within the begin margin
        {-36, false},   // 14 m
        {-32, false},   // 18 m
        {-28, true},    // 22 m
    };
    for (const Step& step : steps) {
        server_.camera_set_transform(camera_, at({0, 0, step.camera_z}));
        EXPECT_EQ(frame().visible.objects, step.drawn ? 1u : 0u) << "camera at z " << step.camera_z;
    }
}

TEST_F(NullScene, VisibilityParentHandsOverAtItsBeginDistance) {
    // A far version shown from 60 m, and a near detail that shows only while the far one is too near.
    const InstanceId far_version = place({0, 0, -80});
    server_.instance_set_visibility_range(far_version, {.begin = 60});
    const InstanceId detail = place({0.2f, 0, -80});
    server_.instance_set_visibility_parent(detail, far_version);
    const struct {
        float distance;
        bool far_drawn, detail_drawn;
    } cases[] = {{80, true, false}, {40, false, true}, {100, true, false}};
    for (const auto& c : cases) {
        server_.camera_set_transform(camera_, at({0, 0, -80 + c.distance}));
        const RenderStats stats = frame();
        EXPECT_EQ(stats.visible.objects, (c.far_drawn ? 1u : 0u) + (c.detail_drawn ? 1u : 0u)) << c.distance;
    }
}

TEST_F(NullScene, TheViewsLevelOfDetailScaleMovesTheHandOver) {
    // A near level (one box) to 40 m, a coarse one (two boxes' worth of triangles) past it.
    const InstanceId near_level = place({0, 0, -30});
    server_.instance_set_visibility_range(near_level, {.end = 40});
    const MeshId coarse_mesh = server_.mesh_create();
    server_.mesh_add_surface(coarse_mesh, box_arrays(glm::vec3(0.5f)));
    server_.mesh_add_surface(coarse_mesh, box_arrays(glm::vec3(0.4f)));
    const InstanceId coarse = server_.instance_create();
    server_.instance_set_mesh(coarse, coarse_mesh);
    server_.instance_set_transform(coarse, at({0, 0, -30}));
    server_.instance_set_visibility_range(coarse, {.begin = 40});
    const struct {
        float scale;
        uint64_t primitives;  // 12: the near level, 24: the coarse one
    } cases[] = {{1.0f, 12}, {2.0f, 24}, {1.0f, 12}, {0.5f, 12}, {1.5f, 24}, {0.0f, 12}};
    for (const auto& c : cases) {
        server_.viewport_set_lod_distance_scale(server_.main_viewport(), c.scale);
        EXPECT_EQ(frame().visible.primitives, c.primitives) << "scale " << c.scale;
    }
    // At 70 m the coarse level shows (a scale of 0 reads as none); read half as far it is the
    // near one again.
    server_.camera_set_transform(camera_, at({0, 0, 40}));
    EXPECT_EQ(frame().visible.primitives, 24u);
    server_.viewport_set_lod_distance_scale(server_.main_viewport(), 0.5f);
    EXPECT_EQ(frame().visible.primitives, 12u);
}

TEST_F(NullScene, TheViewDrawsItsThreeDAtTheSizeAskedThenFillsTheViewport) {
    const ViewportId main = server_.main_viewport();
    const glm::ivec2 own = server_.viewport_get_size(main);
    const struct {
        glm::ivec2 size_3d;
        float render_scale;
        glm::ivec2 drawn;
    } cases[] = {
        {{0, 0}, 1.0f, own},
        {{1920, 1080}, 1.0f, {1920, 1080}},
        {{1920, 1080}, 0.5f, {960, 540}},
        {{-1, 1080}, 1.0f, own},  // not a size: the viewport's own
        {{0, 0}, 0.5f, own / 2},
    };
    for (const auto& c : cases) {
        server_.viewport_set_3d_size(main, c.size_3d);
        server_.viewport_set_render_scale(main, c.render_scale);
        const RenderStats stats = frame();
        EXPECT_EQ(glm::ivec2(stats.width_3d, stats.height_3d), c.drawn) << c.size_3d.x << " at " << c.render_scale;
        EXPECT_EQ(server_.viewport_get_size(main), own) << "the final image keeps the viewport's size";
    }
}

// The planner keeps what it read of each instance from frame to frame: every edit made after a
// frame, of the instance, of its mesh or of its multimesh, must reach the next one.
TEST_F(NullScene, EditsAfterAFrameReachTheNextOne) {
    struct Case {
        const char* name;
        std::function<void(RenderServer&, InstanceId, MeshId, MultimeshId)> edit;
        uint64_t visible_after;  // of the three boxes
    };
    const Case cases[] = {
        {"moved behind", [](RenderServer& s, InstanceId i, MeshId, MultimeshId) { s.instance_set_transform(i, at({0, 0, 20})); }, 2},
        {"hidden", [](RenderServer& s, InstanceId i, MeshId, MultimeshId) { s.instance_set_visible(i, false); }, 2},
        {"freed", [](RenderServer& s, InstanceId i, MeshId, MultimeshId) { s.free(i); }, 2},
        {"ranged out", [](RenderServer& s, InstanceId i, MeshId, MultimeshId) { s.instance_set_visibility_range(i, {.end = 5}); }, 2},
        {"no layer", [](RenderServer& s, InstanceId i, MeshId, MultimeshId) { s.instance_set_layers(i, 0); }, 2},
        {"shadows only", [](RenderServer& s, InstanceId i, MeshId, MultimeshId) { s.instance_set_cast_shadows(i, ShadowCasting::shadows_only); }, 2},
        {"its mesh cleared", [](RenderServer& s, InstanceId, MeshId m, MultimeshId) { s.mesh_clear(m); }, 2},
        {"its mesh freed", [](RenderServer& s, InstanceId, MeshId m, MultimeshId) { s.free(m); }, 2},
        {"mesh grown", [](RenderServer& s, InstanceId, MeshId m, MultimeshId) {
             s.mesh_clear(m);
             SurfaceArrays far = box_arrays(glm::vec3(0.5f));
             for (glm::vec3& p : far.positions) p.z += 30.0f;  // behind the camera
             s.mesh_add_surface(m, far);
         }, 2},
        {"copy moved behind", [](RenderServer& s, InstanceId, MeshId, MultimeshId mm) { s.multimesh_instance_set_transform(mm, 0, at({0, 0, 20})); }, 2},
        {"no copy shown", [](RenderServer& s, InstanceId, MeshId, MultimeshId mm) { s.multimesh_set_visible_instances(mm, 0); }, 2},
        {"mesh of the copies freed", [](RenderServer& s, InstanceId, MeshId, MultimeshId mm) { s.multimesh_set_mesh(mm, MeshId{}); }, 2},
        {"copies freed", [](RenderServer& s, InstanceId, MeshId, MultimeshId mm) { s.free(mm); }, 2},
        {"left alone", [](RenderServer&, InstanceId, MeshId, MultimeshId) {}, 3},
    };
    for (const Case& c : cases) {
        RenderServer server(null_settings());
        const CameraId camera = server.camera_create();
        server.viewport_set_camera(server.main_viewport(), camera);
        // Three boxes in view, each with a mesh of its own: the edited instance, a witness the
        // edits leave alone, and a multimesh of one copy.
        const auto new_box = [&] {
            const MeshId mesh = server.mesh_create();
            server.mesh_add_surface(mesh, box_arrays(glm::vec3(0.5f)));
            return mesh;
        };
        const auto place_mesh = [&](MeshId mesh, glm::vec3 where) {
            const InstanceId id = server.instance_create();
            server.instance_set_mesh(id, mesh);
            server.instance_set_transform(id, at(where));
            return id;
        };
        const MeshId own = new_box();
        const InstanceId edited = place_mesh(own, {0, 0, -10});
        (void)place_mesh(new_box(), {2, 0, -10});
        const MultimeshId copies = server.multimesh_create();
        server.multimesh_set_mesh(copies, new_box());
        server.multimesh_allocate(copies, 1);
        server.multimesh_instance_set_transform(copies, 0, at({-2, 0, -10}));
        server.instance_set_multimesh(server.instance_create(), copies);
        server.draw();
        server.draw();
        ASSERT_EQ(server.viewport_get_stats(server.main_viewport()).visible.objects, 3u) << c.name;
        c.edit(server, edited, own, copies);
        server.draw();
        EXPECT_EQ(server.viewport_get_stats(server.main_viewport()).visible.objects, c.visible_after) << c.name;
    }
}

// A new instance in a freed one's slot starts without its range answers: the margin that keeps
// a shown instance a little longer does not carry over.
TEST_F(NullScene, AnInstanceInAFreedSlotForgetsTheLastOnesRange) {
    const VisibilityRange range{.end = 100, .end_margin = 10};
    const InstanceId first = place({0, 0, -50});
    server_.instance_set_visibility_range(first, range);
    ASSERT_EQ(frame().visible.objects, 1u);
    server_.camera_set_transform(camera_, at({0, 0, 55}));  // 105 m: within the end margin
    ASSERT_EQ(frame().visible.objects, 1u);
    server_.free(first);
    const InstanceId second = place({0, 0, -50});
    ASSERT_EQ(second.index, first.index);
    server_.instance_set_visibility_range(second, range);
    EXPECT_EQ(frame().visible.objects, 0u);
}

TEST_F(NullScene, ShadowCastingModesChooseThePasses) {
    add_sun(2);
    const InstanceId on = place({0, 0, -10});
    const InstanceId off = place({1, 0, -10});
    const InstanceId only = place({-1, 0, -10});
    server_.instance_set_cast_shadows(on, ShadowCasting::on);
    server_.instance_set_cast_shadows(off, ShadowCasting::off);
    server_.instance_set_cast_shadows(only, ShadowCasting::shadows_only);
    const RenderStats stats = frame();
    EXPECT_EQ(stats.visible.objects, 2u);   // on, off
    // The two casters each land in the cascade that covers them (at least one each).
    EXPECT_GE(stats.shadow.objects, 2u);
    EXPECT_EQ(stats.shadow.primitives, 12u * stats.shadow.objects);
    server_.instance_set_cast_shadows(on, ShadowCasting::off);
    server_.instance_set_cast_shadows(only, ShadowCasting::off);
    EXPECT_EQ(frame().shadow, PassStats{});
}

TEST_F(NullScene, CameraCullMaskHidesLayersItLacksButKeepsTheirShadows) {
    add_sun(1);
    const InstanceId plain = place({0, 0, -10});
    const InstanceId bed = place({1, 0, -10});
    server_.instance_set_layers(bed, render_layer_bit(20));
    CameraSettings cs;
    EXPECT_EQ(frame().visible.objects, 2u) << "a new camera sees every layer";
    cs.cull_mask = ALL_RENDER_LAYERS & ~render_layer_bit(20);
    server_.camera_set(camera_, cs);
    const RenderStats without = frame();
    EXPECT_EQ(without.visible.objects, 1u);
    EXPECT_EQ(without.visible.primitives, 12u);
    EXPECT_GE(without.shadow.objects, 2u) << "the hidden layer still casts its shadow";
    // An instance on several layers shows while any of them is seen.
    server_.instance_set_layers(bed, render_layer_bit(1) | render_layer_bit(20));
    EXPECT_EQ(frame().visible.objects, 2u);
    cs.cull_mask = render_layer_bit(20);
    server_.camera_set(camera_, cs);
    server_.instance_set_layers(plain, 0);
    EXPECT_EQ(frame().visible.objects, 1u);
}

TEST_F(NullScene, CascadeCountFollowsTheSplitsSetting) {
    // A ground wider than the shadow distance lies in every cascade: one shadow object each.
    const MeshId ground_mesh = server_.mesh_create();
    server_.mesh_add_surface(ground_mesh, box_arrays({300, 0.5f, 300}));
    const InstanceId ground = server_.instance_create();
    server_.instance_set_mesh(ground, ground_mesh);
    server_.instance_set_transform(ground, at({0, -2, 0}));
    const LightId sun = server_.light_create(LightType::directional);
    server_.light_set_transform(sun, shining({0.2f, -1.0f, -0.1f}));
    // 2 or 4; other values read as 4, and 1 as 1.
    const struct {
        int splits;
        uint32_t cascades;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {0, 4}, {7, 4}};
    for (const auto& c : cases) {
        LightSettings s;
        s.shadows = true;
        s.directional_shadow.splits = c.splits;
        s.directional_shadow.max_distance = 100.0f;
        server_.light_set(sun, s);
        EXPECT_EQ(frame().shadow.objects, c.cascades) << "splits " << c.splits;
    }
}

TEST_F(NullScene, ASpotLightCastsOnlyWhereTheViewAllowsLightShadows) {
    // No sun: what the shadow pass holds is the spot light's.
    const InstanceId caster = place({0, 0, -10});
    server_.instance_set_cast_shadows(caster, ShadowCasting::on);
    (void)add_shadowed_spot(server_, {0, 5, -5}, {0, 0, -10});
    EXPECT_GE(frame().shadow.objects, 1u) << "the spot light's shadow map holds the box";
    server_.viewport_set_light_shadows(server_.main_viewport(), false);
    EXPECT_EQ(frame().shadow, PassStats{});
    EXPECT_EQ(frame().visible.objects, 1u) << "the box is still drawn";
    server_.viewport_set_light_shadows(server_.main_viewport(), true);
    EXPECT_GE(frame().shadow.objects, 1u);
}

// A shadowed spot draws of a multimesh culled instance by instance only the instances in its
// cone and in their instance range, not the whole set.
TEST_F(NullScene, ASpotLightKeepsTheInstancesOfACulledMultimeshInItsConeAndRange) {
    const MultimeshId set = server_.multimesh_create();
    server_.multimesh_set_mesh(set, box_);
    server_.multimesh_allocate(set, 3);
    server_.multimesh_set_instance_culling(set, true);
    server_.multimesh_instance_set_transform(set, 0, at({0, 0, -10}));   // under the spot
    server_.multimesh_instance_set_transform(set, 1, at({0, 0, -14}));   // under it too, farther
    server_.multimesh_instance_set_transform(set, 2, at({200, 0, -10}));  // far from its cone
    const InstanceId instance = server_.instance_create();
    server_.instance_set_multimesh(instance, set);
    (void)add_shadowed_spot(server_, {0, 8, -12}, {0, 0, -12});
    EXPECT_EQ(frame().shadow.primitives, 2u * 12u) << "the two under the spot";
    server_.multimesh_set_instance_range(set, {0.0f, 12.0f, 0.0f, 0.0f});
    EXPECT_EQ(frame().shadow.primitives, 12u) << "the nearer one alone";
}

// The main view's draw items of chosen instances: a box seen and shadowed counts its view draw
// and its cascades' draws, a box out of view nothing, and a freed one nothing.
TEST_F(NullScene, TheDrawCallsOfChosenInstances) {
    const InstanceId seen = place({0, 0, -10});
    const InstanceId behind = place({0, 0, 30});
    EXPECT_EQ(frame().visible.draw_calls, 1u);
    const std::array<InstanceId, 1> one{seen};
    const std::array<InstanceId, 2> both{seen, behind};
    EXPECT_EQ(server_.main_draw_calls_of(one), 1u);
    EXPECT_EQ(server_.main_draw_calls_of(both), 1u);
    add_sun(2);
    const RenderStats stats = frame();
    ASSERT_GE(stats.shadow.draw_calls, 1u);
    EXPECT_EQ(server_.main_draw_calls_of(both), stats.visible.draw_calls + stats.shadow.draw_calls);
    server_.free(seen);
    (void)frame();
    EXPECT_EQ(server_.main_draw_calls_of(one), 0u);
}

TEST_F(NullScene, CastersOutsideTheViewStillShadowWhatIsSeen) {
    add_sun(4);
    // Above the view, its shadow on the ground 11 m ahead: seen only by the shadow pass. The
    // ground casts nothing, so that the shadow pass holds the caster alone.
    server_.camera_set_transform(camera_, looking_at({0, 10, 0}, {0, 0, -20}));
    const MeshId ground_mesh = server_.mesh_create();
    server_.mesh_add_surface(ground_mesh, box_arrays({40, 0.5f, 40}));
    const InstanceId ground = server_.instance_create();
    server_.instance_set_mesh(ground, ground_mesh);
    server_.instance_set_transform(ground, at({0, -0.5f, 0}));
    server_.instance_set_cast_shadows(ground, ShadowCasting::off);
    const InstanceId caster = place({0, 30, -8});
    server_.instance_set_cast_shadows(caster, ShadowCasting::on);
    const RenderStats stats = frame();
    EXPECT_EQ(stats.visible.objects, 1u) << "the ground alone";
    EXPECT_GE(stats.shadow.objects, 1u);
    // Where its shadow falls on nothing a cascade is read for: in no cascade, though inside the
    // square of the farthest one.
    const struct {
        const char* where;
        glm::vec3 position;
    } nowhere[] = {
        {"40 m behind the camera", {0, 0, 40}},
        {"30 m above the camera, its shadow behind it", {0, 30, 5}},
        {"far to the side", {150, 0, -60}},
        {"far beyond the shadow distance", {0, 0, -3000}},
        {"above the view, its shadow past the ground's end", {0, 30, -70}},
    };
    for (const auto& c : nowhere) {
        server_.instance_set_transform(caster, at(c.position));
        EXPECT_EQ(frame().shadow.objects, 0u) << c.where;
    }
}

// A multimesh culled instance by instance receives shadows where its instances in view stand, not
// over the whole of its box: with one car in view and one far to the side, a caster above the
// view shadowing the ground between them, in the box and in view, is in no cascade.
TEST_F(NullScene, ACulledMultimeshReceivesShadowsOnlyOnItsInstancesInView) {
    add_sun(4);
    server_.camera_set_transform(camera_, looking_at({0, 10, 0}, {0, 0, -20}));
    const MultimeshId cars = server_.multimesh_create();
    server_.multimesh_set_mesh(cars, box_);
    server_.multimesh_allocate(cars, 2);
    server_.multimesh_set_instance_culling(cars, true);
    server_.multimesh_instance_set_transform(cars, 0, at({-20, 0, -30}));
    server_.multimesh_instance_set_transform(cars, 1, at({150, 0, -30}));
    const InstanceId set = server_.instance_create();
    server_.instance_set_multimesh(set, cars);
    server_.instance_set_cast_shadows(set, ShadowCasting::off);
    // 30 m up, out of the view: the sun puts its shadow 6 m across and 3 m further on.
    const InstanceId caster = place({0, 30, 0});
    const struct {
        const char* where;
        glm::vec3 position;
        bool drawn;
    } cases[] = {
        {"over the first car", {-26, 30, -27}, true},
        {"over the ground between the cars", {4, 30, -27}, false},
    };
    for (const auto& c : cases) {
        server_.instance_set_transform(caster, at(c.position));
        const RenderStats stats = frame();
        ASSERT_EQ(stats.visible.objects, 1u) << "the cars alone";
        EXPECT_EQ(stats.shadow.objects > 0, c.drawn) << c.where;
    }
}

// A culled multimesh with an instance range keeps each instance by its own distance, margins
// included, in the view and in the cascades, whatever the whole set's box.
TEST_F(NullScene, AnInstanceRangeKeepsEachInstanceByItsOwnDistance) {
    add_sun(4);  // shadows out to 100 m
    const MultimeshId set = server_.multimesh_create();
    server_.multimesh_set_mesh(set, box_);
    server_.multimesh_allocate(set, 4);
    server_.multimesh_set_instance_culling(set, true);
    const float along[] = {10.0f, 40.0f, 80.0f, 95.0f};
    for (uint32_t i = 0; i < 4; ++i) server_.multimesh_instance_set_transform(set, i, at({0, 0, -along[i]}));
    const InstanceId instance = server_.instance_create();
    server_.instance_set_multimesh(instance, set);
    const struct {
        const char* what;
        VisibilityRange range;
        uint64_t kept;
    } cases[] = {
        {"no range", {}, 4},
        {"to 50 m", {0.0f, 50.0f, 0.0f, 0.0f}, 2},
        {"to 35 m, 5 m margin", {0.0f, 35.0f, 0.0f, 5.0f}, 2},
        {"to 35 m", {0.0f, 35.0f, 0.0f, 0.0f}, 1},
        {"from 60 m, 25 m margin", {60.0f, 0.0f, 25.0f, 0.0f}, 3},
        {"from 85 m", {85.0f, 0.0f, 0.0f, 0.0f}, 1},
        {"from 500 m", {500.0f, 0.0f, 0.0f, 0.0f}, 0},
    };
    uint64_t all_shadows = 0;
    for (const auto& c : cases) {
        server_.multimesh_set_instance_range(set, c.range);
        const RenderStats stats = frame();
        EXPECT_EQ(stats.visible.primitives, 12u * c.kept) << c.what;
        if (c.kept == 4) all_shadows = stats.shadow.primitives;
        if (c.kept == 0) {
            EXPECT_EQ(stats.shadow.primitives, 0u) << c.what;
        }
        if (c.kept == 1) {
            EXPECT_GT(stats.shadow.primitives, 0u) << c.what;
            EXPECT_LT(stats.shadow.primitives, all_shadows) << c.what;
        }
    }
    ASSERT_GT(all_shadows, 0u);
}

// What each drawn object adds to the receivers is kept from frame to frame: a receiver edited after
// a frame, moved from under a caster's shadow or hidden, takes the caster out of the next one, and
// brought back puts it in again.
TEST_F(NullScene, ReceiversEditedAfterAFrameReachTheNextOnesCasters) {
    struct Case {
        const char* name;
        bool on_cars;  // the cars stand under the shadow, the patch aside; else the other way
        std::function<void(RenderServer&, InstanceId, MultimeshId, bool)> edit;  // true: back under
    };
    const glm::vec3 under{-20, 0, -30};
    const glm::vec3 aside{20, 0, -30};
    const Case cases[] = {
        {"the patch moved", false, [&](RenderServer& s, InstanceId patch, MultimeshId, bool back) {
             s.instance_set_transform(patch, at(back ? under : aside));
         }},
        {"the patch hidden", false, [](RenderServer& s, InstanceId patch, MultimeshId, bool back) {
             s.instance_set_visible(patch, back);
         }},
        {"the car moved", true, [&](RenderServer& s, InstanceId, MultimeshId cars, bool back) {
             s.multimesh_instance_set_transform(cars, 0, at(back ? under : aside));
         }},
        {"the cars moved", true, [&](RenderServer& s, InstanceId, MultimeshId cars, bool back) {
             s.multimesh_instance_set_transform(cars, 0, at(back ? under : aside));
             s.multimesh_instance_set_transform(cars, 1, at(back ? under + glm::vec3(0, 0, -3) : aside));
         }},
    };
    for (const Case& c : cases) {
        RenderServer server(null_settings());
        const CameraId camera = server.camera_create();
        server.camera_set_transform(camera, looking_at({0, 10, 0}, {0, 0, -20}));
        server.viewport_set_camera(server.main_viewport(), camera);
        add_shadowing_sun(server, 100.0f, {0.2f, -1.0f, -0.1f});
        const MeshId box = server.mesh_create();
        server.mesh_add_surface(box, box_arrays(glm::vec3(0.5f)));
        // The patch and the culled cars receive, the caster 30 m up (out of the view) casts:
        // its shadow falls 6 m across and 3 m further on, on the first patch or car.
        const InstanceId patch = server.instance_create();
        server.instance_set_mesh(patch, box);
        server.instance_set_transform(patch, at(c.on_cars ? aside : under));
        server.instance_set_cast_shadows(patch, ShadowCasting::off);
        const MultimeshId cars = server.multimesh_create();
        server.multimesh_set_mesh(cars, box);
        server.multimesh_allocate(cars, 2);
        server.multimesh_set_instance_culling(cars, true);
        server.multimesh_instance_set_transform(cars, 0, at(c.on_cars ? under : aside));
        server.multimesh_instance_set_transform(cars, 1, at(c.on_cars ? under + glm::vec3(0, 0, -3) : aside));
        const InstanceId set = server.instance_create();
        server.instance_set_multimesh(set, cars);
        server.instance_set_cast_shadows(set, ShadowCasting::off);
        const InstanceId caster = server.instance_create();
        server.instance_set_mesh(caster, box);
        server.instance_set_transform(caster, at(under + glm::vec3(-6, 30, 3)));
        const auto casters = [&] {
            server.draw();
            return server.viewport_get_stats(server.main_viewport()).shadow.objects;
        };
        ASSERT_EQ(casters(), 1u) << c.name;
        ASSERT_EQ(casters(), 1u) << c.name << ", the frame after";
        c.edit(server, patch, cars, false);
        EXPECT_EQ(casters(), 0u) << c.name << " away";
        c.edit(server, patch, cars, true);
        EXPECT_EQ(casters(), 1u) << c.name << " back";
    }
}

// While the sun turns a little from frame to frame, the receivers kept in the light's space of an
// earlier frame still hold every caster that the frame's own receivers hold, and little more: a
// planner that sees each frame for the first time (a new server) is the measure. The camera
// stands far from the world's origin, where the turn moves everything most.
TEST_F(NullScene, ATurningSunKeepsEveryCasterOfTheFrameItself) {
    const glm::vec3 eye{3000, 10, 2000};
    const auto scene = [&](RenderServer& server, glm::vec3 towards) {
        const CameraId camera = server.camera_create();
        server.camera_set_transform(camera, looking_at(eye, eye + glm::vec3(-5, -10, -20)));
        server.viewport_set_camera(server.main_viewport(), camera);
        const LightId sun = add_shadowing_sun(server, 80.0f, towards);
        // Patches on the ground at every distance receive; a field of boxes 15 m over them casts,
        // unseen, one by one in the cascades.
        const MeshId patch = server.mesh_create();
        server.mesh_add_surface(patch, box_arrays({1.0f, 0.1f, 1.0f}));
        for (const glm::vec3 where : {glm::vec3(-2, -10, -8), glm::vec3(-5, -10, -20), glm::vec3(-8, -10, -35),
                                      glm::vec3(-12, -10, -55), glm::vec3(3, -10, -14)}) {
            const InstanceId id = server.instance_create();
            server.instance_set_mesh(id, patch);
            server.instance_set_transform(id, at(eye + where));
            server.instance_set_cast_shadows(id, ShadowCasting::off);
        }
        const MeshId box = server.mesh_create();
        server.mesh_add_surface(box, box_arrays(glm::vec3(0.2f)));
        const MultimeshId field = server.multimesh_create();
        server.multimesh_set_mesh(field, box);
        server.multimesh_allocate(field, 3000);
        for (uint32_t i = 0; i < 3000; ++i) {
            const glm::vec3 where(float(i % 40) - 30.0f, 5.0f, -float(i / 40) + 5.0f);
            server.multimesh_instance_set_transform(field, i, at(eye + where));
        }
        const InstanceId casters = server.instance_create();
        server.instance_set_multimesh(casters, field);
        server.instance_set_cast_shadows(casters, ShadowCasting::shadows_only);
        return sun;
    };
    const auto towards = [](int frame) {
        const float a = 3e-5f * float(frame);  // radians about the vertical
        const float c = std::cos(a), s = std::sin(a);
        return glm::normalize(glm::vec3(0.4f * c - 0.3f * s, -1.0f, 0.4f * s + 0.3f * c));
    };
    RenderServer kept(null_settings());
    const LightId sun = scene(kept, towards(0));
    uint64_t kept_sum = 0, own_sum = 0;
    for (int frame = 0; frame < 90; ++frame) {
        kept.light_set_transform(sun, shining(towards(frame)));
        kept.draw();
        RenderServer fresh(null_settings());
        (void)scene(fresh, towards(frame));
        fresh.draw();
        const PassStats with_kept = kept.viewport_get_stats(kept.main_viewport()).shadow;
        const PassStats own = fresh.viewport_get_stats(fresh.main_viewport()).shadow;
        ASSERT_GE(with_kept.primitives, own.primitives) << "frame " << frame;
        kept_sum += with_kept.primitives;
        own_sum += own.primitives;
    }
    EXPECT_GT(own_sum, 0u);
    EXPECT_LE(kept_sum, own_sum + own_sum / 50) << "a texel's widening keeps out nearly as much";
}

TEST_F(NullScene, MultimeshDrawsTenThousandInstancesInOneCall) {
    const MultimeshId boxes = server_.multimesh_create();
    server_.multimesh_set_mesh(boxes, box_);
    server_.multimesh_allocate(boxes, 10000);
    for (uint32_t i = 0; i < 10000; ++i) {
        server_.multimesh_instance_set_transform(boxes, i, at({float(i % 100) * 0.2f - 10.0f, 0, -10.0f - float(i / 100) * 2.0f}));
    }
    const InstanceId id = server_.instance_create();
    server_.instance_set_multimesh(id, boxes);
    RenderStats stats = frame();
    EXPECT_EQ(stats.visible.draw_calls, 1u);
    EXPECT_EQ(stats.visible.primitives, 120000u);
    server_.multimesh_set_visible_instances(boxes, 10);
    EXPECT_EQ(frame().visible.primitives, 120u);
    // The box of the whole set follows its instances: moved far behind, it is culled.
    server_.instance_set_transform(id, at({0, 0, 500}));
    EXPECT_EQ(frame().visible.draw_calls, 0u);
}

// 10,000 boxes over 400 m by 400 m, seen from above: a multimesh that does not cull its
// instances in view.
MultimeshId wide_boxes(RenderServer& server, MeshId box, uint32_t shown) {
    const MultimeshId boxes = server.multimesh_create();
    server.multimesh_set_mesh(boxes, box);
    server.multimesh_allocate(boxes, 10000);
    for (uint32_t i = 0; i < 10000; ++i) {
        server.multimesh_instance_set_transform(boxes, i, at({float(i % 100) * 4.0f - 200.0f, 0, -float(i / 100) * 4.0f + 50.0f}));
    }
    server.multimesh_set_visible_instances(boxes, static_cast<int>(shown));
    const InstanceId id = server.instance_create();
    server.instance_set_multimesh(id, boxes);
    return boxes;
}

// Its instances are still culled one by one in the cascades whose receivers it reaches out of.
TEST_F(NullScene, CascadesCullTheInstancesOfAWideMultimesh) {
    add_sun(4);
    server_.camera_set_transform(camera_, looking_at({0, 10, 0}, {0, 0, -20}));
    (void)wide_boxes(server_, box_, 10000);
    const RenderStats stats = frame();
    EXPECT_EQ(stats.visible.primitives, 120000u) << "the view draws them all";
    ASSERT_GE(stats.shadow.objects, 2u);
    EXPECT_LT(stats.shadow.primitives, uint64_t{stats.shadow.objects} * 120000u);
    EXPECT_GT(stats.shadow.primitives, 0u);
}

// Showing more of its instances later allocates nothing, whatever the cascades keep.
TEST_F(NullScene, ShowingMoreInstancesAllocatesNothing) {
    add_sun(4);
    server_.camera_set_transform(camera_, looking_at({0, 10, 0}, {0, 0, -20}));
    const MultimeshId boxes = wide_boxes(server_, box_, 100);
    // Boxes in view and in every cascade, so that the frame's lists have their room already.
    for (int i = 0; i < 50; ++i) place({float(i % 10) * 8.0f - 40.0f, 0, -5.0f - float(i / 10) * 20.0f});
    frame();
    frame();
    server_.multimesh_set_visible_instances(boxes, 10000);
    const long before = test_support::allocation_count();
    frame();
    EXPECT_EQ(test_support::allocation_count(), before);
}

TEST_F(NullScene, TurningToMoreObjectsAndCastersThanEverAllocatesNothing) {
    add_sun(4);
    // Forty boxes behind the camera, out of the view and of every cascade; then it turns to them.
    for (int i = 0; i < 40; ++i) place({float(i % 8) * 6.0f - 24.0f, 0, 30.0f + float(i / 8) * 10.0f});
    server_.camera_set_transform(camera_, looking_at({0, 10, 0}, {0, 0, -20}));
    frame();
    const RenderStats away = frame();
    ASSERT_LT(away.visible.objects, 5u);
    ASSERT_LT(away.shadow.objects, 5u);
    server_.camera_set_transform(camera_, looking_at({0, 10, 0}, {0, 0, 60}));
    const long before = test_support::allocation_count();
    const RenderStats seen = frame();
    EXPECT_EQ(test_support::allocation_count(), before);
    EXPECT_GE(seen.visible.objects, 30u);
    EXPECT_GE(seen.shadow.objects, 30u);
}

// The count of instance surfaces the planner reserves from follows every change of the scene.
TEST_F(NullScene, TheInstanceSurfacesFollowInstancesMeshesAndMultimeshes) {
    const auto count = [this] { return server_.instance_surfaces(); };
    const int64_t start = count();
    const MeshId two = server_.mesh_create();
    server_.mesh_add_surface(two, box_arrays(glm::vec3(1.0f)));
    const InstanceId a = server_.instance_create();
    server_.instance_set_mesh(a, two);
    EXPECT_EQ(count(), start + 1);
    server_.mesh_add_surface(two, box_arrays(glm::vec3(0.5f)));
    EXPECT_EQ(count(), start + 2);
    const InstanceId b = server_.instance_create();
    server_.instance_set_mesh(b, two);
    EXPECT_EQ(count(), start + 4);
    server_.instance_set_mesh(b, box_);
    EXPECT_EQ(count(), start + 3);
    // Through a multimesh, which changes its mesh and then goes.
    const MultimeshId many = server_.multimesh_create();
    server_.multimesh_set_mesh(many, two);
    const InstanceId c = server_.instance_create();
    server_.instance_set_multimesh(c, many);
    EXPECT_EQ(count(), start + 5);
    server_.multimesh_set_mesh(many, box_);
    EXPECT_EQ(count(), start + 4);
    server_.free(many);
    EXPECT_EQ(count(), start + 3);
    server_.mesh_clear(two);
    EXPECT_EQ(count(), start + 1);
    server_.free(b);
    EXPECT_EQ(count(), start);
    server_.free(c);
    server_.free(a);
    server_.free(two);
    EXPECT_EQ(count(), start);
}

TEST_F(NullScene, SurfacesAndTransparencyEachCountACall) {
    SurfaceArrays bad = box_arrays(glm::vec3(1.0f));
    bad.indices.push_back(999);  // out of range: the surface is refused
    const MeshId two = server_.mesh_create();
    server_.mesh_add_surface(two, box_arrays(glm::vec3(1.0f)));
    StandardMaterial blend;
    blend.transparency = Transparency::alpha_blend;
    server_.mesh_add_surface(two, box_arrays(glm::vec3(0.5f)), server_.material_create(blend));
    server_.mesh_add_surface(two, bad);
    const InstanceId id = server_.instance_create();
    server_.instance_set_mesh(id, two);
    server_.instance_set_transform(id, at({0, 0, -10}));
    const RenderStats stats = frame();
    EXPECT_EQ(stats.visible.draw_calls, 2u);
    EXPECT_EQ(stats.visible.objects, 1u);
    EXPECT_EQ(stats.visible.primitives, 24u);
}

TEST_F(NullScene, OffscreenViewportsHaveTheirOwnCameraAndStats) {
    place({0, 0, -10});
    place({0, 0, 10});
    const ViewportId mirror = server_.viewport_create(256, 128);
    const CameraId back = server_.camera_create({.projection = Projection::orthographic, .size = 20.0f});
    server_.camera_set_transform(back, looking_at({0, 0, 0}, {0, 0, 1}));
    server_.viewport_set_camera(mirror, back);
    frame();
    EXPECT_EQ(server_.viewport_get_size(mirror), glm::ivec2(256, 128));
    EXPECT_EQ(server_.viewport_get_stats(mirror).visible.objects, 1u);
    server_.viewport_set_active(mirror, false);
    server_.camera_set_transform(back, looking_at({0, 0, 0}, {1, 0, 0}));
    frame();
    EXPECT_EQ(server_.viewport_get_stats(mirror).visible.objects, 1u);  // not redrawn while inactive
}

TEST_F(NullScene, CustomMaterialsGiveBackTheParametersTheyHold) {
    const MaterialId custom = server_.material_create_custom(server_.shader_create(ShaderCode{}));
    server_.material_set_param(custom, "lamps", glm::vec4(1, 1, 0, 0));
    server_.material_set_param(custom, "lamps", glm::vec4(0, 0, 1, 0));
    const ShaderValue* lamps = server_.material_get_param(custom, "lamps");
    ASSERT_NE(lamps, nullptr);
    EXPECT_EQ(std::get<glm::vec4>(*lamps), glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(server_.material_get_param(custom, "reverse_x"), nullptr);
    // A standard material has no shader parameters to read.
    const MaterialId standard = server_.material_create();
    server_.material_set_param(standard, "lamps", glm::vec4(1.0f));
    EXPECT_EQ(server_.material_get_param(standard, "lamps"), nullptr);
}

TEST_F(NullScene, SettledFramesDoNotAllocate) {
    add_sun(4);
    for (int i = 0; i < 50; ++i) place({float(i % 10) - 5.0f, 0, -5.0f - float(i / 10) * 3.0f});
    const LightId lamp = server_.light_create(LightType::omni);
    LightSettings lamp_settings;
    lamp_settings.range = 10.0f;
    server_.light_set(lamp, lamp_settings);
    server_.light_set_transform(lamp, at({0, 2, -8}));
    frame();
    frame();
    const long before = test_support::allocation_count();
    for (int i = 0; i < 5; ++i) {
        server_.camera_set_transform(camera_, at({0.1f * float(i), 0, 0}));
        frame();
    }
    EXPECT_EQ(test_support::allocation_count(), before);
}

TEST_F(NullScene, DrawCallsOfTheOverlayAndOfTheWholeFrame) {
    place({0, 0, -10});
    place({1, 0, -10});
    // Three overlay commands, one of which points past the indices and draws nothing.
    CanvasDrawList list;
    list.vertices.resize(4);
    list.indices = {0, 1, 2, 0, 2, 3};
    list.commands = {{0, 3, nullptr, {}}, {3, 3, nullptr, {}}, {6, 3, nullptr, {}}};
    server_.set_canvas(&list);
    // An off-screen view drawn each frame, and one set never to update.
    const ViewportId side = server_.viewport_create(64, 64);
    server_.viewport_set_camera(side, camera_);
    const ViewportId idle = server_.viewport_create(64, 64);
    server_.viewport_set_camera(idle, camera_);
    server_.viewport_set_active(idle, false);
    EXPECT_TRUE(server_.viewport_is_active(side));
    EXPECT_FALSE(server_.viewport_is_active(idle));

    std::vector<std::string> moments;
    server_.frame_pre_draw.connect([&] { moments.push_back("avant " + std::to_string(server_.frames_drawn())); });
    server_.frame_post_draw.connect([&] { moments.push_back("après " + std::to_string(server_.frames_drawn())); });
    const RenderStats stats = frame();
    EXPECT_EQ(moments, (std::vector<std::string>{"avant 0", "après 1"}));
    EXPECT_EQ(stats.canvas.draw_calls, 2u);
    EXPECT_EQ(stats.canvas.primitives, 2u);
    const RenderStats side_stats = server_.viewport_get_stats(side);
    EXPECT_EQ(side_stats.canvas, PassStats{});  // the overlay is the main view's only
    EXPECT_EQ(server_.viewport_get_stats(idle), RenderStats{});
    EXPECT_EQ(server_.frame_draw_calls(), uint64_t{stats.visible.draw_calls} + stats.shadow.draw_calls + 2u +
                                              side_stats.visible.draw_calls + side_stats.shadow.draw_calls);
    EXPECT_GT(stats.visible.draw_calls, 0u);

    // No overlay: no 2D pass.
    server_.set_canvas(nullptr);
    EXPECT_EQ(frame().canvas, PassStats{});
}

}  // namespace
}  // namespace engine::render
