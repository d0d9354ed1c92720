// The demo city's street dressing, read back from the generated files: the lamps, trees, stops
// and bike stands of the furniture sets against the tiles' roads and buildings and the real TAN
// and Bicloo points, the moored boats against the water and the boat viewpoints, and the
// furniture, lamp, tree and boat models against the names their catalogues look up.

#include <cmath>
#include <numbers>

#include "tests/tools/citygen/generated_city_fixture.h"

#include "tests/tools/citygen/model_parts.h"
#include "tools/citygen/boat_moorings.h"
#include "tools/citygen/furniture_export.h"
#include "tools/citygen/furniture_models.h"
#include "tools/citygen/parking_export.h"
#include "tools/citygen/street_clearance.h"
#include "tools/citygen/street_furniture.h"
#include "tools/citygen/stop_names.h"
#include "tools/citygen/train_network.h"
#include "tools/citygen/transit_table.h"
#include "tools/citygen/tree_models.h"

namespace citygen {
namespace {

using engine::map::RoadKind;

// A furniture set file: its field columns by name and its records.
struct SetFile {
    // When either key is absent `records` stays null, so size() is 0 and a caller's size check
    // fails instead of a read. `records` points into this object's own `doc`: a copied SetFile
    // would still point into the original, so keep it in place while it is read.
    SetFile(const fs::path& file, const char* kind) : doc(read(file)) {
        if (!doc.contains("fields") || !doc.contains(kind)) return;
        // Maps a field's name to its place in a record: for fields lon, lat, model,
        // column["model"] is 2. Records are bare arrays, so a reordered file still reads correctly
        // through at().
        for (std::size_t i = 0; i < doc["fields"].size(); ++i) column[doc["fields"][i].get<std::string>()] = i;
        records = &doc[kind];
    }
    [[nodiscard]] std::size_t size() const { return records ? records->size() : 0; }
    // An unknown field throws from column.at, and the index is not checked; callers loop up to
    // size().
    [[nodiscard]] const Json& at(std::size_t i, const std::string& field) const { return (*records)[i][column.at(field)]; }
    // Unlike at(), this takes the first two columns as longitude and latitude whatever the field
    // list says, so they must stay first.
    [[nodiscard]] LonLat pos(std::size_t i) const { return {(*records)[i][0].get<double>(), (*records)[i][1].get<double>()}; }
    Json doc;
    std::map<std::string, std::size_t> column;
    const Json* records = nullptr;
};

// Any kind not named here counts as a carriageway in carriageways(), service roads included; a new
// walking kind has to be added or lamps and stands on it would be reported as standing in a lane.
bool walkway(RoadKind k) {
    return k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::path || k == RoadKind::cycleway || k == RoadKind::steps;
}

// The bands of the tile roads on the ground (no bridge deck, no tunnel) that `keep` accepts.
template <class Keep>
SegmentIndex ground_roads(const City& city, Keep keep) {
    SegmentIndex index(16.0);
    city.for_each_road([&](const TileRoad& r, const Polyline& line) {
        // Either flag is enough to drop a road. An item under a deck or above a tunnel shares its
        // plan position without touching it, so such roads would give false hits.
        if (r.layer != 0 || (r.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0 || !keep(r)) return;
        // Half the width goes in with each segment, so the tests read a clearance as the distance
        // from the road's edge and a negative one as inside the band: 2 m from the axis of a 6 m
        // road is 1 m inside. A line of one point adds nothing.
        for (std::size_t i = 1; i < line.size(); ++i) index.add(line[i - 1], line[i], 0.5 * r.width, 0);
    });
    return index;
}

SegmentIndex carriageways(const City& city) {
    return ground_roads(city, [](const TileRoad& r) { return !walkway(r.kind); });
}

// Stops farther than 12 m inside the zone's edge: the tiles hold every road around them.
bool well_inside(const City& city, LonLat p) {
    const Vec2 m = to_map(p);
    // Tests two opposite corners of a 24 m square round the point, which settles it for a zone
    // that is a box along the map axes. The 12 m matches the distance the tests hand to
    // clearance(), so keep the two together.
    return city.in_zone(to_lonlat(m + Vec2{-12.0, -12.0})) && city.in_zone(to_lonlat(m + Vec2{12.0, 12.0}));
}

// Checks the set both ways: each lamp against the roads and buildings, then each lit street for a
// lamp near it. Faults are counted in the loop and asserted once at the end, so a bad set reports
// totals rather than thousands of failures.
TEST_F(GeneratedCity, StreetLampsStandBesideLitStreetsOffTheirCarriageway) {
    ASSERT_TRUE(ok_many);
    const SetFile lamps(many / STREET_LAMPS_FILE, "lamps");
    ASSERT_GT(lamps.size(), 5000U);
    // SetFile::at throws on a missing column, so the names are asserted before any record is read.
    for (const char* f : {"model", "height", "colour", "light", "heading", "heads"}) ASSERT_TRUE(lamps.column.count(f)) << f;
    const SegmentIndex cars = carriageways(*city);
    // Takes walks as well as streets, so a lamp on a lit footpath passes, while `cars` holds
    // streets whether lit or not.
    const SegmentIndex lit = ground_roads(*city, [](const TileRoad& r) { return (r.flags & ROAD_LIT) != 0; });
    std::size_t checked = 0, in_lane = 0, unlit = 0, in_building = 0, bad_values = 0;
    std::string first;
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        const LonLat g = lamps.pos(i);
        if (!city->in_zone(g)) {
            ++bad_values;  // the set covers the play zone only
            continue;
        }
        const int model = lamps.at(i, "model").get<int>(), colour = lamps.at(i, "colour").get<int>();
        const int light = lamps.at(i, "light").get<int>(), heads = lamps.at(i, "heads").get<int>();
        // The lower and upper bounds are all allowed values: model 0 to 13, colour 0 to 6, light 0
        // to 2, one or two heads. A lamp with a bad value still goes on to the placement checks.
        if (model < 0 || model > 13 || colour < 0 || colour > 6 || light < 0 || light > 2 || heads < 1 || heads > 2 ||
            lamps.at(i, "height").get<double>() <= 0.0) {
            ++bad_values;
        }
        // Near the zone's edge the street a lamp belongs to may not be in the tiles, so it would
        // wrongly count as unlit.
        if (!well_inside(*city, g)) continue;
        ++checked;
        const Vec2 p = to_map(g);
        // Positions are kept to about a centimetre.
        if (cars.clearance(p, 12.0) < -0.02 && in_lane++ == 0) first = engine::format("%.7f, %.7f", g.lon, g.lat);
        // A lamp may stand up to 1 m outside the band of a lit road; one inside a lit walk has a
        // negative clearance and passes too.
        if (lit.clearance(p, 12.0) > 1.0) ++unlit;
        if (city->in_building(g)) ++in_building;
    }
    // And the lit streets have their lamps: nearly every piece 60 m long or more.
    CellGrid grid(32.0);
    // Holds the lamps in the set's order, so the number filed in the grid is also the index into
    // `at`.
    std::vector<Vec2> at;
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        at.push_back(to_map(lamps.pos(i)));
        // A lamp is filed as a box of no size, so its position alone decides its cell.
        grid.add(Rect{at.back().x, at.back().z, at.back().x, at.back().z}, static_cast<int>(i));
    }
    std::size_t streets = 0, lamped = 0;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        // Only these streets owe a lamp: lit, on the ground, neither service road nor steps, and
        // at least 60 m long. Shorter pieces may fall between two lamps.
        if ((r.flags & ROAD_LIT) == 0 || r.layer != 0 || (r.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0 || r.kind == RoadKind::service ||
            r.kind == RoadKind::steps || polyline_length(line) < 60.0) {
            return;
        }
        ++streets;
        // Measured from the street's axis: a 6 m street accepts a lamp up to 3 + 1.5 = 4.5 m away.
        const double reach = 0.5 * r.width + 1.5;
        bool found = false;
        for (std::size_t k = 1; k < line.size() && !found; ++k) {
            // The grid only narrows the search. The segment's box is grown by the reach so lamps
            // in the next cell are seen, and the exact distance then rejects those that merely
            // share a cell. One lamp is enough for the whole line.
            found = grid.any_cell(bounds_of({line[k - 1], line[k]}).grown(reach), [&](const std::vector<int>& ids) {
                return std::any_of(ids.begin(), ids.end(), [&](int id) { return distance_to_segment(at[static_cast<std::size_t>(id)], line[k - 1], line[k]) <= reach; });
            });
        }
        lamped += found ? 1 : 0;
    });
    // Without this floor an empty road list would satisfy the share below, since 0 >= 0.
    EXPECT_GT(streets, 1000U);
    // Nine in ten in whole numbers, free of rounding: 950 of 1000 streets gives 9500 >= 9000.
    EXPECT_GE(lamped * 10, streets * 9) << lamped << " of " << streets;
    EXPECT_GT(checked, 5000U);
    EXPECT_EQ(bad_values, 0U);
    EXPECT_EQ(in_lane, 0U) << "the first: " << first;
    EXPECT_EQ(unlit, 0U);
    EXPECT_EQ(in_building, 0U);
}

