// The car's lamps: the headlight choice between the automatic wish and the driver's, the lamp
// geometry found in a body's vertices, and the real lights of the player's car by preset,
// under cover and when braking or reversing.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/jobs/main_thread.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/contracts/player_character.h"
#include "src/services/project_actions.h"
#include "src/services/settings_manager.h"
#include "src/systems/furniture_quality.h"
#include "src/temps/day_night_cycle.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/car_presets.h"
#include "src/vehicles/car_visual.h"
#include "src/vehicles/drive_tuning.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "src/vehicles/vehicle_lights.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

TEST(VehicleLightsRules, PresetsKindsAndWishes) {
    struct Row {
        const char* preset;
        float range;
        int beams;
        bool shadows;
    };
    for (const Row& r : {Row{"mobile", 28, 1, false}, Row{"bas", 30, 1, false}, Row{"moyen", 42, 2, false},
                         Row{"eleve", 50, 2, true}, Row{"ultra", 55, 2, true},
                         // presets the table does not name get two beams, not one
                         Row{"tres_bas", 42, 2, false}, Row{"inconnu", 42, 2, false}}) {
        const auto& row = VehicleLights::beam_row(r.preset);
        EXPECT_EQ(row.range, r.range) << r.preset;
        EXPECT_EQ(row.beams, r.beams) << r.preset;
        EXPECT_EQ(row.shadows, r.shadows) << r.preset;
    }
    using K = VehicleLights::LampKind;
    struct Colour {
        glm::vec4 c;
        K kind;
    };
    for (const Colour& c : {Colour{{0.95f, 0.93f, 0.9f, 1.0f}, K::head}, Colour{{0.95f, 0.93f, 0.9f, 0.5f}, K::none},
                            Colour{{0.95f, 0.93f, 0.92f, 1.0f}, K::none},  // red minus blue 0.03: not strictly above
                            Colour{{0.6f, 0.05f, 0.04f, 1.0f}, K::tail}, Colour{{0.6f, 0.12f, 0.04f, 1.0f}, K::none},
                            Colour{{0.3f, 0.3f, 0.3f, 1.0f}, K::none}}) {
        EXPECT_EQ(VehicleLights::lamp_kind(c.c), c.kind) << c.c.r << " " << c.c.g << " " << c.c.b << " " << c.c.a;
    }
    EXPECT_TRUE(VehicleLights::auto_wanted(true, 0.0, false));
    EXPECT_TRUE(VehicleLights::auto_wanted(false, 0.5, false));  // rain of exactly 0.5
    EXPECT_FALSE(VehicleLights::auto_wanted(false, 0.49, false));
    EXPECT_TRUE(VehicleLights::auto_wanted(false, 0.0, true));
}

TEST(VehicleLightsRules, DriverChoiceHoldsUntilTheConditionsChange) {
    VehicleLights lights;
    lights.set_auto(true);  // night
    EXPECT_TRUE(lights.headlights());
    lights.toggle();  // the driver turns them off
    EXPECT_FALSE(lights.headlights());
    for (int i = 0; i < 10; ++i) lights.set_auto(true);  // still night: they stay off
    EXPECT_FALSE(lights.headlights());
    EXPECT_EQ(lights.manual(), 0);
    lights.set_auto(false);  // dawn: back to automatic
    EXPECT_EQ(lights.manual(), -1);
    EXPECT_FALSE(lights.headlights());
    lights.toggle();  // by day, on by hand
    EXPECT_TRUE(lights.headlights());
    lights.set_auto(true);  // dusk
    EXPECT_TRUE(lights.headlights());
    EXPECT_EQ(lights.manual(), -1);
    lights.set_player(false);  // leaving the car drops everything
    EXPECT_FALSE(lights.headlights());
    EXPECT_FALSE(lights.auto_on());
}

