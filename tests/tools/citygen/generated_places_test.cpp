// The hand-written place files of the source data folder (public places, the player's places,
// the mission places) and the generated map index, read against the generated city: every
// point stands where its reader expects it, every reference resolves, and the map index shows
// the ground the tiles lay.

#include "tests/tools/citygen/generated_city_fixture.h"

#include "engine/map/map_index.h"
#include "src/world/mission_places.h"
#include "src/world/public_places.h"
#include "tools/citygen/minimap_export.h"

namespace citygen {
namespace {

using engine::map::MapClass;

// Metres from a map point to the nearest wall of a building standing on the ground.
double distance_to_wall(const City& c, Vec2 m) {
    // Floor, not a bare cast, picks the tile: a point just below zero at x = -0.5 belongs to tile
    // -1, where truncation would give 0.
    const int tx = static_cast<int>(std::floor(m.x / TILE_SIZE_M));
    const int ty = static_cast<int>(std::floor(m.z / TILE_SIZE_M));
    // This huge start value is what comes back when the nine tiles hold no ground-level building,
    // so callers' "less than" checks fail as they should.
    double best = 1e300;
    // The nearest wall may be across a tile edge, so the eight neighbours are searched too. A wall
    // beyond this block goes unseen, so the result holds for short distances, not for measuring
    // across the city.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const auto it = c.tiles.find({tx + dx, ty + dy});
            if (it == c.tiles.end()) continue;
            // Building points are stored relative to their tile's corner and have to be shifted by
            // it before they compare with a map point.
            const Vec2 o{(tx + dx) * TILE_SIZE_M, (ty + dy) * TILE_SIZE_M};
            for (const TileBuilding& b : it->second.buildings) {
                if (b.min_height > 0.0F) continue;
                for (const TileRing& ring : b.rings) {
                    for (std::size_t k = 0; k < ring.size(); ++k) {
                        const TilePoint& p = ring[k];
                        // The modulo joins the last point back to the first, so the closing wall
                        // counts as well.
                        const TilePoint& q = ring[(k + 1) % ring.size()];
                        best = std::min(best, distance_to_segment(m, o + Vec2{p.x, p.z}, o + Vec2{q.x, q.z}));
                    }
                }
            }
        }
    }
    return best;
}

// These kinds are left out wherever a test below means a road for cars: in on_carriageway and in
// the road part of the map index test.
bool is_walkway(RoadKind k) {
    return k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::cycleway || k == RoadKind::path ||
           k == RoadKind::steps;
}

// Whether the point lies on the carriageway of a road cars may take.
bool on_carriageway(const City& c, Vec2 m) {
    // The visitor cannot stop for_each_road, so this flag does it: once set, later calls return at
    // once and the segment loop ends.
    bool on = false;
    c.for_each_road([&](const TileRoad& r, const Polyline& line) {
        if (on || is_walkway(r.kind) || (r.flags & ROAD_TUNNEL) != 0U) return;
        // Width is measured across the whole road, so a 6 m road reaches 3 m to either side of its
        // centre line. Starting at 1 leaves a line of fewer than two points without a segment.
        for (std::size_t k = 1; k < line.size() && !on; ++k) on = distance_to_segment(m, line[k - 1], line[k]) <= 0.5 * r.width;
    });
    return on;
}

// There is no fallback here, so the record has to hold both numbers under the given keys.
LonLat lonlat_field(const Json& record, const char* lon, const char* lat) {
    return {record[lon].get<double>(), record[lat].get<double>()};
}

// Open ground a walker can stand on: in the zone, dry, outside every building.
void expect_walkable(const City& c, LonLat p, const std::string& what) {
    // The trace puts the caller's label on each failure, and the three checks are EXPECTs so that
    // one bad point reports all that is wrong with it.
    SCOPED_TRACE(what);
    EXPECT_TRUE(c.in_zone(p));
    EXPECT_FALSE(c.wet(p));
    EXPECT_FALSE(c.in_building(p));
}

