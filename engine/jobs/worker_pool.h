#pragma once
// The worker pool: named tasks run on worker threads, higher priority first and, at equal
// priority, in submission order. Tasks get their inputs by value and hand results back
// through the main-thread queue (post_to_main).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "engine/jobs/task_handle.h"

namespace engine::jobs {

struct WorkerPoolSettings {
    int thread_count = 0;  // worker threads; 0 means processor count - 1, at least 1
};

class WorkerPool {
public:
    explicit WorkerPool(const WorkerPoolSettings& settings = {});
    // Drops the tasks not yet started (their handles become done, unrun), waits for the
    // running ones, joins the workers.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // From any thread. `name` labels the task for the profiler and in warnings.
    [[nodiscard]] TaskHandle submit(std::string name, std::function<void()> work, int priority = 0);

    [[nodiscard]] int thread_count() const { return static_cast<int>(workers_.size()); }
    // Tasks queued and not yet started.
    [[nodiscard]] std::size_t pending() const;
    // Whether no task is queued or running, now.
    [[nodiscard]] bool is_idle() const;
    // Blocks until no task is queued or running (tests, shutdown).
    void wait_idle();

    // The game's pool, created with default settings on first use.
    [[nodiscard]] static WorkerPool& shared();
    // The thread count that the default settings give.
    [[nodiscard]] static int default_thread_count();

private:
    struct Queued {
        int priority = 0;
        std::uint64_t order = 0;
        std::shared_ptr<detail::TaskState> state;
        std::function<void()> work;
        bool operator<(const Queued& other) const;
    };

    void worker_loop(int index);
    static void run_task(Queued& task);

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::priority_queue<Queued> queue_;
    std::vector<std::thread> workers_;
    std::uint64_t next_order_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};

}  // namespace engine::jobs
