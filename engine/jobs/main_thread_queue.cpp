/*
 * Passes callbacks between threads through two vectors: post() fills waiting_ under the lock, and
 * run() swaps it with running_ and calls the contents unlocked.
 */
#include "engine/jobs/main_thread_queue.h"

#include <utility>

namespace engine::jobs {

void MainThreadQueue::post(std::function<void()> callback) {
    if (!callback) return;
    std::lock_guard guard(lock_);
    waiting_.push_back(std::move(callback));
}

int MainThreadQueue::run() {
    // A callback that calls run() gets 0 back; going on would swap running_ while the outer loop
    // iterates over it.
    if (in_run_) return 0;
    {
        std::lock_guard guard(lock_);
        if (waiting_.empty()) return 0;
        // running_ is empty here, so the swap leaves waiting_ empty, with storage from earlier
        // runs.
        running_.swap(waiting_);
    }
    // Callbacks run outside the lock, so they may post again (for the next run).
    in_run_ = true;
    int count = 0;
    for (std::function<void()>& callback : running_) {
        callback();
        ++count;
    }
    running_.clear();
    in_run_ = false;
    return count;
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard guard(lock_);
    return waiting_.size();
}

void MainThreadQueue::clear() {
    std::lock_guard guard(lock_);
    waiting_.clear();
}

MainThreadQueue& MainThreadQueue::shared() {
    static MainThreadQueue queue;
    return queue;
}

void post_to_main(std::function<void()> callback) { MainThreadQueue::shared().post(std::move(callback)); }

int run_main_thread_queue() { return MainThreadQueue::shared().run(); }

}  // namespace engine::jobs
