/*
 * Works out how many buses each route should run from a headway table and the hour. counts() asks
 * headway_minutes() for each route's interval, taken from the table or, for a line not listed
 * there, from default_headway(); counts_for() then divides run_time() by it. A headway of 0 means
 * no service throughout, so unusable values lead to no buses.
 */
#include "src/bus/bus_schedule.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "src/systems/furniture_quality.h"
#include "src/systems/tram_line.h"
#include "src/world/lieu.h"

namespace game {
namespace {

using engine::io::Json;

double place_rule() {
    // A rule that is not a finite number, or is negative, becomes 0, which leaves the lines
    // relying on it without service.
    const Json rule = Lieu::regle(BusSchedule::PLACE_RULE, Json(0));
    return rule.is_number() && std::isfinite(rule.get<double>()) ? std::max(rule.get<double>(), 0.0) : 0.0;
}

}  // namespace

BusSchedule::BusSchedule(Json parsed) : data_(std::move(parsed)) {
    if (data_.is_object() && !data_.empty()) return;
    // Set first, so that a missing or unreadable file leaves an empty table and lines run on their
    // default headway.
    data_ = Json::object();
    const std::filesystem::path path = Lieu::chemin(DATA_FILE);
    if (path.empty() || !std::filesystem::exists(path)) return;
    if (std::optional<Json> read = engine::io::read_json(path, "BusSchedule"); read && read->is_object()) {
        data_ = std::move(*read);
    }
}

std::string_view BusSchedule::band(double hour) {
    double h = std::fmod(hour, 24.0);
    // fmod keeps the sign, so -1 becomes 23 here. The tests below depend on their order: once the
    // no-service hours and the night are gone, h >= 19 alone is enough for the evening.
    if (h < 0.0) h += 24.0;
    if (h >= 0.5 && h < 5.0) return "";
    if (h < 0.5 || h >= 22.0) return "nuit";
    if (h >= 19.0) return "soiree";
    if ((h >= 7.0 && h < 9.5) || (h >= 16.5 && h < 19.0)) return "pointe";
    return "journee";
}

double BusSchedule::default_headway(std::string_view band_name) {
    if (band_name == "pointe" || band_name == "journee") return place_rule();
    if (band_name == "soiree") return 2.0 * place_rule();
    return 0.0;
}

double BusSchedule::headway_minutes(std::string_view ref, double hour, bool sunday) const {
    const std::string_view b = band(hour);
    if (b.empty()) return 0.0;
    const Json& section = data_.contains(sunday ? "sunday" : "weekday") ? data_[sunday ? "sunday" : "weekday"]
                                                                         : engine::io::empty_object();
    const Json& minutes = section.is_object() && section.contains("minutes") && section["minutes"].is_object()
                              ? section["minutes"]
                              : engine::io::empty_object();
    const auto line = minutes.find(std::string(ref));
    // An unlisted line follows the place rule, but a listed line with no usable number for this
    // band has no service.
    if (line == minutes.end()) return default_headway(b);
    if (!line->is_object()) return 0.0;
    const auto value = line->find(std::string(b));
    if (value == line->end() || !value->is_number()) return 0.0;
    const double m = value->get<double>();
    return std::isfinite(m) && m > 0.0 ? m : 0.0;
}

double BusSchedule::run_time(const TramLine& route) {
    return route.length() / AVERAGE_SPEED + static_cast<double>(route.stops.size()) * STOP_LOSS;
}

std::vector<int> BusSchedule::counts(std::span<const TramLine* const> routes, double hour, bool sunday,
                                     int max_total) const {
    std::vector<double> minutes(routes.size(), 0.0);
    for (size_t i = 0; i < routes.size(); ++i) {
        if (routes[i]) minutes[i] = headway_minutes(routes[i]->ref, hour, sunday);
    }
    std::vector<int> n;
    counts_for(routes, minutes, max_total, n);
    return n;
}

void BusSchedule::counts_for(std::span<const TramLine* const> routes, std::span<const double> minutes, int max_total,
                             std::vector<int>& n) {
    n.assign(routes.size(), 0);
    int sum = 0;
    for (size_t i = 0; i < routes.size() && i < minutes.size(); ++i) {
        if (!routes[i] || minutes[i] <= 0.0) continue;
        // Rounded up so the interval is not exceeded: 7000 m with 20 stops takes 1000 + 400 = 1400
        // s, and a 10 minute headway gives 2.33, so 3 buses.
        const double wanted = std::ceil(run_time(*routes[i]) / (minutes[i] * HEADWAY_SCALE));
        n[i] = static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(MAX_PER_ROUTE)));
        sum += n[i];
    }
    if (sum > max_total) {
        // With 60 wanted and a cap of 48 the factor is 0.8, so 3 buses become 2. A served route
        // keeps at least one, so the total can stay above `max_total`.
        const double factor = static_cast<double>(max_total) / sum;
        for (int& k : n) {
            if (k > 0) k = std::max(1, static_cast<int>(std::floor(k * factor)));
        }
    }
}

int BusSchedule::max_buses_of(std::string_view preset) {
    if (preset == "tres_bas") return 16;
    if (preset == "mobile" || preset == "bas") return 24;
    return DEFAULT_MAX_TOTAL;
}

int BusSchedule::max_buses() { return max_buses_of(FurnitureQuality::preset()); }

}  // namespace game
