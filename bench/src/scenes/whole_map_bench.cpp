// The game loop headless on the whole demo city, as a player launches it (the default loading
// plan builds every tile): the start to "jouable", then frames back to back, frames paced like
// the game's own loop (a sleep to 60 Hz between them) and frames run with the caches emptied
// between them, with the main thread's time broken out into the physics steps, the scene tree
// and the renderer's frame planning, and the main thread's own CPU time per frame.
//
// A paced frame finds what it touches gone from the caches, by as much as the machine's other
// work during the sleep takes (on a shared virtual machine, from nearly nothing to all of it,
// so its figure swings from run to run); the frame with the caches emptied is that case made
// the same every time, the measure to compare two builds by.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/app/main_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "src/essais/automated_start.h"
#include "src/socle/startup_profile.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/loading_screen.h"
#include "src/world/lieu.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;   // s
// Written through between frames to empty the caches: larger than any machine's last level.
constexpr size_t FLUSH_BYTES = size_t{96} << 20;
constexpr int SETTLE_FRAMES = 120;     // after "jouable", before measuring
constexpr int MAX_START_FRAMES = 20000;

void reset_statics() {
    engine::os::Folders::reset();
    game::Lieu::clear();
    game::PlayZone::clear();
    game::TerrainManager::clear();
    game::StartupProfile::reset();
    game::LoadingScreen::reset_state();
}

void use_args(const char* plan) {
    std::vector<std::string> args{"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=/tmp/brumaline_whole_map_bench"};
    if (plan) args.emplace_back(std::string("--chargement=") + plan);
    engine::os::UserArgs::set_current(engine::os::UserArgs(std::move(args)));
}

// CPU time used by the calling thread, in ms: what the frame costs the main thread, sleeps and
// other threads' work left out.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

enum class Between { nothing, sleep, flush };

// Empties the caches: every line of a buffer larger than them written once.
void flush_caches() {
    static std::vector<char> junk(FLUSH_BYTES);
    static char mark = 0;
    ++mark;
    for (size_t i = 0; i < junk.size(); i += 64) junk[i] = mark;
    benchmark::DoNotOptimize(junk.data());
}

// Frames as the game's own loop runs them: each frame advances by the time the last one took
// (at least 1/60 s, at most the loop's longest step), so a slow frame brings more physics ticks
// into the next. With `Between::sleep`, a frame shorter than 1/60 s waits out the rest, as on
// screen; with `Between::flush`, the caches are emptied before the next (not counted).
class Pacer {
public:
    // The main thread's CPU time of the frame's own work, in ms (the sleep excluded).
    double frame(engine::MainLoop& loop, Between between) {
        const int64_t start = engine::os::Clock::now_usec();
        const double cpu0 = thread_cpu_ms();
        loop.frame(delta_);
        const double cpu = thread_cpu_ms() - cpu0;
        int64_t spent = engine::os::Clock::now_usec() - start;
        const auto frame_usec = static_cast<int64_t>(FRAME * 1e6);
        if (between == Between::flush) flush_caches();
        if (between == Between::sleep && spent < frame_usec) {
            std::this_thread::sleep_for(std::chrono::microseconds(frame_usec - spent));
            spent = engine::os::Clock::now_usec() - start;
        }
        delta_ = std::clamp(static_cast<double>(spent) * 1e-6, FRAME, engine::MainLoopSettings{}.max_delta);
        return cpu;
    }

private:
    double delta_ = FRAME;
};

// Runs frames until "jouable"; the milliseconds since the loop was made, or -1 when it never came.
double start_to_playable(engine::MainLoop& loop, int64_t t0) {
    game::start_automated_game(loop);
    Pacer pacer;
    for (int i = 0; i < MAX_START_FRAMES && game::StartupProfile::mark_ms("jouable") < 0; ++i) {
        pacer.frame(loop, Between::sleep);
        if (loop.tree().quit_requested()) break;
    }
    if (game::StartupProfile::mark_ms("jouable") < 0) return -1;
    return static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
}

