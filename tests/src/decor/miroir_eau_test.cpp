/*
 * Checks the mirror in two layers: static helpers called with plain values, then the node itself
 * in a scene tree with a null render backend. The node tests write plan and marks files, place the
 * mirror under a body, set the clock's hour by hand and run frames, then read the results from
 * material parameters, particles, lights and the water map. Files, quality override and water
 * zones have to be in place before the mirror is added. The clock does not advance with the
 * frames, so an effect can fade while the hour stands still.
 */
#include "src/decor/miroir_eau.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/particles3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/water_zones.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

using engine::io::Json;
using Phase = MiroirEauCycle::Phase;

// A clock at a settable hour, month and speed.
class MirrorClock : public test_support::StillClock {
public:
    // Day 15 exists in every month, so a test may change the month alone and still have a valid
    // date.
    [[nodiscard]] GameDate date() const override { return {2026, month, 15}; }
    [[nodiscard]] double current_time() const override { return hour; }
    [[nodiscard]] double time_speed() const override { return speed; }
    double hour = 12.5;  // between two shows
    int month = 7;
    double speed = 60.0;
};

// Nozzle k is paired with nozzle k + 5, the same place in the other half of the ten. The points
// (i, i²) give each pair a midpoint of its own, so a wrong pairing cannot pass: 0 and 5 meet at
// (2.5, 12.5).
TEST(MiroirEau, LedLightsStandBetweenOppositeNozzles) {
    std::vector<glm::vec2> ten;
    for (int i = 0; i < 10; ++i) ten.emplace_back(static_cast<float>(i), static_cast<float>(i * i));
    const std::vector<glm::vec2> leds = MiroirEau::led_points(ten);
    ASSERT_EQ(leds.size(), 4U);
    // The pair 3 and 8 is skipped, which leaves four lights for ten nozzles.
    const std::pair<int, int> pairs[] = {{0, 5}, {1, 6}, {2, 7}, {4, 9}};
    for (size_t k = 0; k < 4; ++k) {
        const glm::vec2 mid = (ten[static_cast<size_t>(pairs[k].first)] + ten[static_cast<size_t>(pairs[k].second)]) * 0.5F;
        EXPECT_EQ(leds[k], mid) << k;
    }
    EXPECT_TRUE(MiroirEau::led_points({{0, 0}, {1, 0}, {2, 0}}).empty());
}

// The fade factor is 0.6 per second: half a second gives 0.3 for mist and lights and 0.6 for the
// jets. The film is taken over unchanged, because the schedule already moves it gradually.
TEST(MiroirEau, EffectsFadeAndJetsFadeTwiceAsFast) {
    MiroirEauCycle::State show;
    show.mist = 1.0;
    show.jets = 1.0;
    show.lights = true;
    show.film = 0.25;
    const MiroirEau::Levels one = MiroirEau::advance({}, show, 0.5, false);  // k = 0.3
    EXPECT_DOUBLE_EQ(one.film, 0.25);
    EXPECT_NEAR(one.mist, 0.3, 1e-12);
    EXPECT_NEAR(one.jets, 0.6, 1e-12);
    EXPECT_NEAR(one.lights, 0.3, 1e-12);
    // A long frame or a snap reaches the state at once.
    EXPECT_DOUBLE_EQ(MiroirEau::advance({}, show, 5.0, false).mist, 1.0);
    // The snap has to work with a frame time of zero, where the fade alone would leave the jets at
    // 0.6.
    EXPECT_DOUBLE_EQ(MiroirEau::advance(one, MiroirEauCycle::State{}, 0.0, true).jets, 0.0);
    // The LED colour steps every 8 s.
    EXPECT_EQ(MiroirEau::led_index(7999.0), 0);
    EXPECT_EQ(MiroirEau::led_index(8000.0), 1);
    EXPECT_EQ(MiroirEau::led_index(16500.0), 2);
    EXPECT_EQ(MiroirEau::led_index(24000.0), 0);
}

class MiroirEauNodeTest : public DataFolderTest {
protected:
    // The base class comes first because the files below go into its data folder. The world must
    // be installed before a test creates scene nodes. The plan is a rectangle of 40 by 20 centred
    // on the origin.
    void SetUp() override {
        DataFolderTest::SetUp();
        engine::World3D::install(&render_, &physics_);
        FurnitureQuality::clear();
        write(MiroirEau::PLAN_PATH, R"({"outline": [[-20, -10], [20, -10], [20, 10], [-20, 10]]})");
        Json jets = Json::array();
        // Ten nozzles from x = -18 to 18 in steps of 4, with the plan's y alternating between -5
        // and 5.
        for (int i = 0; i < 10; ++i) jets.push_back(Json::array({-18 + 4 * i, (i % 2) ? 5 : -5}));
        write(MiroirEau::MARKS_PATH, Json{{"jets", jets}}.dump());
    }
    // Each test's tree is a local of the test body and is gone by now, so no node is left when the
    // world is taken away. The quality override is static and would carry over into the next test.
    void TearDown() override {
        engine::World3D::install(nullptr, nullptr);
        FurnitureQuality::clear();
        DataFolderTest::TearDown();
    }

