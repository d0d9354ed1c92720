#include "engine/jobs/task_handle.h"

#include <utility>

#include "engine/jobs/task_state.h"

namespace engine::jobs {

TaskHandle::TaskHandle(std::shared_ptr<detail::TaskState> state) : state(std::move(state)) {}

bool TaskHandle::is_done() const {
    if (!state) return true;
    std::lock_guard guard(state->lock);
    return state->done;
}

bool TaskHandle::was_run() const {
    if (!state) return false;
    std::lock_guard guard(state->lock);
    return state->ran;
}

void TaskHandle::wait() const {
    if (!state) return;
    std::unique_lock guard(state->lock);
    state->finished.wait(guard, [this] { return state->done; });
}

std::string TaskHandle::name() const { return state ? state->name : std::string(); }

}  // namespace engine::jobs
