#include "engine/app/main_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/jobs/main_thread.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/os/clock.h"

namespace engine {

MainLoop::MainLoop(MainLoopSettings s) : settings(s), scene_tree(std::make_unique<SceneTree>()) {
    jobs::init_main_thread();
    os::Clock::start();
}

MainLoop::~MainLoop() {
    // Nodes may still post results while they leave: drop them with the tree.
    scene_tree.reset();
    jobs::MainThreadQueue::shared().clear();
}

void MainLoop::frame(double delta) {
    // Results of worker tasks land before the frame's processing reads them.
    jobs::run_main_thread_queue();
    scene_tree->iteration(delta);
}

int MainLoop::run() {
    const int64_t min_frame_usec = settings.max_fps > 0 ? static_cast<int64_t>(1e6 / settings.max_fps) : 0;
    int64_t last = os::Clock::now_usec();
    while (!scene_tree->quit_requested()) {
        const int64_t now = os::Clock::now_usec();
        const double delta = std::min(static_cast<double>(now - last) * 1e-6, settings.max_delta);
        last = now;
        frame(delta);
        const int64_t spent = os::Clock::now_usec() - now;
        if (spent < min_frame_usec) std::this_thread::sleep_for(std::chrono::microseconds(min_frame_usec - spent));
    }
    return scene_tree->exit_code();
}

}  // namespace engine
