/*
 * Runs the minimap in a small scene tree on the null render backend, so the checks read the
 * widget's state and the draw list it builds, not a picture. A test calls start() to set the
 * command line and build the tree, frame() to advance it, and settle() to let a map read on a
 * worker reach the main thread. draw() then collects the canvas commands for a fixed screen size.
 * The tree owns the nodes, and the fixture and the tests keep plain pointers to them. The base
 * fixture supplies the data folder, the arguments and the captured log lines.
 */
#include "src/ui/minimap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/machine.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/ui/death_screen.h"
#include "src/ui/minimap_shader.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

// A car at a steady speed, and a player who drives it when told.
class SpeedingCar : public engine::Node3D, public DrivableCar {
public:
    SpeedingCar() : Node3D("Voiture") {}
    [[nodiscard]] bool is_occupied() const override { return true; }
    // Taking a driver or being placed does nothing here: the tests need only the speed the car
    // reports, not a car that moves.
    void set_driver(engine::Node3D*) override {}
    void place_at(glm::dvec3, double) override {}
    [[nodiscard]] glm::vec3 linear_velocity() const override { return velocity; }
    // Left public so that a test can bring the car to rest partway through by assigning zero.
    glm::vec3 velocity{0.0f, 0.0f, -25.0f};  // m/s
};

class DrivingPlayer : public PlayerStandIn {
public:
    // The inherited `driving` flag decides: with it off the player is on foot even though `car` is
    // set.
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return driving ? car : nullptr; }
    // Borrowed: the scene tree owns the car.
    engine::Node3D* car = nullptr;
};

class MinimapTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        engine::render::RenderServerSettings settings;
        settings.backend = engine::render::BackendChoice::null;
        // World3D is handed the raw pointer on the next line, so the server has to stay alive
        // until TearDown installs null in its place.
        server_ = std::make_unique<engine::render::RenderServer>(settings);
        engine::World3D::install(server_.get(), nullptr);
        // As a run with a screen: the map is coloured for drawing.
        engine::os::Machine::set_display_driver("offscreen");
    }
    // The order matters. Pending map reads finish and their callbacks run while the tree still
    // exists, then the tree goes, and only then is the server withdrawn from World3D. The base
    // fixture was set up first and is torn down last.
    void TearDown() override {
        settle();
        tree_.reset();
        engine::os::Machine::reset();
        engine::World3D::install(nullptr, nullptr);
        DataFolderTest::TearDown();
    }

    // The main scene's HUD part: the minimap beside the death screen.
    Minimap& start(const std::vector<std::string>& args = {"--minimap"}) {
        // The arguments are put in place before any node exists, because a forced state can come
        // from them.
        use_args(args);
        // The new tree is built before the assignment destroys an earlier one, so a test that
        // starts twice resets `tree_` first to avoid having both alive.
        tree_ = std::make_unique<engine::SceneTree>();
        main_ = tree_->root()->emplace_child<engine::Node>("Main");
        auto* minimap = main_->emplace_child<Minimap>();
        death_ = main_->emplace_child<DeathScreen>();
        return *minimap;
    }
    void frame(double dt = 1.0 / 60.0) { tree_->iteration(dt); }
    // The map read on its worker and handed back.
    static void settle() {
        // The pool must be idle before the queue is run: the other way round, a worker could post
        // its result after the queue had been emptied, and the test would go on without the map.
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::run_main_thread_queue();
    }

    // The triangles the minimap draws on an 800 × 600 screen.
    engine::render::CanvasDrawList draw(Minimap& minimap) {
        canvas_.begin_frame();
        // Calls _draw directly instead of going through the tree, so a test can draw without
        // running a frame first.
        minimap._draw(canvas_, {800, 600});
        engine::render::CanvasDrawList list;
        canvas_.build(list);
        return list;
    }

    // Declared before the tree, so that even without TearDown the tree would be destroyed first
    // and its nodes would not outlive the server.
    std::unique_ptr<engine::render::RenderServer> server_;
    std::unique_ptr<engine::SceneTree> tree_;
    // This pointer and `death_` belong to the current tree: they dangle after `tree_.reset()`
    // until start() sets them again.
    engine::Node* main_ = nullptr;
    DeathScreen* death_ = nullptr;
    engine::ui::Canvas canvas_;
};

