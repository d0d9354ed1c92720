#pragma once
// The city map in a scene of its own on a screen of a chosen size, over a square map index of
// 2048 texels laid from the world's origin (3323 m a side), with the events and records the
// tests feed it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/image.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/machine.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/city_map.h"
#include "src/ui/city_map_input.h"
#include "tests/support/data_folder_fixture.h"

namespace game {

class CityMapFixture : public DataFolderTest {
protected:
    static constexpr int SIDE = 2048;  // texels
    static constexpr glm::dvec2 MIDDLE{1661.5, 1661.5};  // m, the map's middle

    void SetUp() override {
        DataFolderTest::SetUp();
        engine::input::Input::clear();
        TerrainManager::clear();
        // No texels to decode: the map's size comes from the image's header.
        engine::os::Machine::set_display_driver("headless");
        const engine::io::Image index{SIDE, SIDE, 1, std::vector<uint8_t>(static_cast<size_t>(SIDE) * SIDE, 0)};
        write("minimap/nantes_minimap.png", engine::io::encode_png(index).value());
        write("minimap/nantes_minimap.json", R"({"tile_min": [0, 0], "px_per_tile": 256})");
    }
    void TearDown() override {
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::run_main_thread_queue();
        tree_.reset();
        engine::World3D::install(nullptr, nullptr);
        server_.reset();
        engine::input::Input::clear();
        engine::os::Machine::reset();
        DataFolderTest::TearDown();
    }

    CityMap& start(int width = 1920, int height = 1080) {
        engine::render::RenderServerSettings settings;
        settings.backend = engine::render::BackendChoice::null;
        settings.width = width;
        settings.height = height;
        server_ = std::make_unique<engine::render::RenderServer>(settings);
        engine::World3D::install(server_.get(), nullptr);
        tree_ = std::make_unique<engine::SceneTree>();
        map_ = tree_->root()->emplace_child<engine::Node>("HUD")->emplace_child<CityMap>();
        return *map_;
    }
    void frame(double dt = 1.0 / 60.0) { tree_->iteration(dt); }

    // Sends the event as the platform would; true when the map handled it.
    bool send(const engine::input::InputEvent& event) { return CityMapInput::handle(*map_, event); }
    // A key pressed (or repeated) where it sits, typing what an AZERTY layout puts there.
    static engine::input::InputEvent key(engine::input::Scancode at, bool echo = false,
                                         engine::input::KeyCode code = engine::input::KEY_NONE) {
        engine::input::InputEvent e = engine::input::InputEvent::key(code, at, true);
        e.echo = echo;
        return e;
    }
    static engine::input::InputEvent click(engine::input::MouseButton b, glm::dvec2 at, bool pressed = true) {
        return engine::input::InputEvent::mouse_click(b, pressed, glm::vec2(at));
    }
    static engine::input::InputEvent pad(engine::input::JoyButton b) {
        return engine::input::InputEvent::joy_press(b, true);
    }

    // `n` places on a line east of the middle, 100 m apart, each with an id of its own.
    static std::vector<engine::io::Json> places(int n) {
        std::vector<engine::io::Json> list;
        for (int i = 0; i < n; ++i) {
            list.push_back({{"xz", {MIDDLE.x - 1400 + 100.0 * i, MIDDLE.y + 20.0 * i}},
                            {"label", "Lieu " + std::to_string(i)},
                            {"m", 150.0 * i},
                            {"kind", i == 1 ? "recent" : "lieu"},
                            {"id", "lieu_" + std::to_string(i)}});
        }
        return list;
    }

    // The triangles the map draws on its screen.
    engine::render::CanvasDrawList draw() {
        canvas_.begin_frame();
        map_->_draw(canvas_, glm::vec2(map_->screen()));
        engine::render::CanvasDrawList list;
        canvas_.build(list);
        return list;
    }

    std::unique_ptr<engine::render::RenderServer> server_;
    std::unique_ptr<engine::SceneTree> tree_;
    CityMap* map_ = nullptr;
    engine::ui::Canvas canvas_;
};

}  // namespace game
