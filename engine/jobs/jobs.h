#pragma once
// The threads module in one include.

#include "engine/jobs/main_thread.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/task_handle.h"
#include "engine/jobs/worker_pool.h"
