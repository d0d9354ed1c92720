#pragma once
// The street furniture items the prepared tiles carry: a pole and a shelter at each TAN stop,
// a row of bike stands at each Bicloo station, and along the pavements and across the squares
// the benches, litter bins, bollards, poster panels, Morris columns, fire hydrants and street
// cabinets of a city street. Every item stands off the roads (walks included: the game pushes
// furniture off any road's width), clear of the tram and rail tracks, off the walls, the parked cars, the water, the pitches, the
// trees and the lamps, and clear of the items laid before it. The choices are drawn from a
// hash of the street and the place along it, so the same city gives the same items.

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/citygen/city_model.h"

namespace citygen {

inline constexpr std::uint64_t STREET_ITEM_ID_BASE = 7000000000ULL;  // the first item's id, then one by one in laying order
inline constexpr double STOP_SHELTER_SHIFT = 2.8;  // m along the kerb from a stop's pole to its shelter
// m from a track's centre line to an item's footprint: half a tram's (2.4 m) or a train's
// (2.9 m) width and half a metre more.
inline constexpr double TRAM_TRACK_CLEAR = 1.7;
inline constexpr double RAIL_TRACK_CLEAR = 2.0;

// Half extents of an item's footprint, along its own x (length) and z (depth), in metres.
struct ItemExtent {
    double half_length = 0.0;
    double half_depth = 0.0;
};
[[nodiscard]] ItemExtent item_extent(FurnitureKind kind);

// The items of the zone, in laying order: stops, bike stands, streets, squares. Nullopt with a
// warning when a source table is unreadable.
[[nodiscard]] std::optional<std::vector<StreetItem>> lay_street_furniture(const CityModel& city, const WaterRaster& water);

}  // namespace citygen
