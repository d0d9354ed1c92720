// Generates the whole demo city into temporary folders and reads it back as the game would:
// the tiles, the heightmap, the water mask and the JSON files, against the hand-written place
// and tables of the source data folder.

#include "tests/tools/citygen/generated_city_fixture.h"

#include "tools/citygen/landmark_models.h"
#include "tools/citygen/pitch_equipment_models.h"
#include "tools/citygen/road_graph_export.h"
#include "src/npc/sidewalk_hooks.h"
#include "src/npc/sidewalk_network.h"

namespace citygen {
namespace {

// A link of the road network file, read here on its own, line by line.
struct NetLink {
    LonLat a, b;
    std::string highway, name;
};

std::vector<NetLink> network_links() {
    const auto text = engine::io::read_zstd_file(fs::path(BRUMALINE_SOURCE_DIR) / "tools" / "citygen" / "data" / "nantes_roads.tsv.zst");
    std::vector<NetLink> out;
    if (!text) return out;
    std::size_t pos = text->find('\n') + 1;
    while (pos < text->size()) {
        const std::size_t end = std::min(text->find('\n', pos), text->size());
        std::vector<std::string> f;
        std::size_t at = pos;
        while (true) {
            const std::size_t tab = text->find('\t', at);
            if (tab == std::string::npos || tab > end) {
                f.push_back(text->substr(at, end - at));
                break;
            }
            f.push_back(text->substr(at, tab - at));
            at = tab + 1;
        }
        pos = end + 1;
        if (f.size() != 14) continue;
        out.push_back({{std::stod(f[3]), std::stod(f[2])}, {std::stod(f[5]), std::stod(f[4])}, f[12], f[13]});
    }
    return out;
}

bool is_bridge_name(const std::string& name) { return name.rfind("Pont ", 0) == 0; }


TEST_F(GeneratedCity, IsByteIdenticalWhateverTheThreadCount) {
    ASSERT_TRUE(ok_many);
    ASSERT_TRUE(generate_city({one, zone(), 20160415, 1}).has_value());
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(many)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), many);
        SCOPED_TRACE(rel.string());
        const auto a = engine::io::read_file(e.path());
        const auto b = engine::io::read_file(one / rel);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(*a == *b);
        ++files;
    }
    // The tiles, eleven other city files, the two road graph files and the parking places, the humanoid (its character and
    // twelve clips), the cars (three levels for each of the four driven kinds and six parked
    // models, the far parked model and the glass shard), the quay ladder, the tram lines, the
    // tram model and the signs' typeface, the four pedestrian map files, the pedestrian scenes,
    // the six shared pedestrian files (clips and their metadata, two materials, accessories,
    // dog), the café table, the bus lines with their headways, the ferry line and timetable, the
    // train network, the models of the three buses, the four trains and the Navibus, and the
    // sky-visibility map with its file, the four colour-grading tables, the four building files
    // (index, façades, roofs, passages), the map index with its placement file, the four
    // furniture sets, the furniture, lamp and tree models with the leaves' atlas, the moored boats with their
    // models file and scene, the walls' detail and normal textures at three sizes, the ground's
    // layered detail and normal textures at two sizes with its leaf tiles and wear map, and the
    // landmark models, the sign glyph atlas with its description, the store sign atlas, and the
    // artworks with their model and the store fronts, the nine generic skatepark modules and the
    // surveyed park's own model, and
    // the pitch equipment models with their atlas, and the château's material and its atlas.
    EXPECT_EQ(files, static_cast<std::size_t>(city->zone.count()) + 11U + 3U + 13U + 32U + 1U + 3U + 4U +
                         PEDESTRIAN_SILHOUETTES.size() + 6U + 1U + 2U + 2U + 1U + 8U + 2U + 4U + 4U + 2U + 4U + 3U + 3U +
                         6U + 6U + landmark_model_files().size() + 2U + 1U + 3U + 9U + 1U + 1U +
                         std::size(citygen::PITCH_EQUIPMENT) + 1U + 2U);
    EXPECT_EQ(city->tiles.size(), static_cast<std::size_t>(city->zone.count()));
}

TEST_F(GeneratedCity, StartPointStandsOnLandNearPlaceDuCommerce) {
    const Json place = read(SOURCE_DATA / "lieux" / "nantes" / "lieu.json");
    const LonLat start{place["depart"]["lon"].get<double>(), place["depart"]["lat"].get<double>()};
    const LonLat commerce{-1.5580, 47.2130};
    EXPECT_LT(metres(start, commerce), 400.0);
    EXPECT_TRUE(city->in_zone(start));
    // The player lands 3 m east of the point.
    for (const double east : {0.0, 3.0}) {
        const LonLat p{start.lon + east / 75640.0, start.lat};
        EXPECT_FALSE(city->wet(p));
        EXPECT_FALSE(city->in_building(p));
        EXPECT_GT(city->ground(p), 5.0);
    }
}

TEST_F(GeneratedCity, DensityAroundTheStartAndOverTheZoneIsLikeTheCentre) {
    const Json place = read(SOURCE_DATA / "lieux" / "nantes" / "lieu.json");
    const Vec2 start = to_map({place["depart"]["lon"].get<double>(), place["depart"]["lat"].get<double>()});
    std::size_t near_tiles = 0, near_buildings = 0, near_roads = 0, buildings = 0, roads = 0;
    for (const auto& [key, tile] : city->tiles) {
        buildings += tile.buildings.size();
        roads += tile.roads.size();
        // Tiles whose centre lies within 450 m: the strictest reading of "around the player".
        const Vec2 centre{(key.first + 0.5) * TILE_SIZE_M, (key.second + 0.5) * TILE_SIZE_M};
        if ((centre - start).length() > 450.0) continue;
        ++near_tiles;
        near_buildings += tile.buildings.size();
        near_roads += tile.roads.size();
        EXPECT_FALSE(tile.buildings.empty() || tile.roads.empty() || tile.areas.empty());
    }
    EXPECT_GE(near_tiles, 4U);
    EXPECT_GE(near_buildings, 1500U);
    EXPECT_GE(near_roads, 500U);
    EXPECT_GE(buildings, 10000U);
    EXPECT_GE(roads, 3000U);
}

TEST_F(GeneratedCity, BridgesSpanWaterFromLandToLand) {
    const Json bridges = read(many / "hydro" / "bridges.json");
    ASSERT_TRUE(bridges.contains("bridges"));
    int crossed = 0;
    for (const Json& d : bridges["bridges"]) {
        SCOPED_TRACE(d["name"].get<std::string>());
        // A deck on an upper layer crosses another deck, not the water.
        if (d["layer"].get<int>() > 0) continue;
        const LonLat a = lonlat_of(d["axis"][0]);
        const LonLat b = lonlat_of(d["axis"][1]);
        EXPECT_FALSE(city->wet(a));
        EXPECT_FALSE(city->wet(b));
        EXPECT_TRUE(city->wet({0.5 * (a.lon + b.lon), 0.5 * (a.lat + b.lat)}));
        EXPECT_GE(d["outline"].size(), 4U);
        const std::string qid = d["wikidata"].get<std::string>();
        if (qid != "Q3396452" && qid != "Q3396561") continue;
        EXPECT_EQ(d["kind"], "road");
        ++crossed;
        // High above the Loire wherever the deck is over water, and a clear run-up on dry
        // ground, free of buildings, before each end.
        const double len = metres(a, b);
        for (const Json& st : d["profile"]) {
            const double t = st[0].get<double>() / len;
            if (city->wet({a.lon + (b.lon - a.lon) * t, a.lat + (b.lat - a.lat) * t})) {
                EXPECT_GT(st[1].get<double>(), 7.0);
            }
        }
        for (const double back : {12.0, 40.0}) {
            for (const auto& [end, away] : {std::pair{a, b}, std::pair{b, a}}) {
                const double f = -back / len;
                const LonLat p{end.lon + (away.lon - end.lon) * f, end.lat + (away.lat - end.lat) * f};
                EXPECT_FALSE(city->wet(p));
                EXPECT_FALSE(city->in_building(p));
            }
        }
    }
    EXPECT_EQ(crossed, 2);
}

TEST_F(GeneratedCity, TeleportDestinationsLieInTheZoneOnOpenGround) {
    // The game's own table of destinations.
    for (const game::TeleportLocation& row : game::TeleportLocationsData::LOCATIONS) {
        SCOPED_TRACE(std::string(row.id));
        const LonLat p{row.lon, row.lat};
        EXPECT_TRUE(city->in_zone(p));
        EXPECT_FALSE(city->wet(p));
        EXPECT_FALSE(city->in_building(p));
        if (row.car) {
            EXPECT_FALSE(city->wet({row.car->x, row.car->y}));
        }
    }
}

