#pragma once
// StreetTags: what the map streaming component tells of a street from its map tags, for the
// code that places vehicles in their lanes: the tags of a map way by its id, the cycle facility
// on each side, and the street's cross-section (carriageway, reserved widths, general lanes,
// bus lanes). The tags come from a street source the map component installs; without one every
// way is unknown (empty tags). Class-level, any thread.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/io/json_file.h"

namespace game {

// What the map streaming component's street data answers. Answers must come from any thread.
class StreetWaySource {
public:
    virtual ~StreetWaySource() = default;
    // True when the component runs without its street data.
    [[nodiscard]] virtual bool switched_off() const = 0;
    [[nodiscard]] virtual bool holds_way(int64_t way) const = 0;
    // The way's map tags (only asked for a way it holds).
    [[nodiscard]] virtual engine::io::Json tags_of(int64_t way) const = 0;
};

enum class CycleFacility { NONE, LANE, TRACK };

// A street's cross-section. Sides are 0 for the left and 1 for the right of the way's drawing
// direction.
struct LaneProfile {
    double width = 0.0;                    // m, the whole carriageway
    bool oneway = false;
    std::array<double, 2> reserved{};      // m on each side kept from general traffic (bus, cycle lanes)
    double general_width = 0.0;            // m, all general traffic lanes together
    int lanes = 1;                         // general traffic lanes
    std::array<int, 2> bus_lanes{};        // bus lanes on each side
    std::array<bool, 2> cycle_lane{};      // a cycle lane (not a track) on each side
};

class StreetTags {
public:
    static constexpr double BUS_LANE_WIDTH = 3.0;    // m
    static constexpr double CYCLE_LANE_WIDTH = 1.5;  // m

    // The way's tags; empty when no source holds it or the street data is off.
    [[nodiscard]] static engine::io::Json tags_of(int64_t way);
    // The cycle facility on the right (+1) or the left (-1) of the way's drawing direction.
    [[nodiscard]] static CycleFacility cycle_facility(const engine::io::Json& tags, int side);
    // The cross-section from the tags and the cycle facilities of both sides.
    [[nodiscard]] static LaneProfile profile(const engine::io::Json& tags);

    static void set_source(std::shared_ptr<const StreetWaySource> source);
    [[nodiscard]] static std::shared_ptr<const StreetWaySource> source();
    // Forgets the source (tests).
    static void clear();
};

}  // namespace game
