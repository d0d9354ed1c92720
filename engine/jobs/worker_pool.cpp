#include "engine/jobs/worker_pool.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/log.h"
#include "engine/jobs/main_thread.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/task_state.h"
#include "engine/os/machine.h"

namespace engine::jobs {

bool WorkerPool::Queued::operator<(const Queued& other) const {
    // std::priority_queue serves its largest element: higher priority, then earlier order.
    if (priority != other.priority) return priority < other.priority;
    return order > other.order;
}

int WorkerPool::default_thread_count() { return std::max(1, os::Machine::processor_count() - 1); }

WorkerPool::WorkerPool(const WorkerPoolSettings& settings) {
    claim_main_thread_if_unset();
    const int count = settings.thread_count > 0 ? settings.thread_count : default_thread_count();
    workers_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this, i] { worker_loop(i); });
}

WorkerPool::~WorkerPool() {
    std::priority_queue<Queued> dropped;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    // Waiters on a task that will never start must not hang.
    while (!dropped.empty()) {
        dropped.top().state->complete(false);
        dropped.pop();
    }
    for (std::thread& worker : workers_) worker.join();
}

TaskHandle WorkerPool::submit(std::string name, std::function<void()> work, int priority) {
    auto state = std::make_shared<detail::TaskState>();
    state->name = std::move(name);
    {
        std::lock_guard guard(lock_);
        if (stopping_ || !work) {
            state->complete(false);
            return TaskHandle(state);
        }
        queue_.push(Queued{priority, next_order_++, state, std::move(work)});
    }
    wake_.notify_one();
    return TaskHandle(state);
}

std::size_t WorkerPool::pending() const {
    std::lock_guard guard(lock_);
    return queue_.size();
}

bool WorkerPool::is_idle() const {
    std::lock_guard guard(lock_);
    return queue_.empty() && running_ == 0;
}

void WorkerPool::wait_idle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return queue_.empty() && running_ == 0; });
}

WorkerPool& WorkerPool::shared() {
    // The queue is made first so that it outlives the pool at exit: tasks still running
    // while the pool shuts down may post to it.
    (void)MainThreadQueue::shared();
    static WorkerPool pool;
    return pool;
}

void WorkerPool::worker_loop(int index) {
    set_current_thread_name("travailleur " + std::to_string(index + 1));
    while (true) {
        Queued task;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            // top() is const: the element is moved out just before it is popped.
            task = std::move(const_cast<Queued&>(queue_.top()));
            queue_.pop();
            ++running_;
        }
        run_task(task);
        {
            std::lock_guard guard(lock_);
            --running_;
        }
        idle_.notify_all();
    }
}

void WorkerPool::run_task(Queued& task) {
    detail::set_current_task_name(&task.state->name);
    // Third-party code inside a task may throw; it must not take the worker down.
    try {
        task.work();
    } catch (const std::exception& e) {
        log::warning("WorkerPool", "tâche « " + task.state->name + " » interrompue (" + e.what() + ")");
    } catch (...) {
        log::warning("WorkerPool", "tâche « " + task.state->name + " » interrompue");
    }
    detail::set_current_task_name(nullptr);
    // The work's captures are released before waiters wake, so they see them gone.
    task.work = nullptr;
    task.state->complete(true);
}

}  // namespace engine::jobs
