/*
 * Derives the number, colour and destination of a tram's signs from its line, and reports a change
 * only when one of them differs from what is held.
 */
#include "src/tram/tram_headsign.h"

namespace game {

namespace {

// The result is a view into `s`, whose text must outlive it; blank text gives an empty view.
std::string_view trimmed(std::string_view s) {
    constexpr std::string_view SPACE = " \t\r\n";
    const size_t first = s.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

}  // namespace

std::string TramHeadsign::destination_of(std::string_view line_name, std::span<const TramStop> stops,
                                         std::span<const TramStop> terminal_stops) {
    for (const std::string_view arrow : ARROWS) {
        // The last arrow counts: "A → B → C" gives "C".
        const size_t at = line_name.rfind(arrow);
        if (at == std::string_view::npos) continue;
        const std::string_view after = trimmed(line_name.substr(at + arrow.size()));
        // A name that ends in an arrow leaves nothing here, so the next kind of arrow is tried,
        // then the stops.
        if (!after.empty()) return std::string(after);
    }
    const TramStop* farthest = nullptr;
    for (const std::span<const TramStop> list : {stops, terminal_stops}) {
        for (const TramStop& s : list) {
            if (!farthest || s.distance >= farthest->distance) farthest = &s;
        }
    }
    return farthest ? farthest->name : std::string();
}

bool TramHeadsign::update(const TramLine* line) {
    if (!line) return false;
    std::string to = destination_of(line->name, line->stops, line->terminal_stops);
    if (line->ref == number && line->colour == colour && to == destination) return false;
    number = line->ref;
    colour = line->colour;
    destination = std::move(to);
    return true;
}

}  // namespace game