TEST_F(GeneratedCity, ViewpointsStandOnTheGroundTheyExpect) {
    // The game's own table of viewpoints.
    const Json bridges = read(many / "hydro" / "bridges.json");
    for (const Json& vp : game::ViewpointsData::VIEWPOINTS) {
        const std::string id = vp["id"].get<std::string>();
        SCOPED_TRACE(id);
        const LonLat p{vp["lon"].get<double>(), vp["lat"].get<double>()};
        EXPECT_TRUE(city->in_zone(p));
        // The view of the rail bridge from Pont de Pirmil keeps the place the game gives it,
        // 33 m west of the real road deck the demo city lays: over the water, beside the deck.
        if (vp.value("eau", false)) {
            EXPECT_TRUE(city->wet(p));
        } else if (id == "pont_fer_pirmil_pont_pirmil") {
            continue;
        } else if (vp.contains("sol")) {
            // A view from a deck: a deck passes over the point at about that height.
            double best = 1e9;
            for (const Json& d : bridges["bridges"]) {
                const LonLat a = lonlat_of(d["axis"][0]);
                const LonLat b = lonlat_of(d["axis"][1]);
                const Vec2 pa = to_map(a), pb = to_map(b), pp = to_map(p);
                if (distance_to_segment(pp, pa, pb) > 8.0) continue;
                const double t = (pp - pa).dot(pb - pa) / (pb - pa).dot(pb - pa) * (pb - pa).length();
                for (std::size_t i = 1; i < d["profile"].size(); ++i) {
                    const double t0 = d["profile"][i - 1][0].get<double>(), t1 = d["profile"][i][0].get<double>();
                    if (t < t0 || t > t1) continue;
                    const double h0 = d["profile"][i - 1][1].get<double>(), h1 = d["profile"][i][1].get<double>();
                    best = std::min(best, std::abs(h0 + (h1 - h0) * (t - t0) / (t1 - t0) - vp["sol"].get<double>()));
                }
            }
            EXPECT_LT(best, 0.6);
        } else if (vp["alt"].get<double>() < 20.0 && id != "pommeraye_verriere") {
            EXPECT_FALSE(city->wet(p));
            EXPECT_FALSE(city->in_building(p));
        }
    }
}

TEST_F(GeneratedCity, TheWaterScenarioSwimsAndLooksWhereTheRiversAre) {
    // The swim sites and the river views of "eau_perf" stand over the Loire, the Erdre and the
    // Sèvre where the real rivers run; the aerial view alone may look down from anywhere.
    for (const game::WaterSwimSite& site : game::WaterScenario::SWIM_SITES) {
        EXPECT_TRUE(city->wet({site.lon, site.lat})) << site.id;
    }
    for (const game::WaterPerfView& view : game::WaterScenario::VIEWS) {
        if (view.height < 20.0) {
            EXPECT_TRUE(city->wet({view.lon, view.lat})) << view.id;
        }
    }
}

namespace {

// What a viewpoint's camera has around it in the generated city: the building footprints in
// map metres (with their heights) and the bridge deck outlines.
class ViewSurroundings {
public:
    ViewSurroundings(const City& city, const Json& bridges) : city_(city) {
        for (const auto& [key, tile] : city.tiles) {
            const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
            for (const TileBuilding& b : tile.buildings) {
                if (b.rings.empty()) continue;
                Ring ring;
                for (const TilePoint& q : b.rings[0]) ring.push_back(o + Vec2{q.x, q.z});
                const int id = static_cast<int>(buildings_.size());
                buildings_.push_back({ring, bounds_of(ring), b.min_height, b.height + b.roof_height});
                grid_.add(buildings_.back().box, id);
            }
        }
        for (const Json& d : bridges.value("bridges", Json::array())) {
            Ring ring;
            for (const Json& q : d.value("outline", Json::array())) ring.push_back(to_map(lonlat_of(q)));
            if (ring.size() >= 3) decks_.push_back(ring);
        }
    }

    // A building stands at p across the height band from `low` to `high` above the ground.
    [[nodiscard]] bool building_at(Vec2 p, double low, double high) const {
        return grid_.any_cell(Rect{p.x, p.z, p.x, p.z}, [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const Footprint& b = buildings_[static_cast<std::size_t>(id)];
                if (b.min < high && b.top > low && b.box.contains(p) && point_in_ring(b.ring, p)) return true;
            }
            return false;
        });
    }
    // The camera's eye is inside a building or within `reach` m of one (its picture is a wall).
    [[nodiscard]] bool against_building(Vec2 p, double eye, double reach) const {
        if (building_at(p, eye - 0.3, eye + 0.3)) return true;
        for (int k = 0; k < 8; ++k) {
            const double a = k * std::numbers::pi / 4.0;
            if (building_at(p + Vec2{std::cos(a), std::sin(a)} * reach, eye - 0.3, eye + 0.3)) return true;
        }
        return false;
    }
    // The share of rays across the camera's horizontal field of view that meet a building at
    // eye height within `within` m: near 1, the picture is a wall.
    [[nodiscard]] double walled_share(Vec2 p, double yaw_deg, double hfov_deg, double eye, double within) const {
        int rays = 0;
        int walled = 0;
        for (double a = -hfov_deg / 2; a <= hfov_deg / 2; a += 2.0) {
            const double h = (yaw_deg + a) * std::numbers::pi / 180.0;
            const Vec2 dir{std::sin(h), -std::cos(h)};
            bool blocked = false;
            for (double d = 0.5; d <= within && !blocked; d += 0.5) blocked = building_at(p + dir * d, eye - 0.3, eye + 0.3);
            ++rays;
            walled += blocked ? 1 : 0;
        }
        return rays ? static_cast<double>(walled) / rays : 0.0;
    }
    [[nodiscard]] bool under_deck(Vec2 p) const {
        return std::any_of(decks_.begin(), decks_.end(), [p](const Ring& r) { return point_in_ring(r, p); });
    }
    // Whether a ray within `hfov_deg` of the camera's heading reaches water before a
    // building at eye height stops it (buildings do not stop the view from high up).
    [[nodiscard]] bool sees_water(Vec2 p, double yaw_deg, double hfov_deg, double eye) const {
        const bool high = eye >= 20.0;
        const double reach = high ? 2000.0 : 300.0;
        for (double a = -hfov_deg / 2; a <= hfov_deg / 2; a += 2.0) {
            const double h = (yaw_deg + a) * std::numbers::pi / 180.0;
            const Vec2 dir{std::sin(h), -std::cos(h)};
            for (double d = 2.0; d <= reach; d += high ? 10.0 : 2.0) {
                const Vec2 q = p + dir * d;
                if (!high && building_at(q, 0.0, eye)) break;
                if (city_.wet(to_lonlat(q))) return true;
            }
        }
        return false;
    }

private:
    struct Footprint {
        Ring ring;
        Rect box;
        double min = 0.0;
        double top = 0.0;
    };
    const City& city_;
    std::vector<Footprint> buildings_;
    CellGrid grid_{32.0};
    std::vector<Ring> decks_;
};

// The horizontal field of view of a 16:9 picture whose vertical one is `fov` degrees.
double horizontal_fov(double fov) {
    const double half = fov * std::numbers::pi / 360.0;
    return 2.0 * std::atan(std::tan(half) * 16.0 / 9.0) * 180.0 / std::numbers::pi;
}

}  // namespace

// Every viewpoint shows what its row names: a camera on the ground stands neither in nor
// against a building nor under a bridge deck, and a water view sees water.
TEST_F(GeneratedCity, EveryViewpointShowsItsSubject) {
    const ViewSurroundings around(*city, read(many / "hydro" / "bridges.json"));
    std::vector<std::string> failed;
    for (const Json& vp : game::ViewpointsData::VIEWPOINTS) {
        const std::string id = vp["id"].get<std::string>();
        const Vec2 p = to_map({vp["lon"].get<double>(), vp["lat"].get<double>()});
        const double alt = vp["alt"].get<double>();
        const bool on_ground = alt < 20.0 && !vp.contains("ortho") && !vp.contains("sol") && !vp.value("eau", false);
        const bool water_view = id.rfind("eau_", 0) == 0 && !vp.value("eau", false) && !vp.contains("ortho");
        const double hfov = horizontal_fov(vp.value("fov", 75.0));
        const auto why_not = [&](Vec2 q, double reach) -> std::string {
            if (on_ground && around.against_building(q, alt, reach)) return "dans ou contre un bâtiment";
            if (on_ground && around.walled_share(q, vp["yaw"].get<double>(), hfov, alt, 5.0) > 0.5) return "face à un mur";
            if (on_ground && around.under_deck(q) && id != "pont_fer_pirmil_pont_pirmil") return "sous un tablier";
            if (on_ground && city->wet(to_lonlat(q))) return "dans l'eau";
            if (water_view && !around.sees_water(q, vp["yaw"].get<double>(), hfov / 2.0, alt)) return "pas d'eau dans le champ";
            return {};
        };
        const std::string why = why_not(p, 0.6);
        if (why.empty()) continue;
        // Where the row could stand instead: the nearest point within 150 m that passes with a
        // margin.
        std::string instead = "aucune place à moins de 150 m";
        for (double r = 1.0; r <= 150.0 && instead.front() == 'a'; r += 1.0) {
            for (int k = 0; k < 64; ++k) {
                const double a = k * std::numbers::pi / 32.0;
                const Vec2 q = p + Vec2{std::cos(a), std::sin(a)} * r;
                if (!why_not(q, 1.5).empty()) continue;
                const LonLat g = to_lonlat(q);
                instead = engine::format("à %.0f m : %.7f, %.7f", r, g.lon, g.lat);
                break;
            }
        }
        failed.push_back(id + " : " + why + " (" + instead + ")");
    }
    std::string list;
    for (const std::string& f : failed) list += "\n  " + f;
    EXPECT_TRUE(failed.empty()) << failed.size() << " point(s) de vue" << list;
}