// The set is matched to the tiles by number only; the positions, species and sizes are then
// checked on the set's own records.
TEST_F(GeneratedCity, TheTreeSetIsTheTilesTreesOffRoadsAndBuildings) {
    ASSERT_TRUE(ok_many);
    const SetFile trees(many / TREES_FILE, "trees");
    std::size_t tile_trees = 0;
    for (const auto& [key, tile] : city->tiles) tile_trees += tile.trees.size();
    ASSERT_GT(tile_trees, 1000U);
    EXPECT_EQ(trees.size(), tile_trees);
    // Takes every ground road, walks included, so a tree in the middle of a footpath counts as a
    // fault.
    const SegmentIndex roads = ground_roads(*city, [](const TileRoad&) { return true; });
    std::size_t on_road = 0, in_building = 0, bad_species = 0;
    std::string first;
    for (std::size_t i = 0; i < trees.size(); ++i) {
        const LonLat g = trees.pos(i);
        const int species = trees.at(i, "species").get<int>();
        // Species 8 is refused although it lies inside the range 0 to 10; height and crown must
        // both be above zero.
        if (species < 0 || species > 10 || species == 8 || trees.at(i, "height").get<double>() <= 0.0 ||
            trees.at(i, "crown").get<double>() <= 0.0) {
            ++bad_species;
        }
        // No centimetre of tolerance here, unlike the lamps, and no skip near the zone's edge: a
        // missing road there can only hide a fault, not make one.
        if (roads.clearance(to_map(g), 12.0) < 0.0) ++on_road;
        // The counter is raised only for a tree in a building, and equals 0 only at the first such
        // tree, so `first` keeps that one.
        if (city->in_building(g) && in_building++ == 0) first = engine::format("%.7f, %.7f", g.lon, g.lat);
    }
    EXPECT_EQ(bad_species, 0U);
    EXPECT_EQ(on_road, 0U);
    EXPECT_EQ(in_building, 0U) << "the first: " << first;
}

