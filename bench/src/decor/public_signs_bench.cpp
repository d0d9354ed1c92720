// The public signs of the demo city built once, as the game does on the first frame with a world
// reference: every place's and lettering's layout, then one mesh per 400 m square. Goal ≤ 200 ms.
// "first_ms" is the first build, which also reads the places file and the glyph description;
// the timed builds find both read. The second bench lays out and meshes 2,000 made-up places
// (facades, totems and canopies of two-line names) to show how the build grows past the demo.

#include <chrono>

#include <benchmark/benchmark.h>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "src/decor/public_sign_layout.h"
#include "src/decor/public_signs.h"
#include "src/systems/terrain_manager.h"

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

// 2,000 places on a 20 m grid; one in three a totem, one in five a canopy, the rest façade panels.
void BM_PublicSignsLayout2000(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    engine::io::Json places = engine::io::Json::array();
    for (int i = 0; i < 2000; ++i) {
        const glm::dvec2 g = game::TerrainManager::world_to_gps({(i % 50) * 20.0 - 500.0, (i / 50) * 20.0 - 400.0});
        engine::io::Json p{{"id", "lieu_" + std::to_string(i)}, {"type", "mairie"}, {"nom", "Lieu"}, {"lon", g.x}, {"lat", g.y},
                           {"nx", 0.0}, {"ny", -1.0}, {"facade_m", 4.0 + (i % 12)},
                           {"enseigne", {{"style", i % 2 ? "panneau_clair" : "lettres"}, {"lignes", {"MAIRIE ANNEXE", "QUARTIER NORD"}}}}};
        if (i % 3 == 0) p["entree"] = "point";
        if (i % 5 == 0) p["auvent"] = true;
        places.push_back(std::move(p));
    }
    (void)game::PublicSignLayout::glyph_meta();
    size_t triangles = 0;
    for (auto _ : state) {
        const std::vector<game::SignPlan> plans = game::PublicSignLayout::sign_plans(places, engine::io::Json::array());
        const auto mesh = game::PublicSignLayout::build_mesh(plans, {0.0F, 0.0F, 0.0F});
        triangles = mesh ? mesh->positions.size() / 3 : 0;
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_PublicSignsLayout2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