TEST_F(MinimapTest, MarkersKeepTheirPlaceAndEverySignalIsSentWhereItShould) {
    Minimap& minimap = start();
    int changes = 0, routes = 0;
    minimap.markers_changed.connect([&] { ++changes; });
    minimap.route_changed.connect([&] { ++routes; });
    minimap.add_marker("a", {1, 1});
    minimap.add_marker("gps_destination", {10, 0}, "gps_destination");
    minimap.add_marker("gps_destination", {20, 0}, "gps_destination");
    // Three additions under two names leave two markers: the second "gps_destination" replaces the
    // first, which the position (20, 0) confirms.
    ASSERT_EQ(minimap.get_markers().size(), 2u);
    EXPECT_EQ(minimap.get_markers().at("gps_destination").world_xz, glm::dvec2(20, 0));
    EXPECT_EQ(minimap.registry().ordered().back()->first, "gps_destination");
    // A replacement counts as a change too, so three additions give three signals.
    EXPECT_EQ(changes, 3);
    // Removing an unknown name is allowed and sends nothing.
    minimap.remove_marker("inconnu");
    EXPECT_EQ(changes, 3);
    // With an argument only the markers of that kind go, so "a" stays.
    minimap.clear_markers("gps_destination");
    EXPECT_EQ(minimap.get_markers().size(), 1u);
    minimap.clear_markers();
    minimap.clear_markers();
    EXPECT_TRUE(minimap.get_markers().empty());
    EXPECT_TRUE(minimap.registry().ordered().empty());
    // The three clears take the count from 3 to 6, so a clear signals even when, like the last
    // one, it finds nothing left.
    EXPECT_EQ(changes, 6);

    const std::vector<glm::dvec2> route{{0, 0}, {5, 5}};
    minimap.set_route(route);
    EXPECT_EQ(minimap.get_route(), route);
    minimap.clear_route();
    EXPECT_TRUE(minimap.get_route().empty());
    // One signal for setting the route and one for clearing it.
    EXPECT_EQ(routes, 2);
}

TEST_F(MinimapTest, TheCommandLineForcesTheMinimapOnOrOff) {
    struct Case {
        std::vector<std::string> args;
        int state;
    };
    // 1 forces the minimap on, -1 forces it off and 0 forces nothing. "--no-minimap" wins over
    // "--minimap", which in turn wins over a capture run. "--capture-fenetre" gives 0, so a match
    // on the bare prefix "--capture" would be wrong.
    for (const Case& c : {Case{{}, 0}, Case{{"--minimap"}, 1}, Case{{"--no-minimap", "--minimap"}, -1},
                          Case{{"--minimap", "--capture=bouffay"}, 1}, Case{{"--capture=bouffay"}, -1},
                          Case{{"--capture"}, -1}, Case{{"--aircraft-capture"}, -1},
                          Case{{"--capture-fenetre"}, 0}, Case{{"--scenario=x"}, 0}}) {
        // The first argument labels a failure; the empty list needs its own branch because front()
        // on an empty vector is undefined.
        EXPECT_EQ(Minimap::forced_state(c.args), c.state) << (c.args.empty() ? "" : c.args.front());
    }
}

