// One ferry boat's physics tick while it crosses the demo city's Navibus line: the service
// cycle, the motion, the float and the lookout against two other hulls and a swimmer, all
// within sight ahead (and clear of the path, so that the boat keeps going). Then the timetable
// queries the network and the cycle make. Neither may allocate.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json_file.h"
#include "src/navibus/ferry_lookout.h"
#include "src/navibus/ferry_vehicle.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace game;

constexpr double TICK = 1.0 / 60.0;

struct DemoLine {
    std::vector<std::shared_ptr<FerryRoute>> routes;
    std::shared_ptr<FerryTimetable> timetable;
};

// The static is filled on the first call and kept for the whole run, a failed load included, so a
// later call does not try again. A non-null result has at least one route and a timetable, because
// the timetable is made before the only return that can carry routes; callers therefore use
// routes.front() and *timetable unchecked.
const DemoLine* demo_line() {
    static const DemoLine line = [] {
        DemoLine l;
        if (!bench::use_demo_city()) return l;
        const auto file = engine::io::read_json(std::filesystem::path(BRUMALINE_DATA_DIR) / "navibus/navibus_lines.json",
                                                "bench");
        if (!file) return l;
        for (const auto& record : (*file)["routes"]) l.routes.push_back(FerryRoute::from_dict(record, (*file)["stops"]));
        l.timetable = std::make_shared<FerryTimetable>();
        return l;
    }();
    return line.routes.empty() ? nullptr : &line;
}

// A point `ahead` m along the boat's line from its centre and `aside` m to its starboard.
glm::dvec2 beside(const FerryVehicle& boat, double ahead, double aside) {
    const TramLine& line = *boat.ride_line();
    const glm::dvec3 p = line.position_at(boat.cycle.motion.distance + ahead);
    const glm::dvec3 d = line.direction_at(boat.cycle.motion.distance + ahead);
    // Turns the horizontal direction a quarter turn: a boat heading towards -z has d = (0, 0, -1),
    // which gives (1, 0), so aside = 12 lands 12 m towards +x. A negative aside falls to port.
    return glm::dvec2(p.x, p.z) + glm::dvec2(-d.z, d.x) * aside;
}

void BM_OneFerryTickUnderWay(benchmark::State& state) {
    const DemoLine* line = demo_line();
    if (!line) return state.SkipWithError("demo city not generated");
    const bench::HeadlessWorld world;
    {
        // The inner block destroys the tree, and the boat in it, while the headless world still
        // exists.
        engine::SceneTree tree;
        auto& boat = *tree.root()->emplace_child<FerryVehicle>("Bateau NL 0");
        boat.cycle.timetable = line->timetable;
        boat.cycle.hour = 10.0;
        boat.level_at = [](glm::dvec3) { return 3.0; };
        std::vector<FerryObstacle> obstacles;
        // clear() keeps the capacity, so refilling the list at each lookout call does not allocate
        // as long as it holds 32 entries or fewer.
        obstacles.reserve(32);
        boat.lookout = [&](const FerryVehicle& b) {
            obstacles.clear();
            // Positions are taken from the boat's current distance, so the swimmer and hulls move
            // along with it and stay in sight at every tick.
            const glm::dvec2 s = beside(b, 30.0, 12.0);
            obstacles.push_back(FerryLookout::swimmer({s.x, 3.0, s.y}));
            FerryLookout::hull(beside(b, 60.0, -20.0), b.heading(), 10.0, 2.6, obstacles);
            FerryLookout::hull(beside(b, 80.0, 25.0), -b.heading(), 10.0, 2.6, obstacles);
            return FerryLookout::free_distance(*b.ride_line(), b.cycle.motion.distance, obstacles, b.length() / 2.0,
                                               b.width() / 2.0);
        };
        const std::shared_ptr<FerryRoute>& route = line->routes.front();
        boat.start_on(route, 0.0);
        long allocations = 0;
        int64_t ticks = 0;
        for (auto _ : state) {
            // Once the crossing ends or the boat stops to dwell, it is put back at the start of
            // the route with the clock paused, so that the timed ticks are ones under way.
            if (boat.cycle.phase() != FerryPhase::UNDERWAY || boat.cycle.motion.state == TramMotionState::DWELLING) {
                state.PauseTiming();
                boat.start_on(route, 0.0);
                state.ResumeTiming();
            }
            // Read after any restart, so what start_on allocates is not charged to the tick.
            const long before = test_support::allocation_count();
            boat.advance(TICK);
            allocations += test_support::allocation_count() - before;
            ++ticks;
        }
        // An average over all the ticks, so one rare allocation still shows as a small fraction.
        state.counters["allocations_per_tick"] = ticks ? static_cast<double>(allocations) / ticks : 0.0;
        state.counters["speed"] = boat.cycle.motion.speed;
    }
}
BENCHMARK(BM_OneFerryTickUnderWay)->Unit(benchmark::kNanosecond);

// One query at hours spread over the day, on the first route's direction.
template <class Query>
void timetable_query(benchmark::State& state, Query query) {
    const DemoLine* line = demo_line();
    if (!line) return state.SkipWithError("demo city not generated");
    // Both references stay valid through the loop because the static in demo_line() owns the
    // objects.
    const FerryRoute& route = *line->routes.front();
    const FerryTimetable& t = *line->timetable;
    double hour = 6.0;
    double sink = 0.0;
    long allocations = 0;
    int64_t queries = 0;
    for (auto _ : state) {
        // Steps by 0.013 h, about 47 s, before each query: the first is asked at 6.013, and after
        // the first value past 22 (about 22.003) the hour returns to 6.0. One sweep is 1232
        // queries, so successive queries rarely repeat an hour.
        hour = hour > 22.0 ? 6.0 : hour + 0.013;
        const long before = test_support::allocation_count();
        sink += query(t, route, hour);
        allocations += test_support::allocation_count() - before;
        ++queries;
    }
    // The results are summed and the sum is used here, which keeps the compiler from dropping the
    // queries as dead code.
    benchmark::DoNotOptimize(sink);
    state.counters["allocations_per_query"] = queries ? static_cast<double>(allocations) / queries : 0.0;
}

void BM_TimetableInService(benchmark::State& state) {
    timetable_query(state, [](const FerryTimetable& t, const FerryRoute& r, double h) {
        // The yes or no becomes a number so that it can join the sum. stop_names() is called
        // inside the query, here and in the three below, so its time and allocations count towards
        // the result.
        return t.in_service(r.ref, r.stop_names(), h) ? 1.0 : 0.0;
    });
}
void BM_TimetableNextDepartureWait(benchmark::State& state) {
    timetable_query(state, [](const FerryTimetable& t, const FerryRoute& r, double h) {
        return t.next_departure_wait(r.ref, r.stop_names(), h);
    });
}
void BM_TimetableTurnaround(benchmark::State& state) {
    timetable_query(state, [](const FerryTimetable& t, const FerryRoute& r, double h) {
        return t.turnaround_minutes(r.ref, r.stop_names(), h);
    });
}
void BM_TimetableBoatsNeeded(benchmark::State& state) {
    timetable_query(state, [](const FerryTimetable& t, const FerryRoute& r, double h) {
        return static_cast<double>(t.boats_needed(r.ref, r.stop_names(), h));
    });
}
BENCHMARK(BM_TimetableInService)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TimetableNextDepartureWait)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TimetableTurnaround)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TimetableBoatsNeeded)->Unit(benchmark::kNanosecond);

}  // namespace
