// The bridge builder on the demo city: every deck and underpass body of the play zone built,
// meshes, collision shapes and physics bodies included, as the loading screen's "ponts" stage
// builds them. While loading, the builder fills up to 25 ms of a frame and then waits for the
// next one (a single body may run over); the counters give the body and frame costs that rule
// implies on this machine.
#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/static_body3d.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/bridges.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/underpasses.h"
#include "src/systems/water_zones.h"
#include "src/world/lieu.h"

namespace {

using namespace game;

constexpr double FRAME_BUDGET_MS = 25.0;  // the loading screen's share of a frame for builders

using bench::use_demo_city;

void BM_BuildAllBridges(benchmark::State& state) {
    if (!use_demo_city()) {
        state.SkipWithError("demo city not generated");
        return;
    }
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        tree.root()->add(std::make_unique<WaterZones>());
        auto* bridges = tree.root()->add(std::make_unique<Bridges>());
        const engine::geom::Rect2 area = bridges->build_area();
        double worst_body = 0.0, worst_frame = 0.0, total = 0.0;
        int frames = 0, bodies = 0;
        for (auto _ : state) {
            double frame = 0.0;
            frames = 1;
            bodies = 0;
            total = 0.0;
            // One body, its time added to the frame's; the frame closes once its share is used.
            const auto timed = [&](auto&& make) {
                const auto t0 = std::chrono::steady_clock::now();
                bridges->add_child(make());
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                worst_body = std::max(worst_body, ms);
                frame += ms;
                total += ms;
                ++bodies;
                if (frame >= FRAME_BUDGET_MS) {
                    worst_frame = std::max(worst_frame, frame);
                    frame = 0.0;
                    ++frames;
                }
            };
            for (const DeckRecord& deck : BridgeDecks::decks()) {
                if (Bridges::in_area(area, deck)) timed([&] { return bridges->build_bridge(deck); });
            }
            for (const UnderpassRecord& u : Underpasses::all()) {
                if (area.contains(u.rect.center())) timed([&] { return bridges->build_underpass(u); });
            }
            worst_frame = std::max(worst_frame, frame);
            state.PauseTiming();
            while (bridges->child_count() > 0) (void)bridges->remove_child(bridges->child(bridges->child_count() - 1));
            state.ResumeTiming();
        }
        state.counters["bodies"] = bodies;
        state.counters["all_ms"] = total;
        state.counters["max_body_ms"] = worst_body;
        state.counters["max_frame_ms"] = worst_frame;
        state.counters["loading_frames"] = frames;
    }
}
BENCHMARK(BM_BuildAllBridges)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
