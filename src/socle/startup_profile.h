#pragma once
// The program-wide stopwatch of the start and of every later building step: durations summed
// under free-text labels from any thread, milestones recorded once each, a text report printed
// with "--profile-startup", and the main thread's work per frame for the frame recorder.
//
// Labels are French text, "/" between a step and its sub-step ("tram/lignes"); a duration
// recorded off the main thread is filed under "fil de calcul/" followed by its label.
// Static service: class-level state for the whole run, emptied only by reset().

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace game {

class StartupProfile {
public:
    // Command-line flag that prints the report.
    static constexpr std::string_view FLAG = "--profile-startup";
    // Prefix of labels recorded off the main thread.
    static constexpr std::string_view WORKER_PREFIX = "fil de calcul/";

    // Main-thread work per label since the frame recorder last emptied it, microseconds.
    using FrameWork = std::map<std::string, int64_t, std::less<>>;

    // Whether "--profile-startup" is among the user arguments.
    [[nodiscard]] static bool enabled();

    // Durations, from any thread.
    // Now in microseconds since launch, to hand to end().
    [[nodiscard]] static int64_t begin();
    // add(label, now - start).
    static void end(std::string_view label, int64_t start);
    // Records one duration of `usec` microseconds under `label`.
    static void add(std::string_view label, int64_t usec);
    // Sum, longest single duration (milliseconds) and count of a label; 0 when never seen.
    [[nodiscard]] static double total_ms(std::string_view label);
    [[nodiscard]] static double max_ms(std::string_view label);
    [[nodiscard]] static int calls(std::string_view label);

    // Milestones: the first record of a label wins.
    static void mark(std::string_view label);
    // Milliseconds since launch of the milestone, -1 when not recorded yet.
    [[nodiscard]] static int64_t mark_ms(std::string_view label);

    // Report.
    // "STARTUP PROFILE" ("(title)" after it when given), a header, one line per label in order
    // of first appearance, then one line per milestone.
    [[nodiscard]] static std::string report(std::string_view title = {});
    // Prints report() on its first call, and only when enabled().
    static void print_report_once();
    // Prints report(title) when enabled().
    static void print_report(std::string_view title);

    // Frame work (main thread only).
    [[nodiscard]] static bool collect_frames();
    static void set_collect_frames(bool on);
    [[nodiscard]] static const FrameWork& frame_work();
    // Puts every label of frame_work() back to 0.
    static void clear_frame_work();

    // Clears totals, counts, maxima, order, milestones, frame work and the reported flag.
    static void reset();
};

}  // namespace game
