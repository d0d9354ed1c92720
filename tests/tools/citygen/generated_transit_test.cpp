// The demo city's buses, trains and ferries, read back from the generated files: the real TAN
// lines routed over the city's roads, the headways, the ferry line and timetable, the railway
// and the vehicles' rooms and models.

#include "tests/tools/citygen/generated_city_fixture.h"


#include "engine/map/map_coords.h"
#include "src/bus/bus_route.h"
#include "src/systems/map_streets.h"
#include "src/systems/street_tags.h"
#include "src/systems/terrain_manager.h"
#include "src/train/scenarios/train_fenetres_scenario.h"
#include "tools/citygen/bus_lines.h"
#include "tools/citygen/navibus_lines.h"
#include "tools/citygen/train_network.h"
#include "tools/citygen/transit_table.h"

namespace citygen {
namespace {

struct BusFile : LineFile {
    explicit BusFile(const fs::path& dir) : LineFile(dir / BUS_LINES_FILE, "routes") {}
};

const TransitRoute* table_route(const std::vector<TransitRoute>& table, const Json& record) {
    for (const TransitRoute& t : table) {
        if ("bus" + t.ref + "_" + std::to_string(t.direction) == record["relation"]) return &t;
    }
    return nullptr;
}

TEST_F(GeneratedCity, TheBusLinesHoldWhatTheBusScenariosNeedOfTheRealNetwork) {
    const BusFile bus(many);
    ASSERT_GT(bus.records.size(), 40U);
    // The busway and the Chronobus lines of the centre, both ways, on their own vehicles.
    for (const char* ref : {"4", "C1", "C2", "C3", "C4", "C5", "C6"}) {
        const std::vector<const LineRecord*> dirs = bus.of_ref(ref);
        ASSERT_EQ(dirs.size(), 2U) << ref;
        for (const LineRecord* r : dirs) EXPECT_EQ((*r->json)["vehicle"], std::string(ref) == "4" ? "busway" : "articule");
    }
    for (const char* ref : {"11", "26", "54"}) {
        for (const LineRecord* r : bus.of_ref(ref)) EXPECT_EQ((*r->json)["vehicle"], "standard") << ref;
    }
    // Line 4 stops at the château far enough from a route start for a whole busway to stand behind it.
    bool chateau = false;
    for (const LineRecord* r : bus.of_ref("4")) {
        const double* at = r->stop("Duchesse Anne - Château");
        chateau = chateau || (at && *at > 90.0 + 24.4);
    }
    EXPECT_TRUE(chateau);
    // Its pole stands by the busway, which the road network lacks: the platform is brought to the
    // kerb of the street the bus takes, near enough for the front door to open onto it.
    for (const LineRecord* r : bus.of_ref("4")) {
        for (std::size_t i = 0; i < r->stops.size(); ++i) {
            if (r->stops[i].first == "Duchesse Anne - Château") {
                EXPECT_LT(r->off[i], 5.0) << (*r->json)["name"];
            }
        }
    }
    // C4 toward Les Sorinières: Pirmil, then Pont-Rousseau Martyrs.
    bool c4 = false;
    for (const LineRecord* r : bus.of_ref("C4")) {
        const std::string name = (*r->json)["name"];
        if (!name.ends_with("→ Les Sorinières")) continue;
        for (std::size_t i = 0; i + 1 < r->stops.size(); ++i) {
            c4 = c4 || (r->stops[i].first == "Pirmil" && r->stops[i + 1].first == "Pont-Rousseau Martyrs");
        }
    }
    EXPECT_TRUE(c4);
}

TEST_F(GeneratedCity, EveryBusRouteRunsOverTheCityRoadsPastItsRealStops) {
    const BusFile bus(many);
    const auto table = read_transit_routes();
    ASSERT_TRUE(table);
    // The tile roads by way id, and the bus-only links of the network.
    std::map<std::uint64_t, std::vector<Polyline>> roads;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        if (line.size() >= 2) roads[r.id].push_back(line);
    });
    std::size_t served = 0, reserved_segments = 0;
    for (const LineRecord& r : bus.records) {
        const Json& j = *r.json;
        SCOPED_TRACE(j["name"].get<std::string>());
        const TransitRoute* t = table_route(*table, j);
        ASSERT_TRUE(t);
        EXPECT_EQ(j["colour"], t->colour);
        EXPECT_TRUE(j["name"].get<std::string>().ends_with("→ " + t->headsign));
        // The real stops in their running order, each close enough to the path for the bus to
        // stand at its platform: the pole, or a point between it and the path where the pole
        // stands beyond the street's kerb, within a stop's reach of the pole.
        ASSERT_GE(r.stops.size(), 2U);
        std::size_t from = 0;
        for (std::size_t i = 0; i < r.stops.size(); ++i) {
            EXPECT_LE(r.off[i], BUS_STOP_SERVE) << r.stops[i].first;
            const Json& s = j["stops"][i];
            const auto real = std::find_if(t->stops.begin() + static_cast<std::ptrdiff_t>(from), t->stops.end(), [&](const TransitStop& q) {
                const double moved = metres(q.pos, {s["lon"].get<double>(), s["lat"].get<double>()});
                return q.name == r.stops[i].first && moved <= BUS_STOP_SERVE + 0.05;
            });
            ASSERT_NE(real, t->stops.end()) << r.stops[i].first;
            from = static_cast<std::size_t>(real - t->stops.begin()) + 1;
            ++served;
        }
        // The route starts (ends) inside when it starts (ends) at the real line's first (last) stop.
        EXPECT_EQ(j["starts_inside"].get<bool>(), (to_map(t->stops.front().pos) - r.path.front()).length() <= BUS_STOP_REACH);
        EXPECT_EQ(j["ends_inside"].get<bool>(), (to_map(t->stops.back().pos) - r.path.back()).length() <= BUS_STOP_REACH);
        // The ways cover every segment in order, each over a city road of that way id, in the
        // direction "reversed" tells.
        const std::size_t segments = r.path.size() - 1;
        std::size_t next = 0;
        for (const Json& w : j["ways"]) {
            ASSERT_EQ(w.size(), 5U);
            const std::size_t first = w[0], last = w[1];
            EXPECT_EQ(first, next);
            ASSERT_GT(last, first);
            next = last;
            const auto it = roads.find(w[2].get<std::uint64_t>());
            ASSERT_NE(it, roads.end()) << w[2];
            for (std::size_t i = first; i < last && i < segments; ++i) {
                const Vec2 mid = (r.path[i] + r.path[i + 1]) * 0.5;
                const Vec2 dir = r.path[i + 1] - r.path[i];
                double best = 1e300, along = 0.0;
                for (const Polyline& line : it->second) {
                    for (std::size_t k = 1; k < line.size(); ++k) {
                        const double d = distance_to_segment(mid, line[k - 1], line[k]);
                        if (d < best) {
                            best = d;
                            along = (line[k] - line[k - 1]).dot(dir);
                        }
                    }
                }
                EXPECT_LT(best, 1.0) << "segment " << i << " of way " << w[2];
                EXPECT_EQ(along < 0.0, w[3].get<bool>()) << "segment " << i << " of way " << w[2];
            }
        }
        EXPECT_EQ(next, segments);
        for (const Json& span : j["reserved"]) {
            ASSERT_EQ(span.size(), 2U);
            EXPECT_LT(span[0].get<std::size_t>(), span[1].get<std::size_t>());
            EXPECT_LE(span[1].get<std::size_t>(), segments);
            reserved_segments += span[1].get<std::size_t>() - span[0].get<std::size_t>();
        }
        // A bus path turns at street corners, not back on itself.
        for (std::size_t i = 1; i < segments; ++i) {
            const Vec2 a = (r.path[i] - r.path[i - 1]).normalized(), b = (r.path[i + 1] - r.path[i]).normalized();
            EXPECT_GT(a.dot(b), -0.95) << "point " << i;
        }
    }
    EXPECT_GT(served, 400U);  // of some 550 real stops in the zone
    EXPECT_GT(reserved_segments, 100U);
}

