#pragma once
// The real road network of central Nantes (car and bus links from OpenStreetMap), read from
// the generator's source data and joined into streets: chains of links of one way between
// junctions, with the attributes the tiles carry.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/citygen/geometry.h"
#include "tools/citygen/map_format.h"

namespace citygen {

struct NetworkStreet {
    std::uint64_t way = 0;         // OpenStreetMap way id
    std::string name;              // "" when the way has none
    std::string highway;           // the road class as the network gives it ("primary_link", ...)
    RoadKind kind = RoadKind::residential;
    std::uint8_t lanes = 2;        // both directions
    std::int8_t oneway = 0;        // 1 when traffic runs only along the points
    std::uint8_t maxspeed = 50;    // km/h
    double width = 6.0;            // m, carriageway
    std::vector<LonLat> points;
    std::vector<std::uint64_t> nodes;  // OpenStreetMap node of each point
    // Whether the street is one of the bridges ("Pont ...").
    [[nodiscard]] bool bridge() const { return name.rfind("Pont ", 0) == 0; }
};

// One directed link of the network as the file gives it: traffic may run from `a` to `b`.
struct NetworkLink {
    std::uint64_t from = 0, to = 0;  // OpenStreetMap nodes
    LonLat a, b;
    std::uint64_t way = 0;
    bool bus = false;       // open to buses
    bool bus_only = false;  // open to buses and public transport only: a bus lane or a busway
};

struct RoadNetwork {
    std::vector<NetworkStreet> streets;
    std::vector<NetworkLink> directed;  // every link read, in file order
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;  // degrees, the ground it covers
    std::size_t links = 0;                                     // directed links read

    // Whether the network covers the point (it holds every car road there).
    [[nodiscard]] bool covers(LonLat p) const {
        return p.lon >= west && p.lon <= east && p.lat >= south && p.lat <= north;
    }
};

// The network file that ships with the generator.
[[nodiscard]] std::filesystem::path default_network_path();

// Parses the tab-separated links (one header line); nullopt with a warning when the header
// or every line is unreadable. Damaged lines are skipped with one warning.
[[nodiscard]] std::optional<RoadNetwork> parse_road_network(std::string_view text);
// Reads a zstd-compressed network file.
[[nodiscard]] std::optional<RoadNetwork> read_road_network(const std::filesystem::path& path);

// Kind, lane width and carriageway of a road class.
[[nodiscard]] RoadKind kind_of_highway(std::string_view highway);
[[nodiscard]] double carriageway_width(RoadKind kind, int lanes, bool oneway);

}  // namespace citygen