TEST_F(GeneratedCity, EveryTanStopPointOfTheZoneHasItsStopWithin10Metres) {
    ASSERT_TRUE(ok_many);
    const SetFile stops(many / TRANSIT_STOPS_FILE, "stops");
    ASSERT_GT(stops.size(), 100U);
    const auto trams = read_tram_routes();
    const auto buses = read_transit_routes();
    // Both tables are dereferenced below, so a failed read has to end the test here.
    ASSERT_TRUE(trams && buses);
    std::vector<std::pair<std::string, LonLat>> real;
    for (const TramRoute& r : *trams) {
        // Names are compared exactly, so tram names go through place_stop_name first, while the
        // bus table's names are taken as they are.
        for (const TramStopPoint& s : r.stops) real.emplace_back(place_stop_name(s.name), s.pos);
    }
    for (const TransitRoute& r : *buses) {
        for (const TransitStop& s : r.stops) real.emplace_back(s.name, s.pos);
    }
    // Name and distance must hold for the same stop: a nearer stop of another name does not count,
    // nor does one of the right name 11 m away. Scans the whole set for each call.
    const auto near_named = [&](const std::string& name, LonLat p) {
        for (std::size_t i = 0; i < stops.size(); ++i) {
            if (stops.at(i, "name") == name && metres(stops.pos(i), p) <= 10.0) return true;
        }
        return false;
    };
    std::size_t checked = 0;
    for (const auto& [name, pos] : real) {
        // Only the set's own zone is owed stops; `checked` then shows that the loop was not empty.
        if (!city->in_zone(pos)) continue;
        ++checked;
        EXPECT_TRUE(near_named(name, pos)) << name << " " << pos.lon << ", " << pos.lat;
    }
    EXPECT_GT(checked, 200U);
    // And no stop of the set stands away from a real point of its name.
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const std::string name = stops.at(i, "name");
        const std::string mode = stops.at(i, "mode");
        // `real` keeps the points outside the zone too, so a stop close to the edge may match a
        // point just beyond it.
        EXPECT_TRUE(std::any_of(real.begin(), real.end(), [&](const auto& r) { return r.first == name && metres(r.second, stops.pos(i)) <= 10.0; }))
            << name;
        EXPECT_TRUE(mode == "tram" || mode == "bus" || mode == "busway" || mode == "ferry") << mode;
    }
}

TEST_F(GeneratedCity, BikeStandsStandInRowsAtTheRealBiclooStations) {
    ASSERT_TRUE(ok_many);
    const auto stations = read_bike_stations();
    ASSERT_TRUE(stations);
    // An exact count, to be changed along with the station table.
    EXPECT_EQ(stations->size(), 104U);
    const SetFile stands(many / BIKE_STANDS_FILE, "stands");
    // The model is named once for the whole set, not in each record.
    EXPECT_EQ(stands.doc["model"], "bike_half_moon");
    std::size_t in_zone = 0, served = 0;
    for (const BikeStation& s : *stations) {
        if (!city->in_zone(s.pos)) continue;
        ++in_zone;
        std::size_t near = 0;
        for (std::size_t i = 0; i < stands.size(); ++i) {
            // A stand counts for every station within 15 m, so two close stations may share
            // stands.
            if (metres(stands.pos(i), s.pos) <= 15.0) ++near;
        }
        // A station is a row of several stands.
        if (near >= 3) ++served;
    }
    EXPECT_GT(in_zone, 80U);
    // One station in ten may go without its row: with 90 in the zone, 81 must be served.
    EXPECT_GE(served * 10, in_zone * 9) << served << " of " << in_zone;
    const SegmentIndex cars = carriageways(*city);
    // The second half looks at the stands alone: off the streets to within the 2 cm left by
    // rounded positions, and outside buildings. Walks are not in `cars`, so a stand may be on one.
    for (std::size_t i = 0; i < stands.size(); ++i) {
        const LonLat g = stands.pos(i);
        if (!well_inside(*city, g)) continue;
        EXPECT_GE(cars.clearance(to_map(g), 12.0), -0.02) << g.lon << ", " << g.lat;
        EXPECT_FALSE(city->in_building(g)) << g.lon << ", " << g.lat;
    }
}