int built_tiles(engine::SceneTree& tree) {
    int count = 0;
    tree.for_each_in_group<engine::Node>("building_colliders", [&count](engine::Node&) { ++count; });
    return count;
}

// Launch to "jouable" with a loading plan (null: the default one, the whole map). The time is
// that span alone; tearing the world down after it is not counted.
void BM_StartToPlayable(benchmark::State& state, const char* plan) {
    use_args(plan);
    double tiles = 0;
    for (auto _ : state) {
        reset_statics();
        const int64_t t0 = engine::os::Clock::now_usec();
        engine::MainLoop loop({.platform = false});
        const double playable = start_to_playable(loop, t0);
        if (playable < 0) {
            state.SkipWithError("jamais jouable");
            break;
        }
        state.SetIterationTime(playable / 1000.0);
        tiles += built_tiles(loop.tree());
        // The scene registry is left as it is: the pedestrians' scenes are registered once per
        // process, and a start without them never fills its streets.
    }
    state.counters["tuiles_a_jouable"] = benchmark::Counter(tiles, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_StartToPlayable, carte, nullptr)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_StartToPlayable, depart, "depart")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The whole map started once for every frame measure, so that back to back and paced frames
// are of the same world (a second start in one process does not fill the streets as the first
// does). It lives until the process ends; null when it never became playable.
engine::MainLoop* whole_map_world() {
    static engine::MainLoop* world = [] {
        use_args(nullptr);
        reset_statics();
        auto* loop = new engine::MainLoop({.platform = false});
        return start_to_playable(*loop, engine::os::Clock::now_usec()) < 0 ? nullptr : loop;
    }();
    return world;
}

// One main-thread frame once the whole map stands; the counters are means over the frames.
// `between`: what comes between two frames. A sleep out of the rest of the 1/60 s as the
// game's loop does, so caches go cold and workers run between frames as they do in play; the
// caches emptied; or nothing, frames back to back.
void BM_WholeMapFrame(benchmark::State& state, Between between) {
    engine::MainLoop* world = whole_map_world();
    if (!world) {
        state.SkipWithError("jamais jouable");
        return;
    }
    engine::MainLoop& loop = *world;
    Pacer pacer;
    for (int i = 0; i < SETTLE_FRAMES; ++i) pacer.frame(loop, between);
    engine::FrameTimes sum;
    double worst = 0;
    double cpu = 0;
    for (auto _ : state) {
        cpu += pacer.frame(loop, between);
        const engine::FrameTimes& t = loop.last_frame_times();
        sum.total += t.total;
        sum.queue += t.queue;
        sum.tree += t.tree;
        sum.physics += t.physics;
        sum.canvas += t.canvas;
        sum.render += t.render;
        worst = std::max(worst, t.total);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = sum.total / n;
    state.counters["cpu_ms"] = cpu / n;
    state.counters["physique_ms"] = sum.physics / n;
    state.counters["arbre_ms"] = sum.tree / n;
    state.counters["planif_rendu_ms"] = sum.render / n;
    state.counters["canevas_ms"] = sum.canvas / n;
    state.counters["file_ms"] = sum.queue / n;
    state.counters["pire_ms"] = worst;
    state.counters["tuiles"] = built_tiles(loop.tree());
    state.counters["corps"] = loop.physics().body_count();
    // What the planner had to sort through: the main view's last frame.
    const engine::render::RenderStats drawn = loop.render()->viewport_get_stats(loop.render()->main_viewport());
    state.counters["objets_vus"] = drawn.visible.objects;
    state.counters["objets_ombre"] = drawn.shadow.objects;
}
BENCHMARK_CAPTURE(BM_WholeMapFrame, enchainees, Between::nothing)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK_CAPTURE(BM_WholeMapFrame, cadencees, Between::sleep)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK_CAPTURE(BM_WholeMapFrame, caches_vides, Between::flush)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
