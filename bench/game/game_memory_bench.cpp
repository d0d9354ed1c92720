// The game's peak resident memory: a headless start on the whole map and a drawn start at the
// "bas" preset off-screen, each run once as its own process with a fresh user folder, as the
// test suite runs them. Beside them, the size on disk of the prepared city data they read, so
// that a change that grows the memory shows against the data it holds.
//   build/bench/game/game_memory_bench            (one game run at a time, some 3 min)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The bytes of every regular file under `dir` (0 when it is missing).
double folder_mb(const fs::path& dir) {
    std::error_code ec;
    uintmax_t bytes = 0;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) bytes += it->file_size(ec);
    }
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

struct Run {
    int exit_code = -1;
    double peak_mb = 0.0;
};

// Runs the game with `args` and `video` as its SDL video driver ("" for none), in the
// repository's folder (where it finds data/), and reads the kernel's count of its peak.
Run run_game(const std::vector<std::string>& args, const std::string& video) {
    const fs::path user = fs::temp_directory_path() / ("brumaline_memory_bench_" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(user, ec);
    std::vector<std::string> argv_s{BRUMALINE_GAME, "--user-dir=" + user.string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
            entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) {
            continue;
        }
        env_s.push_back(entry);
    }
    env_s.emplace_back("SDL_AUDIODRIVER=dummy");
    if (!video.empty()) env_s.push_back("SDL_VIDEODRIVER=" + video);
    std::vector<char*> envp;
    for (std::string& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&files, BRUMALINE_SOURCE_DIR);
    Run run;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB
        }
    }
    posix_spawn_file_actions_destroy(&files);
    fs::remove_all(user, ec);
    return run;
}

void report(benchmark::State& state, const std::vector<std::string>& args, const std::string& video) {
    Run run;
    for (auto _ : state) run = run_game(args, video);
    if (run.exit_code != 0) {
        state.SkipWithError(("the game ended with code " + std::to_string(run.exit_code)).c_str());
        return;
    }
    const fs::path data = fs::path(BRUMALINE_SOURCE_DIR) / "data";
    state.counters["peak_MB"] = run.peak_mb;
    state.counters["tiles_on_disk_MB"] = folder_mb(data / "tiles3d");
    state.counters["data_on_disk_MB"] = folder_mb(data);
}

void BM_HeadlessWholeMapPeak(benchmark::State& state) {
    report(state, {"--quit-after-startup", "--toute-la-carte"}, "");
}
BENCHMARK(BM_HeadlessWholeMapPeak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_DrawnBasStartPeak(benchmark::State& state) {
    report(state, {"--quit-after-startup", "--quality=bas"}, "offscreen");
}
BENCHMARK(BM_DrawnBasStartPeak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
