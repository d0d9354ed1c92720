#include "engine/jobs/main_thread_queue.h"

#include <utility>

namespace engine::jobs {

void MainThreadQueue::post(std::function<void()> callback) {
    if (!callback) return;
    std::lock_guard guard(lock);
    waiting.push_back(std::move(callback));
}

int MainThreadQueue::run() {
    if (in_run) return 0;
    {
        std::lock_guard guard(lock);
        if (waiting.empty()) return 0;
        running.swap(waiting);
    }
    // Callbacks run outside the lock, so they may post again (for the next run).
    in_run = true;
    int count = 0;
    for (std::function<void()>& callback : running) {
        callback();
        ++count;
    }
    running.clear();
    in_run = false;
    return count;
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard guard(lock);
    return waiting.size();
}

void MainThreadQueue::clear() {
    std::lock_guard guard(lock);
    waiting.clear();
}

MainThreadQueue& MainThreadQueue::shared() {
    static MainThreadQueue queue;
    return queue;
}

void post_to_main(std::function<void()> callback) { MainThreadQueue::shared().post(std::move(callback)); }

int run_main_thread_queue() { return MainThreadQueue::shared().run(); }

}  // namespace engine::jobs
