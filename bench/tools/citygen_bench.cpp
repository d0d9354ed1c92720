// The demo city's costs: laying out and writing the whole play zone, and reading one
// prepared tile as the map streaming component does on a worker thread.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

#include "tools/citygen/city_export.h"
#include "tools/citygen/city_generator.h"
#include "tools/citygen/map_format.h"

namespace {

namespace fs = std::filesystem;
using namespace citygen;

// When zone.json can't be read, the literal zone stands in, so the benchmarks still have an area
// to lay out.
Zone play_zone() {
    return read_zone(fs::path(BRUMALINE_SOURCE_DIR) / "data" / "zone.json").value_or(Zone{32476, 22988, 32490, 23005});
}

// The densest tile: the one of the start point, by Place du Commerce and the Bouffay.
const std::string& centre_tile_file() {
    // The city is laid out once, at the first call, and its encoded tile is kept for later
    // callers. If the layout fails, the tile is made from an empty model.
    static const std::string bytes = encode_tile_file(make_tile(lay_out_city(play_zone(), 20160415, 8).value_or(CityModel{}), 32485, 22993));
    return bytes;
}

// The argument is the thread count, so the 8 and 1 runs show what threading gains.
void BM_GenerateWholeZone(benchmark::State& state) {
    const fs::path out = fs::temp_directory_path() / ("citygen_bench_" + std::to_string(::getpid()));
    const int threads = static_cast<int>(state.range(0));
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const auto report = generate_city({out, play_zone(), 20160415, threads});
        benchmark::DoNotOptimize(report);
    }
    // The size on disk is summed after the timed loop, so walking the folder doesn't count in the
    // time.
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (e.is_regular_file()) bytes += e.file_size();
    }
    state.counters["MB_sur_disque"] = static_cast<double>(bytes) / 1e6;
    std::error_code ec;
    fs::remove_all(out, ec);
}
// One iteration is fixed because a single pass already generates the entire zone.
BENCHMARK(BM_GenerateWholeZone)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DecodeCentreTile(benchmark::State& state) {
    // Fetching the bytes before the loop keeps the city's layout out of the decoding time.
    const std::string& file = centre_tile_file();
    std::size_t buildings = 0;
    for (auto _ : state) {
        const auto tile = decode_tile_file(file);
        // A failed decode shows as 0 in the "batiments" counter.
        buildings = tile ? tile->buildings.size() : 0;
        benchmark::DoNotOptimize(tile);
    }
    state.counters["octets"] = static_cast<double>(file.size());
    state.counters["batiments"] = static_cast<double>(buildings);
}
BENCHMARK(BM_DecodeCentreTile)->Unit(benchmark::kMicrosecond);

// The tile is written once before the loop. Repeated reads of the same path normally come from the
// system's file cache, so this is not a measure of raw disk speed.
void BM_ReadCentreTileFile(benchmark::State& state) {
    const fs::path path = fs::temp_directory_path() / ("citygen_tile_" + std::to_string(::getpid()) + ".twm");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(centre_tile_file().data(), 1, centre_tile_file().size(), f);
            std::fclose(f);
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(read_tile_file(path));
    fs::remove(path);
}
BENCHMARK(BM_ReadCentreTileFile)->Unit(benchmark::kMicrosecond);

}  // namespace