TEST(VehicleLightsRules, GeometryFromNamedSurfacesAndVertexColours) {
    const auto surface = [](std::vector<glm::vec3> points, glm::vec4 colour) {
        auto a = std::make_shared<engine::render::SurfaceArrays>();
        a->positions = std::move(points);
        a->normals.assign(a->positions.size(), glm::vec3(0, 0, 1));
        if (colour.a > 0) a->colors.assign(a->positions.size(), colour);
        for (uint32_t i = 0; i + 2 < a->positions.size(); i += 3) a->indices.insert(a->indices.end(), {i, i + 1, i + 2});
        return std::shared_ptr<const engine::render::SurfaceArrays>(a);
    };
    engine::Mesh named;
    named.add_kept_surface(surface({{0.5f, 0.6f, 2.0f}, {0.7f, 0.6f, 2.0f}, {0.7f, 0.8f, 2.0f}}, {}), {}, {});
    named.set_surface_name(0, "light");
    named.add_kept_surface(surface({{0.3f, 0.7f, -2.0f}, {0.8f, 0.7f, -2.0f}, {0.8f, 0.9f, -2.0f},
                                    {-0.3f, 0.7f, -2.0f}, {-0.8f, 0.7f, -2.0f}, {-0.8f, 0.9f, -2.0f}},
                                   {}),
                           {}, {});
    named.set_surface_name(1, "tail");
    const auto g = VehicleLights::lamp_geometry_of(named);
    EXPECT_TRUE(g.found);
    EXPECT_NEAR(g.head_left.x, 0.6f, 1e-5f);
    EXPECT_NEAR(g.head_left.y, 0.7f, 1e-5f);
    EXPECT_EQ(g.head_right, glm::vec3(0.0f));  // no right headlamp: the origin
    EXPECT_NEAR(g.tail_right.x, -0.55f, 1e-5f);
    EXPECT_NEAR(g.tail_inner, 0.3f, 1e-5f);

    // Unnamed surfaces are read by their vertex colours; without a left tail lamp nothing is found.
    engine::Mesh coloured;
    coloured.add_kept_surface(surface({{0.5f, 0.6f, 2.0f}, {0.6f, 0.6f, 2.0f}, {0.6f, 0.7f, 2.0f}}, {0.95f, 0.93f, 0.9f, 1}), {}, {});
    coloured.add_kept_surface(surface({{-0.5f, 0.6f, -2.0f}, {-0.6f, 0.6f, -2.0f}, {-0.6f, 0.7f, -2.0f}}, {0.6f, 0.05f, 0.04f, 1}), {}, {});
    const auto h = VehicleLights::lamp_geometry_of(coloured);
    EXPECT_FALSE(h.found);
    EXPECT_NEAR(h.head_left.x, 0.55f, 1e-5f);
    EXPECT_NEAR(h.tail_right.x, -0.55f, 1e-5f);
}

class PlayerCarLightsTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        DriveTuning::clear();
        CarPresets::clear();
        CarVisual::clear();
        if (drawn()) {
            engine::render::RenderServerSettings settings;
            settings.backend = engine::render::BackendChoice::null;
            server_ = std::make_unique<engine::render::RenderServer>(settings);
        }
        engine::World3D::install(server_.get(), &world_);
        tree_.physics_frame.connect([this] { world_.step(engine::physics::PhysicsWorld::TICK); });
        ProjectActions::declare();
        auto ground = std::make_unique<engine::StaticBody3D>("Sol");
        ground->set_position({0, -0.5f, 0});
        ground->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::box({200, 0.5f, 200}));
        tree_.root()->add(std::move(ground));
        driver_owned_ = tree_.root()->emplace_child<engine::Node3D>("Joueur");
        driver_owned_->add_to_group(PlayerCharacter::GROUP);
        car_ = tree_.root()->add(VehicleFactory::create("citadine"));
        car_->set_transform({glm::mat3(1.0f), {0, 0.5f, 0}});
        run(0.5);
    }
    void TearDown() override {
        VehicleLights::set_quality_override("");
        DayNightCycle::set_street_lights_on(false);
        while (tree_.root()->child_count() > 0) (void)tree_.root()->remove_child(tree_.root()->child(0));
        engine::World3D::install(nullptr, nullptr);
        CarVisual::clear();
        CarLook::clear();
        server_.reset();
        DataFolderTest::TearDown();
    }
    // Whether the car is made on a (null) renderer, whose materials keep their parameters.
    [[nodiscard]] virtual bool drawn() const { return false; }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) tree_.iteration(1.0 / 60.0);
    }
    [[nodiscard]] VehicleLights& lights() const { return *car_->lights(); }

    std::unique_ptr<engine::render::RenderServer> server_;
    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    engine::Node3D* driver_owned_ = nullptr;
    VehicleBase* car_ = nullptr;
};

