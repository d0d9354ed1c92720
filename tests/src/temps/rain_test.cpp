// The rain: its drop styles, the wind's lean, where its volume and roof map stand, what each
// quality level builds, and the node in a tree on the null renderer (the drops the renderer
// simulates, the materials it draws with, what the view plans), sheltered places and vehicles,
// and the rain sound's gains.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/audio/rain_sound.h"
#include "src/audio/rain_sound_rules.h"
#include "src/systems/rain_cover.h"
#include "src/temps/rain.h"
#include "src/temps/rain_atmosphere.h"
#include "src/temps/rain_layer.h"
#include "src/temps/shelters.h"
#include "src/temps/wind.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

using Place = RainSoundRules::Place;

void expect_style(const DropStyle& got, const DropStyle& want, const char* what) {
    EXPECT_NEAR(got.speed, want.speed, 1e-9) << what;
    EXPECT_NEAR(got.streak, want.streak, 1e-9) << what;
    EXPECT_NEAR(got.width, want.width, 1e-9) << what;
    EXPECT_NEAR(got.opacity, want.opacity, 1e-9) << what;
}

TEST(RainModel, DropStylesByIntensity) {
    expect_style(Rain::drop_style(0.0), RainLevels::BRUINE, "dry");
    expect_style(Rain::drop_style(0.25), RainLevels::BRUINE, "0.25");
    expect_style(Rain::drop_style(1.0), RainLevels::PLUIE, "1.0");
    expect_style(Rain::drop_style(1.6), RainLevels::AVERSE, "1.6");
    expect_style(Rain::drop_style(3.0), RainLevels::AVERSE, "3.0");
    // Drizzle is almost pure "bruine"; 0.5 and 0.75 a quarter and three quarters of the way.
    EXPECT_NEAR(Rain::drop_style(0.3).speed, 6.0 + 2.5 * 0.0127, 1e-3);
    EXPECT_NEAR(Rain::drop_style(0.5).speed, 6.0 + 2.5 * 0.259, 2e-3);
    EXPECT_NEAR(Rain::drop_style(0.75).speed, 6.0 + 2.5 * 0.741, 2e-3);
    // 1.3 halfway from "pluie" to "averse"; both branches meet at 1.0.
    EXPECT_NEAR(Rain::drop_style(1.3).streak, (0.17 + 0.21) / 2.0, 1e-9);
    EXPECT_NEAR(Rain::drop_style(0.999999).opacity, Rain::drop_style(1.000001).opacity, 1e-5);
}

TEST(RainModel, TheWindLeansTheFall) {
    const glm::dvec2 east(1.0, 0.0);
    EXPECT_NEAR(Rain::wind_direction(1.0, east).x, 0.05, 1e-9);     // calm
    EXPECT_NEAR(Rain::wind_direction(0.5, east).x, 0.05, 1e-9);     // below calm counts as calm
    EXPECT_NEAR(Rain::wind_direction(1.53, east).x, 0.178, 1e-3);   // drizzle under a full cover
    EXPECT_NEAR(Rain::wind_direction(1.95, east).x, 0.28, 1e-9);    // rain under a full cover
    EXPECT_NEAR(Rain::wind_direction(3.0, east).x, 0.28, 1e-9);
    EXPECT_EQ(Rain::wind_direction(1.0, east).y, -1.0);
    // Before the wind is published: day 0's direction.
    const glm::dvec3 d = Rain::wind_direction(1.0, glm::dvec2(0.0));
    const glm::dvec2 day0 = Wind::direction_for(0.0);
    EXPECT_NEAR(d.x, day0.x * 0.05, 1e-9);
    EXPECT_NEAR(d.z, day0.y * 0.05, 1e-9);
    // The fog closes in with the rain.
    EXPECT_NEAR(RainAtmosphere::fog_scale(0.0), 1.0, 1e-9);
    EXPECT_NEAR(RainAtmosphere::fog_scale(1.0), 0.521, 1e-3);
    EXPECT_NEAR(RainAtmosphere::fog_scale(2.0), 0.3, 1e-9);
}

