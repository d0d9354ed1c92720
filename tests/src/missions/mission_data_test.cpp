// The game's mission data read back as the game reads it: the catalogue against its schema and
// the engine's registry, the text table against the engine's wordings, every place reference
// against the play zone and the water, the missions the scenarios rely on against the tram
// lines, the phone's app table and the credits against the data rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "engine/map/map_coords.h"
#include "src/missions/bibliotheque/mission_library.h"
#include "src/missions/moteur/mission_registry.h"
#include "src/missions/moteur/mission_world.h"
#include "src/profiles/content_policy.h"
#include "src/world/teleport_locations_data.h"
#include "src/systems/play_zone.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::io::Json;

// The three paths build on one another, so they must stay in this order: constants of one file are
// initialised from top to bottom.
const fs::path DATA(BRUMALINE_DATA_DIR);
const fs::path MISSIONS = DATA / "missions";
const fs::path CATALOGUE = MISSIONS / "catalogue";
constexpr double EARTH_RADIUS = 6378137.0;  // m, the sphere of the mission place files
constexpr double PI = 3.14159265358979323846;

// A file that is missing or does not parse gives a null value, which callers find out with
// is_object or by getting nothing from at.
Json read(const fs::path& path) {
    std::optional<Json> doc = engine::io::read_json(path, "MissionData");
    return doc ? std::move(*doc) : Json();
}

// Looks a key up without throwing or inserting. What is missing is a shared null, so calls can be
// nested and a loop over the result simply runs zero times. The result refers into obj, which must
// outlive it.
const Json& at(const Json& obj, const char* key) {
    static const Json none;
    if (!obj.is_object()) return none;
    auto it = obj.find(key);
    return it == obj.end() ? none : *it;
}