TEST_F(PlayerCarLightsTest, BeamsFollowThePresetAndLeaveWithThePlayer) {
    ASSERT_NE(car_->lights(), nullptr);
    EXPECT_TRUE(lights().beams().empty());  // an empty car has no real light
    VehicleLights::set_quality_override("mobile");
    car_->set_driver(driver_owned_);
    run(0.1);
    ASSERT_EQ(lights().beams().size(), 1u);
    EXPECT_EQ(lights().beams()[0]->settings().range, 28.0f);
    EXPECT_NEAR(lights().beams()[0]->position().x, 0.0f, 1e-4f);  // one centred beam
    EXPECT_EQ(lights().rear_light(), nullptr);

    VehicleLights::set_quality_override("ultra");
    run(1.2);  // the preset is looked at again within a second
    ASSERT_EQ(lights().beams().size(), 2u);
    int shadowed = 0;
    for (const engine::Light3D* b : lights().beams()) {
        EXPECT_EQ(b->settings().range, 55.0f);
        if (b->settings().shadows) {
            ++shadowed;
            EXPECT_LT(b->position().x, 0.0f);  // the right-hand beam
        }
    }
    EXPECT_EQ(shadowed, 1);
    ASSERT_NE(lights().rear_light(), nullptr);
    EXPECT_NE(car_->find_child("Beam0"), nullptr);

    car_->set_driver(nullptr);
    run(0.1);
    EXPECT_TRUE(lights().beams().empty());
    EXPECT_EQ(car_->find_child("Beam0"), nullptr);
    EXPECT_EQ(car_->find_child("Rear"), nullptr);
    EXPECT_EQ(lights().lamp_value(), glm::vec4(0.0f));
}

// The player picks another preset in the settings while driving: within about a second the
// beams are those of the new preset.
TEST_F(PlayerCarLightsTest, APresetChosenWhileDrivingRebuildsTheLights) {
    engine::jobs::init_main_thread();
    use_args({"--user-dir=" + (data / "utilisateur").string()});
    FurnitureQuality::clear();
    auto* settings = tree_.root()->emplace_child<SettingsManager>();
    settings->set_graphics_quality("mobile");
    car_->set_driver(driver_owned_);
    engine::input::Input::action_press("accelerate", 1.0f);
    run(0.5);
    ASSERT_EQ(lights().built_quality(), "mobile");
    ASSERT_EQ(lights().beams().size(), 1u);
    ASSERT_EQ(FurnitureQuality::preset(), "mobile");  // the world content reads it now
    settings->set_graphics_quality("ultra");
    double waited = 0.0;
    while (lights().built_quality() != "ultra" && waited < 2.0) {
        run(0.1);
        waited += 0.1;
    }
    engine::input::Input::action_release("accelerate");
    EXPECT_LE(waited, 1.05);
    EXPECT_GT(glm::length(car_->linear_velocity()), 1.0f);  // still under way
    ASSERT_EQ(lights().beams().size(), 2u);
    EXPECT_EQ(lights().beams()[0]->settings().range, 55.0f);
    EXPECT_NE(lights().rear_light(), nullptr);
    EXPECT_EQ(FurnitureQuality::preset(), "mobile");  // the world content keeps the preset it read first
    car_->set_driver(nullptr);
    (void)tree_.root()->remove_child(settings);
    FurnitureQuality::clear();
}

TEST_F(PlayerCarLightsTest, BrakeAndReverseLamps) {
    VehicleLights::set_quality_override("moyen");
    car_->set_driver(driver_owned_);
    run(0.1);
    ASSERT_NE(lights().rear_light(), nullptr);
    EXPECT_FALSE(lights().headlights());  // by day
    lights().update(0.0, true, true, false);
    EXPECT_EQ(lights().lamp_value().z, 1.0f);
    EXPECT_FALSE(lights().rear_light()->is_visible());  // braking without headlights: paint only
    lights().update(0.0, true, false, true);
    EXPECT_EQ(lights().lamp_value().w, 1.0f);
    EXPECT_EQ(lights().lamp_value().z, 0.0f);
    EXPECT_TRUE(lights().rear_light()->is_visible());
    EXPECT_GT(lights().rear_light()->settings().color.g, 0.9f);  // white
    EXPECT_EQ(lights().rear_light()->settings().energy, VehicleLights::REVERSE_ENERGY);
}

class DrawnCarLightsTest : public PlayerCarLightsTest {
protected:
    [[nodiscard]] bool drawn() const override { return true; }
};

