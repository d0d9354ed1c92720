#pragma once
// BusProfile: the bus vehicles' run switches, read once from the command line ("--bus-prof":
// the movement steps measure themselves; "--bus-no-collision": no bus section collides), and
// the step counters the measuring fills. Class-level, main thread.

namespace game {

struct BusStepCounters {
    double probe = 0.0;   // µs in the obstacle probe
    double speed = 0.0;   // µs setting the speed and stepping the motion
    double place = 0.0;   // µs placing the sections
    long advances = 0;
};

class BusProfile {
public:
    [[nodiscard]] static bool enabled();
    [[nodiscard]] static bool no_collision();
    static void add(double probe_us, double speed_us, double place_us);
    [[nodiscard]] static const BusStepCounters& counters();
    // Zeroes the counters, keeping the switches and the reports count.
    static void zero_counters();
    // A line of figures was written; how many so far (a run that quits once measured waits for one).
    static void report_written();
    [[nodiscard]] static int reports();
    // Forgets the switches and the counters (tests).
    static void clear();
};

}  // namespace game
