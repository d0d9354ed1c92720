// The railway's geometry for the demo network as the train network's worker makes it: the tracks
// cut to the play area, lifted, and their mesh arrays with the platforms (goal: 60 ms).

#include <benchmark/benchmark.h>

#include "bench/src/demo_city.h"
#include "engine/io/json_file.h"
#include "src/systems/play_zone.h"
#include "src/systems/tram_line.h"
#include "src/train/train_tracks.h"

namespace {

void BM_TrainTracksOfTheDemoNetwork(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("demo city not generated");
        return;
    }
    const auto file = engine::io::read_json(std::filesystem::path(BRUMALINE_DATA_DIR) / "train" / "train_network.json", "bench");
    if (!file) {
        state.SkipWithError("no train network file");
        return;
    }
    game::TramLine::prepare_decks();
    const game::GpsRect g = game::PlayZone::gps_rect();
    const engine::geom::Rect2 world = game::TramLine::world_area({{g.west, g.south}, {g.west + g.width, g.south + g.height}});
    size_t vertices = 0, masts = 0;
    for (auto _ : state) {
        const std::vector<game::TrainTrack> tracks = game::TrainTracks::build_tracks(*file, world);
        const game::TrackMeshArrays arrays = game::TrainTracks::track_arrays(tracks, *file);
        vertices = arrays.ballast.vertices.size() + arrays.rails.vertices.size() + arrays.sides.vertices.size() +
                   arrays.wires.vertices.size() + arrays.platforms.vertices.size();
        masts = arrays.masts.size();
        benchmark::DoNotOptimize(arrays.ballast.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["masts"] = static_cast<double>(masts);
}
BENCHMARK(BM_TrainTracksOfTheDemoNetwork)->Unit(benchmark::kMillisecond);

}  // namespace