// The car's generated levels past its fine body take the same lamp state as its lamp
// surfaces: their body material's "lamps" follows braking, reversing and the headlights.
TEST_F(DrawnCarLightsTest, TheLevelsLampsFollowTheCarsLamps) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/assets/models/vehicles/citadine/citadine.glb")) GTEST_SKIP() << "demo city not generated";
    // A car of the demo city's models.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    CarPresets::clear();
    CarVisual::clear();
    car_ = tree_.root()->add(VehicleFactory::create("citadine"));
    car_->set_transform({glm::mat3(1.0f), {10.0f, 0.5f, 0.0f}});
    run(0.1);
    std::vector<engine::render::MaterialId> levels;
    const auto* model = dynamic_cast<const engine::Node3D*>(car_->find_child("Model"));
    ASSERT_NE(model, nullptr);
    for (const auto& child : model->get_children()) {
        const auto* m = dynamic_cast<const engine::MeshInstance3D*>(child.get());
        if (!m || !m->mesh()) continue;
        for (int s = 0; s < m->surface_count(); ++s) {
            if (m->mesh()->surface_name(s) == CarLook::BODY_MATERIAL && m->surface_override_material(s)) levels.push_back(m->surface_override_material(s)->id());
        }
    }
    ASSERT_EQ(levels.size(), 2U);  // its near and middle levels
    const auto lamps = [&](engine::render::MaterialId id) {
        const engine::render::ShaderValue* v = server_->material_get_param(id, "lamps");
        return v && std::holds_alternative<glm::vec4>(*v) ? std::get<glm::vec4>(*v) : glm::vec4(-1.0f);
    };
    car_->set_driver(driver_owned_);
    run(0.1);
    struct Row {
        bool braking, reverse;
        glm::vec4 want;
    };
    for (const Row& r : {Row{true, false, {0, 0, 1, 0}}, Row{false, true, {0, 0, 0, 1}}, Row{false, false, {0, 0, 0, 0}}}) {
        lights().update(0.0, true, r.braking, r.reverse);
        ASSERT_EQ(lights().lamp_value(), r.want);
        for (const engine::render::MaterialId id : levels) EXPECT_EQ(lamps(id), r.want) << r.braking << r.reverse;
    }
    lights().set_manual(1);
    lights().update(0.0, true, false, false);
    ASSERT_TRUE(lights().headlights());
    for (const engine::render::MaterialId id : levels) EXPECT_EQ(lamps(id), glm::vec4(1, 1, 0, 0));
}

TEST_F(PlayerCarLightsTest, NightAndCoverSwitchTheHeadlights) {
    car_->set_driver(driver_owned_);
    run(0.5);
    EXPECT_FALSE(lights().headlights());
    DayNightCycle::set_street_lights_on(true);
    run(0.1);
    EXPECT_TRUE(lights().headlights());
    DayNightCycle::set_street_lights_on(false);
    run(0.1);
    EXPECT_FALSE(lights().headlights());

    // A deck overhead, by day: on after 0.75 s under it, off 2.5 s after it is gone.
    auto made = std::make_unique<engine::StaticBody3D>("Pont");
    made->set_position({0, 5.0f, 0});
    made->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::box({10, 0.5f, 10}));
    auto* deck = tree_.root()->add(std::move(made));
    run(0.5);
    EXPECT_FALSE(lights().headlights());
    run(0.6);
    EXPECT_TRUE(lights().covered());
    EXPECT_TRUE(lights().headlights());
    (void)tree_.root()->remove_child(deck);
    run(2.0);
    EXPECT_TRUE(lights().headlights());
    run(1.0);
    EXPECT_FALSE(lights().covered());
    EXPECT_FALSE(lights().headlights());
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The car's spot and omni lights: all of them, and those shown.
std::pair<int, int> car_lights(const VehicleBase& car) {
    int all = 0, shown = 0;
    for (const auto& child : car.get_children()) {
        const auto* light = dynamic_cast<const engine::Light3D*>(child.get());
        if (!light || light->is_queued_for_deletion()) continue;
        ++all;
        if (light->is_visible_in_tree()) ++shown;
    }
    return {all, shown};
}

// The driven car taken out of the scene and put back (moved under another node) with its
// headlights on at night: it keeps one set of lights, and by day none of them shines.
TEST_F(PlayerCarLightsTest, ACarMovedInTheSceneKeepsOneSetOfLights) {
    VehicleLights::set_quality_override("ultra");
    car_->set_driver(driver_owned_);
    DayNightCycle::set_street_lights_on(true);
    run(0.2);
    ASSERT_TRUE(lights().headlights());
    const auto before = car_lights(*car_);
    EXPECT_EQ(before, std::make_pair(3, 2));  // two beams shown, the rear light hidden
    const auto move_car = [this](const char* to) {
        auto* holder = tree_.root()->emplace_child<engine::Node3D>(to);
        std::unique_ptr<engine::Node> owned = car_->parent()->remove_child(car_);
        ASSERT_TRUE(owned);
        holder->add_child(std::move(owned));
    };
    move_car("Ailleurs");
    run(0.2);
    EXPECT_EQ(car_lights(*car_), before);
    DayNightCycle::set_street_lights_on(false);
    run(0.2);
    ASSERT_FALSE(lights().headlights());
    EXPECT_EQ(car_lights(*car_).second, 0);

    // Moved again at night and left at once, before a tick: no light stays behind.
    DayNightCycle::set_street_lights_on(true);
    run(0.2);
    ASSERT_EQ(car_lights(*car_).second, 2);
    move_car("Encore");
    car_->set_driver(nullptr);
    EXPECT_EQ(car_lights(*car_), std::make_pair(0, 0));
}

}  // namespace
}  // namespace game