TEST(RainModel, TheVolumeRunsAheadOfTheEyeAndTheRoofMapStepsByFourMetres) {
    const glm::dvec3 eye(10.0, 2.0, -5.0);
    // At a standstill, 2 m ahead along the level view and 4.5 m up; looking down, no offset.
    const glm::dvec3 still = Rain::volume_center(eye, glm::normalize(glm::dvec3(0, -0.5, -1)), glm::dvec3(0.0));
    EXPECT_NEAR(glm::distance(still, eye + glm::dvec3(0, 4.5, -2)), 0.0, 1e-9);
    EXPECT_NEAR(glm::distance(Rain::volume_center(eye, {0, -1, 0}, glm::dvec3(0.0)), eye + glm::dvec3(0, 4.5, 0)), 0.0, 1e-9);
    // Moving at 10 m/s east: led by 10 × 7/6 m; at 30 m/s no more than 25 m; the climb is ignored.
    const glm::dvec3 led = Rain::volume_center(eye, {0, 0, -1}, {10, 3, 0});
    EXPECT_NEAR(led.x - eye.x, 10.0 * 7.0 / 6.0, 1e-9);
    EXPECT_NEAR(led.y - eye.y, 4.5, 1e-9);
    EXPECT_NEAR(Rain::volume_center(eye, {0, 0, -1}, {30, 0, 0}).x - eye.x, 25.0, 1e-9);
    const glm::dvec3 hf = Rain::heightfield_center({5.9, 10.0, -2.1});
    EXPECT_EQ(hf, glm::dvec3(4.0, 4.0, -4.0));
    EXPECT_EQ(Rain::heightfield_center({6.1, 4.5 + 1.9, 1.9}), glm::dvec3(8.0, 0.0, 0.0));
}

TEST(RainModel, RainSoundGainsByPlace) {
    EXPECT_EQ(RainSoundRules::gains(0.01, Place::OUTSIDE), std::make_pair(0.0, 0.0));
    EXPECT_EQ(RainSoundRules::gains(0.0, Place::VEHICLE), std::make_pair(0.0, 0.0));
    const double loud = 0.2 + 0.8 * 0.5;  // at 0.8, halfway up the ease to 1.6
    const auto [out_rain, out_tin] = RainSoundRules::gains(0.8, Place::OUTSIDE);
    EXPECT_NEAR(out_rain, loud, 1e-9);
    EXPECT_EQ(out_tin, 0.0);
    const auto [shel_rain, shel_tin] = RainSoundRules::gains(0.8, Place::SHELTERED);
    EXPECT_NEAR(shel_rain, 0.3 * loud, 1e-9);
    EXPECT_EQ(shel_tin, 0.0);
    const auto [car_rain, car_tin] = RainSoundRules::gains(1.6, Place::VEHICLE);
    EXPECT_NEAR(car_rain, 0.35, 1e-9);
    EXPECT_NEAR(car_tin, 1.0, 1e-9);
}

TEST(RainModel, TheSoundMovesItsGainsAtOneAndAHalfPerSecond) {
    RainSound sound;
    sound.intensity = 1.6;
    sound.place = Place::VEHICLE;
    sound.step(0.1);
    EXPECT_NEAR(sound.rain_gain(), 0.15, 1e-9);
    EXPECT_NEAR(sound.tin_gain(), 0.15, 1e-9);
    for (int i = 0; i < 10; ++i) sound.step(0.1);
    EXPECT_NEAR(sound.rain_gain(), 0.35, 1e-9);  // reached and held
    EXPECT_NEAR(sound.tin_gain(), 1.0, 1e-9);
    sound.place = Place::OUTSIDE;
    sound.step(0.2);
    EXPECT_NEAR(sound.rain_gain(), 0.65, 1e-9);
    EXPECT_NEAR(sound.tin_gain(), 0.7, 1e-9);
    sound.intensity = 0.0;
    for (int i = 0; i < 10; ++i) sound.step(0.1);
    EXPECT_EQ(sound.rain_gain(), 0.0);
    EXPECT_FALSE(sound.rain_playing());
    EXPECT_FALSE(sound.tin_playing());
    // The loops exist without any recording.
    ASSERT_NE(RainSound::rain_loop(), nullptr);
    EXPECT_NEAR(RainSound::rain_loop()->length_seconds(), RainSound::LOOP_SECONDS, 1e-3);
}

