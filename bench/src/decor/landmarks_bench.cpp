// The landmarks node's placement on the demo city's table. After loading it places one row a
// frame: the dearest row must stay ≤ 2 ms ("max_row_ms"). While loading it places rows until
// 25 ms of the frame have gone, so a frame lasts at most 25 ms plus one row: "max_row_ms" is that
// overrun. Models are read ahead on the worker pool in the game, as they are here before timing.

#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/assets/model_loader.h"
#include "engine/core/log.h"
#include "engine/scene3d/static_body3d.h"
#include "src/decor/landmarks.h"

namespace {

void BM_PlaceEveryDemoLandmark(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    const bench::HeadlessWorld world;
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    // Warm the file cache: placement reads the models already loaded in the game.
    for (const game::LandmarkRow& row : game::LandmarkRegistry::places()) {
        (void)engine::assets::ModelLoader::load_now(game::LandmarkRegistry::text(row, "model"));
    }
    double worst = 0.0, total = 0.0;
    int rows = 0;
    for (auto _ : state) {
        game::Landmarks node;
        std::vector<game::LandmarkRow> table = node.landmarks_data();
        for (game::LandmarkRow& row : table) {
            const auto t0 = std::chrono::steady_clock::now();
            node.place_landmark(row);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, ms);
            total += ms;
            ++rows;
        }
    }
    engine::log::clear_sink();
    state.counters["max_row_ms"] = worst;
    state.counters["mean_row_ms"] = rows ? total / rows : 0.0;
    state.counters["rows"] = static_cast<double>(game::LandmarkRegistry::places().size());
}
BENCHMARK(BM_PlaceEveryDemoLandmark)->Unit(benchmark::kMillisecond)->Iterations(3);

// The far versions of every demo landmark made on the main thread (as without worker threads):
// each model's flattening must fit the tile chunks' 5000 µs frame budget ("max_model_ms").
void BM_FarVersionsOfTheDemoLandmarks(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    const bench::HeadlessWorld world;
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    double worst = 0.0;
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game::Landmarks node;
        node.place_all_landmarks();
        state.ResumeTiming();
        for (const game::LandmarkRow& row : node.landmarks_data()) {
            engine::StaticBody3D* body = node.get_landmark(game::LandmarkRegistry::text(row, "id"));
            if (!body || row.contains("script")) continue;
            auto* model = body->get_children().front()->as_node3d();
            const auto t0 = std::chrono::steady_clock::now();
            game::Landmarks::add_far_version(*model, game::LandmarkRegistry::text(row, "model"));
            worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            ++made;
        }
    }
    engine::log::clear_sink();
    state.counters["max_model_ms"] = worst;
    state.counters["models"] = made / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FarVersionsOfTheDemoLandmarks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