// No real stop is passed over: between a route's first and last served stops, each stop of the
// real line is served within 30 m of its real point, under its real name. The C4 runs on beyond
// the road network to the zone's edge: every real stop of it inside the zone, eleven toward Les
// Sorinières (Gréneraie to La Carrée), ten back (no Châtelets that way).
TEST_F(GeneratedCity, EveryBusRouteServesEachRealStopOnItsCourse) {
    const BusFile bus(many);
    const auto table = read_transit_routes();
    ASSERT_TRUE(table);
    std::vector<std::string> missed;
    for (const LineRecord& r : bus.records) {
        const Json& j = *r.json;
        const TransitRoute* t = table_route(*table, j);
        ASSERT_TRUE(t);
        ASSERT_GE(r.stops.size(), 2U);
        const auto index_of = [&](const std::string& name, std::size_t from) {
            for (std::size_t k = from; k < t->stops.size(); ++k) {
                if (t->stops[k].name == name) return k;
            }
            return t->stops.size();
        };
        const std::size_t first = index_of(r.stops.front().first, 0);
        const std::size_t last = index_of(r.stops.back().first, first);
        ASSERT_LT(last, t->stops.size()) << j["name"];
        for (std::size_t k = first; k <= last; ++k) {
            bool found = false;
            for (const Json& s : j["stops"]) {
                found = found || (s["name"] == t->stops[k].name && metres(t->stops[k].pos, {s["lon"].get<double>(), s["lat"].get<double>()}) <= 30.0);
            }
            if (!found) missed.push_back(j["relation"].get<std::string>() + " " + t->stops[k].name);
        }
    }
    // None is missed: not the Luciole's Gustave Roch, which its path passes both ways along one
    // street on its loop to Mangin, nor the C6's Camus, down Avenue Camus against its one way.
    // Round the Place du Cirque the stop stands at the kerb of the pass the route takes it on;
    // line 12 serves Gare SNCF Nord from the street 25.1 m off.
    EXPECT_EQ(missed, std::vector<std::string>{});

    const std::vector<const LineRecord*> c4 = bus.of_ref("C4");
    ASSERT_EQ(c4.size(), 2U);
    for (const LineRecord* r : c4) {
        const TransitRoute* t = table_route(*table, *r->json);
        ASSERT_TRUE(t);
        std::vector<std::string> inside, served;
        for (const TransitStop& s : t->stops) {
            if (city->in_zone(s.pos)) inside.push_back(s.name);
        }
        for (const auto& [name, at] : r->stops) served.push_back(name);
        EXPECT_EQ(inside.size(), t->direction == 0 ? 11U : 10U);
        EXPECT_EQ(served, inside) << (*r->json)["name"];
    }
}

