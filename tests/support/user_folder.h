#pragma once
// A test's own user folder, removed once the pool's workers are done with it: a game scene writes
// its tile cache there from worker threads, and a write still running when the folder goes
// would make the removal fail.

#include <filesystem>
#include <system_error>

#include "engine/jobs/worker_pool.h"

namespace test_support {

inline void remove_user_folder(const std::filesystem::path& folder) {
    engine::jobs::WorkerPool::shared().wait_idle();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace test_support
