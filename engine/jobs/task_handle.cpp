/*
 * Reads a task's shared state under its lock; a handle without state answers at once, as done and
 * never run.
 */
#include "engine/jobs/task_handle.h"

#include <utility>

#include "engine/jobs/task_state.h"

namespace engine::jobs {

TaskHandle::TaskHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}

bool TaskHandle::is_done() const {
    if (!state_) return true;
    std::lock_guard guard(state_->lock);
    return state_->done;
}

bool TaskHandle::was_run() const {
    if (!state_) return false;
    std::lock_guard guard(state_->lock);
    return state_->ran;
}

void TaskHandle::wait() const {
    if (!state_) return;
    std::unique_lock guard(state_->lock);
    // The predicate is tested before sleeping, so a task already completed returns immediately and
    // spurious wake-ups go back to waiting.
    state_->finished.wait(guard, [this] { return state_->done; });
}

std::string TaskHandle::name() const { return state_ ? state_->name : std::string(); }

}  // namespace engine::jobs