// What the game makes of the bus line file on the generated streets, each pass of a path in
// the lane it keeps to there: every stop found on the pass that serves it, so in the order the
// file lists them, none on another pass of the path (the Luciole passes Gustave Roch on its way
// out to Mangin, and serves it coming back).
TEST_F(GeneratedCity, TheGameFindsEveryBusStopInItsRunningOrder) {
    const BusFile bus(many);
    // The game's world frame on the centre of Nantes, for this read only.
    const glm::dvec2 frame = game::TerrainManager::reference_position();
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
    game::StreetTags::set_source(game::MapStreets::load(many / game::MapStreets::FILE));
    const std::vector<std::shared_ptr<game::BusRoute>> routes = game::BusRoute::routes_of(bus.doc);
    game::StreetTags::clear();
    game::TerrainManager::set_reference_position(frame);
    ASSERT_EQ(routes.size(), bus.records.size());
    bool gustave_roch = false;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const Json& j = *bus.records[i].json;
        ASSERT_EQ(routes[i]->relation, j["relation"]);
        std::vector<std::string> listed, found;
        for (const Json& s : j["stops"]) listed.push_back(s["name"]);
        for (const game::BusStopPoint& s : routes[i]->stop_points) found.push_back(s.name);
        EXPECT_EQ(found, listed) << routes[i]->relation;
        gustave_roch = gustave_roch || (routes[i]->relation == "busLU_0" && std::find(found.begin(), found.end(), "Gustave Roch") != found.end());
    }
    EXPECT_TRUE(gustave_roch);
}

