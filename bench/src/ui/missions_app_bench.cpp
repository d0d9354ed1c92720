// The Missions app open on ten offers: one refresh with the rows unchanged (the offers read,
// the rows made and compared, the panel placed), the service's share of it (the offers read),
// and a frame between two refreshes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/src/missions/offer_catalogue.h"
#include "engine/core/scene_tree.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"
#include "src/ui/missions_app.h"
#include "tests/support/allocation_counter.h"

namespace {

using game::missions::Json;

// The catalogue is filled before the engine and the app join the tree, and the constructor ends
// with a first refresh. The rows therefore exist already, and the measured refreshes find the same
// offers again.
struct OpenApp {
    OpenApp() {
        for (int i = 0; i < 10; ++i) {
            // The ids run from M00 to M09, so the ten offers differ by id alone.
            catalogue.add(Json{{"id", "M0" + std::to_string(i)},
                               {"titre", "Une mission dans le centre"},
                               {"resume", "Traverser la ville sans se presser"},
                               {"publics", {"tout_public"}},
                               {"duree_min", 12},
                               {"euros", 1500},
                               {"donneur", {{"type", "telephone"}, {"qui", "Naolib"}}},
                               {"etapes", Json::array()}});
        }
        tree.root()->add(std::make_unique<game::missions::MissionEngine>(registry, catalogue, &world));
        app = tree.root()->emplace_child<game::MissionsApp>();
        // The time stays at 1000 throughout, so no refresh sees its offers change because time has
        // passed.
        app->set_clock([this] { return now; });
        app->open();
        app->_refresh();
    }
    game::missions::MissionWorld world;
    bench_support::OfferCatalogue catalogue;
    game::missions::MissionRegistry registry;
    // Declared after the world, the catalogue and the registry, the tree is destroyed before them.
    // The engine it owns was given all three and so never outlives them.
    engine::SceneTree tree;
    game::MissionsApp* app = nullptr;
    int64_t now = 1000;
};

void BM_MissionsAppRefresh(benchmark::State& state) {
    OpenApp o;
    // The first refresh may already have built the rows, so the count is taken here and subtracted
    // at the end. The counter then shows the rebuilds of the measured loop alone, 0 if the rows
    // were kept throughout.
    const int built = o.app->panel()->rebuilds();
    const long before = test_support::allocation_count();
    int64_t n = 0;
    for (auto _ : state) {
        o.app->_refresh();
        ++n;
    }
    state.counters["allocations_per_refresh"] =
        static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(n);
    state.counters["rebuilds"] = o.app->panel()->rebuilds() - built;
}
BENCHMARK(BM_MissionsAppRefresh)->Unit(benchmark::kMicrosecond);

// What the refresh reads from the mission service alone: the featured offers and the proposals.
void BM_MissionsOffersRead(benchmark::State& state) {
    // The app has already refreshed once here, so the service's first reading of the offers isn't
    // part of the measure.
    OpenApp o;
    game::missions::MissionEngine* svc = o.app->service();
    const long before = test_support::allocation_count();
    int64_t n = 0;
    for (auto _ : state) {
        // Both results are temporaries, made and destroyed within the pass, so their own
        // allocations count towards each read.
        benchmark::DoNotOptimize(svc->featured());
        benchmark::DoNotOptimize(svc->proposals());
        ++n;
    }
    state.counters["allocations_per_read"] =
        static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(n);
}
BENCHMARK(BM_MissionsOffersRead)->Unit(benchmark::kMicrosecond);

void BM_MissionsAppFrameBetweenRefreshes(benchmark::State& state) {
    OpenApp o;
    // A first frame runs uncounted, so that work done once after opening falls outside the loop.
    // The loop then only advances the tree and never calls _refresh() itself.
    o.tree.iteration(1.0 / 60.0);
    const long before = test_support::allocation_count();
    int64_t n = 0;
    for (auto _ : state) {
        o.tree.iteration(1.0 / 60.0);
        ++n;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(n);
}
BENCHMARK(BM_MissionsAppFrameBetweenRefreshes)->Unit(benchmark::kMicrosecond);

}  // namespace
