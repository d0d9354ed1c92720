// The six tram line directions of the demo city: built from their records on one thread, with
// and without their stored profiles; the window queries a platform or a vehicle asks; the speed
// limit lookup and one speed profile per line.
#include <benchmark/benchmark.h>

#include "bench/src/tram/demo_lines.h"
#include "src/systems/tram_line.h"
#include "src/systems/tram_profiles.h"
#include "src/tram/tram_speed.h"

namespace {

using namespace game;
using bench::DemoLines;
using bench::demo_lines;
using engine::io::Json;

const DemoLines* demo() { return demo_lines(); }

// One iteration builds every record's line, so the time is for the whole set, not for one line.
void BM_BuildAllLinesWithoutStoredProfiles(benchmark::State& state) {
    const DemoLines* d = demo();
    if (!d) return state.SkipWithError("demo city not generated");
    for (auto _ : state) {
        for (const Json& r : d->records) benchmark::DoNotOptimize(TramLine::from_dict(r));
    }
    state.counters["records"] = static_cast<double>(d->records.size());
    state.counters["lines"] = static_cast<double>(d->lines.size());
}
BENCHMARK(BM_BuildAllLinesWithoutStoredProfiles)->Unit(benchmark::kMillisecond);

void BM_BuildAllLinesFromStoredProfiles(benchmark::State& state) {
    const DemoLines* d = demo();
    if (!d) return state.SkipWithError("demo city not generated");
    std::vector<const Json*> stored;
    // Found before the timing starts, in the order of the records, so that stored[k] belongs to
    // records[k]. The pointers lead into the shared demo data, which outlives the benchmark.
    for (const Json& r : d->records) stored.push_back(&d->profiles.at(r.value("relation", "")));
    for (auto _ : state) {
        for (size_t k = 0; k < stored.size(); ++k) benchmark::DoNotOptimize(TramLine::from_dict(d->records[k], *stored[k]));
    }
}
BENCHMARK(BM_BuildAllLinesFromStoredProfiles)->Unit(benchmark::kMillisecond);

// A point 3 m beside the line, searched 150 m either side of it.
template <bool HEIGHT>
void window_query(benchmark::State& state) {
    const DemoLines* d = demo();
    if (!d) return state.SkipWithError("demo city not generated");
    const TramLine& line = *d->lines.front();
    double s = 200.0;
    for (auto _ : state) {
        // Inside the timed loop, so the reported time includes finding this position as well as
        // the query.
        const glm::dvec3 p = line.position_at(s);
        const glm::dvec2 q(p.x + 3.0, p.z);
        if constexpr (HEIGHT) {
            benchmark::DoNotOptimize(line.height_near(q, s - 150.0, s + 150.0));
        } else {
            benchmark::DoNotOptimize(line.closest_between(q, s - 150.0, s + 150.0));
        }
        // Keeps the whole window on a long enough line. At 2000 m, s climbs from 200 to 1606,
        // where the window is 1456 to 1756, then returns to 200.
        s = s > line.length() - 400.0 ? 200.0 : s + 37.0;
    }
}
void BM_ClosestBetween150m(benchmark::State& state) { window_query<false>(state); }
void BM_HeightNear150m(benchmark::State& state) { window_query<true>(state); }
BENCHMARK(BM_ClosestBetween150m);
BENCHMARK(BM_HeightNear150m);

void BM_SpeedLimitAt(benchmark::State& state) {
    const DemoLines* d = demo();
    if (!d) return state.SkipWithError("demo city not generated");
    TramSpeed::install();
    // The demo data is const but the lines it points to are not: the switch set below stays on for
    // benchmarks that run later. One lookup is made before the loop, to keep any work of the first
    // call out of the timing.
    TramLine& line = *d->lines.front();
    line.speed_profile_enabled = true;
    (void)line.speed_limit_at(0.0);
    double s = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(line.speed_limit_at(s));
        // The wrap is tested before the step, so once a round the lookup gets a distance up to
        // 13.7 m past the end of the line.
        s = s > line.length() ? 0.0 : s + 13.7;
    }
}
BENCHMARK(BM_SpeedLimitAt);

void BM_SpeedProfilePerLine(benchmark::State& state) {
    const DemoLines* d = demo();
    if (!d) return state.SkipWithError("demo city not generated");
    // The same 40 m zone is used for each line, in metres along it.
    const std::vector<SpeedZone> zones = {{1000.0, 1040.0, TramSpeed::SWITCH_SPEED}};
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TramSpeed::compute(*d->lines[k], zones));
        // Each iteration computes one line and moves to the next, so the time is a mean over lines
        // of different lengths. The count is never zero here, as demo_lines() returns nullptr when
        // no line was built.
        k = (k + 1) % d->lines.size();
    }
}
BENCHMARK(BM_SpeedProfilePerLine)->Unit(benchmark::kMillisecond);

}  // namespace
