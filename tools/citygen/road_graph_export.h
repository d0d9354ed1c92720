#pragma once
// The road graph files of the demo city, made from its own drivable roads: "roads/traffic.json"
// (junction nodes and one row per stretch of road between two junctions, both directions
// together) and "roads/streets.json" (the street name of every drivable map way and of every
// named walk).

#include <filesystem>

#include "engine/io/json_file.h"
#include "tools/citygen/city_model.h"

namespace citygen {

struct RoadGraphFiles {
    engine::io::Json traffic;  // {"nodes", "edges"}
    engine::io::Json streets;  // {"names", "roads"}
};

// The lanes a street is driven in, both ways together and its bus lanes included, as the graph
// lays them before a one-way street no car can enter is opened both ways.
[[nodiscard]] int driven_lanes(const TileRoad& info);
// A one-way "Rond-Point", or a closed one-way loop, is a roundabout ring.
[[nodiscard]] bool is_ring(const Road& r);

// Roads meeting at a shared point, or crossing at the same level, meet at a junction; a
// bridge or an underpass passes over or under without one.

[[nodiscard]] RoadGraphFiles make_road_graph(const CityModel& city);
[[nodiscard]] bool write_road_graph(const CityModel& city, const std::filesystem::path& dir);

}  // namespace citygen
