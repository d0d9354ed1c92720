#pragma once
// What one prepared map tile holds, as the map streaming component receives it. Positions are
// tile-local metres: x east and z south from the tile's north-west corner (world position =
// tile origin + local). Heights are metres above the ground the building or road stands on.

#include <cstdint>
#include <string>
#include <vector>

namespace engine::map {

struct TilePoint {
    float x = 0.0F;  // metres east of the tile's north-west corner
    float z = 0.0F;  // metres south of the tile's north-west corner
};

using TileRing = std::vector<TilePoint>;  // a closed outline, first point not repeated

// Building kind codes. The building rules read 1 (house), 3 (modern from five levels) and 4
// (industrial); the others keep the map's distinctions for the component's own use.
enum class BuildingKind : std::uint8_t {
    generic = 0, house = 1, apartments = 2, commercial = 3, industrial = 4, church = 5,
    civic = 6, retail = 7, monument = 8, roof = 9, station = 10,
};

// Roof shapes, as the map's "roof:shape" values.
enum class RoofShape : std::uint8_t { none = 0, flat = 1, gabled = 2, hipped = 3, mansard = 4, dome = 5 };

struct TileBuilding {
    std::uint64_t id = 0;                        // stable element number ("way/<id>")
    BuildingKind kind = BuildingKind::generic;   // see BuildingKind
    std::uint8_t levels = 0;                     // storeys above ground, 0 when unknown
    RoofShape roof_shape = RoofShape::none;      // roof form
    float height = 0.0F;                         // m, ground to the top of the walls
    float roof_height = 0.0F;                    // m, rise of the roof above the walls
    float min_height = 0.0F;                     // m, underside of a raised part (0: on the ground)
    std::string name;                            // "" for most buildings
    std::vector<TileRing> rings;                 // outer outline, then courtyards (windings: docs/tile_format.md)
};

// Ground cover kinds drawn by the ground layer.
enum class AreaKind : std::uint8_t {
    park = 0, grass = 1, pedestrian = 2, parking = 3, railway = 4, garden = 5, cemetery = 6,
    forest = 7, construction = 8,
};

struct TileArea {
    std::uint64_t id = 0;              // stable element number
    AreaKind kind = AreaKind::grass;   // see AreaKind
    std::string name;                  // "Place du Commerce", or ""
    std::vector<TileRing> rings;       // outer outline, then holes; clipped to the tile square
};

// Road classes, in the order of the map's "highway" values (see highway_tag).
enum class RoadKind : std::uint8_t {
    trunk = 0, primary = 1, secondary = 2, tertiary = 3, residential = 4, living_street = 5,
    service = 6, pedestrian = 7, footway = 8, cycleway = 9, path = 10, steps = 11, unclassified = 12,
};

// Road flag bits.
inline constexpr std::uint8_t ROAD_BRIDGE = 1U;          // on a bridge deck
inline constexpr std::uint8_t ROAD_TUNNEL = 2U;          // covered stretch of an underpass
inline constexpr std::uint8_t ROAD_SIDEWALK_LEFT = 4U;   // a sidewalk on the left of the direction of the points
inline constexpr std::uint8_t ROAD_SIDEWALK_RIGHT = 8U;  // a sidewalk on the right
inline constexpr std::uint8_t ROAD_LIT = 16U;            // street lamps along it

struct TileRoad {
    std::uint64_t id = 0;                  // stable way number, shared by the pieces of one way in several tiles
    RoadKind kind = RoadKind::residential; // see RoadKind
    float width = 0.0F;                    // m, carriageway width (path width for paths)
    std::uint8_t lanes = 0;                // lanes, both directions together; 0 for paths
    std::int8_t oneway = 0;                // 0 both ways, 1 along the points, -1 against them
    std::int8_t layer = 0;                 // stacking level: 1 on bridges, -1 in underpasses
    std::uint8_t flags = 0;                // ROAD_* bits
    std::uint8_t maxspeed = 0;             // km/h, 0 when unknown
    std::string name;                      // street name, or ""
    std::string surface;                   // "asphalt", "paving_stones", "sett", "compacted" ...
    std::vector<TilePoint> points;         // centre line, clipped to the tile square
};

struct TileWater {
    std::string body;     // id of its water body in data/hydro/water.json ("relation/1234")
    std::string kind;     // "river", "canal", "moat" ...
    float level = 0.0F;   // m, world height of the water surface
    float depth = 0.0F;   // m
    TileRing ring;        // the piece of the body inside the tile square
};

// Tree species codes: 0 plane, 1 lime, 2 magnolia, 3 maple, 4 oak, 5 horse chestnut,
// 6 conifer, 7 broadleaf; 9 liquidambar and 10 ginkgo. 8 is not used.
struct TileTree {
    TilePoint pos;               // trunk foot
    std::uint8_t species = 7;    // see above
    float height = 0.0F;         // m
    float crown_radius = 0.0F;   // m
};

inline constexpr std::uint8_t PITCH_LIT = 1U;   // floodlit
inline constexpr std::uint8_t PITCH_BOWL = 2U;  // a skatepark with a bowl

struct TilePitch {
    std::uint64_t id = 0;          // stable element number (the key of data/skateparks.json)
    std::string sport;             // the map's "sport" value: "basketball", "soccer", "tennis", "table_tennis", "skateboard", "multi", "boules" ...
    std::uint8_t flags = 0;        // PITCH_* bits
    std::string name;              // "" for most pitches
    std::string surface;           // "asphalt", "artificial_turf", "clay", "concrete" ...
    TileRing points;               // outline
};

// Street furniture kinds: the kinds of item the furniture layer dresses a street with, each
// taking one of its models.
enum class FurnitureKind : std::uint8_t {
    bench = 0, litter_bin = 1, bicycle_parking = 2, bollard = 3, fire_hydrant = 4, street_cabinet = 5,
    advertising_column = 6, poster_panel = 7, clock = 8, shelter = 9, bus_stop = 10,
};
inline constexpr std::uint8_t FURNITURE_KIND_COUNT = 11;

struct TileFurniture {
    std::uint64_t id = 0;                          // stable element number ("node/<id>")
    FurnitureKind kind = FurnitureKind::bench;     // see FurnitureKind
    TilePoint pos;                                 // foot
    float heading = 0.0F;                          // degrees clockwise from north, [0, 360)
};

struct TileData {
    int zoom = 16;                          // Web-Mercator zoom
    int x = 0;                              // tile column, growing eastward
    int y = 0;                              // tile row, growing southward
    float tile_size = 0.0F;                 // m, edge of the tile square
    std::vector<TileBuilding> buildings;    // by the tile that holds their centre; outlines may reach past the edge
    std::vector<TileArea> areas;            // ground covers, clipped to the square
    std::vector<TileRoad> roads;            // clipped to the square
    std::vector<TileWater> water;           // clipped to the square
    std::vector<TileTree> trees;            // inside the square
    std::vector<TilePitch> pitches;         // by the tile that holds their centre
    std::vector<TileFurniture> furniture;   // inside the square; none in tiles of the first version
};

// The map's "highway" text of a road class ("primary", "footway" ...).
[[nodiscard]] const char* highway_tag(RoadKind kind);

}  // namespace engine::map
