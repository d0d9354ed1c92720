/*
 * Draws the whole city map, ground and panels, into an off-screen 1920 × 1080 image from the demo
 * city's index, and judges it by counting pixels of expected colours. The fixture points the data
 * folder at the demo data, installs a render server and places a map in a scene tree. The test
 * fills the map, lets the background reading finish, then calls draw() once and inspects the image
 * through count(). It is skipped where the demo data or OpenGL is absent.
 */
#include "src/ui/city_map_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/city_map.h"
#include "src/ui/minimap_shader.h"

namespace game {
namespace {

constexpr int WIDTH = 1920, HEIGHT = 1080;
constexpr double COMMERCE_LON = -1.5584, COMMERCE_LAT = 47.2133;  // place du Commerce

using Json = engine::io::Json;

// The city map drawn off-screen on the demo city's map index, about the place du Commerce.
class CityMapView : public ::testing::Test {
protected:
    void SetUp() override {
        engine::os::UserArgs::set_current(engine::os::UserArgs({std::string("--data-dir=") + BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        // Checked before the server is created, so a machine without the demo data skips without
        // needing graphics.
        if (!std::filesystem::exists(std::filesystem::path(BRUMALINE_DATA_DIR) / "minimap/nantes_minimap.png")) {
            GTEST_SKIP() << "ville de démonstration absente : tools/generate_city.sh";
        }
        engine::render::RenderServerSettings s;
        s.backend = engine::render::BackendChoice::gl;
        s.offscreen = true;
        s.width = WIDTH;
        s.height = HEIGHT;
        s.vsync = false;
        server_ = std::make_unique<engine::render::RenderServer>(s);
        if (!server_->is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
        engine::World3D::install(server_.get(), nullptr);
        engine::os::Machine::set_display_driver("offscreen");
        // The reference position has to stand before the test calls gps_to_world(), which turns
        // longitude and latitude into the world's metres.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(COMMERCE_LON, COMMERCE_LAT));
        tree_ = std::make_unique<engine::SceneTree>();
        // The tree owns the map; map_ only borrows it and must not be used after tree_.reset().
        map_ = tree_->root()->emplace_child<CityMap>();
    }
    // Also runs after a skip in SetUp(), when the server and the tree may be null; resetting an
    // empty pointer does nothing.
    void TearDown() override {
        // Background work ends first, then what it queued for the main thread runs while the map
        // still exists. The tree goes next, and the server last, once World3D has let go of it.
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::run_main_thread_queue();
        tree_.reset();
        engine::World3D::install(nullptr, nullptr);
        server_.reset();
        TerrainManager::clear();
        engine::os::Machine::reset();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
    }

    void draw() {
        canvas_.begin_frame();
        // Called directly and not through a frame of the tree, so the picture holds the map's own
        // drawing alone.
        map_->_draw(canvas_, {WIDTH, HEIGHT});
        canvas_.build(list_);
        server_->set_canvas(&list_);
        server_->draw();
        image_ = server_->viewport_get_image(server_->main_viewport());
        server_->set_canvas(nullptr);
    }
    [[nodiscard]] glm::ivec3 at(int x, int y) const {
        // Row after row, four bytes a pixel; the alpha byte is left out. The channels come back as
        // int, so near() can take differences below zero.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image_.width) + static_cast<size_t>(x)) * 4;
        return {image_.rgba[i], image_.rgba[i + 1], image_.rgba[i + 2]};
    }
    // Pixels of a screen rectangle that pass the test.
    template <class F>
    [[nodiscard]] int count(const engine::ui::Rect& r, F&& test) const {
        int n = 0;
        // The right and bottom edges are left out: a width of 5 from x = 24 covers columns 24 to
        // 28, so the count can reach at most width × height.
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) n += test(at(x, y)) ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<engine::render::RenderServer> server_;
    std::unique_ptr<engine::SceneTree> tree_;
    game::CityMap* map_ = nullptr;
    engine::ui::Canvas canvas_;
    engine::render::CanvasDrawList list_;
    engine::render::Image image_;
};

// Each channel has to be within the margin by itself; differences are not added up.
bool near(glm::ivec3 got, glm::ivec3 want, int by) {
    return std::abs(got.x - want.x) <= by && std::abs(got.y - want.y) <= by && std::abs(got.z - want.z) <= by;
}

TEST_F(CityMapView, AboutCommerceTheMapShowsItsGroundAndThePanelsAreDrawn) {
    const glm::dvec2 commerce = TerrainManager::gps_to_world(COMMERCE_LON, COMMERCE_LAT);
    map_->open(commerce, {.title = "Plan", .hints = {"Glisser : déplacer", "+ − : zoom", "Retour : fermer"}});
    std::vector<Json> places;
    // Spreads the places on a spiral, from 120 m to 120 + 40 × 29 = 1280 m, so that they do not
    // pile up on one spot.
    for (int i = 0; i < 30; ++i) {
        const double a = i * 0.61;
        const double d = 120.0 + 40.0 * i;
        places.push_back(Json{{"xz", {commerce.x + d * std::cos(a), commerce.y + d * std::sin(a)}},
                              {"label", "Lieu " + std::to_string(i + 1)},
                              {"m", d},
                              {"kind", i < 2 ? "recent" : "lieu"}});
    }
    map_->set_places(places);
    map_->set_markers(std::vector<Json>{Json{{"xz", {commerce.x + 300, commerce.y - 150}}, {"kind", "pickup"}},
                                        Json{{"xz", {commerce.x + 500, commerce.y + 100}}, {"label", "Gare"}}});
    const std::vector<glm::dvec2> route{commerce + glm::dvec2(300, -150), commerce + glm::dvec2(420, 0),
                                        commerce + glm::dvec2(500, 100)};
    map_->set_route(route);
    // The index is read by a worker, and its result is handed over on the main thread. Both steps
    // must be over before draw(), or the picture would lack the ground and has_map() would fail.
    engine::jobs::WorkerPool::shared().wait_idle();
    engine::jobs::run_main_thread_queue();
    draw();
    ASSERT_TRUE(map_->has_map()) << "the demo index read and given to the shader";
    ASSERT_FALSE(image_.is_empty());

    // The open map right of the list: several ground classes in their day colours.
    const engine::ui::Rect ground{700, 150, 1100, 600};
    int classes = 0;
    for (const auto& c : MinimapShader::DAY) {
        const glm::ivec3 want(static_cast<int>(std::lround(c[0] * 255)), static_cast<int>(std::lround(c[1] * 255)),
                              static_cast<int>(std::lround(c[2] * 255)));
        // A class counts as shown from 501 pixels on, out of 1100 × 600 = 660,000. A few stray
        // blends at edges or under the route and markers are thus not enough.
        classes += count(ground, [&](glm::ivec3 p) { return near(p, want, 4); }) > 500 ? 1 : 0;
    }
    EXPECT_GE(classes, 3);

    // The list: its dark panel, its gold heading and its rows' light labels.
    const engine::ui::Rect list = *map_->list_rect();
    const int area = static_cast<int>(list.width * list.height);
    // Over half of the panel must be dark, which leaves room for the text and a highlighted row.
    EXPECT_GT(count(list, [](glm::ivec3 p) { return p.x < 60 && p.y < 60 && p.z < 60; }), area / 2);
    EXPECT_GT(count(list, [](glm::ivec3 p) { return p.x > 200 && p.y > 200 && p.z > 200; }), 500);
    const auto gold = [](glm::ivec3 p) { return p.x > 200 && p.y > 150 && p.y < 220 && p.z < 110; };
    // Only the left half of the top 44 px is searched, where the heading stands, so gold elsewhere
    // in the list does not count.
    EXPECT_GT(count({list.x, list.y, list.width / 2, 44}, gold), 40) << "« Lieux »";
    // The title: a panel with its gold bar and light text.
    const engine::ui::Rect title{24, 24, 120, 56};
    // The bar is 5 × 56 = 280 px; more than 210 must be gold, which allows for softened edges.
    EXPECT_GT(count({24, 24, 5, 56}, gold), 5 * 56 * 3 / 4);
    EXPECT_GT(count(title, [](glm::ivec3 p) { return p.x > 200 && p.y > 200 && p.z > 200; }), 100);
    EXPECT_GT(count(title, [](glm::ivec3 p) { return p.x < 60 && p.y < 60 && p.z < 60; }), 2000);
}

}  // namespace
}  // namespace game