// The tiles' street furniture as the game reads it: each item in map metres with its kind.
struct TileItem {
    engine::map::FurnitureKind kind;
    Vec2 pos;
    std::uint64_t id;
    double heading = 0.0;  // degrees clockwise from north
};

// The EXPECTs inside report to the calling test without stopping it, so each test that reads the
// items also checks their tile positions and kinds.
std::vector<TileItem> tile_items(const City& city, std::map<std::pair<int, int>, std::size_t>* per_tile = nullptr) {
    std::vector<TileItem> out;
    for (const auto& [key, tile] : city.tiles) {
        // Item positions are relative to their tile's corner. The key counts tiles, x first and z
        // second, so tile (2, 3) starts two tile sizes along x and three along z.
        const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
        // Recorded before the items are read, so an empty tile keeps an entry of 0 and counts in
        // the share of dressed tiles.
        if (per_tile) (*per_tile)[key] = tile.furniture.size();
        for (const engine::map::TileFurniture& f : tile.furniture) {
            // The range is half open: an item exactly on the far edge belongs to the next tile.
            EXPECT_TRUE(f.pos.x >= 0.0F && f.pos.x < tile.tile_size && f.pos.z >= 0.0F && f.pos.z < tile.tile_size);
            EXPECT_LT(static_cast<int>(f.kind), static_cast<int>(engine::map::FURNITURE_KIND_COUNT));
            out.push_back({f.kind, o + Vec2{f.pos.x, f.pos.z}, f.id, f.heading});
        }
    }
    return out;
}