    // The landmark's body with a slab surface and a nozzle surface, and the mirror under it.
    MiroirEau* place(engine::SceneTree& tree) {
        // The clock goes in first and the mirror last, so that clock, body and named surfaces
        // already stand when the mirror enters the tree. The tree owns them; the fixture keeps
        // plain pointers that are valid as long as the test's tree lives.
        clock_ = tree.root()->add(std::make_unique<MirrorClock>());
        auto* body = tree.root()->add(std::make_unique<engine::StaticBody3D>("miroir_eau"));
        auto mesh = std::make_shared<engine::Mesh>();
        engine::render::SurfaceArrays tri;
        tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        tri.normals.assign(3, glm::vec3(0, 1, 0));
        tri.indices = {0, 1, 2};
        const engine::render::MaterialId paving = render_.material_create(engine::render::StandardMaterial{});
        mesh->add_surface(tri, paving);
        mesh->set_surface_name(0, "miroir_dalle");
        mesh->add_surface(tri, render_.material_create(engine::render::StandardMaterial{}));
        mesh->set_surface_name(1, "miroir_buse");
        // The border shares the slab's paving material on purpose: the mirror has to pick its
        // surfaces by name, since the material would not tell them apart.
        mesh->add_surface(tri, paving);
        mesh->set_surface_name(2, "bordure");
        model_ = body->add(std::make_unique<engine::Node3D>("modele"))->emplace_child<engine::MeshInstance3D>("dalle", mesh);
        return body->add(std::make_unique<MiroirEau>());
    }
    // Returns -1 when the parameter is absent or not a float. Film and wetness stay between 0 and
    // 1, so a missing parameter fails the comparison instead of passing as zero.
    float slab_param(const MiroirEau& m, const char* name) const {
        const engine::render::ShaderValue* v = render_.material_get_param(m.slab_material()->id(), name);
        return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -1.0F;
    }