// Gives an empty text for a missing key and for a value of another type alike.
std::string text_at(const Json& obj, const char* key) {
    const Json& v = at(obj, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

struct Mission {
    fs::path file;
    Json def;
};

// A directory is listed in no fixed order, so the paths are sorted to make failures come out in
// the same order on each run. A file that does not parse is kept with a null definition, for the
// tests to report.
std::vector<Mission> catalogue() {
    std::vector<Mission> out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(CATALOGUE)) {
        if (e.path().extension() == ".json") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) out.push_back({f, read(f)});
    return out;
}

// The pointer leads into the given list and is valid only while that list is unchanged. It is null
// when no mission has the id.
const Json* mission(const std::vector<Mission>& all, std::string_view id) {
    for (const Mission& m : all) {
        if (text_at(m.def, "id") == id) return &m.def;
    }
    return nullptr;
}

// Every step of a definition, the sub-steps of a group right after it.
void for_each_step(const Json& def, const std::function<void(const Json&)>& fn) {
    // A std::function because the lambda has to call itself. Groups inside groups are followed
    // too: a group g holding a and b, then c, is visited as g, a, b, c.
    const std::function<void(const Json&)> walk = [&](const Json& steps) {
        if (!steps.is_array()) return;
        for (const Json& s : steps) {
            fn(s);
            if (text_at(s, "type") == "groupe") walk(at(s, "etapes"));
        }
    };
    walk(at(def, "etapes"));
}

// Points are longitude in x and latitude in y, in degrees. A degree of longitude shrinks with the
// cosine of the latitude, taken halfway between the points; the flat formula is good for short
// distances. 0.001 degree of latitude is about 111 m.
double metres(glm::dvec2 a, glm::dvec2 b) {
    const double lat = (a.y + b.y) * 0.5 * PI / 180.0;
    const double dx = (b.x - a.x) * PI / 180.0 * EARTH_RADIUS * std::cos(lat);
    const double dy = (b.y - a.y) * PI / 180.0 * EARTH_RADIUS;
    return std::hypot(dx, dy);
}

// Shifts a point by metres east and north. At latitude 47.2 the cosine is about 0.68, so 100 m
// east adds some 0.00132 degree of longitude and 100 m north some 0.0009 of latitude.
glm::dvec2 moved(glm::dvec2 lonlat, double east, double north) {
    const double lat = lonlat.y * PI / 180.0;
    return {lonlat.x + east / (EARTH_RADIUS * std::cos(lat)) * 180.0 / PI, lonlat.y + north / EARTH_RADIUS * 180.0 / PI};
}

// Place references resolved to longitude and latitude the way the game resolves them, without
// terrain: teleport rows, mission place files, the stop table of the line files, and "gps:".
class LonLatPlaces {
public:
    LonLatPlaces() {
        for (const auto& e : fs::directory_iterator(MISSIONS)) {
            if (e.path().extension() != ".json") continue;
            Json doc = read(e.path());
            // The folder also holds files that are not places; those without both an id and points
            // are passed over. This check is what lets point read "points" without looking again.
            if (doc.is_object() && doc.contains("id") && doc.contains("points")) places_[text_at(doc, "id")] = doc;
        }
        // The order decides who owns a bare stop name: the tram file is read first, so a stop
        // shared by tram and bus resolves to the tram's position.
        const std::pair<const char*, const char*> files[] = {
            {"tram/tram_lines.json", "lines"}, {"bus/bus_lines.json", "routes"}, {"train/train_network.json", "routes"}};
        for (const auto& [file, list] : files) {
            // Generated files may be absent; a null document has no lines and the network is
            // skipped.
            const Json doc = fs::exists(DATA / file) ? read(DATA / file) : Json();
            const Json& lines = at(doc, list);
            if (!lines.is_array()) continue;
            for (const Json& line : lines) {
                const std::string ref = lower(text_at(line, "ref"));
                const Json& stops = at(line, "stops");
                if (!stops.is_array()) continue;
                for (const Json& s : stops) {
                    const std::string name = lower(text_at(s, "name"));
                    const glm::dvec2 p(at(s, "lon").get<double>(), at(s, "lat").get<double>());
                    // Each stop is entered twice, as "commerce" and as "1/commerce". emplace
                    // leaves an existing key alone, so of the two directions of a line the first
                    // in the file gives the position.
                    stops_.emplace(name, p);
                    stops_.emplace(ref + "/" + name, p);
                }
            }
        }
    }

    // Tells whether any line file gave stops, which the tests take as the sign that the generated
    // data is there.
    [[nodiscard]] bool has_stops() const { return !stops_.empty(); }

    // Follows aliases and then decodes the prefix; anything that cannot be read gives no value.
    // The depth counts aliases already followed, so a caller leaves it at 0.
    [[nodiscard]] std::optional<glm::dvec2> lonlat(const std::string& ref, const Json& aliases, int depth = 0) const {
        if (ref.size() >= 2 && ref[0] == '@') {
            const Json& target = at(aliases, ref.substr(1).c_str());
            // At most four aliases are followed in a row, so two that name each other end here
            // instead of recursing for ever.
            if (depth >= 4 || !target.is_string()) return std::nullopt;
            return lonlat(target.get<std::string>(), aliases, depth + 1);
        }
        const size_t colon = ref.find(':');
        // Both sides of the first colon must hold something. "arret:1/Commerce" splits into
        // "arret" and "1/Commerce".
        if (colon == std::string::npos || colon == 0 || colon + 1 >= ref.size()) return std::nullopt;
        const std::string prefix = ref.substr(0, colon);
        const std::string value = ref.substr(colon + 1);
        if (prefix == "tp") {
            const Json row = TeleportLocationsData::get_location(value);
            if (!row.is_object() || !row.contains("lon")) return std::nullopt;
            return glm::dvec2(row["lon"].get<double>(), row["lat"].get<double>());
        }
        if (prefix == "gps") {
            const size_t comma = value.find(',');
            // Exactly one comma is accepted: "-1.55,47.21" is longitude -1.55 and latitude 47.21.
            if (comma == std::string::npos || value.find(',', comma + 1) != std::string::npos) return std::nullopt;
            try {
                const double lon = std::stod(value.substr(0, comma));
                const double lat = std::stod(value.substr(comma + 1));
                return glm::dvec2(lon, lat);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        if (prefix == "arret") {
            // The keys were lowered with the same function, so the spelling in the catalogue may
            // differ in the case of plain letters.
            auto it = stops_.find(lower(value));
            if (it == stops_.end()) return std::nullopt;
            return it->second;
        }
        if (prefix == "mp") return point(value);
        return std::nullopt;  // the catalogue names no other kind
    }

    // Finds "file/point" among the place files; a value with no slash or with two is refused. The
    // type is written only when the point is found, and a caller that does not need it passes
    // nothing.
    [[nodiscard]] std::optional<glm::dvec2> point(const std::string& value, std::string* type = nullptr) const {
        const size_t slash = value.find('/');
        if (slash == std::string::npos || value.find('/', slash + 1) != std::string::npos) return std::nullopt;
        auto place = places_.find(value.substr(0, slash));
        if (place == places_.end()) return std::nullopt;
        const std::string id = value.substr(slash + 1);
        for (const Json& p : place->second["points"]) {
            if (text_at(p, "id") != id) continue;
            if (type) *type = text_at(p, "type");
            const Json& origin = place->second["origin"];
            // A point is stored as metres east and north of its file's origin, not as degrees.
            return moved({origin["lon"].get<double>(), origin["lat"].get<double>()}, p["x"].get<double>(), p["y"].get<double>());
        }
        return std::nullopt;
    }

    [[nodiscard]] const std::map<std::string, Json>& places() const { return places_; }

    static std::string lower(std::string s) {
        // Stop names carry accents: only ASCII letters change case, as in the game's table.
        for (char& c : s) {
            // The bytes of an accented letter are outside A to Z and pass unchanged, so a capital
            // and a small accented letter still count as different.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return s;
    }

private:
    // Whole place files by id; should two files share an id, the one read last stays.
    std::map<std::string, Json> places_;
    std::map<std::string, glm::dvec2> stops_;  // a key keeps its first stop
};

using Ring = std::vector<glm::dvec2>;

// Reads a list of [longitude, latitude] pairs. Anything but a list gives an empty ring, which
// contains no point.
Ring lonlat_ring(const Json& pts) {
    Ring r;
    if (!pts.is_array()) return r;
    for (const Json& q : pts) r.emplace_back(q[0].get<double>(), q[1].get<double>());
    return r;
}

// Counts the edges crossed by a ray going from p towards larger x; an odd count means inside. In
// the square from (0,0) to (4,4), the point (1,1) crosses one edge and is in, while (-1,1) crosses
// two and is out.
bool inside(const Ring& r, glm::dvec2 p) {
    bool in = false;
    // j trails i and starts on the last vertex, so the ring closes without repeating its first
    // point. For an empty ring that start value wraps round, but the loop body never runs.
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        // The first test keeps only edges with one end above p and one not. This also rules out
        // horizontal edges, for which the division after it would be by zero.
        if ((r[i].y > p.y) != (r[j].y > p.y) && p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x) {
            in = !in;
        }
    }
    return in;
}

bool segments_cross(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d) {
    // The sign tells on which side of the line p-q the point r lies; 0 means on the line.
    const auto side = [](glm::dvec2 p, glm::dvec2 q, glm::dvec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    // Each segment must have its neighbour's ends strictly on opposite sides. For (0,0)-(2,2) and
    // (0,2)-(2,0) the sides are 4 and -4, then -4 and 4, so they cross. Segments that only touch
    // or lie along each other do not count.
    return side(a, b, c) * side(a, b, d) < 0.0 && side(c, d, a) * side(c, d, b) < 0.0;
}

// The water polygons of the generated city (lon/lat rings with holes).
class Water {
public:
    // False when the file is absent or gives no polygon, so that a caller can skip instead of
    // treating the whole city as dry.
    bool load() {
        const fs::path file = DATA / "hydro" / "water.json";
        if (!fs::exists(file)) return false;
        const Json doc = read(file);
        for (const Json& body : at(doc, "bodies")) {
            for (const Json& poly : at(body, "polygons")) {
                Polygon p;
                p.outer = lonlat_ring(at(poly, "outer"));
                for (const Json& h : at(poly, "holes")) p.holes.push_back(lonlat_ring(h));
                polygons_.push_back(std::move(p));
            }
        }
        return !polygons_.empty();
    }
    [[nodiscard]] bool over(glm::dvec2 p) const {
        for (const Polygon& poly : polygons_) {
            if (!inside(poly.outer, p)) continue;
            // Holes belong to their own polygon: a point on an island of one is still tested
            // against the polygons after it, which may cover it.
            if (std::none_of(poly.holes.begin(), poly.holes.end(), [&](const auto& h) { return inside(h, p); })) return true;
        }
        return false;
    }

private:
    struct Polygon {
        Ring outer;
        std::vector<Ring> holes;
    };
    std::vector<Polygon> polygons_;
};

// The building footprints of the generated city, without those a landmark stands in for (the
// landmark plans' outlines and annexes clear the buildings under them).
class Buildings {
public:
    // The landmarks are gathered first because each building is compared with them before it is
    // kept. False means nothing to test against.
    bool load() {
        const fs::path file = DATA / "bdtopo" / "batiments.json.gz";
        if (!fs::exists(file)) return false;
        std::vector<Ring> landmarks;
        for (const auto& e : fs::directory_iterator(DATA / "landmarks")) {
            if (e.path().extension() != ".json") continue;
            const Json plan = read(e.path());
            const Json& origin = at(plan, "origin");
            if (!origin.is_object()) continue;
            const glm::dvec2 o(origin["lon"].get<double>(), origin["lat"].get<double>());
            // These point into plan, which lives until the end of this turn of the loop, and they
            // are used up before that.
            std::vector<const Json*> outlines;
            if (plan.contains("outline")) outlines.push_back(&plan["outline"]);
            for (const Json& annex : at(plan, "annexes")) {
                if (annex.contains("footprint")) outlines.push_back(&annex["footprint"]);
            }
            for (const Json* outline : outlines) {
                Ring r;
                // Outlines are drawn in metres from the plan's origin, so they are moved to
                // degrees to be comparable with the building rings.
                for (const Json& q : *outline) r.push_back(moved(o, q[0].get<double>(), q[1].get<double>()));
                landmarks.push_back(std::move(r));
            }
        }
        const std::optional<Json> doc = engine::io::read_json_gz(file, "MissionData");
        if (!doc) return false;
        for (const Json& b : at(*doc, "batiments")) {
            // The box starts inside out, at 1e9 and -1e9, so the first vertex sets all its limits.
            Footprint f{lonlat_ring(at(b, "p")), glm::dvec2(1e9), glm::dvec2(-1e9)};
            // Fewer than three vertices enclose no area.
            if (f.ring.size() < 3) continue;
            glm::dvec2 centre(0.0);
            for (const glm::dvec2& q : f.ring) {
                f.min = glm::min(f.min, q);
                f.max = glm::max(f.max, q);
                centre += q / static_cast<double>(f.ring.size());
            }
            // The mean of the vertices decides: a building that only overlaps a landmark's edge
            // stays, one whose middle is under it goes.
            if (std::any_of(landmarks.begin(), landmarks.end(), [&](const Ring& l) { return inside(l, centre); })) continue;
            footprints_.push_back(std::move(f));
        }
        return !footprints_.empty();
    }
    [[nodiscard]] bool inside_one(glm::dvec2 p) const {
        return std::any_of(footprints_.begin(), footprints_.end(), [&](const Footprint& f) {
            // The box is tried first because it rules out nearly all buildings with four
            // comparisons, before the walk round the ring.
            return p.x >= f.min.x && p.x <= f.max.x && p.y >= f.min.y && p.y <= f.max.y && inside(f.ring, p);
        });
    }
    // Whether the straight line from a to b passes through a building.
    [[nodiscard]] bool blocks(glm::dvec2 a, glm::dvec2 b) const {
        const glm::dvec2 lo = glm::min(a, b), hi = glm::max(a, b);
        for (const Footprint& f : footprints_) {
            // Boxes that do not meet cannot hold a crossing, which spares the edge loop for
            // buildings away from the line.
            if (f.max.x < lo.x || f.min.x > hi.x || f.max.y < lo.y || f.min.y > hi.y) continue;
            for (size_t i = 0, j = f.ring.size() - 1; i < f.ring.size(); j = i++) {
                // Only crossings of the outline count. A line that lies wholly within one building
                // crosses nothing here; inside_one is the test for that.
                if (segments_cross(a, b, f.ring[j], f.ring[i])) return true;
            }
        }
        return false;
    }

private:
    struct Footprint {
        Ring ring;
        glm::dvec2 min, max;
    };
    std::vector<Footprint> footprints_;
};

bool in_play_zone(glm::dvec2 lonlat) {
    const glm::dvec2 tile = engine::map::lonlat_to_tile(lonlat.x, lonlat.y);
    // floor and not a bare cast, which would round negative coordinates towards zero and into the
    // neighbouring tile.
    return PlayZone::has_tile(static_cast<int>(std::floor(tile.x)), static_cast<int>(std::floor(tile.y)));
}

// Every place reference of a definition, with the aliases it resolves with and whether it
// names a buoy (the only references meant to lie on the water).
struct PlaceRef {
    // Says in which part of the definition the reference stands, for the failure messages.
    std::string where;
    std::string ref;
    Json aliases;
    bool buoy = false;
};

// Gathers references from the places, the start, the giver, the actors, the encounters, the
// variants, the draws and the steps. Nothing is resolved here: each reference goes out with the
// aliases that apply to it.
std::vector<PlaceRef> place_refs(const Json& def, const Json& schema) {
    std::vector<PlaceRef> out;
    const Json base = at(def, "lieux").is_object() ? at(def, "lieux") : Json::object();
    const auto add = [&](const std::string& where, const Json& ref, const Json& aliases, bool buoy = false) {
        // A value that is not a text is kept as its Json text, for instance "null" for a missing
        // place. It cannot resolve, so the caller reports it instead of passing over it.
        out.push_back({where, ref.is_string() ? ref.get<std::string>() : ref.dump(), aliases, buoy});
    };
    const auto with = [&](const Json& extra) {
        // Works on a copy of the mission's aliases in which the extra ones win, so a variant that
        // redefines a place does not change it for the others.
        Json a = base;
        if (extra.is_object()) {
            for (const auto& [k, v] : extra.items()) a[k] = v;
        }
        return a;
    };
    for (const auto& [alias, ref] : base.items()) add("lieux." + alias, ref, base);
    if (def.contains("depart")) add("depart", def["depart"], base);
    // Only a giver who stands in the street needs a place; for the other types its absence is no
    // error.
    if (text_at(at(def, "donneur"), "type") == "pnj") add("donneur", at(at(def, "donneur"), "lieu"), base);
    for (const Json& a : at(def, "acteurs")) add("acteur " + text_at(a, "role"), at(a, "lieu"), base);
    for (const Json& r : at(def, "rencontres")) add("rencontre", at(r, "lieu"), base);
    for (const Json& v : at(at(def, "repetable"), "variantes")) {
        for (const auto& [alias, ref] : at(v, "lieux").items()) add("variante " + text_at(v, "id") + "." + alias, ref, with(at(v, "lieux")));
    }
    for (const auto& [draw, entries] : at(at(def, "gabarit"), "tirages").items()) {
        for (const Json& e : entries) {
            for (const auto& [alias, ref] : at(e, "lieux").items()) add("tirage " + draw + "." + alias, ref, with(at(e, "lieux")));
        }
    }
    for_each_step(def, [&](const Json& step) {
        const std::string where = "étape " + text_at(step, "id");
        // The schema says which keys of a step hold places, so a new step type is covered once it
        // is described there. A type the schema does not know adds nothing here.
        const Json& step_schema = at(at(schema, "etapes"), text_at(step, "type").c_str());
        for (const Json& name : at(step_schema, "lieux")) {
            // Place keys may be optional, so an absent one is left out rather than reported as
            // null.
            if (step.contains(name.get<std::string>())) add(where, step[name.get<std::string>()], base);
        }
        for (const char* lists : {"listes_lieux", "listes_lieux_facultatives"}) {
            for (const Json& name : at(step_schema, lists)) {
                const Json& list = at(step, name.get<std::string>().c_str());
                if (!list.is_array()) continue;
                // Among the place lists, only the one named "bouees" has references meant for the
                // water.
                for (const Json& ref : list) add(where, ref, base, name == "bouees");
            }
        }
        for (const auto& [role, ref] : at(step, "acteurs_places").items()) add(where + " (" + role + ")", ref, base);
    });
    return out;
}

// Whether a mission text gives a text for the tone of that rank or a lower one.
bool has_text(const Json& value, int rank, const Json& table) {
    // In order of rank, so the index is the rank; has_text therefore needs a rank from 0 to 2.
    static const char* const TONES[] = {"enfant", "tout_public", "adulte"};
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        if (s.empty()) return false;
        // A leading "#" makes the rest a key of the text table, where the entry must exist and not
        // be empty. Any other non-empty text stands for itself.
        if (s[0] != '#') return true;
        const Json& entry = at(table, s.substr(1).c_str());
        return entry.is_string() && !entry.get<std::string>().empty();
    }
    if (!value.is_object()) return false;
    // Goes down from the asked rank: with only a "tout_public" text, rank 2 finds nothing at
    // "adulte" and succeeds at rank 1, while rank 0 fails.
    for (int r = rank; r >= 0; --r) {
        if (has_text(at(value, TONES[r]), r, table)) return true;
    }
    return false;
}

// The conversions of a format, in order ("sd" for "%s … %02d"); "%%" is no conversion.
std::string conversions(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // Both signs of "%%" are passed over together; otherwise the second would be taken for the
        // start of a conversion.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && std::string_view("-+ 0#123456789").find(text[j]) != std::string_view::npos) ++j;
        // Flags and width have been skipped, so "%d,%02d" gives "dd". A "%" with nothing after it
        // gives "?", which matches no expected list.
        out += j < text.size() ? text[j] : '?';
        i = j;
    }
    return out;
}

class MissionData : public ::testing::Test {
protected:
    // Runs before each test, so each one starts with freshly read data.
    void SetUp() override {
        schema = read(MISSIONS / "schema.json");
        table = read(MISSIONS / "textes" / "fr.json");
        missions = catalogue();
        // The play zone is shared by the whole program, which is why TearDown has to clear it: the
        // next test must not inherit it.
        PlayZone::set_data(read(DATA / "zone.json"));
    }
    void TearDown() override { PlayZone::clear(); }

    Json schema;
    Json table;
    std::vector<Mission> missions;
};

TEST_F(MissionData, EveryCatalogueFileParsesAndIsNamedAfterItsId) {
    // Without this an empty folder would pass, since the loop below would have nothing to check.
    ASSERT_FALSE(missions.empty());
    std::set<std::string> ids;
    for (const Mission& m : missions) {
        SCOPED_TRACE(m.file.filename().string());
        ASSERT_TRUE(m.def.is_object());
        EXPECT_EQ(text_at(m.def, "id"), m.file.stem().string());
        // insert reports false for an id already seen.
        EXPECT_TRUE(ids.insert(text_at(m.def, "id")).second);
        EXPECT_EQ(at(m.def, "version"), 1);
        EXPECT_FALSE(m.def.contains("rejouable"));
        for (const Json& key : at(schema, "requis")) EXPECT_TRUE(m.def.contains(key.get<std::string>())) << key;
    }
    // The other files of the folder: the schema, the text table, the discoveries, the places.
    EXPECT_TRUE(schema.is_object());
    EXPECT_TRUE(table.is_object());
    EXPECT_TRUE(read(MISSIONS / "decouvertes.json").is_object());
    for (const auto& e : fs::directory_iterator(MISSIONS)) {
        if (e.path().extension() == ".json") {
            EXPECT_TRUE(read(e.path()).is_object()) << e.path();
        }
    }
}

// The game's port as far as validation asks it: places resolve as the game resolves them, the
// content tags by the audience rules.
class LonLatPort : public missions::MissionWorld {
public:
    // Known means resolvable: the same lookup that the place test uses decides here whether
    // validation accepts a reference.
    [[nodiscard]] bool place_known(std::string_view ref, const Json& aliases) const override {
        return places_.lonlat(std::string(ref), aliases).has_value();
    }
    [[nodiscard]] bool content_allowed_for(std::string_view tone, const Json& tags) const override {
        return ContentPolicy::content_allowed_for(tone, tags);
    }

private:
    LonLatPlaces places_;
};

TEST_F(MissionData, EveryMissionValidatesAgainstTheSchema) {
    // Declared before the library, so it is destroyed after it and the library's pointer stays
    // good in between.
    LonLatPort port;
    missions::MissionLibrary library(missions::MissionLibrary::Paths::in(DATA));
    library.set_world(&port);
    for (const Mission& m : missions) {
        SCOPED_TRACE(m.file.filename().string());
        const std::vector<std::string> messages = library.validate(m.def);
        // Each message is a failure of its own, so one run lists all that is wrong with all the
        // missions.
        for (const std::string& message : messages) ADD_FAILURE() << message;
    }
    // Compares the count of indexed missions with the count of files, so a file left out of the
    // index shows even when validation has nothing to say about it.
    EXPECT_EQ(library.index().size(), missions.size());
    library.set_world(nullptr);
}

TEST_F(MissionData, SchemaNamesTheRegistrysStepTypes) {
    std::set<std::string> types;
    for (const auto& [type, step_schema] : at(schema, "etapes").items()) {
        types.insert(type);
        EXPECT_TRUE(step_schema.contains("requis") && step_schema.contains("options")) << type;
    }
    const std::set<std::string> registry(missions::MissionRegistry::TYPES.begin(), missions::MissionRegistry::TYPES.end());
    // The sets must be equal: a type described but not registered fails as much as one registered
    // but not described.
    EXPECT_EQ(types, registry);
    for (const char* key : {"version", "etat", "titre", "publics", "contenu", "donneur", "etapes", "recompense"}) {
        const Json& requis = at(schema, "requis");
        EXPECT_NE(std::find(requis.begin(), requis.end(), key), requis.end()) << key;
    }
}

TEST_F(MissionData, CatalogueCoversEveryStepTypeAndFailureType) {
    std::set<std::string> wanted_steps, wanted_failures, steps, failures;
    for (const auto& [type, step_schema] : at(schema, "etapes").items()) wanted_steps.insert(type);
    for (const auto& [type, params] : at(schema, "echecs").items()) wanted_failures.insert(type);
    // Fixed counts, so adding or removing a step or failure type means changing the number here on
    // purpose. They also keep an empty schema from passing.
    ASSERT_EQ(wanted_steps.size(), 38U);
    ASSERT_EQ(wanted_failures.size(), 8U);
    for (const Mission& m : missions) {
        // Sub-steps are visited too, so a type used only inside a group counts as covered.
        for_each_step(m.def, [&](const Json& s) { steps.insert(text_at(s, "type")); });
        for (const Json& rule : at(m.def, "echecs")) failures.insert(text_at(rule, "type"));
    }
    std::vector<std::string> missing;
    // set_difference needs both ranges sorted, which std::set ensures. It leaves the wanted types
    // no mission uses, and the failure message names them.
    std::set_difference(wanted_steps.begin(), wanted_steps.end(), steps.begin(), steps.end(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    // back_inserter appends, so the step types must be cleared before the failure types are
    // collected.
    missing.clear();
    std::set_difference(wanted_failures.begin(), wanted_failures.end(), failures.begin(), failures.end(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST_F(MissionData, TextTableHoldsTheEngineWordingsWithTheirPlaceholders) {
    // The engine's keys and the conversions of their arguments, in order.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"a_pied", ""}, {"action.arreter", "s"}, {"action.deposer", "s"}, {"action.donner", "ss"},
        {"action.intimider", "s"}, {"action.maitriser", "s"}, {"action.parler", "s"}, {"action.photographier", "s"},
        {"action.prendre", "s"}, {"aller_a", "s"}, {"attendre", ""}, {"bonus", ""}, {"choix", "d"},
        {"commander_course", "s"}, {"commander_course.en_route", "s"}, {"commander_course.rejoindre", "s"},
        {"conduire", "s"}, {"deposer", "s"}, {"deposer.descend", "s"}, {"deposer.remonter", "s"}, {"en_voiture", ""},
        {"escorter", "s"}, {"euros", "d"}, {"euros_centimes", "dd"}, {"fuir", ""}, {"garer.travers", ""},
        {"garer.vite", ""}, {"intimider", "s"}, {"l_arret", ""}, {"la_destination", ""}, {"la_voiture", ""},
        {"le_lieu", ""}, {"le_point", ""}, {"livrer", "s"}, {"logement.acheter_meuble", ""},
        {"logement.rapporter_meubles", ""}, {"logement.placer_meubles", ""}, {"logement.changer_couleur", ""},
        {"logement.dormir", ""}, {"nager", ""}, {"nager.bouees", "dd"}, {"neutraliser", "s"}, {"ou", ""},
        {"parler_a", "s"}, {"passer_par", "s"}, {"payer", "s"}, {"payer.manque", "ss"}, {"photo.cadre", ""},
        {"photo.pres", ""}, {"photographier", "s"}, {"prendre_passager", "s"}, {"prendre_passager.monte", "s"},
        {"ramasser", "s"}, {"rattraper", "s"}, {"recherche.atteindre", "d"}, {"recherche.rester_sous", ""},
        {"se_garer", ""}, {"se_poser", ""}, {"semer", ""}, {"semer.cherche", ""}, {"semer.vu", ""}, {"suivre", "s"},
        {"suivre.perdu", ""}, {"suivre.soupcon", "d"}, {"suivre_vehicule", "s"}, {"suivre_vehicule.perdu", ""},
        {"tenir_zone", ""}, {"tenir_zone.hors", "s"}, {"transport.descendre", "s"}, {"transport.mauvaise_ligne", ""},
        {"transport.prendre", "ss"}, {"transport.reseau.", ""}, {"transport.rejoindre", "s"},
        {"voler_vehicule", "s"}, {"zone.indice", ""}, {"zone.par_ici", ""}, {"zone.trouver", ""}};
    // These keys are built from the schema's own lists, so a new vehicle kind or network asks for
    // its wording at once.
    for (const Json& genre : at(schema, "genres_vehicule")) keys.emplace_back("prendre_vehicule." + genre.get<std::string>(), "");
    for (const Json& net : at(schema, "reseaux")) keys.emplace_back("transport.reseau." + net.get<std::string>(), "");
    // A count here as well: were a list empty, the loops above would add no keys and nothing would
    // be missed.
    EXPECT_EQ(at(schema, "genres_vehicule").size(), 5U);
    EXPECT_EQ(at(schema, "reseaux").size(), 3U);

    for (const auto& [key, args] : keys) {
        const Json& entry = at(table, ("moteur." + key).c_str());
        // ASSERT and not EXPECT, because reading a text from an entry of another type would throw
        // just below.
        ASSERT_TRUE(entry.is_string()) << "moteur." << key;
        const std::string text = entry.get<std::string>();
        EXPECT_FALSE(text.empty()) << "moteur." << key;
        if (args.empty()) {
            // Shown as it stands: a "%" would show as written.
            EXPECT_EQ(text.find('%'), std::string::npos) << "moteur." << key << " : " << text;
        } else {
            // The order counts, not just the number: "%d … %s" fails where "sd" is expected,
            // because each argument goes to the conversion at its position.
            EXPECT_EQ(conversions(text), args) << "moteur." << key << " : " << text;
        }
    }
    // The cents on two digits: 12,05 € and not 12,5 €.
    EXPECT_NE(text_at(table, "moteur.euros_centimes").find("%02d"), std::string::npos);

    // Every key the missions and the discoveries name has its entry.
    const std::function<void(const Json&, const std::string&)> keys_in = [&](const Json& v, const std::string& where) {
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            if (!s.empty() && s[0] == '#') {
                // Asked at the highest rank, though for a "#" text the rank plays no part: only
                // the table entry counts.
                EXPECT_TRUE(has_text(s, 2, table)) << where << " : " << s;
            }
        } else if (v.is_structured()) {
            for (const auto& item : v) keys_in(item, where);
        }
    };
    for (const Mission& m : missions) keys_in(m.def, m.file.filename().string());
    keys_in(read(MISSIONS / "decouvertes.json"), "decouvertes.json");
}

TEST_F(MissionData, EveryPlaceResolvesInsideThePlayZoneBuoysOnTheWater) {
    LonLatPlaces places;
    Water water;
    Buildings buildings;
    // All three are generated data. The tests run from left to right and stop at the first that
    // fails, so the large building file is read last.
    if (!places.has_stops() || !water.load() || !buildings.load()) GTEST_SKIP() << "demo city not generated";

    // Where the player and the actors go: in the zone, out of the buildings, on land but the buoys.
    const auto check = [&](const std::string& where, const std::string& ref, const Json& aliases, bool buoy) {
        const std::optional<glm::dvec2> p = places.lonlat(ref, aliases);
        // Inside a lambda ASSERT leaves only the lambda: this reference is given up, having no
        // point to test, and the next one is still checked.
        ASSERT_TRUE(p.has_value()) << where << " : " << ref << " ne se résout pas";
        EXPECT_TRUE(in_play_zone(*p)) << where << " : " << ref << " hors de la zone de jeu";
        // One comparison covers both errors, a buoy on land and anything else on the water.
        EXPECT_EQ(water.over(*p), buoy) << where << " : " << ref << (buoy ? " hors de l'eau" : " sur l'eau");
        EXPECT_FALSE(buildings.inside_one(*p)) << where << " : " << ref << " dans un bâtiment";
    };
    size_t buoys = 0;
    for (const Mission& m : missions) {
        SCOPED_TRACE(m.file.filename().string());
        for (const PlaceRef& r : place_refs(m.def, schema)) {
            check(r.where, r.ref, r.aliases, r.buoy);
            buoys += r.buoy ? 1 : 0;
        }
        // A photo's subject stands in open ground from the south, where the player steps back to shoot.
        for_each_step(m.def, [&](const Json& s) {
            // Leaves the lambda for this step only; the walk goes on with the next one.
            if (text_at(s, "type") != "photographier") return;
            const std::optional<glm::dvec2> subject = places.lonlat(text_at(s, "lieu"), at(m.def, "lieux"));
            ASSERT_TRUE(subject.has_value());
            // The assumed shooting distance is half the allowed one, held between 15 and 60 m: 80
            // gives 40, 200 gives 60 and 20 gives 15. Without a limit it is 60.
            const double back = std::clamp(at(s, "distance_max").is_number() ? s["distance_max"].get<double>() * 0.5 : 60.0, 15.0, 60.0);
            // A negative shift to the north is a step back to the south.
            const glm::dvec2 stand = moved(*subject, 0.0, -back);
            EXPECT_TRUE(in_play_zone(stand)) << text_at(s, "id");
            EXPECT_FALSE(water.over(stand)) << text_at(s, "id") << " : le photographe serait dans l'eau";
            EXPECT_FALSE(buildings.inside_one(stand)) << text_at(s, "id") << " : le photographe serait dans un bâtiment";
            // Both ends can be in the open and still have a building between them, which the point
            // checks above do not see.
            EXPECT_FALSE(buildings.blocks(stand, *subject)) << text_at(s, "id") << " : un bâtiment cache le sujet";
        });
    }
    // Proves that the missions do hold a buoy, so the water side of the check was really
    // exercised.
    EXPECT_GE(buoys, 1U);

    // The points of every place file: buoys on the water, the others on land.
    for (const auto& [id, file] : places.places()) {
        // Started anew for each file: a point's id has to be unique within its file only.
        std::set<std::string> point_ids;
        for (const Json& p : file["points"]) {
            const std::string point_id = text_at(p, "id");
            EXPECT_TRUE(point_ids.insert(point_id).second) << id << "/" << point_id;
            std::string type;
            // Goes through point, as a mission reference would, so the position and the type
            // tested are those a lookup gives.
            const std::optional<glm::dvec2> at_point = places.point(id + "/" + point_id, &type);
            ASSERT_TRUE(at_point.has_value()) << id << "/" << point_id;
            EXPECT_TRUE(in_play_zone(*at_point)) << id << "/" << point_id;
            EXPECT_EQ(water.over(*at_point), type == "bouee") << id << "/" << point_id;
        }
    }

    // Discoveries: a resolving place on land, a unique id, an adult text, a reward not below 0.
    const Json list = read(MISSIONS / "decouvertes.json");
    std::set<std::string> ids;
    size_t free_ones = 0;
    for (const Json& d : at(list, "lieux")) {
        const std::string id = text_at(d, "id");
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(ids.insert(id).second) << id;
        // Discoveries belong to no mission, so there are no aliases and an "@" reference would not
        // resolve.
        check("découverte " + id, text_at(d, "lieu"), Json::object(), false);
        EXPECT_TRUE(has_text(at(d, "texte"), 2, table)) << id;
        // Checked first because the conversion below relies on a whole number.
        ASSERT_TRUE(at(d, "euros").is_number_integer()) << id;
        EXPECT_GE(d["euros"].get<int>(), 0) << id;
        // Counts the discoveries that pay nothing, of which at least one must exist.
        free_ones += d["euros"] == 0 ? 1 : 0;
    }
    EXPECT_GE(ids.size(), 8U);
    EXPECT_GE(free_ones, 1U);
}

// Step types that need ride hailing, the police, the home, the helicopter or the bike share.
bool needs_other_systems(const Json& step) {
    // Types that need such a system in any case; taking a vehicle depends on its kind and is
    // judged apart below.
    static const std::set<std::string> TYPES = {"commander_course", "semer",           "recherche",
                                                "neutraliser",      "intimider",       "acheter_meuble",
                                                "rapporter_meubles", "placer_meubles", "changer_couleur",
                                                "dormir",           "se_poser"};
    const std::string type = text_at(step, "type");
    const std::string genre = text_at(step, "genre");
    return TYPES.count(type) > 0 || (type == "prendre_vehicule" && (genre == "helico" || genre == "velo"));
}

bool has_prerequisite(const Json& def) {
    const Json& pre = at(def, "prerequis");
    // A missing key reads as null, and null is empty, so only lists with something in them count
    // as a prerequisite.
    return !at(pre, "missions").empty() || !at(pre, "deblocages").empty() || !at(def, "conditions").empty();
}

TEST_F(MissionData, FirstDayMachinesAndTramMissionsHoldTheirFacts) {
    LonLatPlaces places;
    if (!places.has_stops()) GTEST_SKIP() << "demo city not generated";

    // M01: offered at the start by Lou, a street giver a few steps from the Zazou; 20,00 €.
    const Json* m01 = mission(missions, "M01");
    ASSERT_NE(m01, nullptr);
    EXPECT_EQ(text_at(*m01, "titre"), "Premier jour à Nantes");
    EXPECT_EQ(text_at(*m01, "etat"), "publiee");
    EXPECT_FALSE(has_prerequisite(*m01));
    const Json& giver = at(*m01, "donneur");
    EXPECT_EQ(text_at(giver, "type"), "pnj");
    std::string giver_name;
    for (const Json& a : at(*m01, "acteurs")) {
        // The giver names a role and the actor list holds the person's name. With no matching role
        // the name stays empty and the comparison below fails.
        if (text_at(a, "role") == text_at(giver, "acteur")) giver_name = text_at(a, "nom");
    }
    EXPECT_EQ(giver_name, "Lou");
    const std::optional<glm::dvec2> lou = places.lonlat(text_at(giver, "lieu"), at(*m01, "lieux"));
    const std::optional<glm::dvec2> zazou = places.lonlat("tp:zazou", Json::object());
    // Both are needed before they are dereferenced for the distance.
    ASSERT_TRUE(lou && zazou);
    EXPECT_LT(metres(*lou, *zazou), 40.0);
    // The amount is in cents, so 20,00 € is written 2000.
    EXPECT_EQ(at(at(*m01, "recompense"), "euros"), 2000);
    EXPECT_TRUE(at(at(*m01, "recompense"), "bonus").empty());

    // M07: Lou's sequel, at the Machines on the Île de Nantes (the Machines' bike-share station).
    const Json* m07 = mission(missions, "M07");
    ASSERT_NE(m07, nullptr);
    EXPECT_EQ(text_at(*m07, "titre"), "La touriste des Machines");
    EXPECT_EQ(text_at(*m07, "etat"), "publiee");
    const Json& before = at(at(*m07, "prerequis"), "missions");
    // M01 has to be among the prerequisites but need not be the only one.
    EXPECT_NE(std::find(before.begin(), before.end(), "M01"), before.end());
    const std::optional<glm::dvec2> start = places.lonlat(text_at(*m07, "depart"), at(*m07, "lieux"));
    ASSERT_TRUE(start);
    EXPECT_LT(metres(*start, {-1.5648068, 47.2069190}), 250.0);

    // The tram missions: the step the transit wait checks rides line 1 from Bouffay to Commerce.
    const Json lines = read(DATA / "tram" / "tram_lines.json");
    std::vector<std::string> line1;
    for (const Json& line : at(lines, "lines")) {
        if (text_at(line, "ref") != "1") continue;
        for (const Json& s : at(line, "stops")) line1.push_back(text_at(s, "name"));
        break;  // the first direction of line 1 in the file, the one "1/…" stops resolve on
    }
    // Guards the calls to front and back, which need a list that is not empty.
    ASSERT_GE(line1.size(), 3U);
    EXPECT_EQ(line1.front(), "Beaujoire");
    EXPECT_EQ(line1.back(), "François Mitterrand");
    const auto index = [&](const std::string& name) {
        // A name that is not found gives the size of the list, and the comparisons below then
        // fail, so a renamed stop does not slip through.
        return static_cast<long>(std::find(line1.begin(), line1.end(), name) - line1.begin());
    };
    size_t tram_missions = 0;
    for (const Mission& m : missions) {
        // A mission takes part by naming one of its steps under "test"; those without it are
        // passed over.
        const std::string step_id = text_at(at(m.def, "test"), "attente_transport");
        if (step_id.empty()) continue;
        SCOPED_TRACE(m.file.filename().string());
        ++tram_missions;
        const Json* step = nullptr;
        // Looks at the top-level steps only, so a step inside a group would not be found and the
        // assertion below would fail.
        for (const Json& s : at(m.def, "etapes")) {
            if (text_at(s, "id") == step_id) step = &s;
        }
        ASSERT_NE(step, nullptr) << step_id;
        EXPECT_EQ(text_at(*step, "type"), "prendre_transport");
        EXPECT_EQ(text_at(*step, "reseau"), "tram");
        EXPECT_EQ(text_at(*step, "ligne"), "1");
        EXPECT_EQ(text_at(*step, "monter"), "arret:1/Bouffay");
        EXPECT_EQ(text_at(*step, "descendre"), "arret:1/Commerce");
        const long bouffay = index("Bouffay"), commerce = index("Commerce");
        // Together the three bounds put Bouffay before Commerce in the line's direction and keep
        // both off the ends of the line.
        EXPECT_GT(bouffay, 0);
        EXPECT_LT(bouffay, commerce);
        EXPECT_LT(commerce, static_cast<long>(line1.size()) - 1);
        EXPECT_FALSE(has_prerequisite(m.def));
    }
    // Without at least one such mission the loop would have checked nothing.
    EXPECT_GE(tram_missions, 1U);

    // These three play in the city as it stands, without the systems the others wait for.
    for (const char* id : {"M01", "M07", "M02"}) {
        const Json* def = mission(missions, id);
        ASSERT_NE(def, nullptr) << id;
        // The walk enters groups, so a step that needs another system cannot hide inside one.
        for_each_step(*def, [&](const Json& s) { EXPECT_FALSE(needs_other_systems(s)) << id << " : " << text_at(s, "id"); });
    }
}

TEST_F(MissionData, MissionsIsThePhonesFirstVisibleTile) {
    // Taken as a copy: at refers into the document, and here that is a temporary gone at the end
    // of the line.
    const Json apps = at(read(DATA / "telephone_applis.json"), "applis");
    ASSERT_TRUE(apps.is_array());
    // Needed before apps[0] is read further down.
    ASSERT_FALSE(apps.empty());
    for (const Json& app : apps) {
        EXPECT_FALSE(text_at(app, "id").empty());
        EXPECT_FALSE(text_at(app, "nom").empty()) << app;
        // Either key will do, a node or a group, but an app with neither fails.
        EXPECT_TRUE(app.contains("noeud") || app.contains("groupe")) << app;
    }
    // The phone's first Left press starts on the first tile: it must be the missions app, never hidden.
    EXPECT_EQ(text_at(apps[0], "id"), "missions");
    EXPECT_EQ(text_at(apps[0], "noeud"), "MissionsApp");
    // The key must be absent altogether, whatever condition it would hold.
    EXPECT_FALSE(apps[0].contains("masquee_si"));
    const std::map<std::string, std::string> nodes = {
        {"missions", "MissionsApp"}, {"roulivo", "PhoneApp"}, {"lieux", "PhonePlaces"}};
    for (const auto& row : nodes) {
        const std::string& id = row.first;
        // Searched by id, so apart from the first tile the apps may change places freely.
        const auto it = std::find_if(apps.begin(), apps.end(), [&](const Json& a) { return text_at(a, "id") == id; });
        ASSERT_NE(it, apps.end()) << id;
        EXPECT_EQ(text_at(*it, "noeud"), row.second) << id;
    }
}

TEST_F(MissionData, EveryDataCreditCarriesALineOfTheDataRule) {
    std::ifstream rule_file(fs::path(BRUMALINE_SOURCE_DIR) / "docs" / "data_rule.md");
    std::stringstream rule;
    rule << rule_file.rdbuf();
    // A file that cannot be opened leaves the text empty, so this also catches a missing document.
    ASSERT_FALSE(rule.str().empty());

    // A copy again, since the document read here is a temporary.
    const Json sections = at(read(DATA / "credits.json"), "sections");
    size_t data_entries = 0;
    bool tools_author = false;
    for (const Json& section : sections) {
        for (const Json& entry : at(section, "entrees")) {
            EXPECT_FALSE(text_at(entry, "nom").empty());
            const std::string author = text_at(entry, "auteur");
            const size_t paren = author.find(" (");
            // True once any author, in any section, has "tools/" after an opening bracket. It
            // comes before the section test below because the tools may be credited elsewhere than
            // under the data.
            tools_author = tools_author || (paren != std::string::npos && author.find("tools/", paren) != std::string::npos);
            if (text_at(section, "id") != "donnees") continue;
            ++data_entries;
            const std::string line = text_at(entry, "attribution");
            EXPECT_FALSE(line.empty()) << text_at(entry, "nom");
            EXPECT_FALSE(text_at(entry, "licence").empty()) << text_at(entry, "nom");
            // The line is looked for with its quotation marks, so it has to be quoted whole in the
            // document; a part of a longer line does not match.
            EXPECT_NE(rule.str().find("\"" + line + "\""), std::string::npos) << line;
        }
    }
    // Makes sure the data section was found and filled, since a renamed section would otherwise
    // skip the checks in silence.
    EXPECT_GE(data_entries, 5U);
    EXPECT_TRUE(tools_author);
}

}  // namespace
}  // namespace game