// Works on the tiles rather than on the set files: each item is held against the parked cars,
// buildings, roads and water, then the totals per kind and per tile are checked.
TEST_F(GeneratedCity, TheTilesCarryStreetFurnitureOnThePavementsAndSquares) {
    using engine::map::FurnitureKind;
    ASSERT_TRUE(ok_many);
    std::map<std::pair<int, int>, std::size_t> per_tile;
    const std::vector<TileItem> items = tile_items(*city, &per_tile);
    std::map<FurnitureKind, std::size_t> counts;
    std::set<std::uint64_t> ids;
    const SegmentIndex roads = ground_roads(*city, [](const TileRoad&) { return true; });
    // The parked places by 10 m cell, to keep the items out of the room a car needs to pull out.
    const Json places = read(many / "roads" / "parking.json");
    ASSERT_TRUE(places.contains("places") && places["places"].is_array());
    std::map<std::pair<int, int>, std::vector<std::pair<Vec2, double>>> parked;
    // Floor rather than a plain cast, which rounds toward zero: x = -3 must fall in cell -1, not
    // share cell 0 with x = 3.
    const auto cell_of = [](Vec2 p) { return std::make_pair(static_cast<int>(std::floor(p.x / 10.0)), static_cast<int>(std::floor(p.z / 10.0))); };
    for (const Json& row : places["places"]) {
        const Vec2 c = to_map(LonLat{row[0].get<double>(), row[1].get<double>()});
        // A row holds longitude, latitude and a yaw in degrees; the yaw is kept in radians.
        parked[cell_of(c)].emplace_back(c, row[2].get<double>() * std::numbers::pi / 180.0);
    }
    int blocking = 0;
    for (const TileItem& it : items) {
        ++counts[it.kind];
        // Ids must be unique over all tiles, not only within one; insert reports false for a
        // repeated id.
        EXPECT_TRUE(ids.insert(it.id).second) << it.id;
        const auto [cx, cz] = cell_of(it.pos);
        // The item's cell and its eight neighbours hold every car centred within 10 m. A pull-out
        // room reaching farther than that would need larger cells or a wider search.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) {
                const auto found = parked.find({cx + dx, cz + dz});
                if (found == parked.end()) continue;
                for (const auto& [c, yaw] : found->second) {
                    // Yaw 0 points along +z here, whereas an item's heading of 0 points along -z
                    // in the track test below. The two conventions must not be mixed.
                    const Vec2 fwd{std::sin(yaw), std::cos(yaw)};
                    const Vec2 d = it.pos - c;
                    // Splits the offset from the car's centre into a sideways and a lengthwise
                    // part. `fwd` has length 1, so both are metres; the absolute values cover both
                    // sides and both ends.
                    if (std::abs(d.dot(fwd.left())) < PARKING_HALF_WIDTH &&
                        std::abs(d.dot(fwd)) < PARKING_HALF_LENGTH + StreetClearance::PULL_OUT) {
                        // Only the first five are reported; the test has failed by then and the
                        // rest would repeat it.
                        if (++blocking <= 5) ADD_FAILURE() << "item " << static_cast<int>(it.kind) << " before or behind a parked car at " << to_lonlat(c).lon << ", " << to_lonlat(c).lat;
                    }
                }
            }
        }
        const LonLat g = to_lonlat(it.pos);
        EXPECT_FALSE(city->in_building(g)) << static_cast<int>(it.kind) << " at " << g.lon << ", " << g.lat;
        // Off every road's width, walks included: the game would push it off or drop it.
        if (well_inside(*city, g)) {
            // The limit is 0 with no tolerance: an item may touch a road's edge but not overlap
            // it.
            EXPECT_GE(roads.clearance(it.pos, 12.0), 0.0) << g.lon << ", " << g.lat;
        }
        EXPECT_FALSE(city->wet(g)) << g.lon << ", " << g.lat;
    }
    // Every kind a street is dressed with, in the numbers of a city centre of this size.
    const std::pair<FurnitureKind, std::size_t> least[] = {
        {FurnitureKind::bench, 1000}, {FurnitureKind::litter_bin, 1500}, {FurnitureKind::bollard, 3000},
        {FurnitureKind::bicycle_parking, 500}, {FurnitureKind::fire_hydrant, 300}, {FurnitureKind::street_cabinet, 200},
        {FurnitureKind::poster_panel, 100}, {FurnitureKind::advertising_column, 20}, {FurnitureKind::shelter, 50},
        {FurnitureKind::bus_stop, 100}};
    // Indexing the map gives 0 for a kind that never occurred, so an absent kind fails its
    // minimum.
    for (const auto& [kind, n] : least) EXPECT_GE(counts[kind], n) << "kind " << static_cast<int>(kind);
    // Spread over the streets, not heaped on a few tiles.
    std::size_t dressed = 0, most = 0;
    for (const auto& [key, n] : per_tile) {
        dressed += n > 0 ? 1 : 0;
        most = std::max(most, n);
    }
    EXPECT_GE(dressed * 10, per_tile.size() * 8) << dressed << " of " << per_tile.size();
    // The fullest tile may hold a twentieth of the items at most: 500 of 10,000.
    EXPECT_LE(most * 20, items.size()) << most;
    // The contact captures find their bench, basket and bollard within their search radius.
    const std::pair<const char*, FurnitureKind> near[] = {
        {"contact_banc", FurnitureKind::bench}, {"contact_corbeille", FurnitureKind::litter_bin}, {"contact_potelet", FurnitureKind::bollard}};
    for (const auto& row : near) {
        const Json* vp = game::ViewpointsData::find(row.first);
        ASSERT_NE(vp, nullptr) << row.first;
        const Vec2 at = to_map({(*vp)["lon"].get<double>(), (*vp)["lat"].get<double>()});
        const FurnitureKind kind = row.second;
        // Kind and distance must hold for one item: a bench 20 m away does not serve the litter
        // bin's view.
        const auto found = std::find_if(items.begin(), items.end(), [&](const TileItem& it) {
            return it.kind == kind && (it.pos - at).length() < 50.0;
        });
        EXPECT_NE(found, items.end()) << row.first;
    }
}

// The segments of a line whose points are [lon, lat] pairs, less its "tunnel" runs.
void add_open_track(SegmentIndex& index, const Json& record, double half) {
    Polyline line;
    for (const Json& p : record["points"]) line.push_back(to_map(lonlat_of(p)));
    // under[i] stands for the segment from point i to point i + 1, not for the point itself.
    std::vector<bool> under(line.size(), false);
    if (record.contains("structures")) {
        for (const Json& run : record["structures"]) {
            if (run["kind"] != "tunnel") continue;
            // `to` is left out because the segment that starts there is open again: a run from 2
            // to 5 marks 2, 3 and 4, the three segments between points 2 and 5. The size check
            // stops a run that goes past the line's end.
            for (std::size_t i = run["from"].get<std::size_t>(); i < run["to"].get<std::size_t>() && i < under.size(); ++i) under[i] = true;
        }
    }
    for (std::size_t i = 1; i < line.size(); ++i) {
        // `half` is the clear room on each side of the track, so a clearance below 0 means
        // something reaches into it.
        if (!under[i - 1]) index.add(line[i - 1], line[i], half, 0);
    }
}

