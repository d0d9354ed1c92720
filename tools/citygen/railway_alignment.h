#pragma once
// Where the railway runs through the demo city. The open data of Nantes has no railway, so the
// line is placed by hand on the city's own rail decks and railway grounds: the main line along
// the station's tracks (east toward Angers, west toward Saint-Nazaire in the Chantenay tunnel)
// and the line south over the Pont Résal, the Mangin viaduct and the Pirmil rail bridge to
// Rezé - Pont-Rousseau. Nothing is built on the railway's corridor; the train network file
// lays its tracks on the same axes.

#include <string>
#include <vector>

#include "tools/citygen/city_model.h"
#include "tools/citygen/geometry.h"

namespace citygen {

// Corners of the railway are arcs of this radius (smaller where a leg is too short for it).
inline constexpr double RAIL_CURVE_RADIUS = 150.0;  // m
inline constexpr double RAIL_STEP = 5.0;            // m, longest piece of the axes
// Half the width of the railway's corridor.
inline constexpr double RAIL_GROUNDS_HALF_WIDTH = 8.0;  // m

namespace rail {
// The station's tracks run along the railway grounds of the demo city, a little north of east.
[[nodiscard]] inline LonLat on_station(double lon) { return {lon, 47.2169 + 0.0237 * (lon + 1.5215)}; }

inline const LonLat NANTES = on_station(-1.5425);  // the platforms between the station's two halls
inline const LonLat PONT_ROUSSEAU{-1.5494, 47.1932};
inline const LonLat CHANTENAY{-1.5935, 47.1979};
inline const LonLat STATION_TRAINS = on_station(-1.5415);  // the head end of trains leaving Nantes westward
// The tunnel opens inside the station's grounds, under the canal Saint-Félix.
inline const LonLat TUNNEL_EAST = on_station(-1.5448);
inline const LonLat TUNNEL_WEST{-1.5905, 47.1995};
// The two rail decks of the line south, as the bridges of the city lay them.
inline const LonLat RESAL_NORTH{-1.5460, 47.2100}, RESAL_SOUTH{-1.5456, 47.2071};
inline const LonLat PIRMIL_NORTH{-1.5462, 47.2005}, PIRMIL_SOUTH{-1.5465, 47.1974};
}  // namespace rail

// The polyline through the vertices with every corner replaced by a tangent arc of `radius`
// (smaller where a leg is too short for it), legs and arcs cut into pieces of at most `step`.
[[nodiscard]] Polyline fillet_corners(const Polyline& vertices, double radius, double step);

// The axes in map metres: the main line west to east, the line south from the station.
[[nodiscard]] Polyline main_line_axis();
[[nodiscard]] Polyline south_line_axis();

// Distance along a line of its point nearest p, and the stretch of a line between two distances.
[[nodiscard]] double distance_along(const Polyline& line, Vec2 p);
[[nodiscard]] Polyline line_piece(const Polyline& line, double from, double to);

// The railway's corridors in the open, off the station's grounds: the junction, the line south
// between its decks and the main line west of the tunnel, RAIL_GROUNDS_HALF_WIDTH either side.
[[nodiscard]] std::vector<Ring> railway_corridors();
// Takes the buildings and trees off the corridors, once the city is laid: the hand-placed
// railway grounds of the layout do not follow the whole line.
void clear_railway_corridors(CityModel& city);

}  // namespace citygen
