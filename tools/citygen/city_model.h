#pragma once
// The whole demo city in map metres, as the layout phases build it, and the context they
// share: the water raster, the terrain and the indexes that keep features apart.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/citygen/geometry.h"
#include "tools/citygen/nantes_map.h"
#include "tools/citygen/road_network.h"
#include "tools/citygen/spatial_index.h"
#include "tools/citygen/terrain.h"
#include "tools/citygen/map_format.h"
#include "tools/citygen/water_raster.h"
#include "tools/citygen/shore_fit.h"
#include "engine/core/rng.h"

namespace citygen {

struct OldTown;

// Inclusive rectangle of zoom-16 tiles.
struct Zone {
    int min_x = 0, min_y = 0, max_x = -1, max_y = -1;
    [[nodiscard]] bool has(int x, int y) const { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; }
    [[nodiscard]] int count() const { return (max_x - min_x + 1) * (max_y - min_y + 1); }
};

struct Road {
    TileRoad info;       // attributes; info.points stays empty
    Polyline line;
    bool trees = false;  // tree alignments along both sides
    bool bus = false;    // beyond the network, a real bus line runs along it
};

struct Building {
    TileBuilding info;  // attributes; info.rings stays empty
    std::vector<Ring> rings;
};

struct Area {
    TileArea info;
    std::vector<Ring> rings;
    double tree_spacing = 0.0;  // m
};

struct WaterPiece {
    std::size_t body = 0;  // index into CityModel::bodies
    Ring ring;
};

struct Tree {
    Vec2 pos;
    std::uint8_t species = 7;
    float height = 10.0F;        // m
    float crown_radius = 3.0F;   // m
};

struct Pitch {
    TilePitch info;
    Ring ring;
};

struct Ramp {
    Vec2 start, end;     // map metres: at the deck end, and inland
    double half_width = 0.0;
    double z = 0.0;      // m at the start
    double z_end = 0.0;  // m at the end
};

struct Deck {
    BridgeDef def;
    Vec2 a, b;
    Ring outline;
    std::vector<std::pair<double, double>> profile;  // (m along the axis, world height)
    std::vector<Ramp> ramps;
};

// A street furniture item: its kind code, foot and heading (degrees clockwise from north that
// the model's -z axis points).
struct StreetItem {
    std::uint64_t id = 0;  // stable element number
    FurnitureKind kind = FurnitureKind::bench;
    Vec2 pos;
    double heading = 0.0;
};

struct CityModel {
    Zone zone;
    std::uint64_t seed = 0;
    Banks banks;                       // the Loire's banks as the water was drawn
    std::vector<WaterBodyDef> bodies;
    std::vector<WaterPiece> water;
    std::vector<Road> roads;
    std::vector<Building> buildings;
    std::vector<Area> areas;
    std::vector<Tree> trees;
    std::vector<Pitch> pitches;
    std::vector<Deck> decks;
    std::vector<UnderpassDef> underpasses;
    std::vector<StreetItem> furniture;  // laid last, over everything above
};

// What the layout phases consult while they place things.
class LayoutContext {
public:
    LayoutContext(const WaterRaster& water_raster, const Terrain& ground) : water(water_raster), terrain(ground) {}

    // No water within `margin` metres (landmark basins do not count).
    [[nodiscard]] bool dry(Vec2 p, double margin) const;
    // A building may stand on every point of the ring.
    [[nodiscard]] bool plot_free(const Ring& ring) const;
    // A street of the grid may pass at p.
    [[nodiscard]] bool street_free(Vec2 p) const;
    [[nodiscard]] bool near_clear_point(Vec2 p, double margin) const;
    // A road `half` metres wide may pass at p without touching a landmark or a building.
    [[nodiscard]] bool band_free(Vec2 p, double half) const;