// No item's footprint reaches into the room a tram or a train sweeps past it: the game would
// stand it on the rails.
TEST_F(GeneratedCity, StreetFurnitureKeepsClearOfTheTramAndRailTracks) {
    ASSERT_TRUE(ok_many);
    SegmentIndex tracks(16.0);
    const LineFile trams(many / TRAM_LINES_FILE, "lines");
    ASSERT_GE(trams.records.size(), 6U);
    // Trams and trains share one index, each with its own clear width, so a single query per item
    // covers both.
    for (const LineRecord& r : trams.records) add_open_track(tracks, *r.json, TRAM_TRACK_CLEAR);
    const Json trains = read(many / TRAIN_NETWORK_FILE);
    ASSERT_TRUE(trains.contains("tracks") && trains["tracks"].size() >= 2);
    for (const Json& t : trains["tracks"]) add_open_track(tracks, t, RAIL_TRACK_CLEAR);
    int near = 0;
    for (const TileItem& it : tile_items(*city)) {
        const ItemExtent e = item_extent(it.kind);
        const double a = it.heading * std::numbers::pi / 180.0;
        // Heading 0 gives (0, -1), which is north, and 90 gives (1, 0), east.
        const Vec2 facing{std::sin(a), -std::cos(a)};
        // The footprint as a ring: its length across the way it faces.
        const Vec2 along = facing.left() * e.half_length, across = facing * e.half_depth;
        // The corners go round in order; swapping two would make the outline cross itself. Half a
        // length of 0.9 and half a depth of 0.3 give a footprint 1.8 m by 0.6 m.
        const Ring foot = {it.pos - along - across, it.pos + along - across, it.pos + along + across, it.pos - along + across};
        // The whole footprint is measured, so a long bench is caught by its end even when its
        // centre is clear. Ten items at most are reported, while the count goes on.
        if (tracks.clearance(foot, 12.0) < 0.0 && ++near <= 10) {
            const LonLat g = to_lonlat(it.pos);
            ADD_FAILURE() << "item " << static_cast<int>(it.kind) << " within a track's clearance at " << g.lon << ", " << g.lat;
        }
    }
    EXPECT_EQ(near, 0);
}

TEST_F(GeneratedCity, TheTilesStopsAndBikeStationsCarryTheirPolesSheltersAndStands) {
    using engine::map::FurnitureKind;
    ASSERT_TRUE(ok_many);
    const std::vector<TileItem> items = tile_items(*city);
    // Counts the items of one kind up to and including the radius, over every tile, so a stop near
    // a tile's edge finds a pole on the next tile.
    const auto within = [&](FurnitureKind kind, Vec2 p, double radius) {
        std::size_t n = 0;
        for (const TileItem& it : items) n += it.kind == kind && (it.pos - p).length() <= radius ? 1 : 0;
        return n;
    };
    const SetFile stops(many / TRANSIT_STOPS_FILE, "stops");
    std::size_t road_stops = 0, poled = 0, sheltered = 0;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        // Ferry stops owe no pole or shelter here, and stops at the zone's edge are left out as
        // elsewhere.
        if (stops.at(i, "mode") == "ferry" || !well_inside(*city, stops.pos(i))) continue;
        ++road_stops;
        const Vec2 p = to_map(stops.pos(i));
        poled += within(FurnitureKind::bus_stop, p, 10.0) > 0 ? 1 : 0;
        sheltered += within(FurnitureKind::shelter, p, 12.0) > 0 ? 1 : 0;
    }
    EXPECT_GT(road_stops, 100U);
    // Each stop is counted once however many poles stand near it, so the share compares stops with
    // stops.
    EXPECT_GE(poled * 10, road_stops * 9) << poled << " of " << road_stops;
    // Two stops in five at least: a tram platform between its tracks or a kerb lined with
    // parked cars takes its pole alone.
    EXPECT_GE(sheltered * 5, road_stops * 2) << sheltered << " of " << road_stops;
    const auto stations = read_bike_stations();
    ASSERT_TRUE(stations);
    std::size_t in_zone = 0, served = 0;
    for (const BikeStation& s : *stations) {
        if (!city->in_zone(s.pos)) continue;
        ++in_zone;
        // The same rule as for the stand set, three within 15 m, here asked of the tiles' items.
        served += within(FurnitureKind::bicycle_parking, to_map(s.pos), 15.0) >= 3 ? 1 : 0;
    }
    EXPECT_GE(served * 10, in_zone * 9) << served << " of " << in_zone;
}

