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
    workers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) workers.emplace_back([this, i] { worker_loop(i); });
}

WorkerPool::~WorkerPool() {
    std::priority_queue<Queued> dropped;
    {
        std::lock_guard guard(lock);
        stopping = true;
        dropped.swap(queue);
    }
    wake.notify_all();
    // Waiters on a task that will never start must not hang.
    while (!dropped.empty()) {
        dropped.top().state->complete(false);
        dropped.pop();
    }
    for (std::thread& worker : workers) worker.join();
}

TaskHandle WorkerPool::submit(std::string name, std::function<void()> work, int priority) {
    auto state = std::make_shared<detail::TaskState>();
    state->name = std::move(name);
    {
        std::lock_guard guard(lock);
        if (stopping || !work) {
            state->complete(false);
            return TaskHandle(state);
        }
        queue.push(Queued{priority, next_order++, state, std::move(work)});
    }
    wake.notify_one();
    return TaskHandle(state);
}

std::size_t WorkerPool::pending() const {
    std::lock_guard guard(lock);
    return queue.size();
}

void WorkerPool::wait_idle() {
    std::unique_lock guard(lock);
    idle.wait(guard, [this] { return queue.empty() && running == 0; });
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
            std::unique_lock guard(lock);
            wake.wait(guard, [this] { return stopping || !queue.empty(); });
            if (stopping) return;
            // top() is const: the element is moved out just before it is popped.
            task = std::move(const_cast<Queued&>(queue.top()));
            queue.pop();
            ++running;
        }
        run_task(task);
        {
            std::lock_guard guard(lock);
            --running;
        }
        idle.notify_all();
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