TEST_F(GeneratedCity, ReliefRisesFromTheQuaysToTheNorth) {
    const double commerce = city->ground({-1.5578, 47.2132});
    const double quay = city->ground({-1.5640, 47.2099});
    const double donatien = city->ground({-1.5430, 47.2287});
    const double river = city->ground({-1.5600, 47.2088});
    EXPECT_GT(commerce, 6.0);
    EXPECT_LT(commerce, 11.0);
    EXPECT_NEAR(quay, 7.5, 1.0);
    EXPECT_GT(donatien, commerce + 8.0);
    EXPECT_LT(river, 3.0);
    EXPECT_NEAR(city->ground({-1.5540, 47.2054}), 7.9, 1.0);  // the Île de Nantes is flat
}

TEST_F(GeneratedCity, ForcedQuayLaddersStandOnAShore) {
    const Json doc = read(SOURCE_DATA / "hydro" / "quay_ladders.json");
    ASSERT_FALSE(doc["echelles"].empty());
    for (const Json& e : doc["echelles"]) {
        SCOPED_TRACE(e["nom"].get<std::string>());
        const LonLat p{e["lon"].get<double>(), e["lat"].get<double>()};
        bool water = false, land = false;
        for (int a = 0; a < 32; ++a) {
            for (const double r : {5.0, 15.0, 30.0}) {
                const LonLat q{p.lon + std::cos(a * M_PI / 16) * r / 75640.0, p.lat + std::sin(a * M_PI / 16) * r / 111320.0};
                const int n = city->body_at(q);
                water = water || (n != 0 && city->body_kind(n) == "river");
                land = land || n == 0;
            }
        }
        EXPECT_TRUE(water && land);
    }
}

TEST_F(GeneratedCity, WaterFileAndMaskAgree) {
    ASSERT_TRUE(city->mask.has_value());
    const Json& b = city->water["bbox"];
    const double step = city->water["mask_step_m"].get<double>();
    const double dlat = step / 111320.0;
    const double dlon = step / (111320.0 * std::cos(0.5 * (b[1].get<double>() + b[3].get<double>()) * M_PI / 180.0));
    EXPECT_NEAR(city->mask->width, (b[2].get<double>() - b[0].get<double>()) / dlon, 1.0);
    EXPECT_NEAR(city->mask->height, (b[3].get<double>() - b[1].get<double>()) / dlat, 1.0);
    bool mirror = false;
    for (const Json& body : city->water["bodies"]) {
        for (const char* key : {"id", "kind", "level", "depth", "polygons"}) EXPECT_TRUE(body.contains(key)) << key;
        mirror = mirror || body["id"] == "way/383110658";
    }
    EXPECT_TRUE(mirror);
    const int loire = city->body_at({-1.5600, 47.2088});
    ASSERT_NE(loire, 0);
    EXPECT_EQ(city->water["bodies"][loire - 1]["kind"], "river");
    EXPECT_DOUBLE_EQ(city->water["bodies"][loire - 1]["level"].get<double>(), 3.0);
    EXPECT_EQ(city->body_at({-1.5540, 47.2054}), 0);  // the island is dry
    // The heightmap file holds exactly its metadata's samples.
    EXPECT_EQ(city->heights.size(), static_cast<std::size_t>(city->meta["width"].get<int>() * city->meta["height"].get<int>() * 2));
}

TEST_F(GeneratedCity, EveryNamedStreetOfTheNetworkRunsOnItsRealAxis) {
    const std::vector<NetLink> links = network_links();
    ASSERT_GT(links.size(), 8000U);
    // The tile roads of each name, as segments.
    std::map<std::string, std::vector<std::pair<Vec2, Vec2>>> by_name;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        for (std::size_t i = 1; i < line.size(); ++i) by_name[r.name].emplace_back(line[i - 1], line[i]);
    });
    std::size_t checked = 0;
    std::vector<std::string> missing;
    for (const NetLink& l : links) {
        if (l.name.empty() || !city->in_zone(l.a) || !city->in_zone(l.b)) continue;
        ++checked;
        const auto it = by_name.find(l.name);
        for (const double t : {0.0, 0.5, 1.0}) {
            const Vec2 p = to_map(l.a) * (1.0 - t) + to_map(l.b) * t;
            double best = 1e9;
            if (it != by_name.end()) {
                for (const auto& [a, b] : it->second) best = std::min(best, distance_to_segment(p, a, b));
            }
            if (best > 5.0) {
                missing.push_back(l.name);
                break;
            }
        }
    }
    EXPECT_GT(checked, 6000U);
    EXPECT_TRUE(missing.empty()) << missing.size() << " links, the first: " << missing.front();
}

TEST_F(GeneratedCity, NoBuildingStandsOnARoad) {
    SegmentIndex roads(16.0);
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        if (r.layer < 0) return;  // underpasses run beneath
        for (std::size_t i = 1; i < line.size(); ++i) roads.add(line[i - 1], line[i], 0.5 * r.width, 0);
    });
    const std::map<std::string, engine::geom::Ring> footprints = footprints_in_map();
    std::size_t crossing = 0, buildings = 0;
    std::string first;
    for (const auto& [key, tile] : city->tiles) {
        const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
        for (const TileBuilding& b : tile.buildings) {
            if (b.min_height > 0.0F) continue;  // raised parts span the street
            ++buildings;
            Ring ring;
            glm::dvec2 middle{0.0};
            for (const TilePoint& p : b.rings[0]) {
                ring.push_back(o + Vec2{p.x, p.z});
                middle += glm::dvec2{o.x + p.x, o.z + p.z} / static_cast<double>(b.rings[0].size());
            }
            if (under_landmark(footprints, middle)) continue;  // the landmark's model stands there
            if (roads.clearance(ring, 30.0) < 0.0) {
                if (crossing++ == 0) first = b.name.empty() ? std::to_string(b.id) : b.name;
            }
        }
    }
    EXPECT_GT(buildings, 10000U);
    EXPECT_EQ(crossing, 0U) << "the first: " << first;
}

TEST_F(GeneratedCity, NoRoadButABridgeLiesOnWater) {
    std::size_t wet = 0;
    std::string first;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        if ((r.flags & ROAD_BRIDGE) != 0 || r.layer != 0 || is_bridge_name(r.name)) return;
        const double len = polyline_length(line);
        for (double s = 0.0; s <= len; s += 2.0) {
            if (city->wet(to_lonlat(point_along(line, s)))) {
                if (wet++ == 0) first = r.name + " (" + std::to_string(r.id) + ")";
                return;
            }
        }
    });
    EXPECT_EQ(wet, 0U) << "the first: " << first;
}

// The kerbside places as the game reads them: each car stands along the kerb of a carriageway
// drawn on the ground (every road but the walkers' and cyclists' ways), its centre inside it, at
// most astride the kerb, so that the walkers keep a way beside it, and never reaches into the
// traffic lanes of any street (its own on a bend, a side street at a junction).
TEST_F(GeneratedCity, ParkedCarsStandAlongTheKerbClearOfEveryLane) {
    SegmentIndex carriageways(16.0), lanes(16.0);
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        using K = engine::map::RoadKind;
        if (r.layer != 0 || (r.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0) return;
        if (r.kind == K::pedestrian || r.kind == K::footway || r.kind == K::cycleway || r.kind == K::path ||
            r.kind == K::steps) {
            return;
        }
        Road road;
        road.info = r;
        road.line = line;
        const double lanes_half = 0.5 * r.width - kerb_parking_depth(road, driven_lanes(r));
        for (std::size_t i = 1; i < line.size(); ++i) {
            carriageways.add(line[i - 1], line[i], 0.5 * r.width, 0);
            lanes.add(line[i - 1], line[i], lanes_half, 0);
        }
    });
    const Json places = read(many / "roads" / "parking.json");
    ASSERT_TRUE(places.contains("places") && places["places"].is_array());
    std::size_t checked = 0, on_sidewalk = 0, in_lane = 0;
    std::string first, first_in_lane;
    for (const Json& row : places["places"]) {
        const LonLat at{row[0].get<double>(), row[1].get<double>()};
        const Vec2 c = to_map(at);
        // Beyond the zone's tiles the game lays no street to check against.
        const bool inside = city->in_zone(to_lonlat(c + Vec2{-12.0, -12.0})) && city->in_zone(to_lonlat(c + Vec2{12.0, 12.0}));
        if (!inside) continue;
        const double yaw = row[2].get<double>() * std::numbers::pi / 180.0;
        const Vec2 fwd{std::sin(yaw), std::cos(yaw)};
        const Vec2 side = fwd.left();
        const Vec2 f = fwd * PARKING_HALF_LENGTH;
        const Vec2 s = side * PARKING_HALF_WIDTH;
        ++checked;
        // At least PARKING_MIN_IN of the car's width inside a carriageway's edge (the file keeps
        // positions to about a centimetre).
        if (carriageways.clearance(c, 12.0) > PARKING_HALF_WIDTH - PARKING_MIN_IN + 0.02) {
            if (on_sidewalk++ == 0) first = engine::format("%.7f, %.7f", row[0].get<double>(), row[1].get<double>());
        }
        if (lanes.clearance(Ring{c + f + s, c + f - s, c - f - s, c - f + s}, 12.0) < -0.03) {
            if (in_lane++ == 0) first_in_lane = engine::format("%.7f, %.7f", row[0].get<double>(), row[1].get<double>());
        }
    }
    EXPECT_GT(checked, 1000U);
    EXPECT_EQ(on_sidewalk, 0U) << "the first: " << first;
    EXPECT_EQ(in_lane, 0U) << "the first: " << first_in_lane;
}

