// The blockage guard of the demo city's network: one inspection with its 24 trams all held, each
// stopped by something on its track (so every one is handled: its chain, its cause text, its
// honk), and the same with half of them starting and stopping; neither may allocate.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/headless_world.h"
#include "bench/src/tram/demo_lines.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/systems/play_zone.h"
#include "src/tram/blockage_guard.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_speed.h"
#include "src/tram/tram_vehicle.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace game;

// With `churn`, every other tram moves off and stands again at alternate inspections, so records
// are dropped and made anew (their text's room kept).
void inspect(benchmark::State& state, bool churn) {
    const bench::DemoLines* d = bench::demo_lines();
    if (!d) return state.SkipWithError("demo city not generated");
    TramSpeed::install();
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    const bench::HeadlessWorld world;
    {
        engine::SceneTree tree;
        auto n = std::make_unique<TramNetwork>();
        n->auto_setup = false;
        n->trams_per_route = 4;
        TramNetwork* network = tree.root()->add(std::move(n));
        auto computed = TramNetwork::compute_lines(engine::io::Json{{"lines", d->records}}, d->profiles, PlayZone::gps_rect(), false);
        network->lines = std::move(computed->lines);
        network->spawn_trams();
        // Standing still (the tree is never stepped), each with a crate on its track.
        for (TramVehicle* tram : network->trams) {
            auto* crate = tree.root()->emplace_child<engine::Node3D>("Caisse");
            tram->set_blocker(engine::ObjectRef<engine::Node>(crate));
        }
        BlockageGuard& guard = network->guard();
        int honks = 0;
        guard.hidden = [](glm::dvec3) { return false; };
        guard.honk = [&honks](const GuidedVehicle&) { ++honks; };
        for (int i = 0; i < 8; ++i) guard.update(BlockageGuard::PERIOD);  // records made
        engine::log::clear_sink();
        long allocations = 0;
        int64_t inspections = 0;
        bool moving = false;
        for (auto _ : state) {
            if (churn) {
                moving = !moving;
                for (size_t i = 0; i < network->trams.size(); i += 2) network->trams[i]->motion.speed = moving ? 2.0 : 0.0;
            }
            const long before = test_support::allocation_count();
            guard.update(BlockageGuard::PERIOD);
            allocations += test_support::allocation_count() - before;
            ++inspections;
        }
        int held = 0;
        for (const TramVehicle* t : network->trams) held += guard.held_time(*t) > 0.0 ? 1 : 0;
        state.counters["trams"] = static_cast<double>(network->trams.size());
        state.counters["held"] = held;
        state.counters["honks"] = honks;
        state.counters["allocations_per_inspection"] = inspections ? static_cast<double>(allocations) / inspections : 0.0;
    }
}
void BM_GuardInspectionWith24HeldTrams(benchmark::State& state) { inspect(state, false); }
void BM_GuardInspectionWithTramsStartingAndStopping(benchmark::State& state) { inspect(state, true); }
BENCHMARK(BM_GuardInspectionWith24HeldTrams)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuardInspectionWithTramsStartingAndStopping)->Unit(benchmark::kMicrosecond);

}  // namespace
