// The public signs of the demo city built once, as the game does on the first frame with a world
// reference: every place's and lettering's layout, then one mesh per 400 m square. Goal ≤ 200 ms.
// "first_ms" is the first build, which also reads the places file and the glyph description;
// the timed builds find both read.

#include <chrono>

#include <benchmark/benchmark.h>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "src/decor/public_signs.h"

namespace {

void BM_PublicSignsBuildDemoCity(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    const auto t0 = std::chrono::steady_clock::now();
    int signs = 0;
    size_t chunks = 0;
    {
        game::PublicSigns first;
        first.build();
        signs = first.sign_count();
        chunks = first.get_children().size();
    }
    state.counters["first_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (auto _ : state) {
        game::PublicSigns node;
        node.build();
        benchmark::DoNotOptimize(node.sign_count());
    }
    state.counters["signs"] = signs;
    state.counters["chunks"] = static_cast<double>(chunks);
    if (signs == 0) state.SkipWithError("aucune enseigne construite");
}
BENCHMARK(BM_PublicSignsBuildDemoCity)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