// The rain in a tree on the null renderer, under a camera 1.7 m up at the origin looking north.
class RainNode : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        Shelters::clear();
        RainCover::clear();
        Wind::clear();
        camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->make_current();
        camera->set_global_position({0.0f, 1.7f, 0.0f});
    }
    void TearDown() override {
        Shelters::clear();
        RainCover::clear();
        if (rain) (void)tree.root()->remove_child(rain);  // before the renderer goes
        NullRendererTest::TearDown();
    }
    Rain* make(std::string_view preset, std::string_view method = "forward_plus") {
        rain = tree.root()->emplace_child<Rain>(preset, method);
        return rain;
    }
    // One frame of the tree and of the renderer.
    void frame(double dt = 1.0 / 30.0) {
        tree.iteration(dt);
        server->draw(static_cast<float>(dt));
    }
    [[nodiscard]] uint32_t alive() const { return server->particles_alive_count(rain->particles_id()); }
    [[nodiscard]] float param(const std::shared_ptr<engine::Material>& m, std::string_view name) const {
        const auto* v = server->material_get_param(m->id(), name);
        return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -1.0f;
    }
    [[nodiscard]] uint32_t drawn_objects() const {
        return server->viewport_get_stats(server->main_viewport()).visible.objects;
    }

    engine::SceneTree tree;
    engine::Camera3D* camera = nullptr;
    Rain* rain = nullptr;
};

TEST_F(RainNode, EachQualityLevelBuildsItsParts) {
    struct Case {
        const char* preset;
        const char* method;
        int drops, heightfield;
        bool splash, veil;
        int far, near;
    };
    for (const Case& c : {Case{"tres_bas", "forward_plus", 1000, 0, false, false, 0, 0},
                          Case{"mobile", "forward_plus", 1800, 256, false, false, 0, 0},
                          Case{"bas", "forward_plus", 2000, 256, false, false, 1200, 0},
                          Case{"moyen", "forward_plus", 8000, 256, true, false, 3000, 40},
                          Case{"ultra", "forward_plus", 12000, 512, true, true, 5000, 60},
                          Case{"ultra", "gl_compatibility", 12000, 512, false, true, 5000, 60},
                          Case{"inconnu", "forward_plus", 8000, 256, true, false, 3000, 40}}) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.method);
        Rain r(c.preset, c.method);
        EXPECT_EQ(r.name(), "Rain");
        EXPECT_EQ(r.drop_count(), c.drops);
        EXPECT_EQ(r.fall().amount, static_cast<uint32_t>(c.drops));
        EXPECT_EQ(r.heightfield() ? r.heightfield()->resolution() : 0, c.heightfield);
        EXPECT_EQ(r.splash() != nullptr, c.splash);
        EXPECT_EQ(r.veil() != nullptr, c.veil);
        EXPECT_EQ(r.far() ? static_cast<int>(r.far()->fall.amount) : 0, c.far);
        EXPECT_EQ(r.near() ? static_cast<int>(r.near()->fall.amount) : 0, c.near);
        EXPECT_NE(r.find_child("RainSound"), nullptr);
        EXPECT_FALSE(r.is_visible());
        EXPECT_FALSE(r.raining());
    }
}

TEST_F(RainNode, IntensitySetsTheShareOfDropsTheStyleAndTheVeil) {
    make("ultra");
    rain->set_intensity(0.25);
    rain->set_raining(true);
    for (int i = 0; i < 10; ++i) frame();
    // A quarter of the drops fall, all of them "bruine".
    EXPECT_NEAR(alive(), 0.25 * 12000, 0.25 * 12000 * 0.03);
    EXPECT_NEAR(param(rain->drop_material(), "streak"), 0.07f, 1e-6f);
    EXPECT_NEAR(param(rain->drop_material(), "opacity"), 0.55f, 1e-6f);
    EXPECT_NEAR(param(rain->far()->drop, "streak"), 0.07f * 1.5f, 1e-6f);
    EXPECT_NEAR(param(rain->far()->drop, "drop_width"), 0.12f, 1e-6f);
    EXPECT_NEAR(param(rain->veil_material(), "intensity"), 0.35f * 0.25f, 1e-6f);
    const uint32_t quarter = alive();
    // Steady rain: every drop, without restarting those already falling.
    rain->set_intensity(1.0);
    frame();
    EXPECT_GE(alive(), quarter - 40);
    for (int i = 0; i < 90; ++i) frame();
    EXPECT_NEAR(alive(), 12000, 12000 * 0.03);
    EXPECT_NEAR(param(rain->drop_material(), "streak"), 0.17f, 1e-6f);
    EXPECT_NEAR(rain->fall().velocity_min, 0.85f * 8.5f, 1e-5f);
    // A downpour: "averse", and the veil stops growing at 0.56.
    rain->set_intensity(1.6);
    EXPECT_NEAR(param(rain->drop_material(), "streak"), 0.21f, 1e-6f);
    EXPECT_NEAR(param(rain->veil_material(), "intensity"), 0.56f, 1e-6f);
    rain->set_intensity(2.5);
    EXPECT_NEAR(param(rain->veil_material(), "intensity"), 0.56f, 1e-6f);
    // Negative intensity counts as none; the brightness stays within 0.12 to 1.
    rain->set_intensity(-1.0);
    EXPECT_EQ(rain->intensity(), 0.0);
    rain->set_brightness(0.01);
    const auto* sky = server->material_get_param(rain->drop_material()->id(), "sky_light");
    ASSERT_NE(sky, nullptr);
    EXPECT_NEAR(std::get<glm::vec3>(*sky).r, 0.7f * 0.12f, 1e-6f);
}