// The lonlat of a mission place's point, as MissionPlaces lays it: metres east and north of
// the place's origin.
LonLat mission_point_lonlat(const Json& place, const Json& point) {
    const LonLat origin = lonlat_field(place["origin"], "lon", "lat");
    // Map z grows southwards while the point's y grows northwards, hence the minus: a point with y
    // = 10 lands at z = -10 from the origin.
    return to_lonlat(to_map(origin) + Vec2{point["x"].get<double>(), -point["y"].get<double>()});
}

// The pointer leads into the place's own array, so the place has to outlive it. An unknown id
// gives nullptr, which callers check before use.
const Json* point_of(const Json& place, const std::string& id) {
    for (const Json& p : place["points"]) {
        if (p.value("id", "") == id) return &p;
    }
    return nullptr;
}

// The game's registries pointed at the source data folder's files for one test.
struct SourcePlaces {
    SourcePlaces() {
        game::PublicPlaces::reload(SOURCE_DATA / game::PublicPlaces::FILE);
        game::MissionPlaces::reload(SOURCE_DATA / game::MissionPlaces::DIR);
    }
    // The registries are static and outlive a test, so they are emptied here; as a destructor this
    // also runs when an ASSERT leaves the test early.
    ~SourcePlaces() {
        game::PublicPlaces::clear();
        game::MissionPlaces::clear();
    }
    // A copy would clear the registries when it died, while the first object's test was still
    // using them.
    SourcePlaces(const SourcePlaces&) = delete;
    SourcePlaces& operator=(const SourcePlaces&) = delete;
};

