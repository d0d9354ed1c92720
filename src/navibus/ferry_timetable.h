#pragma once
// FerryTimetable: the river ferries' timetable file, read once, shared by the ferry network and
// every boat's cycle. For a line ref and a direction (the route's stop names in calling order)
// on a day ("weekday", "saturday", "sunday") it tells the service span, whether the direction
// runs at an hour, the headway, the run and dwell times, the wait to the next departure, the
// turnaround at its first stop, the time of a whole cycle and how many boats the line needs.
// Boats do not run to the minute: the crossing itself takes what the boat's motion takes.
// Queries only read and never allocate.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/io/json_file.h"

namespace game {

// One direction's schedule for one day.
struct FerryDaySchedule {
    std::vector<double> departures;  // minutes after midnight from the first stop, ascending
    std::vector<double> legs_min;    // minutes of sailing of each leg between consecutive stops
    std::vector<double> dwell_min;   // minutes at each intermediate stop (entry k: stop k + 1)
};

class FerryTimetable {
public:
    static constexpr const char* DATA_PATH = "navibus/horaires.json";  // under the data folder
    static constexpr double MIN_TURNAROUND = 2.0;  // minutes
    static constexpr int MAX_BOATS = 2;
    static constexpr std::array<std::string_view, 3> DAYS = {"weekday", "saturday", "sunday"};
    static constexpr std::string_view WEEKDAY = DAYS[0];

    using Stops = std::span<const std::string>;

    // Reads the data folder's timetable file; a missing one gives an empty timetable, an
    // unreadable one or one that is not an object too, with a warning.
    FerryTimetable();
    // From a parsed file; anything but an object gives an empty timetable.
    explicit FerryTimetable(const engine::io::Json& data);

    // "sunday", else "saturday", else "weekday".
    [[nodiscard]] static std::string_view day_key(bool sunday, bool saturday);

    // The schedule of the pattern listing exactly these stops that day; nullptr when none.
    [[nodiscard]] const FerryDaySchedule* pattern(std::string_view ref, Stops stops,
                                                  std::string_view day = WEEKDAY) const;
    // (first, last) departure in hours; (-1, -1) without departures.
    [[nodiscard]] std::pair<double, double> service_span(std::string_view ref, Stops stops,
                                                         std::string_view day = WEEKDAY) const;
    // From the first departure until the last run has arrived.
    [[nodiscard]] bool in_service(std::string_view ref, Stops stops, double hour, std::string_view day = WEEKDAY) const;
    // Minutes between the departures around the hour; 0 out of service or with one departure.
    [[nodiscard]] double headway_minutes(std::string_view ref, Stops stops, double hour,
                                         std::string_view day = WEEKDAY) const;
    // Minutes of one run from the first stop to the last, calls included.
    [[nodiscard]] double run_minutes(std::string_view ref, Stops stops, std::string_view day = WEEKDAY) const;
    // Minutes at stop `index` (0 the first stop); 0 at either end.
    [[nodiscard]] double dwell_minutes(std::string_view ref, Stops stops, int index,
                                       std::string_view day = WEEKDAY) const;
    // Minutes until the next departure at or after the hour; -1 when none is left.
    [[nodiscard]] double next_departure_wait(std::string_view ref, Stops stops, double hour,
                                             std::string_view day = WEEKDAY) const;
    // Minutes at the first stop between arriving on the reverse direction and leaving on this one.
    [[nodiscard]] double turnaround_minutes(std::string_view ref, Stops stops, double hour,
                                            std::string_view day = WEEKDAY) const;
    // Minutes of a whole round trip with both turnarounds.
    [[nodiscard]] double cycle_minutes(std::string_view ref, Stops stops, double hour,
                                       std::string_view day = WEEKDAY) const;
    // Boats the line needs for this direction's headway: 0 out of service, else 1 to MAX_BOATS.
    [[nodiscard]] int boats_needed(std::string_view ref, Stops stops, double hour, std::string_view day = WEEKDAY) const;
    // Euros; no ferry charges it.
    [[nodiscard]] double ticket_price() const { return ticket_eur_; }

    // The parsed file, an empty object when none.
    [[nodiscard]] const engine::io::Json& data() const { return data_; }

private:
    struct Pattern {
        std::vector<std::string> stops;
        std::array<std::optional<FerryDaySchedule>, DAYS.size()> days;
    };
    struct Line {
        std::string ref;
        std::vector<Pattern> patterns;
    };
    // A direction, or its reverse (the return trip over the same stops).
    struct Way {
        std::string_view ref;
        Stops stops;
        bool reversed = false;
    };

    void build();
    [[nodiscard]] const FerryDaySchedule* find(const Way& way, std::string_view day) const;
    [[nodiscard]] double run_of(const Way& way, std::string_view day) const;
    [[nodiscard]] double turnaround_of(const Way& way, double hour, std::string_view day) const;

    engine::io::Json data_ = engine::io::Json::object();
    std::vector<Line> lines_;
    double ticket_eur_ = 0.0;
};

}  // namespace game
