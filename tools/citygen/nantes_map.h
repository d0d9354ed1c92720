#pragma once
// The hand-placed geography of central Nantes, in longitude and latitude: the Loire's banks
// and the Île de Nantes, the other waters, bridges, underpasses, named streets, squares and
// parks, landmark buildings, named pitches and the districts whose street grids and building
// plots the generator lays out. Positions follow the real city to within a few tens of metres.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/citygen/geometry.h"
#include "tools/citygen/map_format.h"

namespace citygen {

enum class Region : std::uint8_t { north, island, south };

struct WaterBodyDef {
    std::string id;                               // "relation/..." or "way/..."
    std::string name;                             // "La Loire"
    std::string kind;                             // "river", "canal", "moat", "basin"
    double level = 3.0;                           // m, world height of the surface
    double depth = 1.0;                           // m
    bool dry = false;                             // wading sounds as paving
    bool landmark = false;                        // drawn by its own landmark, not by the tiles
    std::vector<std::vector<LonLat>> polygons;    // simple outer rings
    std::vector<std::vector<std::vector<LonLat>>> holes;  // per polygon, its islands
};

struct StreetDef {
    std::string name;
    RoadKind kind = RoadKind::residential;
    double width = 7.0;          // m
    std::uint8_t lanes = 2;      // both directions
    std::int8_t oneway = 0;      // as in TileRoad
    std::uint8_t maxspeed = 50;  // km/h
    bool trees = false;          // plane or lime alignments on both sides
    std::vector<LonLat> points;
};

struct BridgeDef {
    std::string id;        // "way/..."
    std::string name;
    std::string wikidata;  // "" when unknown
    std::string kind;      // "road", "rail", "foot"
    LonLat a;              // axis start (north or west bank)
    LonLat b;              // axis end
    double width = 20.0;   // m
    double mid = 10.0;     // m, world height of the running surface at mid-span
    double lift = 0.15;    // m, height of the deck ends above the ground
    double ramp = 0.0;     // m, length of the approach ramps (0: none)
    int layer = 0;         // stacking level where decks overlap
};

struct UnderpassDef {
    std::uint64_t way = 0;
    std::string name;
    std::string highway;        // the road's "highway" value
    std::vector<LonLat> axis;   // through the underpass and its approaches
    int covered_from = 1;       // axis index of the first covered point
    int covered_to = 2;         // axis index of the last covered point
    double mound = 3.5;         // m, rise of the ground over the covered stretch
    double width = 9.0;         // m, carriageway
};

struct AreaDef {
    std::string name;
    AreaKind kind = AreaKind::park;
    std::vector<LonLat> ring;
    double tree_spacing = 0.0;  // m between park trees (0: none)
};

struct LandmarkDef {
    std::string name;
    BuildingKind kind = BuildingKind::civic;
    int levels = 3;
    double height = 12.0;       // m, top of the walls
    double roof_height = 0.0;   // m
    RoofShape roof = RoofShape::flat;
    double min_height = 0.0;    // m, for raised parts (footbridges)
    std::vector<LonLat> ring;
    std::vector<LonLat> hole;   // courtyard, may be empty
    // The game stands a landmark model here and leaves out the block whose middle falls in its
    // footprint: the block keeps its place, or it would stand beside the model as a building.
    bool under_model = false;
};

struct PitchDef {
    std::uint64_t id = 0;
    std::string name;
    std::string sport;
    std::string surface;
    LonLat centre;
    double length = 28.0;   // m
    double width = 15.0;    // m
    double bearing = 0.0;   // degrees clockwise from north of the long side
    std::uint8_t flags = 0;
};

// A district lays a street grid over its rectangle, on land of its region, and cuts the
// blocks into building plots.
struct DistrictDef {
    std::string name;
    Region region = Region::north;
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;  // degrees
    double bearing = 0.0;        // degrees, orientation of the grid
    double block = 80.0;         // m, street spacing
    RoadKind street = RoadKind::residential;
    double street_width = 7.0;   // m
    int levels_min = 2, levels_max = 5;
    double frontage_min = 7.0, frontage_max = 12.0;  // m
    double depth_min = 10.0, depth_max = 15.0;       // m
    BuildingKind main_kind = BuildingKind::apartments;
    BuildingKind other_kind = BuildingKind::retail;
    double other_share = 0.15;   // share of plots of the other kind
    bool old_town = true;        // slate mansards and gables rather than flat roofs
};

// Points that must stay clear of buildings (teleport landings, viewpoints on the ground).
struct ClearPoint {
    LonLat at;
    double radius = 8.0;  // m
};

// The banks, west to east (longitudes increasing), as placed by hand.
[[nodiscard]] const std::vector<LonLat>& north_bank();
[[nodiscard]] const std::vector<LonLat>& island_north_shore();
[[nodiscard]] const std::vector<LonLat>& island_south_shore();
[[nodiscard]] const std::vector<LonLat>& south_bank();

// The Loire's four banks, west to east.
struct Banks {
    std::vector<LonLat> north, island_north, island_south, south;
};
[[nodiscard]] Banks hand_banks();

class ShoreFit;
// The waters, their shores fitted to the roads.
[[nodiscard]] std::vector<WaterBodyDef> water_bodies(const ShoreFit& fit);
[[nodiscard]] std::vector<StreetDef> named_streets();
// Roads beyond the network that real bus lines run along, laid as the other streets.
[[nodiscard]] std::vector<StreetDef> bus_streets();
[[nodiscard]] std::vector<BridgeDef> bridges();
[[nodiscard]] std::vector<UnderpassDef> underpasses();
[[nodiscard]] std::vector<AreaDef> areas();
[[nodiscard]] std::vector<LandmarkDef> landmarks();
[[nodiscard]] std::vector<PitchDef> named_pitches();
[[nodiscard]] std::vector<DistrictDef> districts();
[[nodiscard]] std::vector<ClearPoint> clear_points();
// Street names for the generated grid streets.
[[nodiscard]] const std::vector<std::string>& street_names();
// The quay's name at a longitude along one of the four banks (0 north bank, 1 island north,
// 2 island south, 3 south bank).
[[nodiscard]] std::string quay_name(int bank, double lon);

// Helpers that build outlines in degrees from metres.
[[nodiscard]] std::vector<LonLat> rect_around(LonLat centre, double length, double width, double bearing);
[[nodiscard]] std::vector<LonLat> circle_around(LonLat centre, double radius, int sides);

}  // namespace citygen

namespace citygen {

// Which land a point belongs to: north of the north bank, on the island, or south of the
// south bank (water points answer the region of the nearest bank's land by the same rules).
[[nodiscard]] Region region_of(LonLat p);
// Latitude of a bank at a longitude (its ends extended flat).
[[nodiscard]] double bank_lat(const std::vector<LonLat>& bank, double lon);

}  // namespace citygen
