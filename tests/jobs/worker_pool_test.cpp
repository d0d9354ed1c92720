#include "engine/jobs/worker_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/jobs/main_thread.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/os/machine.h"

namespace engine::jobs {
namespace {

// Holds the pool's only worker until released, so that queued tasks pile up.
class Gate {
public:
    std::function<void()> task() {
        return [future = opened_.get_future().share()] { future.wait(); };
    }
    void open() { opened_.set_value(); }

private:
    std::promise<void> opened_;
};

TEST(WorkerPool, RunsHigherPriorityFirstThenInSubmissionOrder) {
    init_main_thread();
    MainThreadQueue::shared().clear();
    WorkerPool pool({.thread_count = 1});
    Gate gate;
    const TaskHandle blocker = pool.submit("porte", gate.task());
    while (pool.pending() != 0) std::this_thread::yield();  // the worker now holds the gate
    struct Job {
        const char* name;
        int priority;
    };
    const Job jobs[] = {{"graphe routier", 0}, {"tram", 5}, {"bus", 1}, {"trains", 5}, {"herbe", -2}};
    std::vector<TaskHandle> handles;
    for (const Job& job : jobs) {
        handles.push_back(pool.submit(job.name, [name = std::string(job.name)] {
            // Each result goes back to the main thread, tagged with the task that made it.
            post_to_main([name, task = current_task_name()] {
                EXPECT_TRUE(is_main_thread());
                EXPECT_EQ(task, name);
                log::info(name);
            });
        }, job.priority));
    }
    EXPECT_EQ(pool.pending(), 5U);
    EXPECT_FALSE(handles[0].is_done());
    gate.open();
    for (const TaskHandle& h : handles) h.wait();
    EXPECT_TRUE(blocker.is_done());

    std::vector<std::string> order;
    log::set_sink([&](log::Level, bool, std::string_view line) { order.emplace_back(line); });
    EXPECT_EQ(run_main_thread_queue(), 5);
    log::clear_sink();
    EXPECT_EQ(order, (std::vector<std::string>{"tram", "trains", "bus", "graphe routier", "herbe"}));
}

// A task running counts as much as one queued: a waiter for the pool's rest must not see it idle
// between a task's start and its end.
TEST(WorkerPool, IsIdleOnlyWithNothingQueuedNorRunning) {
    WorkerPool pool({.thread_count = 1});
    EXPECT_TRUE(pool.is_idle());
    Gate gate;
    const TaskHandle blocker = pool.submit("porte", gate.task());
    while (pool.pending() != 0) std::this_thread::yield();
    EXPECT_FALSE(pool.is_idle()) << "running";
    const TaskHandle queued = pool.submit("suivante", [] {});
    EXPECT_FALSE(pool.is_idle()) << "running and queued";
    gate.open();
    pool.wait_idle();
    EXPECT_TRUE(pool.is_idle());
    EXPECT_TRUE(queued.was_run());
}

TEST(WorkerPool, HandleWaitsAndTellsWhetherTheWorkRan) {
    WorkerPool pool({.thread_count = 2});
    std::atomic<int> value{0};
    const TaskHandle handle = pool.submit("SurfaceHeight index", [&] { value = 42; });
    handle.wait();
    EXPECT_TRUE(handle.is_done());
    EXPECT_TRUE(handle.was_run());
    EXPECT_EQ(value.load(), 42);
    EXPECT_EQ(handle.name(), "SurfaceHeight index");
    const TaskHandle none;
    EXPECT_FALSE(none.valid());
    EXPECT_TRUE(none.is_done());
    none.wait();  // returns at once
}

TEST(WorkerPool, ShutdownDropsQueuedTasksWithoutHangingTheirWaiters) {
    std::vector<TaskHandle> queued;
    std::atomic<int> ran{0};
    Gate gate;
    TaskHandle started;
    std::thread opener;
    {
        WorkerPool pool({.thread_count = 1});
        started = pool.submit("porte", gate.task());
        while (pool.pending() != 0) std::this_thread::yield();
        for (int i = 0; i < 3; ++i) queued.push_back(pool.submit("anneau lointain", [&] { ++ran; }));
        // While the gate is shut nothing can start, so an empty queue means that the
        // destructor below has taken it; the pool lives until the gate opens.
        opener = std::thread([&] {
            while (pool.pending() != 0) std::this_thread::yield();
            gate.open();
        });
    }
    opener.join();
    EXPECT_TRUE(started.was_run());
    for (const TaskHandle& h : queued) {
        h.wait();
        EXPECT_FALSE(h.was_run());
    }
    EXPECT_EQ(ran.load(), 0);
}

TEST(WorkerPool, AThrowingTaskWarnsAndTheWorkerCarriesOn) {
    std::vector<std::string> lines;
    log::set_sink([&](log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    {
        WorkerPool pool({.thread_count = 1});
        const TaskHandle bad = pool.submit("offres de course", [] { throw std::runtime_error("json"); });
        std::atomic<bool> later{false};
        const TaskHandle good = pool.submit("RideRouter", [&] { later = true; });
        bad.wait();
        good.wait();
        EXPECT_TRUE(later.load());
    }
    log::clear_sink();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], "WorkerPool : tâche « offres de course » interrompue (json)");
}

TEST(WorkerPool, WorkersKnowTheyAreNotTheMainThread) {
    init_main_thread();
    EXPECT_TRUE(is_main_thread());
    EXPECT_EQ(current_thread_name(), "principal");
    EXPECT_EQ(current_task_name(), "");
    WorkerPool pool({.thread_count = 2});
    EXPECT_EQ(pool.thread_count(), 2);
    std::promise<std::pair<bool, std::string>> seen;
    pool.submit("tram", [&] { seen.set_value({is_main_thread(), current_thread_name()}); }).wait();
    const auto [main, name] = seen.get_future().get();
    EXPECT_FALSE(main);
    EXPECT_EQ(name.rfind("travailleur ", 0), 0U);
    EXPECT_EQ(WorkerPool::default_thread_count(), std::max(1, os::Machine::processor_count() - 1));
}

TEST(ThreadName, TheSystemsCopyIsCutOnACharacterBoundary) {
    struct Case {
        std::string name;
        std::string system;  // what the kernel keeps, 15 bytes at most
    };
    const std::vector<Case> cases = {
        {"travailleur 1", "travailleur 1"},
        {"réseau é", "réseau é"},                // fits whole, accent last
        {"chargement tuié", "chargement tui"},   // the cut falls inside "é"
        {"chargement tuilé", "chargement tuil"}, // the cut falls before "é"
        {"chargement ab→", "chargement ab"},     // inside a three-byte character
        {"carte →", "carte →"},
    };
    for (const Case& c : cases) {
        std::string kept;
        std::thread([&] {
            set_current_thread_name(c.name);
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            kept = buffer;
        }).join();
        EXPECT_EQ(kept, c.system) << c.name;
    }
}

}  // namespace
}  // namespace engine::jobs