// Walks the raw JSON against the generated city, then asks the game's registry the same file's
// questions, so both the data and its reader are covered.
TEST_F(GeneratedCity, PublicPlacesHangOnTheirFacadesWithTheEntranceOnOpenGround) {
    const SourcePlaces registries;
    const Json doc = read(SOURCE_DATA / game::PublicPlaces::FILE);
    ASSERT_TRUE(doc.is_object());
    ASSERT_TRUE(doc["types"].is_object());
    // The accepted style names, shared by the signs of places and by the free lettering further
    // down.
    const std::set<std::string> styles{"lettres", "lettres_dorees", "lettres_bleues", "lettres_lumineuses", "urgences",
                                       "urgences_jaune", "hopital", "police", "pompiers", "gare", "panneau_clair", "parking"};
    std::set<std::string> ids;
    std::set<std::string> types_used;
    for (const Json& p : doc["lieux"]) {
        const std::string id = p["id"].get<std::string>();
        SCOPED_TRACE(id);
        // The second member of the insert result is false when the id was already in the set.
        EXPECT_TRUE(ids.insert(id).second) << "id repris";
        const std::string type = p["type"].get<std::string>();
        EXPECT_TRUE(doc["types"].contains(type));
        types_used.insert(type);
        EXPECT_FALSE(p["nom"].get<std::string>().empty());
        const LonLat facade = lonlat_field(p, "lon", "lat");
        // A place without its own access point is entered at the facade. The distance is then 0
        // and the direction check below is skipped.
        const LonLat access = p.contains("acces") ? lonlat_of(p["acces"]) : facade;
        EXPECT_TRUE(city->in_zone(facade));
        // A sign hangs on a wall; a free-standing entrance's totem stands in the open.
        if (p.value("entree", "") == "point") {
            expect_walkable(*city, facade, "totem");
        } else {
            EXPECT_LT(distance_to_wall(*city, to_map(facade)), 1.0);
        }
        expect_walkable(*city, access, "accès");
        EXPECT_LT(metres(facade, access), 6.0);
        // The normal points out of the building, towards the entrance.
        const Vec2 n{p.value("nx", 0.0), -p.value("ny", 1.0)};
        EXPECT_NEAR(n.length(), 1.0, 0.01);
        // Two points this close give no dependable direction, and identical ones give a zero
        // vector that cannot be normalised.
        if (metres(facade, access) > 0.5) {
            // A dot product of 0.9 between unit vectors allows about 26 degrees between the normal
            // and the way to the entrance.
            EXPECT_GT((to_map(access) - to_map(facade)).normalized().dot(n), 0.9);
        }
        // One metre out along the normal must be clear of buildings, which tests the normal even
        // for a place with no separate access point.
        EXPECT_FALSE(city->in_building(to_lonlat(to_map(facade) + n * 1.0)));
        if (p.contains("enseigne")) {
            // A sign that names no style is taken as "urgences", while lettering below falls back
            // to "lettres".
            EXPECT_TRUE(styles.count(p["enseigne"].value("style", "urgences")));
        }
        if (p.contains("voiture")) {
            EXPECT_TRUE(on_carriageway(*city, to_map(lonlat_of(p["voiture"]))));
        }
        if (p.contains("voie_ambulances")) {
            // A lane needs at least two points to have a direction; the ASSERT ends the whole test
            // if it has fewer.
            ASSERT_GE(p["voie_ambulances"][0].size(), 2U);
            for (const Json& q : p["voie_ambulances"][0]) expect_walkable(*city, lonlat_of(q), "voie des ambulances");
        }
    }
    // Every type the minimap gives an icon to and the pause menu offers has a place.
    for (const char* type : {"urgences", "hopital", "mairie", "gare", "police", "pompiers", "ecole", "college", "lycee",
                             "poste", "musee", "bibliotheque", "piscine", "culte", "parking"}) {
        EXPECT_TRUE(types_used.count(type)) << type;
    }
    for (const Json& l : doc["lettrages"]) {
        SCOPED_TRACE(l["id"].get<std::string>());
        EXPECT_FALSE(l["lignes"].empty());
        EXPECT_TRUE(styles.count(l.value("style", "lettres")));
        EXPECT_LT(distance_to_wall(*city, to_map(lonlat_field(l, "lon", "lat"))), 1.0);
    }
    // Without this, an empty list would pass the loop above unchecked.
    EXPECT_GE(doc["lettrages"].size(), 1U);

    // The game's registry reads the whole file: the two records it always had keep their places.
    EXPECT_EQ(game::PublicPlaces::places().size(), doc["lieux"].size());
    // The two-component result holds the world's x and z, so its y goes into the third coordinate
    // of the positions below.
    const glm::dvec2 chu = game::TerrainManager::gps_to_world(-1.5526, 47.2097);
    const auto urgences = game::PublicPlaces::respawn_point({chu.x, 0.0, chu.y});
    ASSERT_TRUE(urgences.has_value());
    EXPECT_EQ(urgences->id, "chu_hotel_dieu_urgences");
    const auto police = game::PublicPlaces::nearest("police", {chu.x, 0.0, chu.y});
    ASSERT_TRUE(police.has_value());
    EXPECT_EQ(police->id, "hotel_de_police_waldeck_rousseau");
}

// A "mp:" or "tp:" place reference as the GPS resolves it; nullopt when it does not resolve.
std::optional<LonLat> resolve_reference(const std::string& ref) {
    // Searching backwards from position 0 can match nowhere else, which makes this a plain prefix
    // test.
    if (ref.rfind("tp:", 0) == 0) {
        const Json row = game::TeleportLocationsData::get_location(ref.substr(3));
        if (!row.is_object() || !row.contains("lon")) return std::nullopt;
        return LonLat{row["lon"].get<double>(), row["lat"].get<double>()};
    }
    if (ref.rfind("mp:", 0) != 0) return std::nullopt;
    const std::string rest = ref.substr(3);
    const std::size_t slash = rest.find('/');
    // Exactly one slash is accepted, parting the place from the point: "centre_beaulieu" has none
    // and "a/b/c" has two, so both are refused.
    if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos) return std::nullopt;
    const std::string place_id = rest.substr(0, slash);
    const std::string point_id = rest.substr(slash + 1);
    // The registry has to know the point, but the position is then worked out from the place's
    // JSON. SourcePlaces must be alive for this to find anything.
    if (!game::MissionPlaces::point(place_id, point_id)) return std::nullopt;
    const Json& place = game::MissionPlaces::place(place_id);
    const Json* point = point_of(place, point_id);
    if (point == nullptr) return std::nullopt;
    return mission_point_lonlat(place, *point);
}