TEST_F(GeneratedCity, EveryBusLineHasPlausibleHeadwaysBusierOnTheBuswayAndTheChronobus) {
    const BusFile bus(many);
    const Json table = read(many / BUS_HEADWAYS_FILE);
    const auto minutes = [&](const char* day, const std::string& ref, const char* band) {
        return table[day]["minutes"][ref].value(band, 0.0);
    };
    for (const LineRecord& r : bus.records) {
        const std::string ref = (*r.json)["ref"];
        SCOPED_TRACE(ref);
        for (const char* day : {"weekday", "sunday"}) {
            ASSERT_TRUE(table[day]["minutes"].contains(ref)) << day;
            const Json& bands = table[day]["minutes"][ref];
            EXPECT_EQ(bands.size(), 4U);
            for (const char* band : {"pointe", "journee", "soiree", "nuit"}) {
                const double m = bands.value(band, -1.0);
                EXPECT_TRUE(m == 0.0 || (m >= 3.0 && m <= 60.0)) << day << " " << band << " " << m;
            }
        }
        if (ref == "4" || bus_vehicle(ref) == "articule") {
            for (const char* band : {"pointe", "journee", "soiree"}) EXPECT_LT(minutes("weekday", ref, band), minutes("weekday", "11", band));
        }
        if (ref == "4") {
            EXPECT_LT(minutes("weekday", ref, "pointe"), minutes("weekday", "C1", "pointe"));
        }
        if (ref != "LU") {
            EXPECT_GT(minutes("weekday", ref, "journee"), 0.0);
        }
        // Sundays see fewer buses, or none.
        for (const char* band : {"pointe", "journee", "soiree", "nuit"}) {
            const double sunday = minutes("sunday", ref, band);
            EXPECT_TRUE(sunday == 0.0 || sunday >= minutes("weekday", ref, band)) << band;
        }
    }
}

// Metres of water over the bed at a point, by the game's water map and terrain; 0 on land.
double depth_at(const City& c, Vec2 p) {
    const LonLat ll = to_lonlat(p);
    const game::WaterBody* body = c.water_map.body_at_gps(ll.lon, ll.lat);
    if (body == nullptr || body->kind != "river") return 0.0;
    return std::max(0.0, body->level - c.ground(ll));
}

// The shallowest water under a hull of half width `half` sailing the polyline, sampled every 2 m.
double shallowest(const City& c, const Polyline& path, double half) {
    double least = 1e300;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Vec2 a = path[i - 1], b = path[i];
        const Vec2 side = (b - a).normalized().left() * half;
        const int n = std::max(1, static_cast<int>(std::ceil((b - a).length() / 2.0)));
        for (int k = 0; k <= n; ++k) {
            const Vec2 p = a + (b - a) * (static_cast<double>(k) / n);
            for (const Vec2 q : {p - side, p, p + side}) least = std::min(least, depth_at(c, q));
        }
    }
    return least;
}

Polyline polyline_of(const Json& points) {
    Polyline out;
    for (const Json& p : points) out.push_back(to_map(lonlat_of(p)));
    return out;
}

