#pragma once
// TramHeadsign: what a tram's destination signs should show for its current line: the line
// number, the line's colour and the destination (the text after the line name's last arrow,
// else the farthest stop). A plain object, one per tram.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "src/systems/tram_line.h"

namespace game {

class TramHeadsign {
public:
    // Tried in this order: the first that leaves a text after its last occurrence wins.
    static constexpr std::array<std::string_view, 3> ARROWS = {"→", "=>", "->"};

    // The destination of a line: the text after an arrow of its name, else the name of the
    // farthest of `stops` then `terminal_stops` (the later on equal distances); "" without stops.
    [[nodiscard]] static std::string destination_of(std::string_view line_name, std::span<const TramStop> stops,
                                                    std::span<const TramStop> terminal_stops = {});
    // Takes the line's number, colour and destination; true when any of them changed. False
    // without a line.
    bool update(const TramLine* line);

    std::string number;              // the line's ref
    glm::vec4 colour{1.0f};          // the line's colour
    std::string destination;
};

}  // namespace game
