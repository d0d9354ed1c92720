/*
 * Builds the texts and finds the stops that tell a player about a ride. label_into joins
 * line_label with the destination cut from the line's name; the stop queries compare the ride's
 * head with stop distances through first_stop. Nothing is cached, so an answer reflects the ride
 * at the moment of the call.
 */
#include "src/tram/ride_info.h"

#include <array>
#include <cmath>
#include <vector>

#include "src/systems/tram_line.h"
#include "src/tram/ridable_vehicle.h"

namespace game {

namespace {

std::string_view trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// The first stop, in order of distance over both lists, that `wanted` accepts: the accepted
// stop of least distance, the earlier one on a tie (intermediate stops before terminal ones),
// found without sorting a copy.
template <typename Wanted>
const TramStop* first_stop(const TramLine& line, Wanted wanted) {
    // Points into the line's own lists, so it dangles once those lists are reallocated or freed.
    const TramStop* best = nullptr;
    for (const std::vector<TramStop>* stops : {&line.stops, &line.terminal_stops}) {
        for (const TramStop& s : *stops) {
            if (wanted(s) && (!best || s.distance < best->distance)) best = &s;
        }
    }
    return best;
}

std::string name_of(const TramStop* stop) { return stop ? stop->name : std::string(); }

}  // namespace

std::string RideInfo::line_label(const RidableVehicle& ride) {
    // An own label is returned whole and untrimmed; only the reference below loses its outer
    // blanks.
    if (const std::string_view own = ride.line_label(); !own.empty()) return std::string(own);
    const std::string_view ref = trimmed(ride.line_ref());
    if (ride.is_bus()) {
        if (ref.starts_with('C')) return std::string(ref);
        return (ride.ride_kind() == "busway" ? "Busway " : "Bus ") + std::string(ref);
    }
    if (ride.is_train()) return ref.empty() ? std::string("Train") : std::string(ref);
    return ref.empty() ? std::string("Tram") : "Tram " + std::string(ref);
}

std::string_view RideInfo::destination(std::string_view line_name) {
    size_t after = std::string_view::npos;
    for (const std::string_view arrow : std::array<std::string_view, 2>{"→", "=>"}) {
        const size_t at = line_name.rfind(arrow);
        // Compares where the arrows end, since they differ in byte length. In "A => B → C" the
        // first pass sets after just behind →, the => ends earlier and loses, and the result is
        // "C".
        if (at != std::string_view::npos && (after == std::string_view::npos || at + arrow.size() > after)) {
            after = at + arrow.size();
        }
    }
    // The view points into line_name, whose text must outlive it.
    return after == std::string_view::npos ? std::string_view{} : trimmed(line_name.substr(after));
}

std::string_view RideInfo::destination(const RidableVehicle& ride) { return destination(ride.line_name()); }

const TramStop* RideInfo::current_stop_of(const RidableVehicle& ride) {
    const TramLine* line = ride.ride_line();
    // A vehicle passing a stop without dwelling has no current stop.
    if (!line || ride.motion_state() != TramMotionState::DWELLING) return nullptr;
    const double head = ride.ride_head();
    // Inclusive at both ends: with the head at 100 m, stops from 98.5 to 101.5 m match.
    return first_stop(*line, [head](const TramStop& s) { return std::abs(s.distance - head) <= STOP_REACH; });
}

const TramStop* RideInfo::next_stop_of(const RidableVehicle& ride) {
    const TramLine* line = ride.ride_line();
    if (!line) return nullptr;
    const double head = ride.ride_head();
    // Strictly beyond the reach, so a stop is not both current and next: with the head at 100 m, a
    // stop at 101.5 is not next, one at 101.6 is.
    return first_stop(*line, [head](const TramStop& s) { return s.distance > head + STOP_REACH; });
}

std::string RideInfo::current_stop(const RidableVehicle& ride) { return name_of(current_stop_of(ride)); }

std::string RideInfo::next_stop(const RidableVehicle& ride) { return name_of(next_stop_of(ride)); }

std::string RideInfo::label(const RidableVehicle& ride) {
    std::string out;
    label_into(ride, out);
    return out;
}

void RideInfo::label_into(const RidableVehicle& ride, std::string& out) {
    // The own label and the references are short: the common labels stay in the small-string
    // buffer, so only a long label costs an allocation here.
    const std::string line = line_label(ride);
    out.assign(line);
    if (const std::string_view to = destination(ride); !to.empty()) {
        out += ARROW;
        out += to;
    }
}

}  // namespace game
