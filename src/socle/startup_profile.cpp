/*
 * Accumulates durations and milestones in one process-wide State and lays them out as a text
 * report. A measured step passes the value of begin() to end(), which hands the difference to
 * add(); from there it goes into the shared totals and, on the main thread while frame collection
 * is on, into the frame work too. Totals and milestones each have their own mutex, and report()
 * and reset() take both. The frame data has no lock, so it must stay on the main thread.
 */
#include "src/socle/startup_profile.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/jobs/main_thread.h"
#include "engine/os/clock.h"
#include "engine/os/user_args.h"

namespace game {
namespace {

struct Entry {
    int64_t total_usec = 0;
    int calls = 0;
    int64_t max_usec = 0;
};

struct State {
    std::mutex lock;  // totals, counts, maxima and their order
    std::map<std::string, Entry, std::less<>> entries;
    // Iterators into entries, in order of first appearance. Inserting into a std::map leaves them
    // valid, but erasing entries would leave them dangling, so both are cleared together.
    std::vector<std::map<std::string, Entry, std::less<>>::const_iterator> order;

    std::mutex milestone_lock;
    std::vector<std::pair<std::string, int64_t>> milestones;  // label, ms since launch
    std::atomic<bool> reported{false};

    bool collect_frames = false;            // main thread only
    StartupProfile::FrameWork frame_work;   // main thread only
};

State& state() {
    static State s;
    return s;
}

void record(std::string_view label, int64_t usec) {
    State& s = state();
    std::lock_guard guard(s.lock);
    // The transparent comparator searches with the string_view itself; a std::string is built only
    // for a label seen for the first time.
    auto it = s.entries.find(label);
    if (it == s.entries.end()) {
        it = s.entries.emplace(std::string(label), Entry{}).first;
        s.order.push_back(it);
    }
    Entry& e = it->second;
    e.total_usec += usec;
    ++e.calls;
    e.max_usec = std::max(e.max_usec, usec);
}

// Runs `read` under the lock on the label's entry, or on a zeroed one when the label is unknown.
// Asking about a label therefore never adds a line to the report.
template <typename F>
auto with_entry(std::string_view label, F&& read) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const auto it = s.entries.find(label);
    return read(it == s.entries.end() ? Entry{} : it->second);
}

// printf's "%-*s" counts bytes; the labels hold accented letters, so widths count characters.
void append_padded(std::string& out, std::string_view text, size_t width) {
    // "étape" has 5 characters in 6 bytes, so a width of 44 adds 39 spaces; a text longer than the
    // width is kept whole.
    const size_t chars = engine::utf8::length(text);
    out.append(text);
    if (chars < width) out.append(width - chars, ' ');
}

// Takes no lock itself: the caller must hold s.lock, and s.milestone_lock for append_milestones().
void append_entries(std::string& out, const State& s) {
    for (const auto& it : s.order) {
        const Entry& e = it->second;
        out += "\n  ";
        append_padded(out, it->first, 44);
        out += engine::format(" %6d %10.1f %8.1f", e.calls, static_cast<double>(e.total_usec) / 1000.0,
                              static_cast<double>(e.max_usec) / 1000.0);
    }
}

void append_milestones(std::string& out, const State& s) {
    for (const auto& [label, ms] : s.milestones) {
        out += "\n  jalon ";
        // "jalon " takes 6 characters, so 38 more reach the 44 of the entry labels, and the
        // 17-wide number ends under the "total ms" column.
        append_padded(out, label, 38);
        out += engine::format(" %17.1f s", static_cast<double>(ms) / 1000.0);
    }
}

}  // namespace

bool StartupProfile::enabled() { return engine::os::UserArgs::current().has_flag(FLAG); }

int64_t StartupProfile::begin() { return engine::os::Clock::usec_since_launch(); }

void StartupProfile::end(std::string_view label, int64_t start) {
    add(label, engine::os::Clock::usec_since_launch() - start);
}

void StartupProfile::add(std::string_view label, int64_t usec) {
    if (!engine::jobs::is_main_thread()) {
        // Reused per thread, so a worker's records stop allocating once its labels are known.
        thread_local std::string worker_label;
        worker_label.assign(WORKER_PREFIX).append(label);
        record(worker_label, usec);
        return;
    }
    record(label, usec);
    State& s = state();
    // A label that already carries the worker prefix is counted in the totals but kept out of the
    // main thread's frame work.
    if (!s.collect_frames || label.starts_with(WORKER_PREFIX)) return;
    auto it = s.frame_work.find(label);
    if (it == s.frame_work.end()) it = s.frame_work.emplace(std::string(label), 0).first;
    it->second += usec;
}

double StartupProfile::total_ms(std::string_view label) {
    return with_entry(label, [](const Entry& e) { return static_cast<double>(e.total_usec) / 1000.0; });
}

double StartupProfile::max_ms(std::string_view label) {
    return with_entry(label, [](const Entry& e) { return static_cast<double>(e.max_usec) / 1000.0; });
}

int StartupProfile::calls(std::string_view label) {
    return with_entry(label, [](const Entry& e) { return e.calls; });
}

void StartupProfile::mark(std::string_view label) {
    // Read before taking the lock, so that waiting for it does not delay the recorded time.
    const int64_t now = engine::os::Clock::msec_since_launch();
    State& s = state();
    std::lock_guard guard(s.milestone_lock);
    for (const auto& m : s.milestones) {
        if (m.first == label) return;
    }
    s.milestones.emplace_back(std::string(label), now);
}

int64_t StartupProfile::mark_ms(std::string_view label) {
    State& s = state();
    std::lock_guard guard(s.milestone_lock);
    for (const auto& m : s.milestones) {
        if (m.first == label) return m.second;
    }
    return -1;
}

std::string StartupProfile::report(std::string_view title) {
    std::string out = "STARTUP PROFILE";
    if (!title.empty()) out += engine::format(" (%.*s)", static_cast<int>(title.size()), title.data());
    out += "\n  ";
    append_padded(out, "étape", 44);
    out += engine::format(" %6s %10s %8s", "appels", "total ms", "max ms");
    State& s = state();
    // Taking both mutexes in one scoped_lock avoids a deadlock whatever order other code locks
    // them in.
    std::scoped_lock guard(s.lock, s.milestone_lock);
    append_entries(out, s);
    append_milestones(out, s);
    return out;
}

void StartupProfile::print_report_once() {
    // The exchange comes before the flag test, so the first call uses up the single report even
    // when profiling is off; only reset() allows another.
    if (state().reported.exchange(true)) return;
    if (enabled()) engine::log::report(report());
}

void StartupProfile::print_report(std::string_view title) {
    if (enabled()) engine::log::report(report(title));
}

bool StartupProfile::collect_frames() { return state().collect_frames; }

void StartupProfile::set_collect_frames(bool on) { state().collect_frames = on; }

const StartupProfile::FrameWork& StartupProfile::frame_work() { return state().frame_work; }

void StartupProfile::clear_frame_work() {
    // Entries stay at 0 so that the next frames do not allocate them again.
    for (auto& [label, usec] : state().frame_work) usec = 0;
}

void StartupProfile::reset() {
    State& s = state();
    {
        std::scoped_lock guard(s.lock, s.milestone_lock);
        // The iterators go before the entries they point into.
        s.order.clear();
        s.entries.clear();
        s.milestones.clear();
        s.reported = false;
    }
    // Drops the labels themselves, unlike clear_frame_work(), and stays outside the locks as
    // main-thread data. collect_frames keeps its value through a reset.
    s.frame_work.clear();
}

}  // namespace game