// The walking lines as the game lays them on the tiles, and the street crossings it offers
// between their ends (an end within CROSS of another line's end, not a join): no parked car
// stands on a crossing's line or over a line's end (a footway's mouth on the sidewalk, where a
// walker steps off the kerb), a walker's width clear of both.
TEST_F(GeneratedCity, NoParkedCarStandsOnAStreetCrossingOrAFootwayMouth) {
    constexpr double WALKER_ROOM = 1.0;  // m between a car's box and a crossing's line or a line's end
    struct End {
        Vec2 at;
        int line = 0;
    };
    std::vector<End> ends;
    std::vector<double> lengths;
    CellGrid grid(16.0);
    // Lines laid from the zone's corner, where single floats keep the centimetre.
    const Vec2 corner{city->zone.min_x * TILE_SIZE_M, city->zone.min_y * TILE_SIZE_M};
    for (const auto& [key, tile] : city->tiles) {
        const glm::dvec3 origin(key.first * TILE_SIZE_M - corner.x, 0.0, key.second * TILE_SIZE_M - corner.z);
        const game::TileSidewalks walks = game::SidewalkHooks::lay_out(tile, origin);
        for (const std::vector<glm::vec3>& line : walks.lines) {
            const int id = static_cast<int>(lengths.size());
            lengths.push_back(game::SidewalkNetwork::length_of(line));
            for (const glm::vec3& p : {line.front(), line.back()}) {
                const Vec2 at = corner + Vec2{p.x, p.z};
                grid.add(Rect{at.x, at.z, at.x, at.z}, static_cast<int>(ends.size()));
                ends.push_back({at, id});
            }
        }
    }
    ASSERT_GT(ends.size(), 1000U);
    SegmentIndex crossings(16.0);
    std::size_t crossing_count = 0;
    for (const End& e : ends) {
        crossings.add(e.at, e.at, 0.0, 0);
        const double r = game::SidewalkNetwork::CROSS;
        grid.any_cell(Rect{e.at.x - r, e.at.z - r, e.at.x + r, e.at.z + r}, [&](const std::vector<int>& ids) {
            for (const int i : ids) {
                const End& o = ends[static_cast<std::size_t>(i)];
                const double d = (o.at - e.at).length();
                if (o.line == e.line || d < game::SidewalkNetwork::JOIN || d >= game::SidewalkNetwork::CROSS ||
                    lengths[static_cast<std::size_t>(o.line)] <= game::SidewalkNetwork::CROSS_MIN_LENGTH) {
                    continue;
                }
                crossings.add(e.at, o.at, 0.0, 0);
                ++crossing_count;
            }
            return false;
        });
    }
    ASSERT_GT(crossing_count, 1000U);
    const Json places = read(many / "roads" / "parking.json");
    ASSERT_TRUE(places.contains("places") && places["places"].is_array());
    std::size_t checked = 0, on_crossing = 0;
    std::string first;
    for (const Json& row : places["places"]) {
        const Vec2 c = to_map({row[0].get<double>(), row[1].get<double>()});
        const bool inside = city->in_zone(to_lonlat(c + Vec2{-20.0, -20.0})) && city->in_zone(to_lonlat(c + Vec2{20.0, 20.0}));
        if (!inside) continue;
        const double yaw = row[2].get<double>() * std::numbers::pi / 180.0;
        const Vec2 fwd{std::sin(yaw), std::cos(yaw)};
        const Vec2 f = fwd * PARKING_HALF_LENGTH;
        const Vec2 s = fwd.left() * PARKING_HALF_WIDTH;
        ++checked;
        if (crossings.clearance(Ring{c + f + s, c + f - s, c - f - s, c - f + s}, 20.0) < WALKER_ROOM) {
            if (on_crossing++ == 0) first = engine::format("%.7f, %.7f", row[0].get<double>(), row[1].get<double>());
        }
    }
    EXPECT_GT(checked, 1000U);
    EXPECT_EQ(on_crossing, 0U) << "of " << checked << "; the first: " << first;
}

TEST_F(GeneratedCity, EachLoireBridgeOfTheNetworkHasADeckOnItsAxis) {
    const Json bridges = read(many / "hydro" / "bridges.json");
    std::map<std::string, std::vector<Vec2>> points;
    for (const NetLink& l : network_links()) {
        if (is_bridge_name(l.name)) {
            points[l.name].push_back(to_map(l.a));
            points[l.name].push_back(to_map(l.b));
        }
    }
    const std::map<std::string, std::string> loire = {
        {"Pont Anne de Bretagne", "Q3396452"}, {"Pont Haudaudine", "Q3396561"}, {"Pont Général Audibert", ""},
        {"Pont Aristide Briand", ""},          {"Pont Willy Brandt", ""},        {"Pont Éric Tabarly", ""},
        {"Pont Léopold-Sédar-Senghor", ""},    {"Pont Georges Clemenceau", ""},  {"Pont de Pirmil", ""},
        {"Pont des Trois Continents", ""}};
    for (const auto& [name, qid] : loire) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(points.contains(name));
        const Json* deck = nullptr;
        for (const Json& d : bridges["bridges"]) {
            if (d["name"] == name) deck = &d;
        }
        ASSERT_NE(deck, nullptr);
        if (!qid.empty()) {
            EXPECT_EQ((*deck)["wikidata"], qid);
        }
        const Vec2 a = to_map(lonlat_of((*deck)["axis"][0])), b = to_map(lonlat_of((*deck)["axis"][1]));
        Ring outline;
        for (const Json& p : (*deck)["outline"]) outline.push_back(to_map(lonlat_of(p)));
        // Every point of the bridge's links lies on the deck, or at a head drawn back off the
        // streets there, on the axis's run within 20 m of the deck's end; and the axis runs
        // through their middle (a bridge of two carriageways has one deck over both).
        const Vec2 along = (b - a).normalized();
        const double length = (b - a).length();
        const double half = std::abs((outline[0] - a).cross(along));
        Vec2 middle;
        for (const Vec2& p : points[name]) {
            middle = middle + p * (1.0 / static_cast<double>(points[name].size()));
            const double t = (p - a).dot(along);
            const bool at_head = (t < 0.0 ? -t : t - length) <= 20.5 && std::abs((p - a).cross(along)) <= half + 0.5;
            EXPECT_TRUE(segment_ring_distance(p, p, outline) < 0.5 || at_head) << p.x << ", " << p.z;
        }
        EXPECT_LT(distance_to_segment(middle, a, b), 5.0);
        // Water under the middle of the span.
        EXPECT_TRUE(city->wet(to_lonlat((a + b) * 0.5)));
    }
}

// The survey's tables, read here on their own from the generator's source data: the rows
// of one table as their tab-separated fields, and a "lon lat;lon lat" field as map points.
std::vector<std::vector<std::string>> survey_rows(const char* file) {
    const auto text = engine::io::read_zstd_file(fs::path(BRUMALINE_SOURCE_DIR) / "tools" / "citygen" / "data" / file);
    std::vector<std::vector<std::string>> out;
    if (!text) return out;
    for (std::size_t pos = text->find('\n') + 1; pos < text->size();) {
        const std::size_t end = std::min(text->find('\n', pos), text->size());
        std::vector<std::string> f;
        std::size_t at = pos;
        for (std::size_t tab; (tab = text->find('\t', at)) < end; at = tab + 1) f.push_back(text->substr(at, tab - at));
        f.push_back(text->substr(at, end - at));
        out.push_back(std::move(f));
        pos = end + 1;
    }
    return out;
}

Polyline survey_points(const std::string& field) {
    Polyline out;
    for (std::size_t p = 0; p < field.size();) {
        const std::size_t semi = std::min(field.find(';', p), field.size());
        const std::string pair = field.substr(p, semi - p);
        out.push_back(to_map({std::stod(pair.substr(0, pair.find(' '))), std::stod(pair.substr(pair.find(' ') + 1))}));
        p = semi + 1;
    }
    return out;
}

struct SurveyWay {
    std::uint64_t id = 0;
    std::string highway, name;
    Polyline line;
};

std::vector<SurveyWay> survey_ways() {
    std::vector<SurveyWay> out;
    for (const std::vector<std::string>& f : survey_rows("bouffay_ways.tsv.zst")) {
        if (f.size() == 14) out.push_back({std::stoull(f[0]), f[1], f[2], survey_points(f[13])});
    }
    return out;
}

bool is_walk(RoadKind k) {
    return k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::steps || k == RoadKind::path;
}

// Where the tile building's outline has its centre (the generator files a building by it).
Vec2 centre_of(const TileBuilding& b, Vec2 tile_origin) {
    Ring ring;
    for (const TilePoint& p : b.rings[0]) ring.push_back(tile_origin + Vec2{p.x, p.z});
    return centroid(ring);
}

// The quai de Malakoff runs past the northern head of Pont Willy Brandt: the deck, and the
// parapets along its sides, stop short of its carriageway.
TEST_F(GeneratedCity, AQuayPassingABridgeHeadStaysOffItsDeck) {
    const Json bridges = read(many / "hydro" / "bridges.json");
    Ring outline;
    for (const Json& d : bridges["bridges"]) {
        if (d["name"] != "Pont Willy Brandt") continue;
        for (const Json& p : d["outline"]) outline.push_back(to_map(lonlat_of(p)));
    }
    ASSERT_FALSE(outline.empty());
    int pieces = 0;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        if (r.name != "Quai de Malakoff") return;
        ++pieces;
        for (std::size_t i = 1; i < line.size(); ++i) {
            EXPECT_GE(segment_ring_distance(line[i - 1], line[i], outline), 0.5 * r.width) << r.id;
        }
    });
    EXPECT_GT(pieces, 0);
}

