#pragma once
// BusSchedule: how many buses each bus route should have running at an hour of the day: the
// transit day's time bands, the headways of the bus headway table (per line ref and band, with
// the place's rule for lines it does not list), the running time of a route, and the cap on
// running buses of the quality preset. The train network uses its time bands alone.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/io/json_file.h"

namespace game {

class TramLine;

class BusSchedule {
public:
    static constexpr std::string_view DATA_FILE = "bus/headways.json";  // under the place's data root
    static constexpr std::string_view PLACE_RULE = "transports.intervalle_min.bus";  // minutes
    static constexpr double HEADWAY_SCALE = 60.0;   // s per minute of headway
    static constexpr int MAX_PER_ROUTE = 6;
    static constexpr int DEFAULT_MAX_TOTAL = 48;    // running buses on presets the cap table does not list
    static constexpr double AVERAGE_SPEED = 7.0;    // m/s, for the running time
    static constexpr double STOP_LOSS = 20.0;       // s added per stop

    // The table given; when it is empty, the place's headway file when that is a JSON object.
    explicit BusSchedule(engine::io::Json parsed = engine::io::Json::object());

    // "pointe", "journee", "soiree", "nuit", or "" in the no-service hours (00:30 to 05:00).
    [[nodiscard]] static std::string_view band(double hour);
    // Minutes between two buses of one route of that line now; 0 for no service.
    [[nodiscard]] double headway_minutes(std::string_view ref, double hour, bool sunday = false) const;
    // Minutes for a line the table does not list: the place rule by day, twice it in the
    // evening, none at night.
    [[nodiscard]] static double default_headway(std::string_view band_name);
    // s a bus takes to run the route.
    [[nodiscard]] static double run_time(const TramLine& route);
    // The wanted running buses of each route, in the routes' order.
    [[nodiscard]] std::vector<int> counts(std::span<const TramLine* const> routes, double hour, bool sunday = false,
                                          int max_total = DEFAULT_MAX_TOTAL) const;
    // The same from each route's headway now (minutes, 0 for no service), into `out`: no
    // allocation once `out` has the routes' size.
    static void counts_for(std::span<const TramLine* const> routes, std::span<const double> minutes, int max_total,
                           std::vector<int>& out);
    // The bands with service, and an hour inside each.
    static constexpr std::array<std::string_view, 4> BANDS = {"pointe", "journee", "soiree", "nuit"};
    static constexpr std::array<double, 4> BAND_HOURS = {8.0, 12.0, 20.0, 23.0};
    // The cap of running buses of the current quality preset, and of a given one.
    [[nodiscard]] static int max_buses();
    [[nodiscard]] static int max_buses_of(std::string_view preset);

    [[nodiscard]] const engine::io::Json& data() const { return data_; }

private:
    engine::io::Json data_;
};

}  // namespace game