// An entry is read as one of three forms, tried in this order: a fixed reference, the player's
// home, or a type of public place. The flags make sure the last two both occur.
TEST_F(GeneratedCity, PlayerPlacesResolveToOpenGround) {
    const SourcePlaces registries;
    const Json doc = read(SOURCE_DATA / "lieux_joueur.json");
    ASSERT_TRUE(doc["lieux"].is_array());
    std::set<std::string> ids;
    bool home = false;
    bool public_entry = false;
    for (const Json& e : doc["lieux"]) {
        const std::string id = e["id"].get<std::string>();
        SCOPED_TRACE(id);
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_FALSE(e["nom"].get<std::string>().empty());
        if (e.contains("lieu")) {
            const auto at = resolve_reference(e["lieu"].get<std::string>());
            ASSERT_TRUE(at.has_value());
            expect_walkable(*city, *at, "lieu");
        } else if (e.contains("logement")) {
            home = true;
        } else {
            ASSERT_TRUE(e.contains("public"));
            const std::string type = e["public"].get<std::string>();
            public_entry = true;
            // The position is a mere starting point; what matters is that a place of this type is
            // found.
            EXPECT_TRUE(game::PublicPlaces::nearest(type, {0.0, 0.0, 0.0}).has_value()) << type;
        }
        if (e.contains("carte")) {
            EXPECT_TRUE(e.contains("lieu")) << "une pastille ne se montre que sur un lieu";
            // A missing colour becomes a valid grey, so the checks below bear on colours that are
            // written out: seven characters, a leading # and hex digits.
            const std::string colour = e["carte"].value("couleur", "#808080");
            EXPECT_EQ(colour.size(), 7U);
            EXPECT_EQ(colour.find_first_not_of("#0123456789abcdefABCDEF"), std::string::npos);
            EXPECT_EQ(colour[0], '#');
        }
    }
    EXPECT_TRUE(home);
    EXPECT_TRUE(public_entry);
    EXPECT_TRUE(ids.count("grenier_beaulieu"));
    // Shows that a good reference does resolve, so the refusals below cannot come from a resolver
    // that refuses everything.
    EXPECT_EQ(resolve_reference("tp:gare").has_value(), true);
    // References that name nothing are refused, as the GPS drops them.
    for (const char* bad : {"tp:nulle_part", "mp:centre_beaulieu", "mp:centre_beaulieu/nulle_part", "mp:a/b/c", "gare"}) {
        EXPECT_FALSE(resolve_reference(bad).has_value()) << bad;
    }
}