TEST_F(GeneratedCity, TheOldTownHasItsRealBuildingsAndTheirFigures) {
    // The surveyed quarter, and a stretch of Chantenay's houses further out.
    struct Window {
        double west, south, east, north;
    };
    const auto measure = [&](const Window& w) {
        const Vec2 nw = to_map({w.west, w.north}), se = to_map({w.east, w.south});
        std::size_t count = 0;
        for (const auto& [key, tile] : city->tiles) {
            const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
            for (const TileBuilding& b : tile.buildings) {
                const Vec2 c = centre_of(b, o);
                count += (c.x >= nw.x && c.x < se.x && c.z >= nw.z && c.z < se.z) ? 1 : 0;
            }
        }
        // The footprints on the ground (courtyards left out) that reach into the window.
        const Rect window{nw.x, nw.z, se.x, se.z};
        std::vector<std::vector<Ring>> footprints;
        for (const auto& [key, tile] : city->tiles) {
            const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
            for (const TileBuilding& b : tile.buildings) {
                if (b.min_height > 0.0F) continue;
                std::vector<Ring> rings;
                for (const TileRing& r : b.rings) {
                    rings.emplace_back();
                    for (const TilePoint& p : r) rings.back().push_back(o + Vec2{p.x, p.z});
                }
                if (bounds_of(rings[0]).overlaps(window)) footprints.push_back(std::move(rings));
            }
        }
        std::size_t covered = 0, samples = 0;
        for (double z = nw.z + 1.0; z < se.z; z += 2.0) {
            for (double x = nw.x + 1.0; x < se.x; x += 2.0) {
                ++samples;
                for (const std::vector<Ring>& f : footprints) {
                    bool in = point_in_ring(f[0], {x, z});
                    for (std::size_t r = 1; in && r < f.size(); ++r) in = !point_in_ring(f[r], {x, z});
                    if (in) {
                        ++covered;
                        break;
                    }
                }
            }
        }
        return std::pair{count, static_cast<double>(covered) / static_cast<double>(samples)};
    };
    // The survey holds 289 footprints centred in the quarter, covering 34.9 % of it (sampled
    // every 2 m, the raised shelters left out); two kiosks of the Commerce stop that reach into the
    // carriageway are left out.
    const auto [count, cover] = measure({-1.5569, 47.2132, -1.5508, 47.2156});
    EXPECT_EQ(count, 287U);
    EXPECT_NEAR(cover, 0.349, 0.002);
    const auto [outer, outer_cover] = measure({-1.5850, 47.2130, -1.5780, 47.2200});
    EXPECT_GT(outer, 0U);
    EXPECT_LT(outer_cover, cover);

    // Their storeys where tagged, their courtyards, their names, the church's own heights, the
    // shelters raised over the platforms; and no generated plot among them.
    std::set<std::uint64_t> surveyed;
    for (const std::vector<std::string>& f : survey_rows("bouffay_areas.tsv.zst")) {
        if (f.size() == 12 && f[2] == "building") surveyed.insert(std::stoull(f[1]) + (f[0] == "relation" ? 1000000000000ULL : 0ULL));
    }
    EXPECT_EQ(surveyed.size(), 310U);
    std::map<std::uint64_t, const TileBuilding*> by_id;
    std::size_t shelters = 0, generated = 0;
    const Vec2 nw = to_map({-1.5569, 47.2156}), se = to_map({-1.5508, 47.2132});
    for (const auto& [key, tile] : city->tiles) {
        const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
        for (const TileBuilding& b : tile.buildings) {
            by_id[b.id] = &b;
            const Vec2 c = centre_of(b, o);
            if (c.x < nw.x || c.x >= se.x || c.z < nw.z || c.z >= se.z) continue;
            shelters += b.kind == BuildingKind::roof && b.min_height > 2.0F ? 1 : 0;
            generated += surveyed.contains(b.id) ? 0 : 1;
        }
    }
    EXPECT_EQ(generated, 0U);
    EXPECT_GE(shelters, 30U);
    ASSERT_TRUE(by_id.contains(41902057));  // "Le duplex", five storeys
    EXPECT_EQ(by_id[41902057]->levels, 5);
    EXPECT_NEAR(by_id[41902057]->height, 4.2 + 4 * 3.3, 0.01);
    EXPECT_EQ(by_id[41902057]->name, "Le duplex");
    ASSERT_TRUE(by_id.contains(1000000902693));  // a multipolygon with its courtyard
    EXPECT_EQ(by_id[1000000902693]->rings.size(), 2U);
    ASSERT_TRUE(by_id.contains(28810231));
    EXPECT_EQ(by_id[28810231]->name, "Église Sainte-Croix");
    EXPECT_EQ(by_id[28810231]->kind, BuildingKind::church);
    EXPECT_NEAR(by_id[28810231]->height, 22.0, 0.01);
    for (const auto& [id, b] : by_id) EXPECT_FALSE(b->name == "Église Sainte-Croix" && id != 28810231) << "the hand-placed church stayed";
}

TEST_F(GeneratedCity, TheOldTownNamesItsStreetsOnTheirRealCourses) {
    const std::vector<SurveyWay> ways = survey_ways();
    ASSERT_EQ(ways.size(), 167U);
    std::map<std::string, std::vector<const SurveyWay*>> real;
    for (const SurveyWay& w : ways) {
        if (!w.name.empty() && w.highway != "platform") real[w.name].push_back(&w);  // "Commerce": the tram stop's platforms
    }
    std::map<std::string, std::vector<std::pair<Vec2, Vec2>>> laid;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        for (std::size_t i = 1; i < line.size(); ++i) laid[r.name].emplace_back(line[i - 1], line[i]);
    });
    const Rect quarter = bounds_of({to_map({-1.5569, 47.2156}), to_map({-1.5508, 47.2132})});
    const auto near = [](const std::vector<std::pair<Vec2, Vec2>>& segs, Vec2 p) {
        double best = 1e9;
        for (const auto& [a, b] : segs) best = std::min(best, distance_to_segment(p, a, b));
        return best;
    };
    std::vector<std::string> astray, passages;
    for (const auto& [name, courses] : real) {
        std::vector<std::pair<Vec2, Vec2>> course;
        for (const SurveyWay* w : courses) {
            for (std::size_t i = 1; i < w->line.size(); ++i) course.emplace_back(w->line[i - 1], w->line[i]);
        }
        // Named along its whole real course out of the buildings, and nowhere else in the
        // quarter; a passage under the buildings (most of its course inside them) cannot be walked.
        std::size_t samples = 0, under = 0;
        bool ok = true;
        for (const auto& [a, b] : course) {
            for (double t = 0.0; t <= 1.0; t += 0.1) {
                ++samples;
                if (city->in_building(to_lonlat(a + (b - a) * t))) {
                    ++under;
                    continue;
                }
                ok = ok && laid.contains(name) && near(laid[name], a + (b - a) * t) < 30.0;
            }
        }
        if (!laid.contains(name) && 2 * under > samples) {
            passages.push_back(name);
            continue;
        }
        for (const auto& [a, b] : ok ? laid[name] : std::vector<std::pair<Vec2, Vec2>>{}) {
            for (const Vec2 p : {a, b}) ok = ok && (!quarter.contains(p) || near(course, p) < 30.0);
        }
        if (!ok) astray.push_back(name);
    }
    EXPECT_EQ(real.size(), 58U);
    EXPECT_EQ(passages, (std::vector<std::string>{"Passage Bouchaud"}));
    // The Cour de Versailles is laid in its western part: its eastern stubs run closer to the
    // walls than the narrowest walk, and its tip lies 32 m from the rest.
    EXPECT_EQ(astray, (std::vector<std::string>{"Cour de Versailles"}));
}

// The quarter's parks, lawns and car park are the surveyed ones, of their own kind, where they
// are; the hand-drawn ones of those kinds there are gone.
TEST_F(GeneratedCity, TheOldTownHasItsRealParksLawnsAndCarPark) {
    std::map<std::uint64_t, std::pair<AreaKind, Vec2>> laid;  // kind, a point of its outline
    for (const auto& [key, tile] : city->tiles) {
        const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
        for (const TileArea& a : tile.areas) {
            if (!a.rings.empty() && !a.rings[0].empty()) laid.try_emplace(a.id, a.kind, o + Vec2{a.rings[0][0].x, a.rings[0][0].z});
        }
    }
    const std::map<std::string, AreaKind> kinds = {{"park", AreaKind::park}, {"grass", AreaKind::grass}, {"parking", AreaKind::parking}};
    std::size_t places = 0;
    for (const std::vector<std::string>& f : survey_rows("bouffay_areas.tsv.zst")) {
        if (f.size() != 12 || f[2] != "place") continue;
        ++places;
        SCOPED_TRACE(f[1] + " " + f[9]);
        const auto it = laid.find(std::stoull(f[1]));
        ASSERT_NE(it, laid.end());
        EXPECT_EQ(it->second.first, kinds.at(f[9]));
        // Its outline, clipped to a tile, keeps within the surveyed one.
        const Polyline ring = survey_points(f[10]);
        double best = 1e9;
        for (std::size_t i = 1; i < ring.size(); ++i) best = std::min(best, distance_to_segment(it->second.second, ring[i - 1], ring[i]));
        EXPECT_TRUE(best < 1.0 || point_in_ring(Ring(ring.begin(), ring.end()), it->second.second)) << best;
    }
    EXPECT_EQ(places, 12U);
    const Rect quarter = bounds_of({to_map({-1.5569, 47.2156}), to_map({-1.5508, 47.2132})});
    for (const auto& [id, a] : laid) {
        if (id >= 810000000 && id < 820000000 && quarter.contains(a.second)) {
            EXPECT_TRUE(a.first != AreaKind::park && a.first != AreaKind::grass && a.first != AreaKind::parking) << id;
        }
    }
}

