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

}  // namespace