    engine::render::RenderServer render_{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics_;
    MirrorClock* clock_ = nullptr;
    engine::MeshInstance3D* model_ = nullptr;
};

TEST_F(MiroirEauNodeTest, DressesTheSlabAndNozzlesAndFollowsTheDailyCycle) {
    engine::SceneTree tree;
    MiroirEau* m = place(tree);
    EXPECT_EQ(m->name(), "MiroirEau");
    EXPECT_TRUE(m->is_in_group("capture_viewpoint"));
    EXPECT_EQ(m->jets_local().size(), 10U);
    EXPECT_EQ(m->jets_local()[0], glm::vec2(-18.0F, 5.0F));  // plan north is local −z
    EXPECT_TRUE(m->contains_local({19.0F, 9.0F}));
    EXPECT_FALSE(m->contains_local({21.0F, 0.0F}));
    ASSERT_NE(m->slab_material(), nullptr);
    // Slab and nozzle surfaces get the mirror's own materials, while the border keeps its paving,
    // seen as a null override.
    EXPECT_EQ(model_->surface_override_material(0), m->slab_material());
    EXPECT_EQ(model_->surface_override_material(1), m->nozzle_material());
    EXPECT_EQ(model_->surface_override_material(2), nullptr);
    ASSERT_EQ(m->leds().size(), 4U);

    // 5:07:30: half drained.
    clock_->hour = 5.125;
    // One short frame is enough because the film is not faded: the slab gets the schedule's value
    // at once.
    tree.iteration(1.0 / 60.0);
    EXPECT_FLOAT_EQ(slab_param(*m, "film"), 0.5F);
    EXPECT_FLOAT_EQ(slab_param(*m, "wet"), 1.0F);
    // 5:45: no film, the slab drying.
    clock_->hour = 5.75;
    tree.iteration(1.0 / 60.0);
    EXPECT_FLOAT_EQ(slab_param(*m, "film"), 0.0F);
    EXPECT_FLOAT_EQ(slab_param(*m, "wet"), 0.5F);

    // The 22:00 show in July: the mist fades in and emits once past half, the LEDs light up.
    clock_->hour = 22.05;
    // Half a second brings the mist to 0.6 × 0.5 = 0.3, still under the half it needs to emit. The
    // two seconds of frames that follow carry it past, with the clock held at 22:03.
    tree.iteration(0.5);
    EXPECT_FALSE(m->mist()->emitting());
    for (int i = 0; i < 20; ++i) tree.iteration(0.1);
    EXPECT_TRUE(m->mist()->emitting());
    EXPECT_TRUE(m->leds()[0]->settings().visible);
    EXPECT_GT(m->leds()[0]->settings().energy, 0.5F);
    const engine::render::StandardMaterial* nozzle = render_.material_get_standard(m->nozzle_material()->id());
    ASSERT_NE(nozzle, nullptr);
    EXPECT_GT(nozzle->emission.b, 0.3F);
    EXPECT_FLOAT_EQ(nozzle->emission_energy, 4.0F);

    // The jets of the same show, one instance per nozzle, shown once they run.
    EXPECT_FALSE(m->jets_visible());
    clock_->hour = 22.0 + 7.0 / 60.0;
    tree.iteration(0.1);
    // The jets show from their first frame, although their level is still low.
    EXPECT_TRUE(m->jets_visible());
    const engine::render::ShaderValue* level = render_.material_get_param(m->jet_material()->id(), "level");
    ASSERT_NE(level, nullptr);
    EXPECT_NEAR(std::get<float>(*level), 0.12F, 1e-5F);  // 2 × 0.6 × 0.1 of the way
    EXPECT_EQ(render_.multimesh_get_instance_count(m->jets_multimesh()), 10U);
    // At 22:30 no show runs, and four seconds of frames let the jets fade until they are hidden
    // again.
    clock_->hour = 22.5;
    for (int i = 0; i < 40; ++i) tree.iteration(0.1);
    EXPECT_FALSE(m->jets_visible());
}

// The mirror must find its own entry by id, here index 1, and leave the river's entry alone. The
// test and the zones share one map, so what the mirror writes can be read back directly.
TEST_F(MiroirEauNodeTest, DrivesItsWaterBodysLevelAndDryness) {
    engine::SceneTree tree;
    auto map = std::make_shared<WaterMap>();
    map->load_from({{"bodies", {{{"id", "loire"}, {"level", 3.0}, {"depth", 6.0}},
                                {{"id", MiroirEau::BODY_ID}, {"level", 0.0}, {"depth", 0.02}}}}},
                   0, 0, {});
    tree.root()->add(std::make_unique<WaterZones>(map));
    MiroirEau* m = place(tree);
    ASSERT_EQ(m->water_body(), 1);
    auto* body = dynamic_cast<engine::Node3D*>(m->parent());
    // The body is moved after the mirror was placed, so a level worked out once on entering the
    // tree would be wrong. The expected level is 6.5 + 0.02 = 6.52, and it stays there even when
    // the body is dry.
    body->set_position({0.0F, 6.5F, 0.0F});
    struct Case {
        double hour;
        bool dry;
    };
    // Full at 12:30, drained at 5:45, the film under 0.1 just before 5:14, and back over it at 8:47.
    for (const Case c : {Case{12.5, false}, Case{5.75, true}, Case{5.0 + 13.0 / 60.0, false}, Case{5.0 + 13.75 / 60.0, true},
                         Case{8.0 + 46.0 / 60.0, true}, Case{8.0 + 47.0 / 60.0, false}}) {
        SCOPED_TRACE(c.hour);
        clock_->hour = c.hour;
        tree.iteration(1.0 / 60.0);
        EXPECT_NEAR(map->bodies()[1].level, 6.52, 1e-6);
        EXPECT_EQ(map->bodies()[1].dry, c.dry);
    }
    EXPECT_DOUBLE_EQ(map->bodies()[0].level, 3.0);
}

TEST_F(MiroirEauNodeTest, ViewpointsForceAPhaseAndAMonthUntilTheNext) {
    engine::SceneTree tree;
    MiroirEau* m = place(tree);
    clock_->hour = 3.0;
    clock_->month = 1;
    tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(m->mist()->emitting());

    // Forced mist shows at once, fully formed, at an hour with no show.
    m->apply_viewpoint(Json{{"miroir", "brume"}, {"mois", 4}});
    EXPECT_EQ(m->current_month(), 4);
    EXPECT_EQ(m->state().phase, Phase::MIST);
    EXPECT_TRUE(m->mist()->emitting());
    EXPECT_FLOAT_EQ(m->mist()->settings().preprocess, 5.0F);
    // An ordinary frame must not hand the mirror back to the schedule while the phase is forced.
    tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(m->mist()->emitting());

    m->apply_viewpoint(Json{{"miroir", "sec"}});
    EXPECT_FLOAT_EQ(slab_param(*m, "film"), 0.0F);
    EXPECT_FLOAT_EQ(slab_param(*m, "wet"), 0.0F);
    EXPECT_FALSE(m->mist()->emitting());

    // A viewpoint without the keys returns to the schedule and the game's month.
    m->apply_viewpoint(Json::object());
    EXPECT_EQ(m->current_month(), 1);
    EXPECT_EQ(m->state().phase, Phase::WATER);
    EXPECT_FLOAT_EQ(slab_param(*m, "film"), 1.0F);
}

// Splashes need a film of water, a place on the slab, feet close to it and enough horizontal
// speed. Each later row breaks one of these. The running speed is √(2.5² + 1²) = 2.7, the slow
// walk 0.78, and the fall has 5 downwards but nothing sideways.
TEST_F(MiroirEauNodeTest, APlayerRunningOnTheFilmRaisesSplashes) {
    engine::SceneTree tree;
    MiroirEau* m = place(tree);
    // Moving the body off the origin makes world and local positions differ, so a missing
    // conversion would put the player off the slab.
    static_cast<engine::Node3D*>(m->parent())->set_position({100.0F, 10.0F, 50.0F});  // the landmark's base
    auto* player = tree.root()->add(std::make_unique<PlayerStandIn>());
    struct Case {
        const char* what;
        double hour;
        glm::vec3 at;  // in the mirror's frame
        glm::dvec3 velocity;
        bool splashes;
    };
    const Case cases[] = {
        {"running on the film", 12.5, {5, 0.1F, 3}, {2.5, 0, 1.0}, true},
        {"walking slowly", 12.5, {5, 0.1F, 3}, {0.6, 0, 0.5}, false},
        {"running off the slab", 12.5, {25, 0.1F, 3}, {2.5, 0, 1.0}, false},
        {"running above it, on a bench", 12.5, {5, 0.6F, 3}, {2.5, 0, 1.0}, false},
        {"running on the drained slab", 6.0, {5, 0.1F, 3}, {2.5, 0, 1.0}, false},
        {"falling fast but not running", 12.5, {5, 0.1F, 3}, {0.0, -5.0, 0.0}, false},
    };
    // One mirror and one player serve all rows. The first row turns the splashes on, so the second
    // also checks that they stop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock_->hour = c.hour;
        player->set_position(glm::vec3(100.0F, 10.0F, 50.0F) + c.at);
        player->velocity = c.velocity;
        tree.iteration(1.0 / 60.0);
        ASSERT_NE(m->splash(), nullptr);
        EXPECT_EQ(m->splash()->emitting(), c.splashes);
        if (c.splashes) {
            // The splash sits 5 cm above the player's position: for y = 0.1 in the mirror's frame
            // that is 10 + 0.1 + 0.05 = 10.15 in the world.
            const glm::vec3 p = m->splash()->global_position();
            EXPECT_NEAR(glm::length(p - (glm::vec3(100.0F, 10.05F, 50.0F) + c.at)), 0.0F, 1e-4F);
        }
    }
}

