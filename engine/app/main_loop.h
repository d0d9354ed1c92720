#pragma once
// The program's main loop: the platform (window and renderer, physics, input, audio) and one
// scene tree, run frame after frame with wall-clock deltas until the game asks to quit; the
// process then exits with the game's exit code.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"

namespace engine {

namespace render {
class RenderServer;
struct CanvasDrawList;
}  // namespace render
namespace physics {
class PhysicsWorld;
}
namespace ui {
class Canvas;
}

struct MainLoopSettings {
    double max_fps = 60.0;      // frames per second when nothing else paces the loop (no vsync, headless)
    double max_delta = 0.25;    // s; a longer frame (a stall, a debugger) counts as this long
    std::string window_title = "Brumaline";
    bool platform = true;       // open the window, audio and pads (tests run without)
};

// Where the main thread spent the last frame (ms).
struct FrameTimes {
    double total = 0.0;     // the whole frame
    double queue = 0.0;     // input events, then worker results handed to the main thread
    double tree = 0.0;      // the scene tree's processing, physics steps excluded
    double physics = 0.0;   // the physics world's steps (every tick of the frame)
    double canvas = 0.0;    // the 2D overlay gathered and built
    double render = 0.0;    // the renderer's frame: planning, then drawing when there is a window
};

class MainLoop {
public:
    explicit MainLoop(MainLoopSettings settings = {});
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    [[nodiscard]] SceneTree& tree() { return *scene_tree_; }
    [[nodiscard]] render::RenderServer* render() { return render_server_.get(); }
    [[nodiscard]] physics::PhysicsWorld& physics() { return *physics_world_; }
    // Runs until quit; returns the exit code.
    int run();
    // One frame of `delta` seconds: events, worker results, the tree, the overlay and drawing.
    void frame(double delta);
    [[nodiscard]] const FrameTimes& last_frame_times() const { return times_; }

private:
    void pump_events();
    void draw(double delta);

    MainLoopSettings settings_;
    std::unique_ptr<render::RenderServer> render_server_;
    std::unique_ptr<physics::PhysicsWorld> physics_world_;
    std::unique_ptr<ui::Canvas> canvas_;
    std::unique_ptr<render::CanvasDrawList> draw_list_;
    std::unique_ptr<SceneTree> scene_tree_;
    FrameTimes times_;
    int64_t physics_usec_ = 0;   // steps of the frame under way
    bool audio_started_ = false;
    bool input_started_ = false;
};

}  // namespace engine
