#pragma once
// A handle on one pool task: whether it is done, and a blocking wait for it. Copies share
// the same task. A default handle refers to no task and counts as done.

#include <memory>
#include <string>

namespace engine::jobs {

namespace detail {
struct TaskState;
}  // namespace detail

class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskState> state);

    // Whether it refers to a task.
    [[nodiscard]] bool valid() const { return state_ != nullptr; }
    // Whether the task has finished, or was dropped unrun when its pool shut down.
    [[nodiscard]] bool is_done() const;
    // Whether the task's work actually ran (false for a task dropped at shutdown).
    [[nodiscard]] bool was_run() const;
    // Blocks until is_done(). Only for a node leaving the tree while its task runs; never
    // from a task of the same pool.
    void wait() const;
    // The task's name, "" for a default handle.
    [[nodiscard]] std::string name() const;

private:
    std::shared_ptr<detail::TaskState> state_;
};

}  // namespace engine::jobs