TEST_F(GeneratedCity, MooredBoatsLieOnTheWaterByTheBoatViewpointsWithTheirQuayDressing) {
    ASSERT_TRUE(ok_many);
    const Json boats = read(many / MOORED_BOATS_FILE);
    const Json models = read(many / BOAT_MODELS_FILE);
    ASSERT_TRUE(boats.contains("bateaux") && models.contains("modeles") && models.contains("fichier"));
    ASSERT_GT(boats["bateaux"].size(), 3U);
    // The scene the models file names holds every boat's two levels and the dock pieces.
    const auto scene = engine::assets::ModelReader::read_in(many, models["fichier"].get<std::string>());
    ASSERT_TRUE(scene) << scene.error;
    for (const char* piece : {"passerelle", "boite_lettres", "bollard", "amarre"}) EXPECT_GE(scene.model->find_node(piece), 0) << piece;
    std::set<std::string> ids;
    bool dressed = false;
    for (const Json& b : boats["bateaux"]) {
        const std::string id = b["id"];
        SCOPED_TRACE(id);
        // Boat ids must differ; the trace above puts the id in every failure of this boat.
        EXPECT_TRUE(ids.insert(id).second);
        const std::string model = b["modele"], variant = b["variante"];
        // These keys are asserted before use because [] on a const Json requires the key to exist.
        ASSERT_TRUE(models["modeles"].contains(model));
        const Json& m = models["modeles"][model];
        ASSERT_TRUE(m["variantes"].contains(variant));
        // Nodes are named model, variant, level: model m in variant v needs m_v_lod0 and m_v_lod1.
        for (int lod = 0; lod < 2; ++lod) EXPECT_GE(scene.model->find_node(model + "_" + variant + "_lod" + std::to_string(lod)), 0);
        // The hull's corners lie on the water.
        const Vec2 c = to_map({b["lon"].get<double>(), b["lat"].get<double>()});
        const double cap = b["cap"].get<double>() * std::numbers::pi / 180.0;
        const Vec2 bow{std::sin(cap), -std::cos(cap)};
        // Half the beam after scaling, the first scale acting on the width and the second on the
        // length: 4 m at 1.1 gives 2.2 m each side.
        const double hw = 0.5 * m["largeur"].get<double>() * b["echelle"][0].get<double>();
        const double hl = 0.5 * m["longueur"].get<double>() * b["echelle"][1].get<double>();
        // `a` picks stern or bow and `s` the side, so all four corners are tried. A boat whose
        // centre floats can still have a corner on the quay.
        for (const double a : {-1.0, 1.0}) {
            for (const double s : {-1.0, 1.0}) EXPECT_TRUE(city->wet(to_lonlat(c + bow * (a * hl) + bow.left() * (s * hw))));
        }
        // A boat without a gangway is done here, so its mooring lines, if it had some, would not
        // be looked at.
        if (!b.contains("passerelle")) continue;
        // A gangway runs from the deck's edge, on the water, to the quay, on land, with its letterbox.
        ASSERT_TRUE(b.contains("boite_lettres"));
        EXPECT_TRUE(city->wet(lonlat_of(b["passerelle"]["bord"])));
        EXPECT_FALSE(city->wet(lonlat_of(b["passerelle"]["quai"])));
        EXPECT_FALSE(city->wet(lonlat_of(b["boite_lettres"])));
        EXPECT_LT(metres(lonlat_of(b["passerelle"]["bord"]), lonlat_of(b["passerelle"]["quai"])), 6.0);
        // Mooring lines are optional for a boat: the empty default skips the loop. Each one
        // present must run from land to water.
        for (const Json& line : b.value("amarres", Json::array())) {
            EXPECT_FALSE(city->wet(lonlat_of(line["quai"])));
            EXPECT_TRUE(city->wet(lonlat_of(line["bateau"])));
        }
        // At least one boat with a gangway must have lines, or the checks in the loop above would
        // have proved nothing.
        dressed = dressed || !b.value("amarres", Json::array()).empty();
    }
    EXPECT_TRUE(dressed);
    // A named quay ladder keeps its stretch of bare quay: a boat's hull, bow or stern within
    // BOAT_LADDER_CLEAR of it along the bank would keep a swimmer off the rungs.
    const std::vector<Vec2> ladders = named_quay_ladders();
    EXPECT_GE(ladders.size(), 4U);
    // A second pass over the boats; the first has already asserted that each one's model is in the
    // table.
    for (const Json& b : boats["bateaux"]) {
        const Json& m = models["modeles"][b["modele"].get<std::string>()];
        const Vec2 c = to_map({b["lon"].get<double>(), b["lat"].get<double>()});
        const double cap = b["cap"].get<double>() * std::numbers::pi / 180.0;
        const Vec2 bow{std::sin(cap), -std::cos(cap)};
        const double hl = 0.5 * m["longueur"].get<double>() * b["echelle"][1].get<double>();
        for (const Vec2 l : ladders) {
            const Vec2 d = l - c;
            // `d` is split along the boat's own axis; a ladder more than 30 m to its side is taken
            // to be on another bank.
            if (std::abs(d.dot(bow.left())) > 30.0) continue;  // across the water
            // The gap from the hull's end to the ladder along the boat: half a length of 10 and a
            // ladder 14 m along leave 4 m. A ladder beside the hull gives a negative gap and
            // fails.
            EXPECT_GE(std::abs(d.dot(bow)) - hl, BOAT_LADDER_CLEAR) << b["id"].get<std::string>() << " by the ladder at " << l.x << ", " << l.z;
        }
    }
    for (const char* view : {"bateaux_erdre_quai", "bateaux_erdre_ile", "bateaux_erdre_eau"}) {
        const Json* v = game::ViewpointsData::find(view);
        ASSERT_NE(v, nullptr) << view;
        const LonLat at{(*v)["lon"].get<double>(), (*v)["lat"].get<double>()};
        double nearest = 1e9;
        for (const Json& b : boats["bateaux"]) nearest = std::min(nearest, metres(at, {b["lon"].get<double>(), b["lat"].get<double>()}));
        EXPECT_LE(nearest, 60.0) << view;
    }
}