TEST_F(GeneratedCity, BeaulieuPointsStandOutsideAndInsideTheCentre) {
    const SourcePlaces registries;
    const Json& place = game::MissionPlaces::place("centre_beaulieu");
    ASSERT_TRUE(place.contains("points"));
    // The centre's footprint in the tiles.
    Ring footprint;
    for (const auto& [key, tile] : city->tiles) {
        const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
        for (const TileBuilding& b : tile.buildings) {
            // The name has to match exactly; if the building were named otherwise the footprint
            // would stay empty and the test would stop at the ASSERT below.
            if (b.name != "Centre commercial Beaulieu") continue;
            for (const TilePoint& p : b.rings[0]) footprint.push_back(o + Vec2{p.x, p.z});
        }
    }
    ASSERT_FALSE(footprint.empty());
    for (const char* id : {"entree_ouest", "hall_ouest", "mail_ouest", "entree_sud", "hall_sud", "mail_sud",
                           "parking_entree_nord", "escalator_centre", "escalator_centre_haut", "parking_entree_sud_est"}) {
        SCOPED_TRACE(id);
        const Json* point = point_of(place, id);
        ASSERT_NE(point, nullptr);
        // The point must be known to the registry as well as present in the JSON, since the
        // position tested comes from the JSON.
        ASSERT_TRUE(game::MissionPlaces::point("centre_beaulieu", id).has_value());
        const LonLat at = mission_point_lonlat(place, *point);
        // Points on the ground outside stand in the open; the others inside the centre.
        if (point->value("sol", false)) {
            expect_walkable(*city, at, "dehors");
            EXPECT_LT(distance_to_wall(*city, to_map(at)), 40.0);
        } else {
            EXPECT_TRUE(point_in_ring(footprint, to_map(at)));
        }
    }
    // The escalators climb to the gallery floor.
    EXPECT_GT((*point_of(place, "escalator_centre_haut"))["z"].get<double>(), (*point_of(place, "escalator_centre"))["z"].get<double>() + 3.0);
    EXPECT_DOUBLE_EQ((*point_of(place, "escalator_centre_haut"))["z"].get<double>(), (*point_of(place, "mail_ouest"))["z"].get<double>());
}