TEST_F(RainNode, TheDropsFollowTheEyeAndLeadItsMotion) {
    make("moyen");
    rain->set_intensity(1.0);
    rain->set_raining(true);
    frame();
    // Looking north (−z) at a standstill: 2 m ahead, 4.5 m above the eye.
    EXPECT_NEAR(glm::distance(rain->global_position(), glm::vec3(0.0f, 6.2f, -2.0f)), 0.0f, 1e-4f);
    // Walking east at 3 m/s, the lead builds up at 3 per second.
    for (int i = 0; i < 60; ++i) {
        camera->set_global_position(camera->global_position() + glm::vec3(0.1f, 0.0f, 0.0f));
        frame();
    }
    EXPECT_NEAR(rain->smoothed_velocity().x, 3.0, 0.02);
    EXPECT_NEAR(rain->global_position().x - camera->global_position().x, 3.0 * 7.0 / 6.0, 0.05);
    // A teleport: no lead on the first frame.
    camera->set_global_position({500.0f, 1.7f, 0.0f});
    frame();
    EXPECT_EQ(rain->smoothed_velocity(), glm::dvec3(0.0));
    EXPECT_NEAR(rain->global_position().x, 500.0f, 1e-3f);
    // The layers stand over the eye, the roof map on the 4 m grid round the eye's height.
    EXPECT_NEAR(rain->far()->global_position().y, 1.7f + 11.0f, 1e-4f);
    EXPECT_NEAR(rain->near()->global_position().y, 1.7f + 0.8f, 1e-4f);
    EXPECT_EQ(rain->heightfield()->global_position(), glm::vec3(500.0f, 0.0f, -4.0f));
}

TEST_F(RainNode, UnderAShelterTheRainHidesAndTheSoundIsMuffled) {
    make("moyen");
    Shelters::register_area("abri", std::vector<engine::geom::Ring>{{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}}, -1.0, 4.0);
    rain->set_intensity(1.0);
    rain->set_raining(true);
    frame();
    EXPECT_TRUE(rain->sheltered());
    EXPECT_FALSE(rain->is_visible());
    EXPECT_TRUE(rain->falling());  // hidden on purpose under the roof
    EXPECT_EQ(drawn_objects(), 0U);  // no drop, layer or splash drawn
    EXPECT_EQ(rain->sound().place, Place::SHELTERED);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(rain->sound().rain_gain(), RainSoundRules::gains(1.0, Place::SHELTERED).first, 1e-6);
    EXPECT_EQ(rain->sound().tin_gain(), 0.0);
    // Still emitting under the shelter; out of it, the rain shows on that very frame.
    EXPECT_TRUE(rain->emitting());
    camera->set_global_position({20.0f, 1.7f, 0.0f});
    frame();
    EXPECT_FALSE(rain->sheltered());
    EXPECT_TRUE(rain->is_visible());
    EXPECT_GT(drawn_objects(), 0U);
    EXPECT_EQ(rain->sound().place, Place::OUTSIDE);
    // Assigning again, even the same value, keeps the sound's intensity current.
    rain->set_intensity(0.5);
    EXPECT_EQ(rain->sound().intensity, 1.0);
    rain->set_raining(true);
    EXPECT_EQ(rain->sound().intensity, 0.5);
}

