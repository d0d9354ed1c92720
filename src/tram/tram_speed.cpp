/*
 * Turns a line's beds, bridges, stops, curves and extra zones into a table of speed limits along
 * its length. compute works in passes that build on each other: the lowest limit at each sample,
 * then the zones, then the hold for the tram's length, then a backward sweep for braking.
 * centre_spans and curve_speed supply two of the limits for the first pass. install hands compute
 * to TramLine, and no state is kept here between calls.
 */
#include "src/tram/tram_speed.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/world/lieu.h"

namespace game {

std::vector<float> TramSpeed::compute(const TramLine& line, std::span<const SpeedZone> zones, double body_length) {
    const double length = line.length();
    // One sample more than the steps, so the end is covered: 101 m at 2.5 m gives 42 samples, the
    // last one clamped to 101 m.
    const auto n = static_cast<size_t>(std::ceil(length / STEP)) + 1;
    const std::vector<std::pair<double, double>> spans = centre_spans(line);
    const size_t segments = line.points.size() > 1 ? line.points.size() - 1 : 0;
    std::vector<double> limit(n);
    size_t seg = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = std::min(static_cast<double>(i) * STEP, length);
        while (seg + 1 < segments && line.distances[seg + 1] <= d) ++seg;
        const uint8_t bed = seg < line.surfaces.size() ? line.surfaces[seg] : uint8_t{TramLine::DEFAULT_SURFACE};
        double v = SURFACE_SPEED[bed < SURFACE_SPEED.size() ? bed : size_t{TramLine::DEFAULT_SURFACE}];
        if (seg < line.osm_structures.size() && line.osm_structures[seg] == TramLine::BRIDGE) v = std::min(v, BRIDGE_SPEED);
        for (const auto& [from, to] : spans) {
            if (d >= from && d <= to) v = std::min(v, CENTRE_SPEED);
        }
        limit[i] = std::min({v, curve_speed(line, d), MAX_SPEED});
    }
    const auto last = static_cast<double>(n - 1);
    for (const SpeedZone& z : zones) {
        // Rounds outwards so that the zone is fully covered: 94 to 106 m takes samples 37 to 43.
        // Clamping before the cast keeps a negative start from becoming a huge index.
        const auto lo = static_cast<size_t>(std::clamp(std::floor(z.from / STEP), 0.0, last));
        const auto hi = static_cast<size_t>(std::clamp(std::ceil(z.to / STEP), 0.0, last));
        for (size_t i = lo; i <= hi; ++i) limit[i] = std::min(limit[i], z.speed);
    }
    // The limit at the head is the lowest under the whole body.
    const auto body = static_cast<size_t>(std::max(std::ceil(body_length / STEP), 0.0));
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        double v = limit[i];
        // Reads limit and not out, so a restriction lasts one body length and no further: 42.5 m
        // is 17 samples.
        for (size_t j = i > body ? i - body : 0; j < i; ++j) v = std::min(v, limit[j]);
        out[i] = static_cast<float>(v);
    }
    // From v² = next² + 2·a·s, which adds 4.5 per sample: 5 m/s ahead allows 5.43 m/s one sample
    // earlier. Going backwards lets each sample use its already lowered successor.
    const double brake = 2.0 * ANTICIPATION_DECEL * STEP;
    for (size_t i = n - 1; i-- > 0;) {
        const double next = out[i + 1];
        out[i] = static_cast<float>(std::min<double>(out[i], std::sqrt(next * next + brake)));
    }
    return out;
}

// Takes the change of heading over 20 m as an arc: 0.5 rad means a 40 m radius and 5.3 m/s.
// Tighter bends never go below CURVE_MIN_SPEED.
double TramSpeed::curve_speed(const TramLine& line, double d) {
    const glm::dvec3 a = line.direction_at(std::max(d - CURVE_HALF, 0.0));
    const glm::dvec3 b = line.direction_at(std::min(d + CURVE_HALF, line.length()));
    const glm::dvec2 fa(a.x, a.z), fb(b.x, b.z);
    const double angle = std::abs(std::atan2(fa.x * fb.y - fa.y * fb.x, glm::dot(fa, fb)));
    // Nearly straight track; this also avoids dividing by zero.
    if (angle < 0.01) return MAX_SPEED;
    const double radius = 2.0 * CURVE_HALF / angle;
    return std::max(std::sqrt(LATERAL_ACCEL * radius), CURVE_MIN_SPEED);
}

std::vector<std::string> TramSpeed::centre_stops() {
    std::vector<std::string> out;
    const engine::io::Json& transports = Lieu::liste("transports.json");
    const auto tram = transports.find("tram");
    if (tram == transports.end() || !tram->is_object()) return out;
    const auto names = tram->find("arrets_centre");
    if (names == tram->end() || !names->is_array()) return out;
    for (const engine::io::Json& name : *names) {
        if (name.is_string()) out.push_back(name.get<std::string>());
    }
    return out;
}

std::vector<std::pair<double, double>> TramSpeed::centre_spans(const TramLine& line) {
    const std::vector<std::string> centre = centre_stops();
    return centre_spans(line, centre);
}

std::vector<std::pair<double, double>> TramSpeed::centre_spans(const TramLine& line, std::span<const std::string> centre) {
    const auto in_centre = [&](const std::string& name) { return std::find(centre.begin(), centre.end(), name) != centre.end(); };
    std::vector<std::pair<double, double>> out;
    for (size_t k = 1; k < line.stops.size(); ++k) {
        if (in_centre(line.stops[k - 1].name) && in_centre(line.stops[k].name)) {
            out.emplace_back(line.stops[k - 1].distance, line.stops[k].distance);
        }
    }
    return out;
}

void TramSpeed::install() {
    // The profiler takes no body length, so the default whole tram set applies.
    TramLine::set_speed_profiler([](const TramLine& line, std::span<const SpeedZone> zones) { return compute(line, zones); });
}

}  // namespace game
