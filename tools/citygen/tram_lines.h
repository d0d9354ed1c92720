#pragma once
// The real tram lines of Nantes (TAN lines 1, 2 and 3, each direction's main variant), read
// from the generator's source data, and the tram line file the game reads, written from them:
// the stop-to-stop path with every corner rounded by an arc that passes through its stop, a
// platform beside the track at every stop, grass beds where the survey of the old town has
// grass under the track, and bridge runs where a line crosses the Loire on a deck.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json_file.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/geometry.h"
#include "tools/citygen/old_town.h"

namespace citygen {

inline constexpr const char* TRAM_LINES_FILE = "tram/tram_lines.json";

// TAN's daytime weekday interval between two trams of a line, in seconds, by ref: line 1 every
// 4 minutes, lines 2 and 3 every 5. Written under "headways" in the tram line file, from which
// the game spreads its trams.
struct TramHeadway {
    const char* ref;
    double seconds;
};
inline constexpr TramHeadway TRAM_HEADWAYS[] = {{"1", 240.0}, {"2", 300.0}, {"3", 300.0}};

struct TramStopPoint {
    std::string name;  // the stop area's name ("Commerce")
    LonLat pos;        // the stop point the line serves in this direction
};

// One direction of a line, its stops in running order.
struct TramRoute {
    std::string ref;     // "1"
    std::string colour;  // "#007a45"
    int direction = 0;   // 0 or 1
    std::vector<TramStopPoint> stops;
};

// A line's rounded path in map metres and the index of the path point standing at each of the
// vertices it was rounded from.
struct TramTrack {
    Polyline points;
    std::vector<std::size_t> vertex_points;
    std::vector<std::size_t> stop_vertices;  // the vertex of each stop, when laid for a route
};

// m from TAN's stop-to-stop line to a direction's track, on its right: a street's two tracks
// lie 3.3 m apart.
inline constexpr double TRAM_TRACK_SIDE = 1.65;
// Corner arcs of the stop-to-stop line: their radius (the track on the inside of a turn still
// turns on 26 m), and the longest step between two points on an arc.
inline constexpr double TRAM_CURVE_RADIUS = 26.0 + TRAM_TRACK_SIDE;  // m
inline constexpr double TRAM_ARC_STEP = 2.0;       // m

// Lines that serve the same stops one after the other run there on one track, but each line's
// corners are rounded for its own legs, so their tracks come out a metre or so apart, closer than
// a tram is wide: the game would take every such stretch for a junction, one tram at a time. A
// point of a line that lies closer than SAME_TRACK to a line laid before it, running its way
// (directions within SHARE_ALIGN), is moved onto that track, tapering in and out over
// SHARE_TAPER from where the two come that close.
inline constexpr double SAME_TRACK = 2.4;    // m, a tram's width
inline constexpr double SHARE_ALIGN = 0.9;   // cosine
inline constexpr double SHARE_TAPER = 20.0;  // m
void share_track(Polyline& points, const std::vector<Polyline>& earlier);

// Parses the routes table (one header line; rows in route and stop order); nullopt with a
// warning when the header is not the expected one or a row is unreadable.
[[nodiscard]] std::optional<std::vector<TramRoute>> parse_tram_routes(std::string_view text);
// The table that ships with the generator.
[[nodiscard]] std::optional<std::vector<TramRoute>> read_tram_routes();

// The path through the vertices with every corner rounded: each corner point is moved out
// along its bisector so that an arc of `radius` tangent to both legs passes through the vertex.
[[nodiscard]] TramTrack round_corners(const Polyline& vertices, double radius = TRAM_CURVE_RADIUS,
                                      double arc_step = TRAM_ARC_STEP);

// Each direction's track in map metres, for the routes of at least two stops, in route order:
// its rounded path moved to the right of TAN's line, onto the track of a line laid before it
// where the two share their stops.
[[nodiscard]] std::vector<TramTrack> tram_tracks(const std::vector<TramRoute>& routes, const CityModel& city,
                                                 const WaterRaster& water);

// The tram line file's document for the routes laid on the city.
[[nodiscard]] engine::io::Json tram_lines_json(const std::vector<TramRoute>& routes, const CityModel& city,
                                               const WaterRaster& water, const OldTown& town);

[[nodiscard]] bool write_tram_lines(const CityModel& city, const WaterRaster& water, const OldTown& town,
                                    const std::filesystem::path& data_dir);

}  // namespace citygen
