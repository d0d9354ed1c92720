// What the tile cache and the start-up pay for files: a cache entry packed and unpacked,
// the MD5 that every fingerprint takes of data files, the settings file read and written.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/io/atomic_file.h"
#include "engine/io/compression.h"
#include "engine/io/config_file.h"
#include "engine/io/hashing.h"
#include "engine/io/json_file.h"

using namespace engine::io;

namespace {

// Mesh-like bytes: float arrays with repetition, about as compressible as a tile entry.
std::string tile_like_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The fixed seed gives the same bytes on every run, so sizes and timings compare from one run
    // to the next. The unsigned product wraps modulo 2^32, which the generator relies on.
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < size; i += 4) {
        x = x * 1664525u + 1013904223u;
        // Bits 20 to 29 give a value from 0 to 1023, so in each group of four bytes the last two
        // are zero and the second is at most 3. That regularity is what the compressor can
        // exploit.
        const std::uint32_t v = (x >> 20) & 0x3ff;  // small coordinate range, like quantised metres
        // Low byte first: 0x2A5 is stored as A5 02 00 00. The test on i + b cuts the last group
        // short when size is not a multiple of four; with size 6 the second group writes bytes 4
        // and 5 only.
        for (std::size_t b = 0; b < 4 && i + b < size; ++b) bytes[i + b] = static_cast<char>(v >> (8 * b));
    }
    return bytes;
}

void BM_ZstdPackTileEntry(benchmark::State& state) {
    const std::string bytes = tile_like_bytes(static_cast<std::size_t>(state.range(0)));
    std::size_t packed = 0;
    for (auto _ : state) packed = zstd_compress(bytes).size();
    state.SetBytesProcessed(state.iterations() * state.range(0));
    // Plain size over packed size, so 4 means a quarter of the bytes remain.
    state.counters["ratio"] = static_cast<double>(bytes.size()) / static_cast<double>(packed);
}
BENCHMARK(BM_ZstdPackTileEntry)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

void BM_ZstdUnpackTileEntry(benchmark::State& state) {
    // Packed once before the loop, so that only the unpacking is timed.
    const std::string packed = zstd_compress(tile_like_bytes(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(zstd_decompress(packed));
    // Counts the unpacked bytes, as the packing benchmark does, so the two rates can be compared
    // directly.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZstdUnpackTileEntry)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

void BM_GzipUnpackJson(benchmark::State& state) {
    std::string json = "[";
    for (int i = 0; i < 20000; ++i)
        json += "{\"id\": " + std::to_string(i) + ", \"hauteur\": 12.5, \"usage\": \"Résidentiel\"},";
    // Each entry above ends with a comma; the empty object takes the place after the last one and
    // keeps the array valid JSON.
    json += "{}]";
    const std::string packed = gzip_compress(json);
    for (auto _ : state) benchmark::DoNotOptimize(gzip_decompress(packed));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(json.size()));
}
BENCHMARK(BM_GzipUnpackJson)->Unit(benchmark::kMicrosecond);

void BM_Md5(benchmark::State& state) {
    const std::string bytes = tile_like_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(md5_hex(bytes));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

ConfigFile settings_like() {
    ConfigFile cfg;
    const char* actions[] = {"move_forward", "move_back", "move_left", "move_right", "jump",
                             "sprint", "interact", "pause", "phone", "map", "camera", "horn"};
    cfg.set("input", "preset", "azerty");
    // The 12 names repeat, and the index appended to them keeps the 40 keys distinct: i = 13 gives
    // "move_back13" with the value 78.
    for (int i = 0; i < 40; ++i) cfg.set("input", std::string(actions[i % 12]) + std::to_string(i), 65 + i);
    cfg.set("graphics", "quality", "moyen");
    cfg.set("graphics", "resolution_floor", 0.77);
    cfg.set("audio", "master", 0.8);
    cfg.set("tactile", "zones", Json::parse(R"([{"x": 0.1, "y": 0.8, "r": 0.12}, {"x": 0.9, "y": 0.8}])"));
    return cfg;
}

void BM_ConfigParseSettings(benchmark::State& state) {
    const std::string text = settings_like().to_text();
    ConfigFile cfg;
    for (auto _ : state) benchmark::DoNotOptimize(cfg.parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConfigParseSettings)->Unit(benchmark::kMicrosecond);

// A settings save: text, ".tmp", fsync, rename. Dominated by the disk's flush.
void BM_ConfigSaveSettingsAtomically(benchmark::State& state) {
    // The process id in the name keeps two benchmark processes running at once out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brumaline_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const ConfigFile cfg = settings_like();
    // Every iteration saves to the same path, so later saves meet the file left by the one before.
    for (auto _ : state) benchmark::DoNotOptimize(cfg.save(dir / "settings.cfg"));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ConfigSaveSettingsAtomically)->Unit(benchmark::kMicrosecond);

}  // namespace