TEST_F(MinimapTest, ItHidesWhilePausedOrUnderTheDeathScreen) {
    Minimap& minimap = start({"--capture=bouffay"});
    EXPECT_FALSE(minimap.is_visible());
    frame();
    EXPECT_FALSE(minimap.is_visible()) << "a capture run hides it";
    // A state forced from code replaces the one taken from the command line, which would hide the
    // minimap for the whole test.
    minimap.set_forced_visible(true);
    frame();
    EXPECT_TRUE(minimap.is_visible());
    tree_->set_pause(true);
    // The minimap has to be processed even in a paused tree, or it would stay on screen through
    // the pause.
    frame();
    EXPECT_FALSE(minimap.is_visible());
    tree_->set_pause(false);
    frame();
    EXPECT_TRUE(minimap.is_visible());
    death_->show_death();
    frame();
    EXPECT_FALSE(minimap.is_visible());
    death_->hide();
    frame();
    EXPECT_TRUE(minimap.is_visible());
    // Neither pause nor death screen is on at this point, so the forced state alone must hide it.
    minimap.set_forced_visible(false);
    frame();
    EXPECT_FALSE(minimap.is_visible());
}

TEST_F(MinimapTest, TheViewFollowsThePlayerAndWidensAtTheWheel) {
    Minimap& minimap = start();
    auto* player = tree_->root()->emplace_child<DrivingPlayer>();
    auto* car = tree_->root()->emplace_child<SpeedingCar>();
    player->car = car;
    // Turned a quarter clockwise seen from above: facing east.
    player->set_transform({engine::Transform3D::yaw_basis(static_cast<float>(-M_PI / 2)), {40, 0, -25}});
    auto* camera = player->emplace_child<engine::Camera3D>("Camera");
    camera->make_current();
    frame();
    // The centre is a pair of ground coordinates: its y holds the world's z, here -25.
    EXPECT_NEAR(minimap.center_world().x, 40, 1e-4);
    EXPECT_NEAR(minimap.center_world().y, -25, 1e-4);
    // Heading grows clockwise from north, the opposite sense to yaw: a yaw of -π/2 gives a heading
    // of +π/2.
    EXPECT_NEAR(minimap.view_heading(), M_PI / 2, 1e-4);
    // The tight tolerance also shows that the radius starts at its on-foot value instead of easing
    // towards it from another.
    EXPECT_NEAR(minimap.radius_m(), 120, 1e-9);
    EXPECT_GT(minimap.night(), -0.5) << "polled at the first frame";
    // At 25 m/s the view nears its widest within 2 s, and narrows back once on foot.
    player->driving = true;
    // 120 frames of 1/60 s make 2 s, enough for the radius to pass 375 m without going over 380 m.
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_GT(minimap.radius_m(), 375);
    EXPECT_LE(minimap.radius_m(), 380);
    player->driving = false;
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_LT(minimap.radius_m(), 123);
    player->driving = true;
    car->velocity = {};
    for (int i = 0; i < 240; ++i) frame();
    // At the wheel the radius depends on speed: about 230 m at rest and close to 380 m at 25 m/s,
    // against 120 m on foot.
    EXPECT_NEAR(minimap.radius_m(), 230, 0.5) << "at rest in the car";

    // A free camera of its own: centred on it, the on-foot radius, the arrow along it.
    auto* free_camera = tree_->root()->emplace_child<engine::Camera3D>("Libre");
    free_camera->set_position({-300, 50, 10});
    free_camera->make_current();
    for (int i = 0; i < 240; ++i) frame();
    EXPECT_NEAR(minimap.center_world().x, -300, 1e-4);
    // `driving` is still true here, so the 120 m comes from the free camera being current, not
    // from the player having left the car.
    EXPECT_NEAR(minimap.radius_m(), 120, 1.0);
    EXPECT_NEAR(minimap.subject_heading(), minimap.view_heading(), 1e-9);
    (void)draw(minimap);
    // Facing north from the camera: a point 60 m east shows to the right, at half the disk radius.
    const glm::dvec2 east = minimap.world_to_disk({-240, 10});
    // The point is 60 m from the centre with a radius near 120 m, so it lies at half the disk's
    // radius, a quarter of its width: 36 px for a width of 144. The 1% tolerance, 1.44 px, leaves
    // room for a radius still easing towards 120.
    EXPECT_NEAR(east.x, minimap.disk().width * 0.25, minimap.disk().width * 0.01);
    // The point and the camera share z = 10, so there is no vertical offset.
    EXPECT_NEAR(east.y, 0, 1e-6);
}