// A bus: a body with a box shape 1.5 m up, and a car whose shapes are all disabled, with a mesh.
engine::Node3D* make_vehicle(engine::Node& parent, const char* name, bool shapes_on, glm::vec3 at) {
    auto* v = parent.emplace_child<engine::Node3D>(name);
    v->set_global_position(at);
    auto* body = v->emplace_child<engine::StaticBody3D>();
    auto* shape = body->emplace_child<engine::CollisionShape3D>("Caisse", engine::physics::Shape::box({1.25f, 1.5f, 6.0f}));
    shape->set_position({0.0f, 1.5f, 0.0f});
    shape->set_disabled(!shapes_on);
    auto mesh = std::make_shared<engine::Mesh>();
    engine::render::SurfaceArrays box;
    for (const glm::vec3 p : {glm::vec3(-0.9f, 0.2f, -2.2f), glm::vec3(0.9f, 1.5f, 2.2f), glm::vec3(0.9f, 0.2f, -2.2f)}) {
        box.positions.push_back(p);
    }
    auto* mi = v->emplace_child<engine::MeshInstance3D>("Carrosserie", mesh);
    mesh->add_surface(box);
    (void)mi;
    return v;
}

TEST_F(RainNode, TheVehicleThePlayerIsInGetsABoxThatGoesWhenTheyLeaveIt) {
    make("tres_bas");
    engine::Node3D* bus = make_vehicle(*tree.root(), "Bus", true, {3.0f, 0.0f, 0.0f});
    engine::Node3D* car = make_vehicle(*tree.root(), "Voiture", false, {-3.0f, 0.0f, 0.0f});
    rain->set_intensity(1.0);
    rain->set_raining(true);
    RainCover::set_vehicle(bus);
    frame();
    auto* box = dynamic_cast<engine::ParticlesCollisionBox3D*>(bus->find_child("RainVehicleBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->extents(), glm::vec3(1.25f, 1.5f, 6.0f));
    EXPECT_EQ(box->position(), glm::vec3(0.0f, 1.5f, 0.0f));
    const engine::render::ParticleColliderId collider = box->collider_id();
    ASSERT_NE(server->particle_collider(collider), nullptr);
    EXPECT_EQ(rain->sound().place, Place::VEHICLE);
    // Off the bus: its box goes within the frame; into a car whose shapes are off: a box from
    // its visible mesh.
    RainCover::set_vehicle(car);
    frame();
    EXPECT_EQ(bus->find_child("RainVehicleBox"), nullptr);
    EXPECT_EQ(server->particle_collider(collider), nullptr);
    auto* car_box = dynamic_cast<engine::ParticlesCollisionBox3D*>(car->find_child("RainVehicleBox"));
    ASSERT_NE(car_box, nullptr);
    EXPECT_NEAR(glm::distance(car_box->extents(), glm::vec3(0.9f, 0.65f, 2.2f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(car_box->position(), glm::vec3(0.0f, 0.85f, 0.0f)), 0.0f, 1e-5f);
    // The rain stops: no box.
    rain->set_raining(false);
    frame();
    EXPECT_EQ(car->find_child("RainVehicleBox"), nullptr);
    EXPECT_EQ(rain->vehicle_box(), nullptr);
}

TEST_F(RainNode, FallingIsWhatAViewerOutsideGets) {
    make("moyen");
    frame();
    EXPECT_FALSE(rain->falling());  // dry
    rain->set_intensity(1.0);
    rain->set_raining(true);
    frame();
    EXPECT_TRUE(rain->falling());
    rain->set_emitting(false);
    EXPECT_FALSE(rain->falling());
    rain->set_emitting(true);
    // Hidden by something above it in the tree: raining, yet nothing is drawn.
    auto* holder = tree.root()->emplace_child<engine::Node3D>("Cache");
    holder->add_child(tree.root()->remove_child(rain));
    holder->set_visible(false);
    frame();
    EXPECT_FALSE(rain->falling());
    holder->set_visible(true);
    EXPECT_TRUE(rain->falling());
    tree.root()->add_child(holder->remove_child(rain));  // where the fixture frees it
}

TEST_F(RainNode, OnTheCompatibilityRendererADryStartWarmsUpForThreeFrames) {
    make("moyen", "gl_compatibility");
    EXPECT_EQ(rain->warm_up(), 3);
    EXPECT_TRUE(rain->is_visible());
    EXPECT_TRUE(rain->emitting());
    EXPECT_FALSE(rain->falling());  // the warm-up draws no drop
    rain->set_intensity(1.0);  // the drop share waits for the warm-up
    frame();
    frame();
    EXPECT_EQ(alive(), 0U);
    frame();
    EXPECT_EQ(rain->warm_up(), 0);
    EXPECT_FALSE(rain->is_visible());  // dry once warmed up
    EXPECT_FALSE(rain->emitting());
    rain->set_raining(true);
    frame();
    EXPECT_NEAR(alive(), 8000, 8000 * 0.03);  // started full
}

}  // namespace
}  // namespace game
