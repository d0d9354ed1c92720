#pragma once
// Which thread is which. The main thread is the one that called init_main_thread(), or, if
// none did, the first to create a WorkerPool. Threads carry a name for the start-up
// profiler and for debuggers: "principal" for the main thread, "travailleur N" for pool
// workers, "" for any other thread until it names itself.

#include <string>

namespace engine::jobs {

// Marks the calling thread as the main thread (main() calls it first thing).
void init_main_thread();
// Marks the calling thread as the main thread unless one is already known.
void claim_main_thread_if_unset();
// Whether the calling thread is the main thread; false while none is known.
[[nodiscard]] bool is_main_thread();

// The calling thread's name.
[[nodiscard]] std::string current_thread_name();
// Names the calling thread (also for the system, cut to its 15-byte limit).
void set_current_thread_name(std::string name);
// The name of the pool task running on the calling thread, "" outside a task.
[[nodiscard]] std::string current_task_name();

namespace detail {
void set_current_task_name(const std::string* name);
}  // namespace detail

}  // namespace engine::jobs
