// The junctions of the demo city's six tram line directions: the analysis on one thread, cold
// and from the cache; and the run-time side for 24 trams: one reservation tick, the free
// distance a motion step asks, and a placement test. The ticks must not allocate.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "bench/src/tram/demo_lines.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/tile_cache.h"
#include "src/tram/contracts/guided_vehicle.h"
#include "src/tram/tram_traffic.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace game;

// Comes back empty when the demo city is missing. Callers must test for that before they build a
// Fleet, which takes remainders and quotients by the number of lines. The lines are shared with
// the demo data, not copied.
std::vector<std::shared_ptr<const TramLine>> demo_directions() {
    const bench::DemoLines* d = bench::demo_lines();
    if (!d) return {};
    return {d->lines.begin(), d->lines.end()};
}

// A tram reduced to what the junctions read, moved along its line by the benchmark.
class BenchTram final : public GuidedVehicle {
public:
    int index = 0;
    double head = 0.0;
    [[nodiscard]] int line() const override { return index; }
    [[nodiscard]] bool parked() const override { return false; }
    [[nodiscard]] double head_distance() const override { return head; }
    // The tail is derived from the head, so a head at exactly one vehicle length puts the tail at
    // distance 0. Fleet starts and restarts its trams no lower than that.
    [[nodiscard]] double tail_distance() const override { return head - TramTraffic::VEHICLE_LENGTH; }
    [[nodiscard]] double speed() const override { return 10.0; }
    [[nodiscard]] bool is_stopped_at_platform() const override { return false; }
};