TEST_F(GeneratedCity, TheNavibusSailsLineNLBothWaysOnDeepWaterBetweenItsPontoons) {
    const Json doc = read(many / NAVIBUS_LINES_FILE);
    const auto table = read_transit_routes();
    ASSERT_TRUE(table);
    ASSERT_TRUE(doc.contains("stops") && doc.contains("routes"));
    // A pontoon at each stop's water edge, a gangway up to the quay.
    for (const char* name : {"Gare Maritime", "Trentemoult-Roquios"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(doc["stops"].contains(name));
        const Json& stop = doc["stops"][name];
        const Vec2 pole = to_map({stop["lon"].get<double>(), stop["lat"].get<double>()});
        ASSERT_EQ(stop["berths"]["NL"]["out"].size(), 2U);
        const Json& pontoon = stop["pontoon"];
        EXPECT_EQ(pontoon["ring"].size(), 4U);
        EXPECT_TRUE(pontoon["shelter"].get<bool>());
        const Vec2 centre = to_map(lonlat_of(pontoon["box"]["center"]));
        EXPECT_LT((centre - pole).length(), 80.0);
        EXPECT_TRUE(city->wet(to_lonlat(centre)));
        ASSERT_EQ(stop["access"].size(), 1U);
        const Json& gangway = stop["access"][0];
        EXPECT_TRUE(gangway["bridge"].get<bool>());
        const Polyline walk = polyline_of(gangway["points"]);
        ASSERT_GE(walk.size(), 2U);
        EXPECT_FALSE(city->wet(to_lonlat(walk.back())));  // it lands on the quay
        EXPECT_LT((walk.front() - centre).length(), PONTOON_HALF_WIDTH + 0.5);
    }
    ASSERT_EQ(doc["routes"].size(), 2U);
    for (const Json& r : doc["routes"]) {
        const std::string name = r["name"];
        SCOPED_TRACE(name);
        EXPECT_EQ(r["ref"], "NL");
        const std::vector<std::string> stops = r["stops"];
        ASSERT_EQ(stops.size(), 2U);
        EXPECT_TRUE(name.ends_with("→ " + stops.back()));
        const Polyline path = polyline_of(r["points"]);
        // Alongside the pontoon at both ends, on water deep enough for the whole hull between.
        for (const auto& [end, stop] : {std::pair{path.front(), stops.front()}, std::pair{path.back(), stops.back()}}) {
            const Vec2 centre = to_map(lonlat_of(doc["stops"][stop]["pontoon"]["box"]["center"]));
            EXPECT_NEAR((end - centre).length(), PONTOON_HALF_WIDTH + 0.5 + NAVIBUS_HALF_WIDTH, 0.05) << stop;
        }
        EXPECT_GE(shallowest(*city, path, NAVIBUS_HALF_WIDTH), NAVIBUS_DEPTH);
        EXPECT_NEAR(r["stop_distances"].back().get<double>(), r["length"].get<double>(), 1e-6);
        EXPECT_NEAR(r["length"].get<double>(), polyline_length(path), 0.05);
    }
    // TAN's straight line from pole to pole crosses land or shallows: the path bends round them.
    for (const TransitRoute& t : *table) {
        if (t.ref != "NL") continue;
        EXPECT_LT(shallowest(*city, {to_map(t.stops.front().pos), to_map(t.stops.back().pos)}, 0.0), NAVIBUS_DEPTH);
    }
}

TEST_F(GeneratedCity, TheNavibusTimetableServesEveryDayAfternoonAndEvening) {
    const Json lines = read(many / NAVIBUS_LINES_FILE);
    const Json table = read(many / NAVIBUS_TIMETABLE_FILE);
    EXPECT_GT(table.value("ticket_eur", 0.0), 0.0);
    ASSERT_TRUE(table["lines"].contains("NL"));
    const Json& patterns = table["lines"]["NL"]["patterns"];
    for (const Json& r : lines["routes"]) {
        const auto p = std::find_if(patterns.begin(), patterns.end(), [&](const Json& q) { return q["stops"] == r["stops"]; });
        ASSERT_NE(p, patterns.end()) << r["name"];
        for (const char* day : {"weekday", "saturday", "sunday"}) {
            SCOPED_TRACE(day);
            const Json& d = (*p)["days"][day];
            const std::vector<double> departures = d["departures"];
            ASSERT_GE(departures.size(), 2U);
            EXPECT_TRUE(std::is_sorted(departures.begin(), departures.end()));
            ASSERT_EQ(d["legs_min"].size(), 1U);
            const double run = d["legs_min"][0].get<double>();
            // The crossing at 5.2 m/s takes some of that time, never more.
            EXPECT_GT(run * 60.0, r["length"].get<double>() / 5.2);
            EXPECT_LT(run, 15.0);
            // In service, with a departure within half an hour, at 14:00 and at 20:12.
            for (const double at : {14.0 * 60.0, 20.0 * 60.0 + 12.0}) {
                EXPECT_LE(departures.front(), at);
                EXPECT_GE(departures.back() + run, at);
                EXPECT_TRUE(std::any_of(departures.begin(), departures.end(), [&](double t) { return t >= at && t <= at + 30.0; })) << at;
            }
        }
    }
}

// Stations and routes of the train network file, in map metres.
struct TrainRoute {
    const Json* json;
    Polyline path;
    [[nodiscard]] double stop_off(const std::string& name) const {
        for (const Json& s : (*json)["stops"]) {
            if (s["name"] == name) {
                const Vec2 p = to_map({s["lon"].get<double>(), s["lat"].get<double>()});
                double best = 1e300;
                for (std::size_t i = 1; i < path.size(); ++i) best = std::min(best, distance_to_segment(p, path[i - 1], path[i]));
                return best;
            }
        }
        return 1e300;
    }
};

double distance_to(const Polyline& path, Vec2 p) {
    double best = 1e300;
    for (std::size_t i = 1; i < path.size(); ++i) best = std::min(best, distance_to_segment(p, path[i - 1], path[i]));
    return best;
}

TEST_F(GeneratedCity, TheTrainToPontRousseauLeavesNantesOverTheRealRailDecks) {
    const Json doc = read(many / TRAIN_NETWORK_FILE);
    std::map<std::string, LonLat> stations;
    for (const Json& s : doc["stations"]) stations[s["name"]] = {s["lon"].get<double>(), s["lat"].get<double>()};
    ASSERT_TRUE(stations.contains("Nantes") && stations.contains("Rezé - Pont-Rousseau"));
    // At their real places: between the station's two halls, and beside the tram's terminus.
    EXPECT_LT(metres(stations["Nantes"], {-1.5425, 47.2168}), 60.0);
    EXPECT_LT(metres(stations["Rezé - Pont-Rousseau"], {-1.5494, 47.1932}), 1.0);
    // The TER 10 runs agc trains on a route from Nantes that stops at Pont-Rousseau.
    const Json* ter = nullptr;
    for (const Json& s : doc["services"]) {
        if (s["ref"] == "TER 10") ter = &s;
    }
    ASSERT_TRUE(ter);
    EXPECT_EQ((*ter)["train"], "agc");
    const Json* route = nullptr;
    for (const Json& r : doc["routes"]) {
        const Polyline path = polyline_of(r["points"]);
        const Json& stops = r["stops"];
        const bool from_nantes = !stops.empty() && stops[0]["name"] == "Nantes" &&
                                 (to_map({stops[0]["lon"].get<double>(), stops[0]["lat"].get<double>()}) - path.front()).length() < 120.0;
        const bool served = std::find((*ter)["relations"].begin(), (*ter)["relations"].end(), r["relation"]) != (*ter)["relations"].end();
        if (from_nantes && served && TrainRoute{&r, path}.stop_off("Rezé - Pont-Rousseau") < 1e300) route = &r;
    }
    ASSERT_TRUE(route);
    const TrainRoute ride{route, polyline_of((*route)["points"])};
    EXPECT_LT(ride.stop_off("Rezé - Pont-Rousseau"), 40.0);
    EXPECT_LT(distance_to(ride.path, to_map(stations["Rezé - Pont-Rousseau"])), 40.0);
    // Over both rail decks, the segments on them marked as bridges, the decks high over the river.
    const Json bridges = read(many / "hydro" / "bridges.json");
    std::size_t crossed = 0;
    for (const Json& b : bridges["bridges"]) {
        // The railway's decks: the trams' own decks over the narrower waters carry no train.
        if (b["kind"] != "rail" || b["name"].get<std::string>().starts_with("Pont du tramway")) continue;
        SCOPED_TRACE(b["name"].get<std::string>());
        Ring deck;
        for (const Json& p : b["outline"]) deck.push_back(to_map(lonlat_of(p)));
        std::size_t on = 0, marked = 0;
        for (std::size_t i = 1; i < ride.path.size(); ++i) {
            if (!point_in_ring(deck, (ride.path[i - 1] + ride.path[i]) * 0.5)) continue;
            ++on;
            for (const Json& run : (*route)["structures"]) {
                if (run["kind"] == "bridge" && run["from"].get<std::size_t>() <= i - 1 && i <= run["to"].get<std::size_t>()) ++marked;
            }
        }
        EXPECT_GT(on, 40U);
        EXPECT_EQ(marked, on);
        // The deck's middle stands more than 4 m above the ground under it.
        const Json& axis = b["axis"];
        const LonLat mid{(axis[0][0].get<double>() + axis[1][0].get<double>()) / 2.0, (axis[0][1].get<double>() + axis[1][1].get<double>()) / 2.0};
        double top = 0.0;
        for (const Json& p : b["profile"]) top = std::max(top, p[1].get<double>());
        EXPECT_GT(top - city->ground(mid), 4.0);
        crossed += on > 0 ? 1 : 0;
    }
    EXPECT_EQ(crossed, 2U);
    // The window views of the ride "train_fenetres" lie within its reach of the track: the Mangin
    // viaduct's, and the Loire's on the Pirmil rail deck.
    for (const game::TrainFenetresScenario::View& v : game::TrainFenetresScenario::VIEWS) {
        EXPECT_LT(distance_to(ride.path, to_map({v.lon, v.lat})), game::TrainFenetresScenario::VIEW_REACH) << v.name;
    }
    // Every service of the four kinds runs by generated hourly figures on routes of the file.
    std::set<std::string> kinds, relations;
    for (const Json& r : doc["routes"]) relations.insert(r["relation"]);
    for (const Json& s : doc["services"]) {
        kinds.insert(s["train"]);
        for (const char* band : {"pointe", "journee", "soiree", "nuit"}) EXPECT_TRUE(s["per_hour"].contains(band)) << s["name"];
        for (const Json& rel : s["relations"]) EXPECT_TRUE(relations.contains(rel)) << rel;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"agc", "regiolis", "tgv", "fret"}));
}