TEST_F(MiroirEauNodeTest, CheapPresetsDropTheLedsAndThinTheMist) {
    // The override has to be set before the mirror is placed, because the lights and the amount of
    // mist are checked without running a frame.
    FurnitureQuality::set_override("bas");
    EXPECT_TRUE(MiroirEau::is_cheap());
    engine::SceneTree tree;
    MiroirEau* m = place(tree);
    EXPECT_TRUE(m->cheap());
    EXPECT_TRUE(m->leds().empty());
    EXPECT_EQ(m->mist()->settings().amount, 64U);
    const engine::render::ShaderValue* cheap = render_.material_get_param(m->slab_material()->id(), "cheap");
    ASSERT_NE(cheap, nullptr);
    EXPECT_EQ(std::get<int>(*cheap), 1);
    // The static query follows the override at once; the mirror already placed is not checked
    // again.
    FurnitureQuality::set_override("ultra");
    EXPECT_FALSE(MiroirEau::is_cheap());
}

TEST_F(MiroirEauNodeTest, WithoutJetsThereAreNoLeds) {
    // Replaces the ten nozzles written by the fixture. This has to happen before the mirror is
    // placed, and an object without the key must give empty lists, not an error.
    write(MiroirEau::MARKS_PATH, "{}");
    engine::SceneTree tree;
    MiroirEau* m = place(tree);
    EXPECT_TRUE(m->jets_local().empty());
    EXPECT_TRUE(m->leds().empty());
}

}  // namespace
}  // namespace game