    const WaterRaster& water;
    const Terrain& terrain;
    SegmentIndex roads{32.0};   // every road centre line with its half width
    RingIndex landmarks{32.0};  // landmark footprints
    RingIndex barriers{32.0};   // parks, gardens, railways, underpass works: no street, no building
    RingIndex plazas{32.0};     // squares and car parks: no building, no grid street
    RingIndex built{32.0};      // every building footprint, once placed
    std::vector<std::pair<Vec2, double>> clear;  // points kept free of buildings, with radius
    Rect surveyed;                         // the quarter whose buildings are all real: no plot is laid there
    std::set<std::string> surveyed_streets;  // the names of its real streets
};

// Adds a road, cut where `ok` refuses a point (sampled every 3 m); pieces shorter than
// `min_piece` metres are dropped. Each piece gets its own id from `next_id`.
template <class Ok>
void add_road_pieces(CityModel& city, LayoutContext& ctx, const Road& proto, const Polyline& line,
                     double min_piece, std::uint64_t& next_id, Ok ok);

// The layout phases, in the order the generator runs them.
void lay_water(CityModel& city);
// The network's streets over the zone; the Loire bridges' streets ride on their decks.
void lay_network(CityModel& city, LayoutContext& ctx, const RoadNetwork& net, const std::vector<NetworkBridge>& bridges);
// Landmarks, squares and parks, each moved off the streets already laid if one runs through it.
void lay_landmarks_and_areas(CityModel& city, LayoutContext& ctx);
// The old town's real buildings, squares and walks (after the landmarks, which keep their sites).
void lay_old_town(CityModel& city, LayoutContext& ctx, const OldTown& town, const RoadNetwork& net);
void lay_bridges_and_underpasses(CityModel& city, LayoutContext& ctx, const RoadNetwork& net,
                                 const std::vector<NetworkBridge>& bridges);
// The hand-placed streets and quays, where the network has none.
void lay_streets(CityModel& city, LayoutContext& ctx, const RoadNetwork& net);
// A street name as compared between sources: letters in lower case, hyphens, apostrophes and
// runs of spaces as one space ("Rue Jean-Jacques-Rousseau" is "Rue Jean Jacques Rousseau").
[[nodiscard]] std::string street_name_key(std::string_view name);
// Takes its name from every generated road (not a way of the network or of the old town's
// survey) that bears the name of a real street and strays farther than ASTRAY_NAME from it: a
// real name is worn only along its real street.
inline constexpr double ASTRAY_NAME = 50.0;  // m
void clear_astray_names(CityModel& city, const RoadNetwork& net, const OldTown& town);
// Returns the courtyards left inside the blocks (for the trees).
[[nodiscard]] std::vector<Ring> lay_districts(CityModel& city, LayoutContext& ctx, const RoadNetwork& net, int threads);
// Roads of the generated districts joined to the network's dead ends at its edge.
void join_network_edge(CityModel& city, LayoutContext& ctx, const RoadNetwork& net);
// Buildings along the streets of the network's cover.
void lay_frontages(CityModel& city, LayoutContext& ctx, const RoadNetwork& net);
void lay_dressing(CityModel& city, LayoutContext& ctx, const std::vector<Ring>& courtyards);

// The district a point belongs to (its rectangle and its land), nullptr outside every one.
[[nodiscard]] const DistrictDef* district_at(const std::vector<DistrictDef>& defs, Vec2 p);
// What a plot of a district becomes: its kind, levels, heights and roof.
void dress_building(TileBuilding& b, const DistrictDef& d, engine::Rng& rng);
// The parts of that rule: storeys of a district's buildings of a kind (drawn), the wall height
// of `levels` storeys by the building's kind, and a roof (drawn).
[[nodiscard]] int draw_levels(BuildingKind kind, const DistrictDef& d, engine::Rng& rng);
void set_storeys(TileBuilding& b, int levels);
void draw_roof(TileBuilding& b, const DistrictDef& d, engine::Rng& rng);

// Shared by the phases: a road's sampled pieces.
[[nodiscard]] std::vector<Polyline> cut_line(const Polyline& samples, const std::vector<bool>& keep,
                                             double min_piece);
[[nodiscard]] Polyline resample(const Polyline& line, double step);
void register_road(CityModel& city, LayoutContext& ctx, Road road);

template <class Ok>
void add_road_pieces(CityModel& city, LayoutContext& ctx, const Road& proto, const Polyline& line,
                     double min_piece, std::uint64_t& next_id, Ok ok) {
    const Polyline samples = resample(line, 3.0);
    std::vector<bool> keep(samples.size());
    const double half = 0.5 * proto.info.width;
    for (std::size_t i = 0; i < samples.size(); ++i) keep[i] = ok(samples[i]) && ctx.band_free(samples[i], half);
    for (Polyline& piece : cut_line(samples, keep, min_piece)) {
        Road r = proto;
        r.info.id = next_id++;
        r.line = std::move(piece);
        register_road(city, ctx, std::move(r));
    }
}

}  // namespace citygen

namespace citygen {
// The ground raised over each underpass, known before the terrain is made.
[[nodiscard]] std::vector<Mound> underpass_mounds();
}  // namespace citygen