TEST_F(MinimapTest, TheMapIndexIsDrawnInTheDiskOrAnEmptyDiskWithOneWarning) {
    {
        Minimap& minimap = start();
        settle();
        engine::render::CanvasDrawList list = draw(minimap);
        EXPECT_FALSE(minimap.has_map());
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [](const std::string& l) {
                                    // Both fragments must be in the same line, so other messages
                                    // logged by the run are not counted.
                                    return l.find("Minimap : ") != std::string::npos && l.find("illisible") != std::string::npos;
                                }),
                  2) << "one for the image, one for its placement";
        // No colour image: the text's glyph pages, and the shader's one texel of open ground.
        for (const auto& command : list.commands) EXPECT_TRUE(command.image == nullptr || command.image->channels == 1);
        const auto empty = std::find_if(list.commands.begin(), list.commands.end(), [](const auto& c) { return c.shader; });
        ASSERT_NE(empty, list.commands.end());
        ASSERT_TRUE(empty->image);
        // A single zero byte is a valid index of one texel, so the shader still has an image to
        // read when no map was loaded.
        EXPECT_EQ(empty->image->pixels, std::vector<uint8_t>{0});
        EXPECT_FALSE(list.commands.empty());
        // Whatever is drawn lies in the bottom-left disk, the north badge astride its rim.
        const engine::ui::Rect disk = minimap.disk();
        EXPECT_EQ(disk.width, 144.0f);
        // The badge may stick out of the disk's box by 0.11 of the radius: 0.11 × 72 = 7.92 px on
        // each side.
        const float badge = 0.11f * disk.width * 0.5f;
        // Only the square around the disk is checked, not the circle itself.
        for (const auto& v : list.vertices) {
            EXPECT_GE(v.x, disk.x - badge);
            EXPECT_LE(v.x, disk.x + disk.width + badge);
            EXPECT_GE(v.y, disk.y - badge);
            EXPECT_LE(v.y, disk.y + disk.height + badge);
        }
    }
    tree_.reset();
    // The warnings of the first half would otherwise fail the check below that nothing was logged.
    logged.clear();
    // Both three-bit class fields hold 4, so each texel is of one class whatever its coverage.
    const engine::io::Image index{64, 32, 1, std::vector<uint8_t>(64 * 32, 0b100'100)};  // all water
    write("minimap/nantes_minimap.png", engine::io::encode_png(index).value());
    write("minimap/nantes_minimap.json", R"({"tile_min": [0, 0], "px_per_tile": 256})");
    Minimap& minimap = start();
    settle();
    engine::render::CanvasDrawList list = draw(minimap);
    EXPECT_TRUE(minimap.has_map());
    EXPECT_TRUE(logged.empty());
    // The disk's square goes to the map shader with the index itself, one byte a texel.
    const auto map = std::find_if(list.commands.begin(), list.commands.end(), [](const auto& c) { return c.shader; });
    ASSERT_NE(map, list.commands.end());
    EXPECT_EQ(map->shader->name, MinimapShader::NAME);
    ASSERT_TRUE(map->image);
    EXPECT_EQ(map->image->width, 64);
    EXPECT_EQ(map->image->channels, 1);
    // PNG is lossless, so the bytes must come back exactly as written, with no colouring done
    // before the shader.
    EXPECT_EQ(map->image->pixels, index.bytes);
    // Six indices are two triangles: one square for the whole map.
    EXPECT_EQ(map->index_count, 6u);
}

}  // namespace
}  // namespace game
