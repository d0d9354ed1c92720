#pragma once
// The program's main loop: one scene tree, run frame after frame with wall-clock deltas until
// the game asks to quit; the process then exits with the game's exit code.

#include <functional>
#include <memory>

#include "engine/core/scene_tree.h"

namespace engine {

struct MainLoopSettings {
    double max_fps = 60.0;     // frames per second when nothing else paces the loop (headless)
    double max_delta = 0.25;   // s; a longer frame (a stall, a debugger) counts as this long
};

class MainLoop {
public:
    explicit MainLoop(MainLoopSettings settings = {});
    ~MainLoop();

    [[nodiscard]] SceneTree& tree() { return *scene_tree; }
    // Runs until quit; returns the exit code.
    int run();
    // One frame of `delta` seconds: the engine's per-frame services, then the tree.
    void frame(double delta);

private:
    MainLoopSettings settings;
    std::unique_ptr<SceneTree> scene_tree;
};

}  // namespace engine
