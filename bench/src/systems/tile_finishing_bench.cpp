// The tile finishing headless on the whole demo city: the worst main-thread frame while the
// window fills (the loading screen is up: a budget of 20 ms) and while the tiles finish once
// the game is playable (5 ms), and the start to "jouable"; with "--no-tile-chunks" beside it
// for the same run's reference.
#include <algorithm>
#include <cstdio>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/app/main_loop.h"
#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene/scene_registry.h"
#include "src/essais/automated_start.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_chunks.h"
#include "src/ui/loading_screen.h"
#include "src/world/lieu.h"

namespace {

// Both the step handed to the loop and the real time each frame is stretched to.
constexpr double FRAME = 1.0 / 60.0;  // s
// Stops a start that never finishes: at 60 frames a second, about eleven minutes.
constexpr int MAX_FRAMES = 40000;

// These statics outlive a MainLoop, and both benchmarks run in one process. Without the reset, a
// "jouable" mark left by the first start would make the second look playable from its first frame.
void reset_statics() {
    engine::os::Folders::reset();
    game::Lieu::clear();
    game::PlayZone::clear();
    game::TerrainManager::clear();
    game::StartupProfile::reset();
    game::LoadingScreen::reset_state();
    game::TileChunks::clear();
}

// What one frame was made of: the loop's parts, then the profile labels that weighed in it.
std::string breakdown(const engine::FrameTimes& t) {
    std::string out = engine::format("file %.1f, arbre %.1f, physique %.1f, 2D %.1f, rendu %.1f ms", t.queue, t.tree,
                                     t.physics, t.canvas, t.render);
    // Time comes first in the pair so that the sort goes by time, and the reverse iterators put
    // the largest first.
    std::vector<std::pair<int64_t, std::string>> labels;
    for (const auto& [label, usec] : game::StartupProfile::frame_work()) {
        if (usec > 0) labels.emplace_back(usec, label);
    }
    std::sort(labels.rbegin(), labels.rend());
    // At most the six heaviest labels, turned from microseconds to milliseconds: 2500 prints as
    // 2.5.
    for (size_t i = 0; i < labels.size() && i < 6; ++i) {
        out += engine::format(" ; %s %.1f", labels[i].second.c_str(), static_cast<double>(labels[i].first) / 1000.0);
    }
    return out;
}

// False as long as the tree has no map. The order of the tests matters, as the later ones use the
// map.
bool finished(const engine::SceneTree& tree) {
    const engine::ObjectRef<engine::map::MapStreamer> map = game::MapNode::of(tree);
    return map && map->is_all_loaded() && game::TileChunks::all_prepared(*map.get());
}

void BM_TileFinishingFrames(benchmark::State& state, bool chunks) {
    std::vector<std::string> args{"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=/tmp/brumaline_tile_finishing_bench"};
    // The reference run differs from the other by this argument alone.
    if (!chunks) args.emplace_back(game::TileChunks::ARG_NO_CHUNKS);
    engine::os::UserArgs::set_current(engine::os::UserArgs(std::move(args)));
    double filling_worst = 0, finishing_worst = 0, playable_ms = 0, done_ms = 0, finishing_frames = 0;
    for (auto _ : state) {
        reset_statics();
        // Taken before the loop is built, so that "jouable_ms" and "tout_prepare_ms" include the
        // setting up of the game.
        const int64_t t0 = engine::os::Clock::now_usec();
        engine::MainLoop loop({.platform = false});
        game::start_automated_game(loop);
        double worst_fill = 0, worst_finish = 0;
        std::string fill_parts, finish_parts;
        game::StartupProfile::set_collect_frames(true);
        int frames_after = 0;
        for (int i = 0; i < MAX_FRAMES && !loop.tree().quit_requested(); ++i) {
            // Read before the frame runs, so the frame during which "jouable" is marked still
            // counts as filling.
            const bool playable = game::StartupProfile::mark_ms("jouable") >= 0;
            if (playable && finished(loop.tree())) break;
            const int64_t start = engine::os::Clock::now_usec();
            loop.frame(FRAME);
            // The loop's own figure, which leaves out the breakdown and the sleep done here.
            const double ms = loop.last_frame_times().total;
            // The first frames read the main scene and stand the world: not the tiles' doing.
            if (game::StartupProfile::mark_ms("monde posé") < 0) {
            } else if (!playable) {
                // The parts are taken only when the worst is beaten, before the maximum is updated
                // and before the frame's work is cleared below; later, they would be lost.
                if (ms > worst_fill) fill_parts = breakdown(loop.last_frame_times());
                worst_fill = std::max(worst_fill, ms);
            } else {
                if (ms > worst_finish) finish_parts = breakdown(loop.last_frame_times());
                worst_finish = std::max(worst_finish, ms);
                ++frames_after;
            }
            // Cleared after every frame, the skipped ones included, or the labels would add up
            // over several frames and no longer explain one.
            game::StartupProfile::clear_frame_work();
            // Zero means not yet noted, so only the first playable frame sets it. This relies on
            // the single iteration asked for at registration.
            if (playable_ms == 0 && game::StartupProfile::mark_ms("jouable") >= 0) {
                playable_ms = static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
            }
            const int64_t spent = engine::os::Clock::now_usec() - start;
            const auto frame_usec = static_cast<int64_t>(FRAME * 1e6);
            // A frame that took 6000 us sleeps the other 10666, and a longer one does not sleep.
            // Background threads thus get the real time they would have at 60 frames a second,
            // instead of the frames racing ahead of them.
            if (spent < frame_usec) std::this_thread::sleep_for(std::chrono::microseconds(frame_usec - spent));
        }
        // The time at which the loop ended, be it by finishing, by a quit or by the frame limit.
        done_ms = static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
        game::StartupProfile::set_collect_frames(false);
        // Goes to stderr, apart from the benchmark's results on stdout.
        std::fprintf(stderr, "pire image de remplissage %.1f ms : %s\npire image de finition %.1f ms : %s\n", worst_fill,
                     fill_parts.c_str(), worst_finish, finish_parts.c_str());
        filling_worst = std::max(filling_worst, worst_fill);
        finishing_worst = std::max(finishing_worst, worst_finish);
        finishing_frames = frames_after;
        // Done while the loop is still alive; it is destroyed at the end of this iteration.
        engine::SceneRegistry::clear();
    }
    state.counters["pire_remplissage_ms"] = filling_worst;
    state.counters["pire_finition_ms"] = finishing_worst;
    state.counters["jouable_ms"] = playable_ms;
    state.counters["tout_prepare_ms"] = done_ms;
    state.counters["images_finition"] = finishing_frames;
}
// One iteration, since each is a whole start of the game and takes the worst frame rather than an
// average.
BENCHMARK_CAPTURE(BM_TileFinishingFrames, finition, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TileFinishingFrames, sans_finition, false)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
