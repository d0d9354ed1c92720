#include "engine/jobs/main_thread.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace engine::jobs {
namespace {

// The main thread's id, published once; a default id means "none known yet".
std::atomic<std::thread::id>& main_id() {
    static std::atomic<std::thread::id> id{};
    return id;
}

thread_local std::string thread_name;
thread_local const std::string* task_name = nullptr;

void name_for_system(const std::string& name) {
    // The kernel keeps at most 15 bytes; cut on a character boundary of UTF-8.
    std::size_t end = std::min<std::size_t>(name.size(), 15);
    // A cut that falls on a continuation byte steps back to the start of its character.
    if (end < name.size()) {
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80) --end;
    }
    pthread_setname_np(pthread_self(), name.substr(0, end).c_str());
}

}  // namespace

void init_main_thread() {
    main_id().store(std::this_thread::get_id());
    thread_name = "principal";
}

void claim_main_thread_if_unset() {
    std::thread::id none{};
    if (main_id().compare_exchange_strong(none, std::this_thread::get_id())) thread_name = "principal";
}

bool is_main_thread() {
    const std::thread::id id = main_id().load();
    return id != std::thread::id{} && id == std::this_thread::get_id();
}

std::string current_thread_name() { return thread_name; }

void set_current_thread_name(std::string name) {
    name_for_system(name);
    thread_name = std::move(name);
}

std::string current_task_name() { return task_name != nullptr ? *task_name : std::string(); }

namespace detail {
void set_current_task_name(const std::string* name) { task_name = name; }
}  // namespace detail

}  // namespace engine::jobs
