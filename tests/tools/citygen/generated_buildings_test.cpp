// The building attribute files of the demo city, read back the way the game's building layer
// finds its records: by the best overlap with a tile's footprint (the index), by the outline
// that holds a point (façade tags), by the nearest reference point (roofs). Checked against the
// tiles and the old town's survey that the footprints come from.

#include "tests/tools/citygen/generated_city_fixture.h"

#include "engine/geom/polygon2d.h"
#include "tools/citygen/building_export.h"
#include "tools/citygen/building_style.h"
#include "tools/citygen/old_town.h"

namespace citygen {
namespace {

namespace geom = engine::geom;

constexpr double CELL = 50.0;  // m, as the game's building tables

geom::Ring ring_of(const std::vector<Vec2>& pts) {
    geom::Ring r;
    for (const Vec2& p : pts) r.emplace_back(p.x, p.z);
    while (r.size() > 1 && glm::length(r.back() - r.front()) < 0.01) r.pop_back();  // a closing point
    if (geom::signed_area(r) < 0.0) std::reverse(r.begin(), r.end());
    return r;
}

double overlap(const geom::Ring& a, const geom::Ring& b) {
    double area = 0.0;
    for (const geom::Ring& piece : geom::intersection(a, b)) area += std::abs(geom::signed_area(piece));
    return area;
}

// Outlines in map metres with a grid of 50 m cells over their boxes.
class Outlines {
public:
    void add(geom::Ring ring, const Json* record) {
        const geom::Rect2 box = geom::bounds_of(ring);
        const int id = static_cast<int>(rings_.size());
        for (auto cx = cell(box.min.x); cx <= cell(box.max.x); ++cx) {
            for (auto cz = cell(box.min.y); cz <= cell(box.max.y); ++cz) grid_[{cx, cz}].push_back(id);
        }
        rings_.push_back(std::move(ring));
        boxes_.push_back(box);
        records_.push_back(record);
    }
    // The outline overlapping `fp` the most (the first on equal areas), -1 when none does.
    [[nodiscard]] int best_overlap(const geom::Ring& fp) const {
        const geom::Rect2 box = geom::bounds_of(fp);
        int best = -1;
        double best_area = 0.0;
        std::set<int> seen;
        for (auto cx = cell(box.min.x); cx <= cell(box.max.x); ++cx) {
            for (auto cz = cell(box.min.y); cz <= cell(box.max.y); ++cz) {
                const auto it = grid_.find({cx, cz});
                if (it == grid_.end()) continue;
                for (const int id : it->second) {
                    if (!seen.insert(id).second || !boxes_[static_cast<std::size_t>(id)].intersects(box)) continue;
                    const double a = overlap(rings_[static_cast<std::size_t>(id)], fp);
                    if (a > best_area) {
                        best_area = a;
                        best = id;
                    }
                }
            }
        }
        return best;
    }
    // The outlines holding the point, in order.
    [[nodiscard]] std::vector<int> all_holding(glm::dvec2 p) const {
        std::vector<int> out;
        const auto it = grid_.find({cell(p.x), cell(p.y)});
        if (it == grid_.end()) return out;
        for (const int id : it->second) {
            if (geom::point_in_polygon(rings_[static_cast<std::size_t>(id)], p)) out.push_back(id);
        }
        return out;
    }
    // The first outline holding the point, -1 when none does.
    [[nodiscard]] int holding(glm::dvec2 p) const {
        const std::vector<int> all = all_holding(p);
        return all.empty() ? -1 : all.front();
    }
    [[nodiscard]] const geom::Ring& ring(int id) const { return rings_[static_cast<std::size_t>(id)]; }
    [[nodiscard]] const Json& record(int id) const { return *records_[static_cast<std::size_t>(id)]; }
    [[nodiscard]] std::size_t size() const { return rings_.size(); }

private:
    static long long cell(double v) { return static_cast<long long>(std::floor(v / CELL)); }
    std::map<std::pair<long long, long long>, std::vector<int>> grid_;
    std::vector<geom::Ring> rings_;
    std::vector<geom::Rect2> boxes_;
    std::vector<const Json*> records_;
};

// The same points in the same turn, from whichever start.
bool same_outline(const geom::Ring& a, const geom::Ring& b) {
    if (a.size() != b.size() || a.empty()) return false;
    for (std::size_t start = 0; start < b.size(); ++start) {
        bool same = true;
        for (std::size_t k = 0; k < a.size() && same; ++k) same = glm::length(a[k] - b[(start + k) % b.size()]) <= 0.05;
        if (same) return true;
    }
    return false;
}

// A footprint of the tiles in map metres.
struct Footprint {
    const TileBuilding* info;
    geom::Ring ring;
};

std::vector<Footprint> footprints(const City& city) {
    std::vector<Footprint> out;
    for (const auto& [key, tile] : city.tiles) {
        const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
        for (const TileBuilding& b : tile.buildings) {
            std::vector<Vec2> pts;
            for (const TilePoint& p : b.rings.front()) pts.push_back(o + Vec2{p.x, p.z});
            out.push_back({&b, ring_of(pts)});
        }
    }
    return out;
}

Json read_gz(const fs::path& p) {
    const auto j = engine::io::read_json_gz(p, "Test");
    return j ? *j : Json();
}

std::vector<Vec2> pairs_of(const Json& outline) {
    std::vector<Vec2> pts;
    for (const Json& p : outline) pts.push_back(to_map(lonlat_of(p)));
    return pts;
}

std::vector<Vec2> flat_of(const Json& outline) {
    std::vector<Vec2> pts;
    for (std::size_t k = 0; k + 1 < outline.size(); k += 2) pts.push_back(to_map({outline[k].get<double>(), outline[k + 1].get<double>()}));
    return pts;
}

glm::dvec2 point_of(LonLat g) {
    const Vec2 m = to_map(g);
    return {m.x, m.z};
}

class GeneratedBuildings : public GeneratedCity {
protected:
    static void SetUpTestSuite() {
        GeneratedCity::SetUpTestSuite();
        index = read_gz(many / BUILDING_INDEX_FILE);
        facades = read_gz(many / FACADES_FILE);
        for (const Json& r : index["batiments"]) records.add(ring_of(pairs_of(r["p"])), &r);
        for (const Json& b : facades["buildings"]) tagged.add(ring_of(flat_of(b["p"])), &b);
        town = read_old_town(default_old_town_dir());
    }
    static void TearDownTestSuite() {
        records = {};
        tagged = {};
        GeneratedCity::TearDownTestSuite();
    }
    static inline Json index, facades;
    static inline Outlines records, tagged;
    static inline std::optional<OldTown> town;
};

TEST_F(GeneratedBuildings, IndexRecordsMatchTheFootprintsByOutlineWithSomeMissingOrOff) {
    const std::vector<Footprint> fps = footprints(*city);
    ASSERT_GT(fps.size(), 10000U);
    ASSERT_GT(records.size(), 10000U);
    std::size_t missing = 0, exact = 0;
    std::map<int, int> matches;  // record -> footprints it answers for
    std::vector<bool> exact_record(records.size(), false);
    for (const Footprint& f : fps) {
        const int r = records.best_overlap(f.ring);
        if (r < 0) {
            ++missing;
            continue;
        }
        ++matches[r];
        if (same_outline(records.ring(r), f.ring)) {
            ++exact;
            exact_record[static_cast<std::size_t>(r)] = true;
        }
    }
    const double n = static_cast<double>(fps.size());
    // About one footprint in ten has no record of its own (some of those fall to a neighbour's).
    EXPECT_GT(static_cast<double>(fps.size() - exact) / n, 0.06);
    EXPECT_LT(static_cast<double>(fps.size() - exact) / n, 0.16);
    EXPECT_GT(static_cast<double>(missing) / n, 0.02);
    // The records off their footprint: moved ones, and merged ones that answer for two.
    const auto off = static_cast<std::size_t>(std::count(exact_record.begin(), exact_record.end(), false));
    EXPECT_GT(static_cast<double>(off) / static_cast<double>(records.size()), 0.01);
    EXPECT_LT(static_cast<double>(off) / static_cast<double>(records.size()), 0.07);
    EXPECT_GT(std::count_if(matches.begin(), matches.end(), [](const auto& m) { return m.second >= 2; }), 100);
    // Every record carries what the style rules read, with texts for the codes.
    for (const Json& r : index["batiments"]) {
        ASSERT_TRUE(r.contains("h") && r["h"].is_number() && r["h"].get<double>() > 2.0) << r.dump();
        ASSERT_TRUE(r["a"].is_number_integer() && r["m"].is_string() && r["t"].is_string() && r["u"].is_string()) << r.dump();
        ASSERT_TRUE(r["r"].is_number());
    }
}

TEST_F(GeneratedBuildings, SurveyedStoreysAndRoofShapesAreKept) {
    ASSERT_TRUE(town.has_value());
    std::map<std::uint64_t, const Footprint*> by_id;
    const std::vector<Footprint> fps = footprints(*city);
    for (const Footprint& f : fps) by_id[f.info->id] = &f;
    std::size_t storeys = 0, shapes = 0;
    for (const OldTownArea& a : town->areas) {
        if (a.kind != "building" || !OldTown::covers(to_lonlat(centroid(to_map(a.outer))))) continue;
        const auto it = by_id.find(element_id(a));
        if (it == by_id.end()) continue;  // left out of the tiles (a kiosk on a carriageway)
        SCOPED_TRACE(a.id);
        const geom::Ring& fp = it->second->ring;
        if (a.levels > 0) {
            const int r = records.best_overlap(fp);
            ASSERT_GE(r, 0);
            const Json& rec = records.record(r);
            EXPECT_NEAR(rec["h"].get<double>(), style::wall_height(style::Typology::ANCIEN, a.levels), style::UPPER_FLOOR[0]);
            // The old town: before 1945, stone walls ("1"), slate or flat roofs.
            EXPECT_LT(rec["a"].get<int>(), 1945);
            EXPECT_EQ(rec["m"], "1");
            EXPECT_TRUE(rec["t"] == "2" || rec["t"] == "4") << rec["t"];
            ++storeys;
        }
        if (!a.roof_shape.empty()) {
            // An inner point of the footprint: the middle of a short chord across a corner.
            const glm::dvec2 c = (fp[0] + fp[1] + fp[2]) / 3.0;
            if (!geom::point_in_polygon(fp, c)) continue;
            const int t = tagged.holding(c);
            ASSERT_GE(t, 0);
            EXPECT_EQ(tagged.record(t)["rs"], a.roof_shape);
            ++shapes;
        }
    }
    EXPECT_GT(storeys, 40U);
    EXPECT_GT(shapes, 15U);
}

TEST_F(GeneratedBuildings, RecordsGiveEachQuarterItsAge) {
    struct Case {
        const char* name;
        Quarter quarter;
        int from, to;  // construction years, to excluded
    };
    const Case cases[] = {
        {"old town", Quarter::old_town, 1000, 1945},
        {"reconstruction", Quarter::reconstruction, 1945, 1970},
        {"island", Quarter::island, 1990, 2030},
    };
    std::map<std::string, std::size_t> seen;
    std::size_t industrial = 0;
    for (const Footprint& f : footprints(*city)) {
        const int r = records.best_overlap(f.ring);
        if (r < 0 || !same_outline(records.ring(r), f.ring)) continue;
        const Json& rec = records.record(r);
        const BuildingKind k = f.info->kind;
        if (k == BuildingKind::industrial) {
            EXPECT_EQ(rec["u"], "Industriel");
            ++industrial;
            continue;
        }
        if (k == BuildingKind::church || !f.info->name.empty()) continue;
        Ring outline;
        for (const glm::dvec2& p : f.ring) outline.push_back({p.x, p.y});
        const Quarter q = quarter_at(to_lonlat(centroid(outline)));
        for (const Case& c : cases) {
            if (q != c.quarter) continue;
            SCOPED_TRACE(c.name);
            const int year = rec["a"].get<int>();
            EXPECT_GE(year, c.from);
            EXPECT_LT(year, c.to);
            ++seen[c.name];
        }
    }
    for (const Case& c : cases) EXPECT_GT(seen[c.name], 50U) << c.name;
    EXPECT_GT(industrial, 50U);
}

TEST_F(GeneratedBuildings, FacadeTagsAreSharedAndShopsStandAtFacades) {
    const Json& buildings = facades["buildings"];
    ASSERT_GT(buildings.size(), 10000U);
    const std::set<std::string> materials = {"stone", "brick", "plaster", "concrete", "metal", "wood", "glass"};
    std::set<std::string> sets;
    for (const Json& b : buildings) {
        Json attrs = b;
        attrs.erase("p");
        ASSERT_FALSE(attrs.empty());
        EXPECT_TRUE(!attrs.contains("m") || materials.contains(attrs["m"].get<std::string>())) << attrs.dump();
        EXPECT_TRUE(!attrs.contains("c") || (attrs["c"].get<std::string>().size() == 7U && attrs["c"].get<std::string>()[0] == '#')) << attrs.dump();
        sets.insert(nlohmann::json(attrs).dump());  // sorted keys, as the game compares them
    }
    EXPECT_LT(sets.size(), 200U);
    // Shops: every code, each inside or at most 6 m from a footprint, some in the old town's walks.
    Outlines fronts;
    for (const Footprint& f : footprints(*city)) fronts.add(f.ring, nullptr);
    // Shops line the real shopping streets, car streets (Strasbourg, Calvaire) and walks alike.
    std::map<std::string, std::vector<std::pair<Vec2, Vec2>>> streets = {{"Rue de Strasbourg", {}}, {"Rue du Calvaire", {}}, {"Rue de la Juiverie", {}}};
    city->for_each_road([&](const TileRoad& r, const Polyline& line) {
        const auto it = streets.find(r.name);
        if (it == streets.end()) return;
        for (std::size_t k = 1; k < line.size(); ++k) it->second.emplace_back(line[k - 1], line[k]);
    });
    std::map<std::string, std::size_t> along;
    std::map<int, std::size_t> codes;
    std::size_t old_town = 0;
    for (const Json& s : facades["shops"]) {
        ASSERT_TRUE(s.is_array() && s.size() == 3);
        const int code = s[0].get<int>();
        ASSERT_TRUE(code >= 1 && code <= 4) << s.dump();
        ++codes[code];
        const LonLat g{s[1].get<double>(), s[2].get<double>()};
        const glm::dvec2 p = point_of(g);
        const int in = fronts.holding(p);
        ASSERT_GE(in, 0) << s.dump();
        EXPECT_LT(geom::ring_distance(fronts.ring(in), p), 1e-9);
        if (OldTown::covers(g)) ++old_town;
        for (const auto& street : streets) {
            for (const auto& seg : street.second) {
                if (distance_to_segment(to_map(g), seg.first, seg.second) < 15.0) {
                    ++along[street.first];
                    break;
                }
            }
        }
    }
    for (const auto& street : streets) {
        EXPECT_FALSE(street.second.empty()) << street.first;
        EXPECT_GT(along[street.first], 5U) << street.first;
    }
    for (int code = 1; code <= 4; ++code) EXPECT_GT(codes[code], 30U) << code;
    EXPECT_GT(old_town, 100U);
}

TEST_F(GeneratedBuildings, OldCentreRoofsStandOnTheirWalls) {
    const Json doc = read_gz(many / LIDAR_ROOFS_FILE);
    ASSERT_TRUE(doc.contains("roofs") && doc["roofs"].is_object());
    ASSERT_GT(doc["roofs"].size(), 300U);
    Outlines fps;
    for (const Footprint& f : footprints(*city)) fps.add(f.ring, nullptr);
    for (auto it = doc["roofs"].begin(); it != doc["roofs"].end(); ++it) {
        SCOPED_TRACE(it.key());
        const std::size_t comma = it.key().find(',');
        ASSERT_NE(comma, std::string::npos);
        const LonLat ref{std::stod(it.key().substr(0, comma)), std::stod(it.key().substr(comma + 1))};
        EXPECT_EQ(quarter_at(ref), Quarter::old_town);
        const Json& t = it.value()["t"];
        ASSERT_TRUE(!t.empty() && t.size() % 9 == 0);
        std::vector<glm::dvec2> corners;
        for (std::size_t k = 0; k < t.size(); k += 3) corners.push_back(point_of({t[k].get<double>(), t[k + 1].get<double>()}));
        // Its building: of the footprints holding the reference point (some surveyed ones
        // overlap), the one the roof's corners fit best, the smallest of those that hold them all.
        int home = -1;
        double fit = 1e300, area = 1e300;
        for (const int id : fps.all_holding(point_of(ref))) {
            double worst = 0.0;
            for (const glm::dvec2& c : corners) worst = std::max(worst, geom::ring_distance(fps.ring(id), c));
            const double a = geom::signed_area(fps.ring(id));
            if (worst < fit - 1e-6 || (worst <= fit + 1e-6 && a < area)) {
                fit = worst;
                area = a;
                home = id;
            }
        }
        ASSERT_GE(home, 0);
        // Every corner on or inside the footprint's walls, a few decimetres given.
        EXPECT_LT(fit, 0.6);
        // The walls stand on the lowest ground under the footprint.
        double ground = 1e300, top = -1e300;
        for (const glm::dvec2& p : fps.ring(home)) {
            ground = std::min(ground, city->ground(to_lonlat({p.x, p.y})));
            top = std::max(top, city->ground(to_lonlat({p.x, p.y})));
        }
        const double gutter = ground + it.value()["g"].get<double>();
        double low = 1e300, high = -1e300;
        for (std::size_t k = 0; k < t.size(); k += 3) {
            low = std::min(low, t[k + 2].get<double>());
            high = std::max(high, t[k + 2].get<double>());
        }
        // The gutter at the walls' top over the lowest ground (on a slope the game's raster and
        // the generator's ground may part by the slope under the footprint), the ridge above.
        EXPECT_NEAR(low, gutter, 0.5 + (top - ground));
        EXPECT_GT(high - low, 0.5);
        EXPECT_LT(high - low, 12.0);
    }
}

TEST_F(GeneratedBuildings, PassagesHoldTheRaisedBuildingsAndTheWalksUnderBuildings) {
    ASSERT_TRUE(town.has_value());
    const Json doc = read_gz(many / PASSAGES_FILE);
    ASSERT_TRUE(doc["whole"].is_array() && doc["parts"].is_array() && doc["ways"].is_array());
    // Each raised footprint of the tiles is a whole entry of its outline and kind.
    Outlines whole;
    for (const Json& w : doc["whole"]) whole.add(ring_of(flat_of(w["p"])), &w);
    std::size_t raised = 0;
    for (const Footprint& f : footprints(*city)) {
        if (f.info->min_height <= 0.0F) continue;
        ++raised;
        const int w = whole.best_overlap(f.ring);
        ASSERT_GE(w, 0) << f.info->id;
        EXPECT_TRUE(same_outline(whole.ring(w), f.ring));
        const std::string kind = whole.record(w)["k"];
        EXPECT_EQ(kind, f.info->kind == BuildingKind::roof ? "roof" : (f.info->name.starts_with("Passerelle") ? "bridge" : "raised"));
        EXPECT_NEAR(whole.record(w)["mh"].get<double>(), f.info->min_height, 0.01);
    }
    EXPECT_EQ(raised, doc["whole"].size());
    EXPECT_GT(raised, 30U);
    // The surveyed passages, named or through a building, are ways by their real line.
    std::size_t expected = 0;
    std::set<std::string> named;
    for (const OldTownWay& w : town->ways) {
        if (w.tunnel != "building_passage" && !w.name.starts_with("Passage ")) continue;
        ++expected;
        SCOPED_TRACE(w.id);
        const Vec2 start = to_map(w.points.front());
        const auto way = std::find_if(doc["ways"].begin(), doc["ways"].end(), [&](const Json& x) {
            return x["l"].size() == 2 * w.points.size() && (flat_of(x["l"]).front() - start).length() < 0.05;
        });
        ASSERT_NE(way, doc["ways"].end());
        EXPECT_GT((*way)["w"].get<double>(), 1.0);
        EXPECT_GT((*way)["c"].get<double>(), 2.0);
        if (!w.name.empty()) named.insert(w.name);
    }
    EXPECT_GE(expected, 5U);
    EXPECT_EQ(named, (std::set<std::string>{"Passage Bouchaud", "Passage Sainte-Croix"}));
}

}  // namespace
}  // namespace citygen