// A street name as two sources spell it alike: lower case, hyphens and apostrophes as spaces.
std::string name_key(const std::string& name) {
    std::string key;
    for (char c : name) {
        if (c == '-' || c == '\'') c = ' ';
        if (c == ' ' && (key.empty() || key.back() == ' ')) continue;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

// A name the real data gives a street is worn only along that street: every named piece of road
// whose name a real way bears (the network's, the old town's) lies within 60 m of such a way.
TEST_F(GeneratedCity, ARealStreetNameIsWornOnlyAlongItsRealStreet) {
    std::map<std::string, std::vector<std::pair<Vec2, Vec2>>> real;
    for (const NetLink& l : network_links()) {
        if (!l.name.empty()) real[name_key(l.name)].emplace_back(to_map(l.a), to_map(l.b));
    }
    for (const SurveyWay& w : survey_ways()) {
        for (std::size_t i = 1; i < w.line.size() && !w.name.empty(); ++i) real[name_key(w.name)].emplace_back(w.line[i - 1], w.line[i]);
    }
    ASSERT_GT(real.size(), 300U);
    std::map<std::string, double> astray;  // name, farthest metres
    std::size_t checked = 0;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        const auto it = real.find(name_key(r.name));
        if (r.name.empty() || it == real.end()) return;
        ++checked;
        for (const Vec2& p : resample(line, 10.0)) {
            double best = 1e9;
            for (const auto& [a, b] : it->second) best = std::min(best, distance_to_segment(p, a, b));
            if (best > 60.0) astray[r.name + " (" + std::to_string(r.id) + ")"] = std::max(astray[r.name + " (" + std::to_string(r.id) + ")"], best);
        }
    });
    EXPECT_GT(checked, 1000U);
    std::string list;
    for (const auto& [name, d] : astray) list += engine::format("%s %.0f m; ", name.c_str(), d);
    EXPECT_TRUE(astray.empty()) << astray.size() << " roads: " << list;
}

TEST_F(GeneratedCity, TheOldTownsWalksMeetTheCarRoadsButStayOutOfTheirGraph) {
    const Json traffic = read(many / "roads" / "traffic.json");
    const Json streets = read(many / "roads" / "streets.json");
    std::set<std::uint64_t> walks;
    for (const SurveyWay& w : survey_ways()) {
        if (w.highway == "pedestrian" || w.highway == "footway" || w.highway == "steps" || w.highway == "path") walks.insert(w.id);
    }
    ASSERT_GT(walks.size(), 100U);
    // No edge of the car graph runs on a walk.
    ASSERT_TRUE(traffic.contains("edges"));
    for (const Json& e : traffic["edges"]) EXPECT_FALSE(walks.contains(e[13].get<std::uint64_t>()));
    // The street names know them.
    std::map<std::uint64_t, std::string> names;
    for (const Json& row : streets["roads"]) {
        const int k = row[5].get<int>();
        if (k >= 0) names[row[0].get<std::uint64_t>()] = streets["names"][k].get<std::string>();
    }
    EXPECT_EQ(names[26718792], "Rue Kervégan");
    EXPECT_EQ(names[26685358], "Rue Sainte-Catherine");
    EXPECT_EQ(names[160751210], "Place du Bouffay");

    // A walk that ends by a car road reaches its carriageway: nothing to step over between them.
    SegmentIndex cars(16.0);
    std::vector<std::pair<Vec2, bool>> ends;  // walk ends, and whether they lie on a tile's edge
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        if (is_walk(r.kind)) {
            if (!walks.contains(r.id)) return;
            for (const TilePoint& p : {r.points.front(), r.points.back()}) {
                const bool edge = std::min({p.x, p.z, static_cast<float>(TILE_SIZE_M) - p.x, static_cast<float>(TILE_SIZE_M) - p.z}) < 0.05F;
                ends.emplace_back(line[&p == &r.points.front() ? 0 : line.size() - 1], edge);
            }
            return;
        }
        if (r.layer != 0 || r.kind == RoadKind::cycleway) return;
        for (std::size_t i = 1; i < line.size(); ++i) cars.add(line[i - 1], line[i], 0.5 * r.width, 0);
    });
    // Ends where walks meet one another are junctions of the walks, not ends.
    std::map<std::pair<long long, long long>, int> points;
    const auto key = [](Vec2 p) { return std::pair{std::llround(p.x * 10.0), std::llround(p.z * 10.0)}; };
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        if (!is_walk(r.kind) || !walks.contains(r.id)) return;
        for (const Vec2& p : line) ++points[key(p)];
    });
    std::size_t met = 0, short_of = 0;
    for (const auto& [p, edge] : ends) {
        const double gap = cars.clearance(p, 8.0);
        if (edge || gap > 3.0 || points[key(p)] > 1) continue;
        ++met;
        short_of += gap > 0.0 ? 1 : 0;
    }
    EXPECT_GT(met, 10U);
    EXPECT_EQ(short_of, 0U);
}

TEST_F(GeneratedCity, ThePlaceDuBouffayIsAPavedSquareTheWalkableSurfaceCovers) {
    // The square's outline in the survey.
    Ring real;
    std::vector<Ring> holes;
    for (const std::vector<std::string>& f : survey_rows("bouffay_areas.tsv.zst")) {
        if (f.size() != 12 || f[2] != "highway_area" || f[8] != "Place du Bouffay") continue;
        real = survey_points(f[10]);
        for (std::size_t p = 0; p < f[11].size();) {
            const std::size_t bar = std::min(f[11].find('|', p), f[11].size());
            holes.push_back(survey_points(f[11].substr(p, bar - p)));
            p = bar + 1;
        }
    }
    ASSERT_EQ(holes.size(), 1U);  // a kiosk
    ASSERT_GE(real.size(), 10U);
    const double real_area = std::abs(signed_area(real));
    EXPECT_GT(real_area, 1500.0);

    // In the tiles: one paved square of that name, on its real outline.
    const TileArea* square = nullptr;
    std::pair<int, int> where;
    std::size_t named = 0;
    for (const auto& [key, tile] : city->tiles) {
        for (const TileArea& a : tile.areas) {
            if (a.name != "Place du Bouffay") continue;
            ++named;
            square = &a;
            where = key;
        }
    }
    ASSERT_EQ(named, 1U);
    EXPECT_EQ(square->kind, AreaKind::pedestrian);
    const Vec2 o{where.first * TILE_SIZE_M, where.second * TILE_SIZE_M};
    Ring laid;
    for (const TilePoint& p : square->rings[0]) laid.push_back(o + Vec2{p.x, p.z});
    EXPECT_NEAR(std::abs(signed_area(laid)), real_area, 0.01 * real_area);

    // The game's walkable surface index of that tile stands a body on it everywhere inside, at
    // the paving's height, with no building on it.
    const game::SurfaceTileIndex index = game::build_surface_index(city->tiles.at(where),
        game::TerrainManager::gps_to_world(to_lonlat(o).lon, to_lonlat(o).lat));
    std::size_t inside = 0, standing = 0, built = 0;
    const Rect box = bounds_of(real);
    for (double z = box.min_z + 1.0; z < box.max_z; z += 2.0) {
        for (double x = box.min_x + 1.0; x < box.max_x; x += 2.0) {
            const Vec2 p{x, z};
            // Inside the outline and out of the kiosk, half a metre off their edges.
            bool clear = point_in_ring(real, p) && !point_in_ring(holes[0], p);
            for (const Ring* r : {&real, &holes[0]}) {
                for (std::size_t k = 0; clear && k < r->size(); ++k) clear = distance_to_segment(p, (*r)[k], (*r)[(k + 1) % r->size()]) > 0.5;
            }
            if (!clear) continue;
            ++inside;
            const double ground = city->ground(to_lonlat(p));
            const glm::dvec2 q{p.x - o.x, p.z - o.z};
            double top = -1e9;
            const int cell = index.cell_of(q);
            for (std::uint32_t k = index.starts[cell]; k < index.starts[cell + 1]; ++k) {
                const std::uint32_t t = index.items[k];
                double h = 0.0;
                if (game::triangle_height(index.tris[t], index.tris[t + 1], index.tris[t + 2], q, h)) top = std::max(top, h);
            }
            standing += std::abs(top - (ground + engine::map::AREA_LIFT)) < 0.02 || (top > ground && top < ground + 0.1) ? 1 : 0;
            built += city->in_building(to_lonlat(p)) ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 300U);
    EXPECT_EQ(standing, inside);
    EXPECT_EQ(built, 0U);
}


// The generated tram line file.
struct TramFile : LineFile {
    explicit TramFile(const fs::path& dir) : LineFile(dir / TRAM_LINES_FILE, "lines") {}
};

TEST_F(GeneratedCity, TheTramLinesHoldWhatTheTramScenariosNeedOfTheRealNetwork) {
    const TramFile tram(many);
    const std::vector<LineRecord>& records = tram.records;
    ASSERT_EQ(records.size(), 6U);
    // Commerce then Bouffay on one line.
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const LineRecord& r) {
        for (std::size_t i = 0; i + 1 < r.stops.size(); ++i) {
            if (r.stops[i].first == "Commerce" && r.stops[i + 1].first == "Bouffay") return true;
        }
        return false;
    }));
    // Lines 1, 2 and 3 meet at Commerce.
    std::vector<Vec2> commerce;
    for (const char* ref : {"1", "2", "3"}) {
        const std::vector<const LineRecord*> dirs = tram.of_ref(ref);
        ASSERT_FALSE(dirs.empty()) << ref;
        const double* at = dirs.front()->stop("Commerce");
        ASSERT_TRUE(at) << ref;
        commerce.push_back(point_along(dirs.front()->path, *at));
    }
    for (const Vec2& p : commerce) EXPECT_LT((p - commerce.front()).length(), 150.0);
    // Each of them runs a tram every 4 to 6 minutes, so that one comes to Commerce within 6.
    ASSERT_TRUE(tram.doc.contains("headways"));
    for (const char* ref : {"1", "2", "3"}) {
        const Json& h = tram.doc["headways"];
        ASSERT_TRUE(h.contains(ref) && h[ref].is_number()) << ref;
        EXPECT_GE(h[ref].get<double>(), 240.0) << ref;
        EXPECT_LE(h[ref].get<double>(), 360.0) << ref;
    }
    // Line 1: two directions and a stop of both well inside each.
    const std::vector<const LineRecord*> one = tram.of_ref("1");
    ASSERT_EQ(one.size(), 2U);
    bool common = false;
    for (const auto& [name, d0] : one[0]->stops) {
        const double* d1 = one[1]->stop(name);
        common = common || (d1 && d0 >= 200.0 && *d1 >= 200.0 && d0 <= one[0]->length() - 50.0 && *d1 <= one[1]->length() - 50.0);
    }
    EXPECT_TRUE(common);
    // Wattignies, in the play zone, well inside a line.
    bool wattignies = false;
    for (const LineRecord& r : records) {
        const double* at = r.stop("Wattignies");
        wattignies = wattignies || (at && *at > 222.5 && *at < r.length() - 55.0 && city->in_zone(to_lonlat(point_along(r.path, *at))));
    }
    EXPECT_TRUE(wattignies);
}

