#pragma once
// Internal to engine/jobs: what a pool task and its handles share.

#include <condition_variable>
#include <mutex>
#include <string>

namespace engine::jobs::detail {

struct TaskState {
    std::string name;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool ran = false;

    // Marks the task over and wakes every waiter.
    void complete(bool work_ran) {
        {
            std::lock_guard guard(lock);
            done = true;
            ran = work_ran;
        }
        finished.notify_all();
    }
};

}  // namespace engine::jobs::detail
