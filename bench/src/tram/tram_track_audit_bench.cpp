// The track audit of one real line of the demo city (line 1 towards François Mitterrand) with its
// slab, rail and platform meshes, against the terrain, the decks and the water.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/src/tram/demo_lines.h"
#include "engine/core/log.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/water_map.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_track_audit.h"

namespace {

using namespace game;

// Each timed pass audits the same line against the same meshes, all built before the loop, so the
// figure holds neither the loading of the water data nor the meshing.
void BM_AuditOneRealLineWithItsMeshes(benchmark::State& state) {
    const bench::DemoLines* d = bench::demo_lines();
    if (!d) return state.SkipWithError("demo city not generated");
    const TramLine& line = *d->lines.front();
    const std::filesystem::path data(BRUMALINE_DATA_DIR);
    WaterMap water;
    // The empty sink silences the log while the water is read and the meshes are built. It is
    // cleared before the loop, so the audit runs with logging as usual.
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    water.load(data / "hydro" / "water.json", data / "hydro" / "water_mask.png");
    MeshArrays slab;
    MeshArrays rails;
    MeshArrays platforms;
    TramNetwork::add_track(slab, rails, line);
    for (const auto& polygon : line.platforms) TramNetwork::add_platform(platforms, line, polygon);
    engine::log::clear_sink();
    size_t issues = 0;
    // The count restarts from zero in each pass, so the counter gives the issues of one audit and
    // not their sum over the iterations, which would change with the run's length.
    for (auto _ : state) {
        const TrackIssues found = TramTrackAudit::audit_line(line, &slab, &rails, &platforms, &water);
        issues = 0;
        for (const auto& [kind, list] : found) issues += list.size();
        benchmark::DoNotOptimize(issues);
    }
    state.counters["points"] = static_cast<double>(line.points.size());
    state.counters["vertices"] = static_cast<double>(slab.vertices.size() + rails.vertices.size() + platforms.vertices.size());
    state.counters["issues"] = static_cast<double>(issues);
}
BENCHMARK(BM_AuditOneRealLineWithItsMeshes)->Unit(benchmark::kMillisecond);

}  // namespace