TEST_F(GeneratedCity, EveryRealTramStopInTheZoneHasItsNameAndLiesBesideItsLine) {
    const TramFile tram(many);
    const std::vector<LineRecord>& records = tram.records;
    const auto routes = read_tram_routes();
    ASSERT_TRUE(routes);
    ASSERT_EQ(routes->size(), records.size());
    std::size_t in_zone = 0;
    for (std::size_t k = 0; k < routes->size(); ++k) {
        const TramRoute& route = (*routes)[k];
        const LineRecord& r = records[k];
        SCOPED_TRACE((*r.json)["name"].get<std::string>());
        EXPECT_EQ((*r.json)["ref"], route.ref);
        EXPECT_EQ((*r.json)["colour"], route.colour);
        const std::string name = (*r.json)["name"];
        EXPECT_TRUE(name.ends_with("→ " + route.stops.back().name)) << name;
        ASSERT_EQ(r.stops.size(), route.stops.size());
        for (std::size_t i = 0; i < route.stops.size(); ++i) {
            if (!city->in_zone(route.stops[i].pos)) continue;
            ++in_zone;
            EXPECT_EQ(r.stops[i].first, route.stops[i].name);
            const Json& stop = (*r.json)["stops"][i];
            EXPECT_LT(metres({stop["lon"].get<double>(), stop["lat"].get<double>()}, route.stops[i].pos), 0.02);
            // The track runs on the stop point's right, a track's half spacing away.
            EXPECT_NEAR(r.off[i], TRAM_TRACK_SIDE, 0.05) << route.stops[i].name;
            if (i > 0) {
                EXPECT_GT(r.stops[i].second, r.stops[i - 1].second) << route.stops[i].name;
            }
        }
    }
    EXPECT_GT(in_zone, 80U);
}

TEST_F(GeneratedCity, TheTramLinesRunOnCurvesWithPlatformsGrassAndTheirBridges) {
    const TramFile tram(many);
    const std::vector<LineRecord>& records = tram.records;
    const Json bridges = read(many / "hydro" / "bridges.json");
    std::vector<Ring> decks;
    for (const Json& b : bridges["bridges"]) {
        Ring ring;
        for (const Json& p : b["outline"]) ring.push_back(to_map(lonlat_of(p)));
        decks.push_back(ring);
    }
    std::size_t grass = 0, bridged = 0;
    for (const LineRecord& r : records) {
        SCOPED_TRACE((*r.json)["name"].get<std::string>());
        const Polyline& p = r.path;
        // No turn of 45° within 4 m, no tighter curve than 25 m.
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            const Vec2 d = p[i] - p[i - 1];
            for (std::size_t j = i; j + 1 < p.size() && r.along[j] - r.along[i] <= 4.0; ++j) {
                const Vec2 e = p[j + 1] - p[j];
                ASSERT_LT(std::abs(std::atan2(d.cross(e), d.dot(e))), std::numbers::pi / 4.0) << "at point " << i;
            }
            // The radius through the points about 3 m either side.
            std::size_t a = i, b = i;
            while (a > 0 && r.along[i] - r.along[a] < 3.0) --a;
            while (b + 1 < p.size() && r.along[b] - r.along[i] < 3.0) ++b;
            const double area2 = std::abs((p[i] - p[a]).cross(p[b] - p[a]));
            if (area2 > 1e-9) {
                const double radius = (p[i] - p[a]).length() * (p[b] - p[i]).length() * (p[b] - p[a]).length() / (2.0 * area2);
                ASSERT_GE(radius, 25.0) << "at point " << i;
            }
        }
        // One platform per stop, beside the track and off it.
        ASSERT_EQ((*r.json)["platforms"].size(), r.stops.size());
        for (std::size_t k = 0; k < r.stops.size(); ++k) {
            Ring ring;
            for (const Json& q : (*r.json)["platforms"][k]) ring.push_back(to_map(lonlat_of(q)));
            ASSERT_GE(ring.size(), 4U);
            const Vec2 stop = point_along(p, r.stops[k].second);
            double nearest = 1e300;
            for (const Vec2& q : ring) nearest = std::min(nearest, (q - stop).length());
            EXPECT_LT(nearest, 6.0) << r.stops[k].first;
            for (std::size_t i = 0; i < p.size(); ++i) {
                if (std::abs(r.along[i] - r.stops[k].second) < 60.0) {
                    EXPECT_FALSE(point_in_ring(ring, p[i])) << r.stops[k].first;
                }
            }
        }
        // Over water (the Loire, the Erdre, the Sèvre, the château's moat) only on a bridge run,
        // and every bridge run on a deck.
        std::vector<bool> bridge(p.size() - 1, false);
        if (r.json->contains("structures")) {
            for (const Json& run : (*r.json)["structures"]) {
                EXPECT_EQ(run["kind"], "bridge");
                for (std::size_t i = run["from"].get<std::size_t>(); i < run["to"].get<std::size_t>(); ++i) bridge[i] = true;
            }
        }
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            const Vec2 m = (p[i] + p[i + 1]) * 0.5;
            if (!city->in_zone(to_lonlat(m))) continue;
            const LonLat w = to_lonlat(m);
            if (city->body_at(w) != 0) {
                EXPECT_TRUE(bridge[i]) << (*r.json)["relation"] << " over " << city->water_map.bodies()[city->body_at(w) - 1].name
                                       << " off a bridge at " << engine::format("%.6f %.6f", w.lon, w.lat);
            }
            if (bridge[i]) {
                ++bridged;
                EXPECT_TRUE(std::any_of(decks.begin(), decks.end(), [&](const Ring& d) { return point_in_ring(d, m); })) << i;
            }
        }
        if (r.json->contains("surfaces")) {
            for (const Json& run : (*r.json)["surfaces"]) {
                EXPECT_EQ(run["surface"], "grass");
                grass += run["to"].get<std::size_t>() - run["from"].get<std::size_t>();
            }
        }
    }
    EXPECT_GT(grass, 0U);
    EXPECT_GT(bridged, 4U * 20U) << "lines 2 and 3 cross both arms of the Loire, both ways";
}


bool is_colour(const Json& c) {
    if (!c.is_string()) return false;
    const std::string s = c.get<std::string>();
    return s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
}

bool all_colours(const Json& list) {
    return list.is_array() && !list.empty() && std::all_of(list.begin(), list.end(), is_colour);
}

