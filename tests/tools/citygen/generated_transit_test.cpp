// The demo city's buses, trains and ferries, read back from the generated files: the real TAN
// lines routed over the city's roads, the headways, the ferry line and timetable, the railway
// and the vehicles' rooms and models.

#include "tests/tools/citygen/generated_city_fixture.h"

#include "tools/citygen/bus_lines.h"
#include "tools/citygen/transit_table.h"

namespace citygen {
namespace {

struct BusFile {
    explicit BusFile(const fs::path& dir) : doc(read(dir / BUS_LINES_FILE)) {
        if (!doc.contains("routes")) return;
        records.reserve(doc["routes"].size());
        for (const Json& r : doc["routes"]) records.emplace_back(r);
    }
    [[nodiscard]] std::vector<const LineRecord*> of_ref(const std::string& ref) const {
        std::vector<const LineRecord*> out;
        for (const LineRecord& r : records) {
            if ((*r.json)["ref"] == ref) out.push_back(&r);
        }
        return out;
    }
    Json doc;
    std::vector<LineRecord> records;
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
        // The real stops in their running order, each within reach of the path.
        ASSERT_GE(r.stops.size(), 2U);
        std::size_t from = 0;
        for (std::size_t i = 0; i < r.stops.size(); ++i) {
            EXPECT_LE(r.off[i], BUS_STOP_REACH) << r.stops[i].first;
            if (i > 0) {
                EXPECT_GE(r.stops[i].second, r.stops[i - 1].second - 1.0) << r.stops[i].first;
            }
            const Json& s = j["stops"][i];
            const auto real = std::find_if(t->stops.begin() + static_cast<std::ptrdiff_t>(from), t->stops.end(), [&](const TransitStop& q) {
                return q.name == r.stops[i].first && metres(q.pos, {s["lon"].get<double>(), s["lat"].get<double>()}) < 0.05;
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

}  // namespace
}  // namespace citygen
