#pragma once
// Callbacks handed back to the main thread: any thread posts, the main loop runs them once
// per frame, in the order they were posted.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine::jobs {

class MainThreadQueue {
public:
    // From any thread.
    void post(std::function<void()> callback);
    // On the main thread: runs every callback posted before the call, in order; callbacks
    // posted while it runs wait for the next call. Returns how many ran.
    int run();
    // Callbacks waiting (from any thread).
    [[nodiscard]] std::size_t pending() const;
    // Drops every waiting callback without running it.
    void clear();

    // The queue of the game's main loop.
    [[nodiscard]] static MainThreadQueue& shared();

private:
    mutable std::mutex lock_;
    std::vector<std::function<void()>> waiting_;
    std::vector<std::function<void()>> running_;  // kept to reuse its storage every frame
    bool in_run_ = false;                          // main thread only: a callback called run()
};

// The shared queue: post from anywhere, run once per frame from the main loop.
void post_to_main(std::function<void()> callback);
int run_main_thread_queue();

}  // namespace engine::jobs