TEST_F(GeneratedCity, ThePedestriansHandWrittenDataHoldsEveryTableItsReadersNeed) {
    // Not const: a missing key reads as null rather than failing an assertion.
    Json population = read(SOURCE_DATA / "npc" / "population.json");
    Json looks = read(SOURCE_DATA / "npc" / "diversite.json");
    Json gaits = read(SOURCE_DATA / "npc" / "deplacements.json");
    const std::set<std::string> accessories(PEDESTRIAN_ACCESSORIES.begin(), PEDESTRIAN_ACCESSORIES.end());
    const std::set<std::string> behaviours = {"marche", "telephone", "poussette", "caddie", "chien", "velo", "discussion"};

    // Districts in the zone, an hour curve over the whole day, 8 to 12 profiles whose scenes
    // are all generated and whose behaviours and accessories the body knows.
    std::set<std::string> districts = {population["quartier_defaut"]["id"].get<std::string>()};
    for (const Json& q : population["quartiers"]) {
        ASSERT_EQ(q["rect_gps"].size(), 4U);
        EXPECT_TRUE(city->in_zone({q["rect_gps"][0].get<double>(), q["rect_gps"][1].get<double>()}));
        districts.insert(q["id"].get<std::string>());
    }
    EXPECT_GE(districts.size(), 5U);
    const Json& hours = population["heures"];
    ASSERT_GE(hours.size(), 3U);
    EXPECT_EQ(hours.front()[0], 0);
    EXPECT_EQ(hours.back()[0], 24);
    for (std::size_t i = 1; i < hours.size(); ++i) EXPECT_GT(hours[i][0].get<double>(), hours[i - 1][0].get<double>());
    Json& profiles = population["profils"];
    EXPECT_GE(profiles.size(), 8U);
    EXPECT_LE(profiles.size(), 12U);
    std::set<std::string> scenes;
    for (Json& p : profiles) {
        SCOPED_TRACE(p["id"].get<std::string>());
        const Json names = p.contains("scenes") ? p["scenes"] : Json::array({p["scene"]});
        for (const Json& n : names) scenes.insert(n.get<std::string>());
        for (const auto& [district, w] : p["poids"].items()) EXPECT_TRUE(districts.contains(district)) << district;
        for (const auto& [b, w] : p["comportements"].items()) EXPECT_TRUE(behaviours.contains(b)) << b;
        for (const auto& [a, w] : p["accessoires"].items()) EXPECT_TRUE(accessories.contains(a)) << a;
        ASSERT_EQ(p["heures"].size(), 2U);
    }
    for (const std::string& scene : scenes) EXPECT_TRUE(fs::exists(many / (scene + ".glb"))) << scene;
    for (const auto& [prop, colours] : population["teintes"].items()) EXPECT_TRUE(all_colours(colours)) << prop;
    EXPECT_TRUE(population["teintes"].contains("parapluie"));

    // Looks: every table, every silhouette, a palette for every category that can be drawn.
    for (const char* key : {"silhouettes", "palettes", "haut", "bas", "chaussures", "cheveux", "morphologie", "tete", "echarpe", "sacs",
                            "velo_main", "saisons", "famille"}) {
        EXPECT_TRUE(looks.contains(key)) << key;
    }
    for (const std::string_view s : PEDESTRIAN_SILHOUETTES) EXPECT_TRUE(looks["silhouettes"].contains(std::string(s))) << s;
    for (const char* region : {"haut", "bas", "chaussures", "cheveux"}) {
        for (const auto& [category, w] : looks[region]["poids"].items()) {
            EXPECT_TRUE(all_colours(looks["palettes"][region][category])) << region << " " << category;
        }
    }
    for (const char* list : {"accessoires", "sacs", "velo"}) EXPECT_TRUE(all_colours(looks["palettes"][list])) << list;
    for (const char* part : {"taille", "carrure"}) {
        for (const auto& [cls, w] : looks["morphologie"][part]["poids"].items()) {
            const Json& range = looks["morphologie"][part]["facteurs"][cls];
            ASSERT_EQ(range.size(), 2U) << cls;
            EXPECT_LE(range[0].get<double>(), range[1].get<double>());
        }
    }
    for (const char* table : {"tete", "sacs"}) {
        for (const auto& [name, w] : looks[table]["poids"].items()) EXPECT_TRUE(name == "rien" || accessories.contains(name)) << name;
    }
    for (const char* season : {"hiver", "mi_saison", "ete"}) {
        EXPECT_TRUE(looks["saisons"]["reference"].contains(season));
        EXPECT_TRUE(looks["saisons"].contains(season));
    }
    for (const Json& adult : looks["famille"]["adultes"]) EXPECT_TRUE(looks["silhouettes"].contains(adult.get<std::string>()));
    EXPECT_EQ(looks["famille"]["heures"].size(), 2U);

    // Gaits, clip replacements onto clips of the library, all twelve thresholds.
    EXPECT_TRUE(gaits["demarches"].contains("defaut"));
    EXPECT_TRUE(gaits["demarches"].contains("course"));
    const std::set<std::string> gait_keys = {"suivi", "acceleration", "freinage", "rotation", "rotation_arret", "virage_libre",
                                             "virage_arret", "rattrapage", "cadence_min", "cadence_max", "variations"};
    for (const auto& [name, g] : gaits["demarches"].items()) {
        for (const auto& [k, v] : g.items()) EXPECT_TRUE(gait_keys.contains(k)) << name << " " << k;
    }
    const engine::assets::ModelReadResult library = engine::assets::ModelReader::read_in(many, PEDESTRIAN_CLIPS);
    ASSERT_TRUE(library);
    for (const auto& replaced : gaits["clips_remplaces"].items()) {
        const Json& to = replaced.value();
        EXPECT_TRUE(std::any_of(library.model->clips.begin(), library.model->clips.end(), [&](const auto& c) { return c.name == to; })) << to;
    }
    for (const char* key : {"glissement", "glissement_avant", "rotation_max", "a_coups_par_min", "demi_tours", "reculons_s", "blocage_max",
                            "passants_traverses_par_min", "obstacles_traverses_par_min", "apparitions_nettes", "disparitions_en_vue",
                            "arrets_sur_voie"}) {
        EXPECT_TRUE(gaits["seuils"].contains(key) && gaits["seuils"][key].is_number()) << key;
    }
}

TEST_F(GeneratedCity, SquaresShopsTerracesAndAffluenceLieOnTheRealCentre) {
    const fs::path npc = many / NPC_DATA_DIR;
    const Json places = read(npc / "places.json");
    ASSERT_TRUE(places.is_array());
    std::set<std::string> squares;
    for (const Json& p : places) {
        squares.insert(p["nom"].get<std::string>());
        const Json& outline = p.contains("line") ? p["line"] : p["ring"];
        ASSERT_GE(outline.size(), p.contains("line") ? 2U : 3U);
        for (const Json& q : outline) EXPECT_TRUE(city->in_zone(lonlat_of(q)));
    }
    for (const char* name : {"Place du Bouffay", "Place du Commerce", "Place Royale", "Place Sainte-Croix", "Place du Change"}) {
        EXPECT_TRUE(squares.contains(name)) << name;
    }

    const Json shops = read(npc / "commerces.json");
    ASSERT_TRUE(shops.is_array());
    std::set<std::string> streets;
    for (const Json& s : shops) {
        const LonLat p{s["lon"].get<double>(), s["lat"].get<double>()};
        EXPECT_TRUE(city->in_zone(p));
        EXPECT_FALSE(city->wet(p));
        streets.insert(s["rue"].get<std::string>());
    }
    EXPECT_GT(shops.size(), 100U);
    EXPECT_GE(streets.size(), 14U);

    // Tables off the buildings and the water, on the café streets and squares.
    const Json terraces = read(npc / "terrasses.json");
    ASSERT_TRUE(terraces.is_array());
    std::size_t tables = 0;
    std::set<std::string> cafes;
    for (const Json& t : terraces) {
        cafes.insert(t["nom"].get<std::string>());
        for (const Json& table : t["tables"]) {
            ASSERT_EQ(table.size(), 3U);
            const LonLat p{table[0].get<double>(), table[1].get<double>()};
            EXPECT_FALSE(city->in_building(p)) << t["nom"];
            EXPECT_FALSE(city->wet(p));
            EXPECT_GE(table[2].get<double>(), 0.0);
            EXPECT_LT(table[2].get<double>(), 360.0);
            ++tables;
        }
    }
    EXPECT_GT(tables, 40U);
    EXPECT_TRUE(cafes.contains("Place du Bouffay"));
    EXPECT_TRUE(cafes.contains("Rue de la Juiverie"));

    // Busiest by the Place du Commerce, quiet two kilometres off.
    const Json affluence = read(npc / "affluence.json");
    ASSERT_TRUE(affluence.contains("cells") && affluence["cells"].is_object());
    const auto busy = [&](LonLat p) {
        const int i = static_cast<int>(std::floor((p.lon - affluence["origin"][0].get<double>()) / affluence["cell"][0].get<double>()));
        const int j = static_cast<int>(std::floor((p.lat - affluence["origin"][1].get<double>()) / affluence["cell"][1].get<double>()));
        return affluence["cells"].value(std::to_string(i) + "," + std::to_string(j), 0.0);
    };
    for (const auto& [key, v] : affluence["cells"].items()) {
        EXPECT_NE(key.find(','), std::string::npos);
        EXPECT_GT(v.get<double>(), 0.0);
        EXPECT_LE(v.get<double>(), 1.0);
    }
    EXPECT_GT(busy({-1.5577, 47.2131}), 0.6);
    EXPECT_LT(busy({-1.5850, 47.2000}), 0.1);
}

}  // namespace
}  // namespace citygen