// Checks the image's placement and size first, as the texel lookup depends on them, then samples
// buildings, roads and water and demands that every sample shows its class.
TEST_F(GeneratedCity, MapIndexCoversTheZoneAndShowsTheGroundOfTheTiles) {
    const Json placement = read(many / MINIMAP_PLACEMENT);
    ASSERT_TRUE(placement.is_object());
    EXPECT_EQ(placement["tile_min"][0].get<int>(), city->zone.min_x);
    EXPECT_EQ(placement["tile_min"][1].get<int>(), city->zone.min_y);
    EXPECT_EQ(placement["encoding"].get<std::string>(), engine::map::MAP_INDEX_ENCODING);
    const int ppt = placement["px_per_tile"].get<int>();
    const auto image = engine::io::read_png(many / MINIMAP_IMAGE, "Test");
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->channels, 1);
    // The zone's maximum tile is included, hence the + 1: tiles 2 to 4 make three tiles of ppt
    // texels.
    ASSERT_EQ(image->width, (city->zone.max_x - city->zone.min_x + 1) * ppt);
    ASSERT_EQ(image->height, (city->zone.max_y - city->zone.min_y + 1) * ppt);
    const double px_per_m = ppt / TILE_SIZE_M;
    const Vec2 origin{city->zone.min_x * TILE_SIZE_M, city->zone.min_y * TILE_SIZE_M};
    // Turns a map point into a column and a row counted from the zone's minimum corner. It relies
    // on the single channel asserted above and does not check bounds, so the point must lie within
    // the image.
    const auto texel = [&](Vec2 m) {
        const int i = static_cast<int>(std::floor((m.x - origin.x) * px_per_m));
        const int j = static_cast<int>(std::floor((m.z - origin.z) * px_per_m));
        return engine::map::decode_map_texel(image->bytes[static_cast<std::size_t>(j) * static_cast<std::size_t>(image->width) + static_cast<std::size_t>(i)]);
    };
    const auto shows = [](const engine::map::MapTexel& t, MapClass c) { return t.a == static_cast<int>(c); };
    // Whole texels inside footprints show buildings.
    std::size_t buildings = 0;
    std::size_t building_hits = 0;
    for (const auto& [key, tile] : city->tiles) {
        const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
        // Every seventh building of a tile, from the first on, is sample enough.
        for (std::size_t n = 0; n < tile.buildings.size(); n += 7) {
            const TileBuilding& b = tile.buildings[n];
            // The test below looks at one ring, which says too little about a building with
            // several, so those are passed over along with roofs and raised parts.
            if (b.min_height > 0.0F || b.kind == BuildingKind::roof || b.rings.size() != 1) continue;
            Ring ring;
            for (const TilePoint& p : b.rings[0]) ring.push_back(o + Vec2{p.x, p.z});
            const Vec2 c = centroid(ring);
            const double t = 1.0 / px_per_m;
            // Snaps the centroid to its texel's corner. At 2 texels per metre, a centroid 10.3 m
            // from the origin falls in texel 20, which spans 10.0 to 10.5 m.
            const Vec2 corner{origin.x + std::floor((c.x - origin.x) * px_per_m) * t, origin.z + std::floor((c.z - origin.z) * px_per_m) * t};
            bool whole = true;
            for (const Vec2 d : {Vec2{0, 0}, Vec2{t, 0}, Vec2{0, t}, Vec2{t, t}}) whole = whole && point_in_ring(ring, corner + d);
            // A texel crossed by a wall may rightly show something else beside the building, so it
            // proves nothing either way.
            if (!whole) continue;
            ++buildings;
            const engine::map::MapTexel v = texel(c);
            if (shows(v, MapClass::building) && v.coverage == 1.0) ++building_hits;
        }
    }
    // A minimum sample size, since the equality below would also hold for 0 and 0.
    EXPECT_GT(buildings, 1000U);
    EXPECT_EQ(building_hits, buildings);
    // Carriageways show roads along their centre lines, except where a building stands on them.
    std::size_t roads = 0;
    std::size_t road_hits = 0;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        if (is_walkway(r.kind) || (r.flags & ROAD_TUNNEL) != 0U || r.width < 5.0F) return;
        for (std::size_t k = 1; k < line.size(); ++k) {
            const Vec2 mid = (line[k - 1] + line[k]) * 0.5;
            if (!city->in_zone(to_lonlat(mid)) || city->in_building(to_lonlat(mid))) continue;
            ++roads;
            const engine::map::MapTexel v = texel(mid);
            if (shows(v, MapClass::road)) {
                ++road_hits;
            } else if (road_hits + 1 == roads) {
                const LonLat where = to_lonlat(mid);
                ADD_FAILURE() << engine::format("première route manquée : %.7f, %.7f (%s, classes %d/%d, sorte %d, %.1f m, %d, %zu points)", where.lon, where.lat, r.name.c_str(), v.a, v.b, int(r.kind), r.width, int(r.flags), line.size());
            }
        }
    });
    EXPECT_GT(roads, 1000U);
    EXPECT_EQ(road_hits, roads);
    // Open water far from any road or building shows water, the Loire's middle among it.
    std::size_t wet = 0;
    std::size_t wet_hits = 0;
    // A coarse 97 m grid keeps the cost down, as each wet sample goes through the city's roads.
    for (double x = origin.x + 20.0; x < origin.x + image->width / px_per_m; x += 97.0) {
        for (double z = origin.z + 20.0; z < origin.z + image->height / px_per_m; z += 97.0) {
            const Vec2 m{x, z};
            const LonLat p = to_lonlat(m);
            // The point and its neighbours 4 m east, south and north-west must all be wet, which
            // keeps samples off the banks, where a texel may show land.
            if (!city->wet(p) || !city->wet(to_lonlat(m + Vec2{4, 0})) || !city->wet(to_lonlat(m + Vec2{0, 4})) ||
                !city->wet(to_lonlat(m - Vec2{4, 4}))) continue;
            bool near_road = false;
            city->for_each_road([&](const TileRoad& r, const Polyline& line) {
                // Unlike the road checks above, this leaves out no kind of road: footbridges and
                // tunnels too keep a sample away, with 4 m to spare beyond the road's edge.
                for (std::size_t k = 1; k < line.size() && !near_road; ++k) near_road = distance_to_segment(m, line[k - 1], line[k]) < 0.5 * r.width + 4.0;
            });
            if (near_road) continue;
            ++wet;
            if (shows(texel(m), MapClass::water)) ++wet_hits;
        }
    }
    EXPECT_GT(wet, 50U);
    EXPECT_EQ(wet_hits, wet);
}

}  // namespace
}  // namespace citygen
