// The map's costs on the demo city: meshing one tile on a worker, and the main thread's
// longest frame while a following window fills.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_reader.h"
#include "engine/map/tile_writer.h"
#include "engine/os/clock.h"

using namespace engine;

namespace {

const std::filesystem::path TILES = BRUMALINE_DATA_DIR "/tiles3d/twm";
constexpr int CX = 32484;  // the tile of place du Commerce
constexpr int CY = 22993;

// The same ground height everywhere, so no terrain lookup adds to the measured time.
double flat(double, double) { return 7.5; }

void BM_MeshCentreTile(benchmark::State& state) {
    // The file is read once, ahead of the loop: the timing covers meshing without disk access or
    // decoding.
    const auto data = engine::map::read_tile_file(map::MapStreamer::tile_file(TILES, CX, CY));
    if (!data) {
        state.SkipWithError("demo city not generated");
        return;
    }
    // A copy rather than a move, because data is read again after the loop for the building count.
    const auto shared = std::make_shared<const map::TileData>(*data);
    size_t triangles = 0;
    for (auto _ : state) {
        map::TileBuild b = map::mesh_tile(shared, glm::dvec3(0.0), flat);
        // Reset each time so the counter holds the triangles of one mesh, not the sum over the
        // iterations.
        triangles = 0;
        for (const auto& l : b.layers) triangles += l.arrays.triangle_count();
        benchmark::DoNotOptimize(b);
    }
    state.counters["buildings"] = static_cast<double>(data->buildings.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_MeshCentreTile)->Unit(benchmark::kMillisecond);

// A 7 × 7 window around the centre filling at the normal pace (two tiles stood per frame).
void BM_WindowFillLongestFrame(benchmark::State& state) {
    if (!std::filesystem::exists(map::MapStreamer::tile_file(TILES, CX, CY))) {
        state.SkipWithError("demo city not generated");
        return;
    }
    // Declared outside the loop, so it outlives each iteration's tree and the streamer within it.
    const bench::HeadlessWorld world;
    double longest_ms = 0;
    double fill_ms = 0;
    for (auto _ : state) {
        // A new tree and streamer each time, so that every fill starts with an empty window.
        SceneTree tree;
        map::MapStreamerSettings s;
        s.tiles_dir = TILES;
        s.reference_tile = glm::dvec2(CX, CY);
        s.half_size = 3;
        s.deferred_start = true;
        auto* m = tree.root()->add(std::make_unique<map::MapStreamer>(s));
        m->set_height_function(flat);
        const glm::dvec2 centre(0.5 * map::TILE_SIZE, 0.5 * map::TILE_SIZE);
        const int64_t t0 = os::Clock::now_usec();
        m->request_centre(centre, centre);
        // Both figures start afresh with each fill, so the counters report the last one.
        longest_ms = 0;
        while (!m->is_all_loaded()) {
            const int64_t f0 = os::Clock::now_usec();
            // Frames follow one another without waiting; 1/60 s is only the delta handed to the
            // nodes. The fill time is therefore that of an unpaced loop.
            tree.iteration(1.0 / 60);
            longest_ms = std::max(longest_ms, static_cast<double>(os::Clock::now_usec() - f0) / 1000.0);
        }
        // Taken before the tree is destroyed at the end of the iteration, so fill_ms leaves out
        // the teardown that the benchmark's own time includes.
        fill_ms = static_cast<double>(os::Clock::now_usec() - t0) / 1000.0;
    }
    state.counters["longest_frame_ms"] = longest_ms;
    state.counters["fill_ms"] = fill_ms;
}
BENCHMARK(BM_WindowFillLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