// The user cache folder in a scratch folder, so the benchmark writes nothing of the player's.
void use_scratch_user_folder() {
    // The path is made once per process, and the process id keeps two runs at the same time apart.
    // The folder itself is emptied on each call, so a cache left by an earlier call of the
    // benchmark can't be picked up. The new arguments go in before the folders are reset and the
    // cache is cleared.
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brumaline_traffic_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    engine::os::UserArgs::set_current(
        engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=" + folder.string()}));
    engine::os::Folders::reset();
    TileCache::clear();
}

void BM_AnalyzeDemoDirectionsCold(benchmark::State& state) {
    const auto lines = demo_directions();
    if (lines.empty()) return state.SkipWithError("demo city not generated");
    size_t zones = 0, clusters = 0, runs = 0;
    for (auto _ : state) {
        // A new object in each pass, with no cache name given, so that no pass starts from the
        // results of the one before.
        TramTraffic t;
        t.analyze(lines);
        zones = t.zones.size();
        clusters = t.clusters.size();
        runs = 0;
        for (const auto& r : t.shared_by_line) runs += r.size();
        benchmark::DoNotOptimize(t.clusters.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["zones"] = static_cast<double>(zones);
    state.counters["clusters"] = static_cast<double>(clusters);
    state.counters["shared_runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_AnalyzeDemoDirectionsCold)->Unit(benchmark::kMillisecond);

void BM_AnalyzeDemoDirectionsFromCache(benchmark::State& state) {
    const auto lines = demo_directions();
    if (lines.empty()) return state.SkipWithError("demo city not generated");
    use_scratch_user_folder();
    TileCache::warm_code();
    {
        // This untimed analysis fills the cache under the name the timed ones use. The scratch
        // folder was just emptied, so without it the first timed pass would have nothing to adopt.
        TramTraffic first;
        first.cache_name = "bench";
        first.analyze(lines);
    }
    bool adopted = true;
    for (auto _ : state) {
        TramTraffic t;
        t.cache_name = "bench";
        t.analyze(lines);
        // One pass that isn't adopted turns the flag false for good, and the whole benchmark then
        // reports an error instead of a time that mixes cached and full analyses.
        adopted = adopted && t.adopted_from_cache();
        benchmark::DoNotOptimize(t.clusters.data());
    }
    if (!adopted) state.SkipWithError("the cached analysis was not adopted");
}
BENCHMARK(BM_AnalyzeDemoDirectionsFromCache)->Unit(benchmark::kMillisecond);

// 24 trams, four per direction, spread along their lines.
struct Fleet {
    TramTraffic traffic;
    std::vector<BenchTram> trams;
    std::vector<const GuidedVehicle*> list;

    // The 24 trams exist before their addresses go into the list, and the vector must not grow
    // afterwards: a reallocation would leave the list pointing at freed memory. For the same
    // reason a copied Fleet would still point at the first one's trams.
    explicit Fleet(const std::vector<std::shared_ptr<const TramLine>>& lines) : trams(24) {
        traffic.analyze(lines);
        for (size_t k = 0; k < trams.size(); ++k) {
            trams[k].index = static_cast<int>(k % lines.size());
            const double length = lines[k % lines.size()]->length();
            trams[k].head = TramTraffic::VEHICLE_LENGTH + (length - 2.0 * TramTraffic::VEHICLE_LENGTH) *
                                                                 static_cast<double>(k / lines.size()) / 4.0;
        }
        for (const BenchTram& t : trams) list.push_back(&t);
        traffic.refresh(list);
    }
    // One tick: every tram moves 10 m/s for 1/60 s, back to its start at its line's end.
    void move() {
        for (BenchTram& t : trams) {
            // The step matches the 10 m/s that speed() reports: about 0.167 m per tick.
            t.head += 10.0 / 60.0;
            if (t.head > traffic.lines[static_cast<size_t>(t.index)]->length()) t.head = TramTraffic::VEHICLE_LENGTH;
        }
    }
};

void BM_ReservationTick24Trams(benchmark::State& state) {
    const auto lines = demo_directions();
    if (lines.empty()) return state.SkipWithError("demo city not generated");
    Fleet fleet(lines);
    for (int k = 0; k < 600; ++k) {  // settle: every list has grown to its size
        fleet.move();
        fleet.traffic.update(1.0 / 60.0, fleet.list);
    }
    long allocations = 0, ticks = 0;
    for (auto _ : state) {
        fleet.move();
        // The move is timed with the tick but stays outside the allocation count, which covers
        // update() alone.
        const long before = test_support::allocation_count();
        fleet.traffic.update(1.0 / 60.0, fleet.list);
        allocations += test_support::allocation_count() - before;
        ++ticks;
    }
    state.counters["allocations_per_tick"] = ticks ? static_cast<double>(allocations) / static_cast<double>(ticks) : 0.0;
    state.counters["clusters"] = static_cast<double>(fleet.traffic.clusters.size());
}
BENCHMARK(BM_ReservationTick24Trams)->Unit(benchmark::kMicrosecond);

void BM_FreeDistance(benchmark::State& state) {
    const auto lines = demo_directions();
    if (lines.empty()) return state.SkipWithError("demo city not generated");
    Fleet fleet(lines);
    // One tick runs first, so that the queries are asked of a fleet whose reservations have been
    // through an update.
    fleet.traffic.update(1.0 / 60.0, fleet.list);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fleet.traffic.free_distance(fleet.trams[k]));
        // Going round the 24 trams spreads the calls over all the lines and places, so the time
        // isn't that of one position.
        k = (k + 1) % fleet.trams.size();
    }
}
BENCHMARK(BM_FreeDistance);

void BM_CanPlace(benchmark::State& state) {
    const auto lines = demo_directions();
    if (lines.empty()) return state.SkipWithError("demo city not generated");
    Fleet fleet(lines);
    BenchTram placed;
    const TramLine& line = *lines.front();
    double head = 100.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fleet.traffic.can_place(line, head, fleet.list, &placed));
        // The head advances by 37 m and returns to 100 m before it would pass the end. On a 200 m
        // line it would test 100, 137 and 174, then 100 again, since 211 is too far.
        head = head + 37.0 > line.length() ? 100.0 : head + 37.0;
    }
}
BENCHMARK(BM_CanPlace)->Unit(benchmark::kMicrosecond);

}  // namespace

