// Importing the player: its character model and its 12 clip files read and made ready to
// instantiate (clips converted) on one worker of a pool, as the game loads them; then one
// instantiation on the calling thread (no renderer). Budget: 150 ms for the import.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/model_reader.h"
#include "engine/assets/model_scene.h"
#include "engine/jobs/worker_pool.h"

namespace {

namespace fs = std::filesystem;

const fs::path DATA = fs::path(BRUMALINE_SOURCE_DIR) / "data";
const char* const FILES[] = {
    "player.fbx",   "idle.fbx",         "walk.fbx",         "run.fbx",          "jump.fbx",
    "swimming.fbx", "swimming-to-edge.fbx", "step_up.fbx",  "step_down.fbx",    "stand_to_sit.fbx",
    "sit_to_stand.fbx", "sitting_idle.fbx", "sprint.fbx",
};

std::vector<std::shared_ptr<engine::assets::ModelScene>> import_player(bool& ok) {
    std::vector<std::shared_ptr<engine::assets::ModelScene>> scenes;
    for (const char* f : FILES) {
        auto r = engine::assets::ModelReader::read_in(DATA, std::string("assets/models/player/") + f);
        if (!r) {
            ok = false;
            continue;
        }
        scenes.push_back(std::make_shared<engine::assets::ModelScene>(std::move(r.model)));
    }
    return scenes;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall time on the worker; the counter "worker_cpu_ms" is the worker's own processor time,
// which a busy machine does not inflate.
void BM_ImportPlayerAndClipsOnAWorker(benchmark::State& state) {
    engine::jobs::WorkerPool pool({.thread_count = 1});
    bool ok = true;
    double cpu = 0;
    for (auto _ : state) {
        double seconds = 0;
        pool.submit("import", [&] {
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = thread_cpu_seconds();
            auto scenes = import_player(ok);
            benchmark::DoNotOptimize(scenes);
            cpu += thread_cpu_seconds() - cpu_start;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }).wait();
        state.SetIterationTime(seconds);
    }
    state.counters["worker_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    if (!ok) state.SkipWithError("demo data missing: run setup.sh");
}
BENCHMARK(BM_ImportPlayerAndClipsOnAWorker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InstantiatePlayerWithClips(benchmark::State& state) {
    bool ok = true;
    auto scenes = import_player(ok);
    if (!ok || scenes.empty()) {
        state.SkipWithError("demo data missing: run setup.sh");
        return;
    }
    for (auto _ : state) {
        for (auto& s : scenes) benchmark::DoNotOptimize(s->instantiate());
    }
}
BENCHMARK(BM_InstantiatePlayerWithClips)->Unit(benchmark::kMillisecond);

}  // namespace
