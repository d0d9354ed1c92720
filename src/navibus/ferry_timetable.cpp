/*
 * Loads the timetable JSON into lines, stop patterns and daily schedules, then answers timing
 * questions from them. Both constructors fill data_ first and then call build; after that the
 * queries only read. Each query about a direction reaches its schedule through find, and the
 * larger answers stack up from there: run times and turnarounds make a cycle, and the cycle
 * divided by the headway gives the boats. Schedules count in minutes after midnight, while callers
 * pass hours.
 */
#include "src/navibus/ferry_timetable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/navibus/ferry_json.h"

namespace game {

using engine::io::Json;

namespace {

constexpr std::string_view CLASS = "FerryTimetable";

std::vector<double> numbers(const Json& d, std::string_view key) {
    std::vector<double> out;
    for (const Json& v : ferry_json::list(d, key)) {
        // Other values are dropped, not read as 0, which among departures would mean a boat at
        // midnight.
        if (v.is_number()) out.push_back(ferry_json::number(v, 0.0));
    }
    return out;
}

double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

int day_index(std::string_view day) {
    for (size_t i = 0; i < FerryTimetable::DAYS.size(); ++i) {
        if (FerryTimetable::DAYS[i] == day) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

FerryTimetable::FerryTimetable() {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(DATA_PATH);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return;
    const std::optional<std::string> text = engine::io::read_file(*path);
    std::optional<Json> parsed;
    if (text) parsed = engine::io::try_parse_json(*text).value;
    // A failed read leaves parsed empty, so it ends in the same warning as bad JSON or a root that
    // is not an object.
    if (!parsed || !parsed->is_object()) {
        engine::log::warning(CLASS, engine::format("%s illisible", path->string().c_str()));
        return;
    }
    data_ = std::move(*parsed);
    build();
}

FerryTimetable::FerryTimetable(const Json& data) {
    if (!data.is_object()) return;
    data_ = data;
    build();
}

// Appends to lines_, so it must run only once per object.
void FerryTimetable::build() {
    ticket_eur_ = ferry_json::number(data_, "ticket_eur", 0.0);
    for (const auto& [ref, record] : ferry_json::object(data_, "lines").items()) {
        Line line{ref, {}};
        for (const Json& p : ferry_json::list(record, "patterns")) {
            Pattern pattern;
            for (const Json& s : ferry_json::list(p, "stops")) {
                // A name that is not a string still takes its place, so the pattern keeps its
                // number of stops.
                pattern.stops.push_back(s.is_string() ? s.get<std::string>() : std::string());
            }
            for (const auto& [day, schedule] : ferry_json::object(p, "days").items()) {
                const int k = day_index(day);
                // Skipped days stay unset, and find then answers nullptr for them.
                if (k < 0 || !schedule.is_object()) continue;
                pattern.days[static_cast<size_t>(k)] = FerryDaySchedule{
                    numbers(schedule, "departures"), numbers(schedule, "legs_min"), numbers(schedule, "dwell_min")};
            }
            line.patterns.push_back(std::move(pattern));
        }
        lines_.push_back(std::move(line));
    }
}

std::string_view FerryTimetable::day_key(bool sunday, bool saturday) {
    return sunday ? DAYS[2] : saturday ? DAYS[1] : DAYS[0];
}

// The result points into lines_ and must not outlive the timetable. The first pattern with the
// same stops decides: if it lacks the day the answer is nullptr, without trying later patterns.
const FerryDaySchedule* FerryTimetable::find(const Way& way, std::string_view day) const {
    const int k = day_index(day);
    if (k < 0) return nullptr;
    for (const Line& line : lines_) {
        if (line.ref != way.ref) continue;
        for (const Pattern& p : line.patterns) {
            // The four-iterator std::equal also compares lengths, so part of a route never
            // matches. Walking way.stops backwards finds the return trip without building a
            // reversed list: stops A, B, C reversed match the pattern C, B, A.
            const bool same = way.reversed ? std::equal(p.stops.begin(), p.stops.end(), way.stops.rbegin(), way.stops.rend())
                                           : std::equal(p.stops.begin(), p.stops.end(), way.stops.begin(), way.stops.end());
            if (same) return p.days[static_cast<size_t>(k)] ? &*p.days[static_cast<size_t>(k)] : nullptr;
        }
    }
    return nullptr;
}

const FerryDaySchedule* FerryTimetable::pattern(std::string_view ref, Stops stops, std::string_view day) const {
    return find({ref, stops}, day);
}

std::pair<double, double> FerryTimetable::service_span(std::string_view ref, Stops stops, std::string_view day) const {
    const FerryDaySchedule* s = pattern(ref, stops, day);
    if (!s || s->departures.empty()) return {-1.0, -1.0};
    return {s->departures.front() / 60.0, s->departures.back() / 60.0};
}

bool FerryTimetable::in_service(std::string_view ref, Stops stops, double hour, std::string_view day) const {
    const FerryDaySchedule* s = pattern(ref, stops, day);
    if (!s || s->departures.empty()) return false;
    // With a last departure at 1230 and a run of 45 minutes, service lasts until 21.25 h, although
    // no boat leaves after 20.5 h.
    const double last = s->departures.back() / 60.0 + run_of({ref, stops}, day) / 60.0;
    return s->departures.front() / 60.0 <= hour && hour <= last;
}

double FerryTimetable::headway_minutes(std::string_view ref, Stops stops, double hour, std::string_view day) const {
    const FerryDaySchedule* s = pattern(ref, stops, day);
    if (!s || s->departures.size() < 2 || !in_service(ref, stops, hour, day)) return 0.0;
    const std::vector<double>& d = s->departures;
    const double now = hour * 60.0;
    // Finds the gap that ends at the next departure. With 420, 450 and 510, 7.6 h (456) gives 60,
    // and 7.5 h or earlier in service gives 30. Once the last boat has left, the final gap holds
    // until its run ends.
    for (size_t i = 1; i < d.size(); ++i) {
        if (d[i] >= now) return d[i] - d[i - 1];
    }
    return d.back() - d[d.size() - 2];
}

double FerryTimetable::run_of(const Way& way, std::string_view day) const {
    const FerryDaySchedule* s = find(way, day);
    return s ? sum(s->legs_min) + sum(s->dwell_min) : 0.0;
}

double FerryTimetable::run_minutes(std::string_view ref, Stops stops, std::string_view day) const {
    return run_of({ref, stops}, day);
}

double FerryTimetable::dwell_minutes(std::string_view ref, Stops stops, int index, std::string_view day) const {
    const FerryDaySchedule* s = pattern(ref, stops, day);
    // Index 1 reads entry 0, as the first stop has no dwell entry; an index past the list gives 0.
    if (!s || index < 1 || index > static_cast<int>(s->dwell_min.size())) return 0.0;
    return s->dwell_min[static_cast<size_t>(index - 1)];
}

double FerryTimetable::next_departure_wait(std::string_view ref, Stops stops, double hour, std::string_view day) const {
    const FerryDaySchedule* s = pattern(ref, stops, day);
    if (!s) return -1.0;
    const double now = hour * 60.0;
    for (const double d : s->departures) {
        // The 0.01 minute of slack keeps a departure due right now from being missed through
        // rounding of hour * 60. The wait can therefore be as low as -0.01, which is distinct from
        // the -1 for none left.
        if (d >= now - 0.01) return d - now;
    }
    return -1.0;
}

double FerryTimetable::turnaround_of(const Way& way, double hour, std::string_view day) const {
    // Boats reach this way's first stop by running the reverse way. Example: reverse departures
    // 420 and 480 with a run of 25 arrive at 445 and 505; at 8.5 h (510) the latest is 505, and of
    // departures 450 and 510 the first at least 2 minutes later is 510, so the turnaround is 5.
    const Way back{way.ref, way.stops, !way.reversed};
    const FerryDaySchedule* in = find(back, day);
    const FerryDaySchedule* out = find(way, day);
    if (!in || !out || in->departures.empty() || out->departures.empty()) return MIN_TURNAROUND;
    const double run = run_of(back, day);
    const double now = hour * 60.0;
    // The latest timetabled arrival not after now; the day's first one when none has arrived.
    double arrival = in->departures.front() + run;
    for (const double d : in->departures) {
        // Relies on ascending departures: the last match is the latest arrival.
        if (d + run <= now + 0.01) arrival = d + run;
    }
    for (const double d : out->departures) {
        if (d >= arrival + MIN_TURNAROUND - 0.01) return d - arrival;
    }
    return MIN_TURNAROUND;
}

double FerryTimetable::turnaround_minutes(std::string_view ref, Stops stops, double hour, std::string_view day) const {
    return turnaround_of({ref, stops}, hour, day);
}

double FerryTimetable::cycle_minutes(std::string_view ref, Stops stops, double hour, std::string_view day) const {
    const Way way{ref, stops};
    const Way back{ref, stops, true};
    // The turnaround of back is the one at the far end, where its first stop lies. Both are taken
    // at the same hour, not at the time the boat would get there.
    return run_of(way, day) + turnaround_of(back, hour, day) + run_of(back, day) + turnaround_of(way, hour, day);
}

int FerryTimetable::boats_needed(std::string_view ref, Stops stops, double hour, std::string_view day) const {
    const double headway = headway_minutes(ref, stops, hour, day);
    if (headway <= 0.0) return 0;
    // A cycle of 60 minutes with a headway of 30 needs 2 boats; a headway of 20 gives 3, cut to
    // MAX_BOATS. The early return above keeps a zero headway out of this division.
    const double boats = std::round(cycle_minutes(ref, stops, hour, day) / headway);
    return static_cast<int>(std::clamp(boats, 1.0, static_cast<double>(MAX_BOATS)));
}

}  // namespace game
