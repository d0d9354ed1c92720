/*
 * Picks the tram route that serves a trip and describes the trams of a line as text. Neither job
 * touches the scene: both work on the lines and records passed in. A route is one TramLine object,
 * while its ref may be shared by several, so the report selects trams by ref and marks the
 * direction by address.
 */
#include "src/missions/scenarios/transit_wait_scenario.h"

#include <array>
#include <cstdio>

#include "src/systems/tram_line.h"

namespace game::missions {
namespace {

// The index of the first intermediate stop of that name, -1 when none.
int stop_index(const TramLine& line, std::string_view name) {
    for (size_t i = 0; i < line.stops.size(); ++i) {
        if (line.stops[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

const TramLine* TransitWaitScenario::_route(std::span<const std::shared_ptr<TramLine>> lines,
                                            const std::function<bool(const TramLine&)>& accepts, std::string_view board,
                                            std::string_view alight) {
    const TramLine* route = nullptr;
    for (const std::shared_ptr<TramLine>& line : lines) {
        if (!line || !accepts(*line)) continue;
        const int from = stop_index(*line, board);
        const int to = stop_index(*line, alight);
        // Stop order settles the direction: with stops A, B, C, going from B to C gives 1 < 2,
        // while the reverse line C, B, A gives 1 and 0 and is refused. With several matches, the
        // last is kept.
        if (from >= 0 && to >= 0 && from < to) route = line.get();
    }
    return route;
}

std::string TransitWaitScenario::_report(std::span<const TramReport> trams, const TramLine& route, double at,
                                         int waiting) {
    std::string parts;
    int count = 0;
    for (const TramReport& tram : trams) {
        if (!tram.line || tram.line->ref != route.ref) continue;
        const bool own = tram.line == &route;
        std::array<char, 256> part{};
        // Text beyond the buffer is cut, not overrun. Trams on another route of the same ref show
        // -1, since the quay distance is measured along this route.
        std::snprintf(part.data(), part.size(), "%s%s tête %.0f m (quai à %.0f) %s %.1f m/s%s", own ? "→" : "←",
                      tram.name.c_str(), tram.head, own ? at : -1.0, tram.state.c_str(), tram.speed,
                      tram.parked ? " garée" : "");
        if (count > 0) parts += ", ";
        parts += part.data();
        ++count;
    }
    std::array<char, 128> head{};
    std::snprintf(head.data(), head.size(), "%d rame(s) ligne %s : ", count, route.ref.c_str());
    std::array<char, 64> tail{};
    std::snprintf(tail.data(), tail.size(), " ; en attente : %d", waiting);
    return head.data() + parts + tail.data();
}

}  // namespace game::missions