TEST_F(GeneratedCity, TheTracksStayOffBuildingsAndWaterWithPlatformsWiresAndCrossings) {
    const Json doc = read(many / TRAIN_NETWORK_FILE);
    std::vector<Polyline> axes;
    std::size_t wired = 0, points = 0;
    for (const Json& t : doc["tracks"]) {
        const Polyline path = polyline_of(t["points"]);
        axes.push_back(path);
        std::vector<bool> covered(path.size(), false);  // by segment
        for (const Json& run : t.value("structures", Json::array())) {
            for (std::size_t i = run["from"]; i < run["to"].get<std::size_t>() && i < path.size(); ++i) covered[i] = true;
        }
        for (const Json& run : t["electrified"]) wired += run["to"].get<std::size_t>() - run["from"].get<std::size_t>();
        // Off decks and tunnels, within the zone: no building on the track, no water under it.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const LonLat p = to_lonlat((path[i] + path[i + 1]) * 0.5);
            if (covered[i] || !city->in_zone(p)) continue;
            ++points;
            EXPECT_FALSE(city->in_building(p)) << t["service"] << " point " << i << " " << p.lon << " " << p.lat;
            EXPECT_FALSE(city->wet(p)) << t["service"] << " point " << i;
        }
    }
    EXPECT_GT(points, 500U);
    EXPECT_GT(wired, 1000U);
    // The line south has no wire.
    for (const Json& t : doc["tracks"]) {
        if (t["service"].get<std::string>().find("Pornic") != std::string::npos) {
            EXPECT_TRUE(t["electrified"].empty());
        }
    }
    // Platforms: closed rings beside a track.
    ASSERT_GE(doc["platforms"].size(), 2U);
    for (const Json& p : doc["platforms"]) {
        EXPECT_TRUE(p["closed"].get<bool>());
        const Polyline ring = polyline_of(p["points"]);
        ASSERT_GE(ring.size(), 4U);
        EXPECT_LT((ring.front() - ring.back()).length(), 0.01);
        // The game finds a platform's track from the centre of its outline, within 25 m; the
        // outline keeps clear of every track's gauge.
        Vec2 centre;
        for (std::size_t i = 0; i + 1 < ring.size(); ++i) centre = centre + ring[i] * (1.0 / static_cast<double>(ring.size() - 1));
        double nearest = 1e300, edge = 1e300;
        for (const Polyline& a : axes) {
            nearest = std::min(nearest, distance_to(a, centre));
            for (const Vec2& q : ring) edge = std::min(edge, distance_to(a, q));
        }
        EXPECT_LT(nearest, 25.0);
        EXPECT_GT(edge, 1.5);
    }
    // Level crossings: on the line, on a real street of the city, none in the tunnel or on a deck.
    std::vector<Polyline> streets;
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        if ((r.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) == 0 && r.kind != RoadKind::footway) streets.push_back(line);
    });
    ASSERT_FALSE(doc["level_crossings"].empty());
    std::size_t in_zone = 0;
    for (const Json& c : doc["level_crossings"]) {
        const Vec2 p = to_map({c["lon"].get<double>(), c["lat"].get<double>()});
        if (!city->in_zone(to_lonlat(p))) continue;  // the tiles hold the zone's streets only
        ++in_zone;
        double track = 1e300, street = 1e300;
        for (const Polyline& a : axes) track = std::min(track, distance_to(a, p));
        for (const Polyline& s : streets) street = std::min(street, distance_to(s, p));
        EXPECT_LT(track, TRACK_HALF_SPACING + 0.5);
        EXPECT_LT(street, 1.0);
    }
    EXPECT_GT(in_zone, 5U);
}

}  // namespace
}  // namespace citygen