// Each level's surfaces, read back as the game reads the file: the node's mesh, or none.
const engine::assets::ModelMesh* node_mesh(const engine::assets::ModelData& model, const std::string& name) {
    const int n = model.find_node(name);
    // Null covers both a missing name and a node without a mesh. The pointer leads into `model`,
    // so it lasts only as long as the model does.
    if (n < 0) return nullptr;
    const int mesh = model.nodes[static_cast<std::size_t>(n)].mesh;
    return mesh < 0 ? nullptr : &model.meshes[static_cast<std::size_t>(mesh)];
}

TEST_F(GeneratedCity, TheFurnitureLampAndTreeModelsHoldEveryNameTheirCataloguesLookUp) {
    ASSERT_TRUE(ok_many);
    const auto furniture = engine::assets::ModelReader::read_in(many, FURNITURE_MODEL);
    const auto lamps = engine::assets::ModelReader::read_in(many, LAMP_MODEL);
    const auto trees = engine::assets::ModelReader::read_in(many, TREE_MODEL);
    ASSERT_TRUE(furniture && lamps && trees);
    std::set<std::string> materials;
    for (const auto& m : furniture.model->materials) materials.insert(m.name);
    for (const char* m : {"fm_matte", "fm_metal", "fm_bag", "fm_glow"}) EXPECT_TRUE(materials.count(m)) << m;
    std::size_t colliding = 0;
    for (const std::string_view id : FURNITURE_IDS) {
        for (int lod = 0; lod < 2; ++lod) {
            const auto* mesh = node_mesh(*furniture.model, std::string(id) + "_lod" + std::to_string(lod));
            ASSERT_NE(mesh, nullptr) << id << " " << lod;
            EXPECT_FALSE(mesh->surfaces.empty());
        }
        // Compared as two booleans, so a collision mesh left on an item that does not collide
        // fails just like a missing one.
        const bool collides = furniture_collision(id).kind != FurnitureCollision::NONE;
        colliding += collides ? 1 : 0;
        EXPECT_EQ(node_mesh(*furniture.model, std::string(id) + "_collision") != nullptr, collides) << id;
    }
    // The bag bin, the two bike stands and the wall clock do not collide.
    EXPECT_EQ(colliding, 19U);
    for (const std::string_view name : LAMP_NAMES) EXPECT_NE(node_mesh(*lamps.model, std::string(name)), nullptr) << name;
    for (const std::string_view name : TWIN_LAMPS) EXPECT_NE(node_mesh(*lamps.model, std::string(name) + "_twin"), nullptr) << name;
    // The globe has no twin form, so a node of that name would be one no lookup expects.
    EXPECT_LT(lamps.model->find_node("globe_twin"), 0);
    // A twin mast reaches out on both sides, a single one toward -z only.
    const auto reach = [&](const std::string& name) {
        // Bounds over the positions of every surface of the node. The mesh pointer is not checked,
        // so ask only for names already asserted or known to exist.
        Bounds b;
        for (const auto& s : node_mesh(*lamps.model, name)->surfaces) {
            for (const glm::vec3& p : s.arrays.positions) b.add(p);
        }
        return b;
    };
    EXPECT_LT(reach("mast_arm").lo.z, -1.4f);
    EXPECT_LT(reach("mast_arm").hi.z, 0.5f);
    EXPECT_GT(reach("mast_arm_twin").hi.z, 1.4f);
    // Level 0 of a tree tells its leaves by the red of their first vertex colour.
    for (const TreeShape& s : TREE_SPECIES) {
        SCOPED_TRACE(std::string(s.name));
        // Asserted because `near` is dereferenced below.
        for (int lod = 0; lod < TREE_LEVELS; ++lod) ASSERT_NE(node_mesh(*trees.model, std::string(s.name) + "_lod" + std::to_string(lod)), nullptr);
        const auto* near = node_mesh(*trees.model, std::string(s.name) + "_lod0");
        std::size_t leaf = 0, bark = 0;
        for (const auto& surface : near->surfaces) {
            // front() needs at least one colour, so a surface without any ends the test.
            ASSERT_FALSE(surface.arrays.colors.empty());
            (surface.arrays.colors.front().r > 0.5f ? leaf : bark) += 1;
        }
        // One surface of leaves and one of bark, no more: a second leaf surface would fail as well
        // as a missing one.
        EXPECT_EQ(leaf, 1U);
        EXPECT_EQ(bark, 1U);
        Bounds height;
        for (const auto& surface : near->surfaces) {
            for (const glm::vec3& p : surface.arrays.positions) height.add(p);
        }
        // The crown tops out between 9.4 and 10.6 whatever the species, so the models share one
        // nominal height.
        EXPECT_NEAR(height.hi.y, 10.0f, 0.6f);
    }
}

}  // namespace
}  // namespace citygen
