/*
 * Works out where the street lamps, bike stands and stop poles of a city stand, tidies its trees,
 * and writes the results as four compact point sets. write_furniture_sets drives the rest: it
 * calls the three lay functions, turns their map positions back into longitude and latitude, and
 * hands each list of rows to set_json and write_set. The lay functions only read the city and use
 * a StreetClearance built from it to keep clear of roads and buildings. clear_covered_trees is the
 * one that changes the model, and the writer does not call it, so it has to run beforehand for its
 * moves to reach the trees file.
 */
#include "tools/citygen/furniture_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/compression.h"
#include "engine/core/rng.h"
#include "engine/io/json_file.h"
#include "tools/citygen/json_points.h"
#include "tools/citygen/old_town.h"
#include "tools/citygen/parking_export.h"
#include "tools/citygen/spatial_index.h"
#include "tools/citygen/stop_names.h"
#include "tools/citygen/street_clearance.h"
#include "tools/citygen/transit_table.h"
#include "tools/citygen/tram_lines.h"
#include "tools/citygen/tsv.h"

namespace citygen {

namespace {

using engine::io::Json;
constexpr const char* LOG = "CityGen";

// Lamp model indices and pole colours, as the lamp catalogue numbers them.
enum LampModel : int { MAST_TOP = 0, MAST_ARM = 1, MAST_BENT = 2, PIXEL = 3, POST_TOP = 4, COROLLE = 5, GRASLIN = 6, GLOBE = 11, CUBE = 13 };
// These numbers go unchanged into the colour column of the lamps file, so reordering the names
// repaints the poles for whoever reads it.
enum PoleColour : int { VERT_NANTAIS = 0, BRUN = 1, ALU = 2, GRIS_SABLE = 3, NOIR = 4, GRIS = 5, BRONZE = 6 };
enum LightKind : int { LED = 0, SODIUM = 1, WARM = 2 };

// A street needs at least 12 m for a lamp, since the first position is 6 m in and the last 6 m
// before the end. A lamp shifted off its position may come as near as half of this, 3 m.
constexpr double LAMP_END_CLEAR = 6.0;  // m left free at each end of a street
// too_close measures against the lamps laid so far on the same street as well.
constexpr double LAMP_MIN_GAP = 6.0;    // m between two lamps of crossing streets
constexpr double TRUNK_CLEAR = 0.5;     // m from a tree's foot to a road's edge or a wall

// Hashes a road id so that single bits of it can choose a style. The city's seed plays no part, so
// a road keeps its lamps when the seed changes.
std::uint64_t mix(std::uint64_t v) { return engine::mix_seed(v, 0); }

// Degrees clockwise from north of a map direction.
double bearing(Vec2 v) { return std::atan2(v.x, -v.z) * 180.0 / std::numbers::pi; }


// The zone's maximum tile is inclusive, hence the + 1: tiles 2 to 3 span from 2 to 4 tile sizes.
Rect zone_rect(const Zone& z) {
    return {z.min_x * TILE_SIZE_M, z.min_y * TILE_SIZE_M, (z.max_x + 1) * TILE_SIZE_M, (z.max_y + 1) * TILE_SIZE_M};
}

// The low edges belong to the rectangle and the high ones do not, so a point on the line between
// two neighbouring zones falls in just one of them.
bool in_rect(const Rect& r, Vec2 p) { return p.x >= r.min_x && p.x < r.max_x && p.z >= r.min_z && p.z < r.max_z; }

// How one street is lit.
struct LampStyle {
    int model = MAST_TOP;
    double height = 8.0;
    int colour = GRIS;
    int light = LED;
    // Metres between lamps on one side, measured along the centre line.
    double spacing = 28.0;
    bool both_sides = false;
    int heads = 1;
};

// A lamp record carries no elevation, so bridges, tunnels and other layers are left out. The line
// needs two points because the lamps follow an offset copy of it.
bool lit_street(const Road& r) {
    return (r.info.flags & ROAD_LIT) != 0 && (r.info.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) == 0 && r.info.layer == 0 &&
           r.info.kind != RoadKind::service && r.info.kind != RoadKind::steps && r.line.size() >= 2;
}

// The road's kind fixes spacing and range of models, and separate bits of the hash pick within it.
// A tertiary road whose hash ends in binary 101 gets MAST_BENT (bit 1 set), GRIS_SABLE (bit 2
// clear) and SODIUM (bit 4 set).
LampStyle style_of(const Road& r) {
    const std::uint64_t h = mix(r.info.id);
    const double width = r.info.width;
    LampStyle s;
    switch (r.info.kind) {
        case RoadKind::trunk:
        case RoadKind::primary:
            s.model = (h & 1U) ? MAST_ARM : PIXEL;
            s.height = s.model == MAST_ARM ? 10.0 : 8.5;
            s.colour = (h & 2U) ? ALU : GRIS;
            s.spacing = 30.0;
            s.both_sides = width >= 10.0;
            // Only MAST_ARM gets a second head here; a PIXEL on an equally wide road keeps one.
            s.heads = width >= 14.0 && s.model == MAST_ARM ? 2 : 1;
            break;
        case RoadKind::secondary:
        case RoadKind::tertiary:
            s.model = (h & 1U) ? MAST_BENT : MAST_TOP;
            s.height = 8.0;
            s.colour = (h & 2U) ? VERT_NANTAIS : GRIS_SABLE;
            s.light = (h & 4U) ? SODIUM : LED;
            s.spacing = 28.0;
            s.both_sides = width >= 9.0;
            break;
        case RoadKind::pedestrian:
        case RoadKind::footway:
        case RoadKind::path:
        case RoadKind::cycleway: {
            // The modulus below is the length of this list and has to change with it. Adding or
            // moving an entry also gives existing walks another model.
            static constexpr int WALK_MODELS[] = {POST_TOP, COROLLE, GLOBE, CUBE, GRASLIN};
            s.model = WALK_MODELS[h % 5U];
            s.height = s.model == GRASLIN ? 6.0 : 4.0;
            s.colour = (h & 8U) ? NOIR : BRONZE;
            s.light = WARM;
            s.spacing = 20.0;
            break;
        }
        default:  // residential, living streets, unclassified
            s.model = (h & 1U) ? MAST_TOP : POST_TOP;
            s.height = s.model == MAST_TOP ? 6.5 : 4.5;
            s.colour = (h & 2U) ? VERT_NANTAIS : BRUN;
            s.light = (h & 4U) ? SODIUM : WARM;
            s.spacing = 26.0;
            break;
    }
    return s;
}

}  // namespace

// Walks each lit street at the spacing of its style and, at each position, takes the first spot
// that is in the zone, clear and not too near another lamp. Streets are served in the order of
// city.roads, so at a crossing the earlier street keeps its lamp and the later one has to shift or
// go without.
std::vector<StreetLamp> lay_street_lamps(const CityModel& city) {
    const StreetClearance clear(city);
    const Rect zone = zone_rect(city.zone);
    std::vector<StreetLamp> lamps;
    // Holds indices into lamps, so that list may only grow at its end while streets are being lit.
    CellGrid placed(16.0);
    // The grid narrows the search to cells within 6 m, and the true distance decides. Two lamps
    // exactly 6 m apart are accepted.
    const auto too_close = [&](Vec2 p) {
        return placed.any_cell(Rect{p.x, p.z, p.x, p.z}.grown(LAMP_MIN_GAP), [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                if ((lamps[static_cast<std::size_t>(id)].pos - p).length() < LAMP_MIN_GAP) return true;
            }
            return false;
        });
    };
    for (const Road& r : city.roads) {
        if (!lit_street(r)) continue;
        const LampStyle style = style_of(r);
        const double len = polyline_length(r.line);
        const bool walk = walkway(r.info.kind);
        // A street with one sidewalk is lit from it; otherwise from its left, or from both
        // sides staggered.
        std::vector<double> sides;
        const std::uint8_t f = r.info.flags;
        // Lighting from both sides takes precedence over the sidewalk flags.
        if (style.both_sides) sides = {1.0, -1.0};
        else if ((f & ROAD_SIDEWALK_RIGHT) != 0 && (f & ROAD_SIDEWALK_LEFT) == 0) sides = {-1.0};
        else sides = {1.0};
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const double side = sides[k];
            // A walk is lit beside it, a street beyond its kerb; where that falls in a building,
            // a walk is lit just inside its edge instead.
            const std::vector<double> offsets = walk ? std::vector<double>{0.5 * r.info.width + 0.4, 0.5 * r.info.width - 0.4}
                                                     : std::vector<double>{0.5 * r.info.width + LAMP_OUTSET};
            std::vector<Polyline> edges;
            for (const double o : offsets) edges.push_back(offset_polyline(r.line, side * o));
            // The second side starts half a spacing later. At 30 m spacing, one side has its lamps
            // at 6, 36 and 66 m and the other at 21, 51 and 81 m.
            const double start = LAMP_END_CLEAR + (k == 1 ? 0.5 * style.spacing : 0.0);
            // Steps from the unshifted position, so a shift at one lamp does not push the
            // following ones along. A position where no shift fits stays dark.
            for (double s = start; s <= len - LAMP_END_CLEAR; s += style.spacing) {
                bool done = false;
                // A parked car or a building in the way moves the lamp a few metres along.
                for (const double shift : {0.0, 1.0, -1.0, 2.0, -2.0, 3.0, -3.0}) {
                    if (done) break;
                    const double at = s + shift;
                    if (at < LAMP_END_CLEAR * 0.5 || at > len - LAMP_END_CLEAR * 0.5) continue;
                    for (const Polyline& edge : edges) {
                        // In a bend the offset line is longer or shorter than the centre line, so
                        // the distance is scaled: 50 m along a 100 m street is 48 m along an inner
                        // edge of 96 m. len is at least 12 here, so the division holds.
                        const Vec2 p = point_along(edge, at * polyline_length(edge) / len);
                        if (!in_rect(zone, p) || !clear.clear(p, walk ? 0.3 : 0.25) || too_close(p)) continue;
                        const Vec2 centre = point_along(r.line, at);
                        StreetLamp lamp;
                        lamp.pos = p;
                        lamp.model = style.model;
                        lamp.height = style.height;
                        lamp.colour = style.colour;
                        lamp.light = style.light;
                        // Points from the pole to the centre line; a lamp due west of the road
                        // gets 90.
                        lamp.heading = round_to(bearing(centre - p), 0.1);
                        lamp.heads = style.heads;
                        // lamps.size() is the index this lamp is about to take, so the grid entry
                        // must be made before the push_back.
                        placed.add(Rect{p.x, p.z, p.x, p.z}, static_cast<int>(lamps.size()));
                        lamps.push_back(lamp);
                        done = true;
                        break;
                    }
                }
            }
        }
    }
    return lamps;
}

// One unreadable row rejects the whole table rather than leaving a station out.
std::optional<std::vector<BikeStation>> parse_bike_stations(std::string_view text) {
    std::string_view first = text.substr(0, text.find('\n'));
    // A table saved with CRLF line ends would otherwise fail the exact comparison below.
    if (first.ends_with('\r')) first.remove_suffix(1);
    // The columns are read by position further down, so the header has to match in name and order.
    if (first != "number\tlon\tlat\tname\taddress") {
        engine::log::warning(LOG, "stations Bicloo : en-tête inattendu");
        return std::nullopt;
    }
    std::vector<BikeStation> out;
    bool ok = true;
    tsv::for_each_row(text, [&](std::string_view line) {
        const std::vector<std::string_view> f = tsv::split(line);
        BikeStation s;
        // The count is tested first because the later tests index into the fields. The address
        // counts as a column but is not kept.
        if (f.size() != 5 || !tsv::number(f[0], s.number) || !tsv::number(f[1], s.pos.lon) || !tsv::number(f[2], s.pos.lat) ||
            std::abs(s.pos.lon) > 180.0 || std::abs(s.pos.lat) > 90.0) {
            ok = false;
            return;
        }
        // The fields are views into the text, which read_bike_stations drops on return, so the
        // name needs its own copy.
        s.name = std::string(f[3]);
        out.push_back(std::move(s));
    });
    if (!ok) {
        engine::log::warning(LOG, "stations Bicloo : ligne illisible");
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<BikeStation>> read_bike_stations() {
    const std::optional<std::string> text = engine::io::read_zstd_file(default_old_town_dir() / "bike_stations.tsv.zst", LOG);
    if (!text) return std::nullopt;
    return parse_bike_stations(*text);
}

std::vector<BikeStand> lay_bike_stands(const CityModel& city, const std::vector<BikeStation>& stations) {
    const StreetClearance clear(city);
    const Rect zone = zone_rect(city.zone);
    std::vector<BikeStand> stands;
    const auto fits = [&](Vec2 at) { return clear.clear(at, 0.5); };
    for (const BikeStation& st : stations) {
        const Vec2 real = to_map(st.pos);
        if (!in_rect(zone, real)) continue;
        // Between 6 and 12 stands, fixed by the station number: station 23 gives 6 + 2 = 8.
        const int count = 6 + st.number % 7;
        // The row runs along the nearest street: at the station's point, or the nearest place
        // within 8 m of it where most of the row stands clear of the carriageways, the parked
        // cars and the buildings.
        std::vector<Vec2> row;
        double heading = 0.0;
        // Searches outward in rings 1 m apart and stops once two thirds of the row fit. For 8
        // stands that is 6, since 6 x 3 reaches 16 and 5 x 3 does not. If no place is that good,
        // the fullest row found is used, and a station where nothing fits gets no stands.
        for (double r = 0.0; r <= 8.0 && row.size() * 3 < static_cast<std::size_t>(count) * 2; r += 1.0) {
            const int turns = r == 0.0 ? 1 : 16;
            for (int k = 0; k < turns && row.size() * 3 < static_cast<std::size_t>(count) * 2; ++k) {
                const double a = 2.0 * std::numbers::pi * k / turns;
                const Vec2 centre = real + Vec2{std::cos(a), std::sin(a)} * r;
                // Given a direction beforehand because the result of kerb_point is not looked at.
                Vec2 dir{1.0, 0.0}, kerb;
                (void)clear.kerb_point(centre, 40.0, STAND_OUTSET, dir, kerb);
                std::vector<Vec2> here;
                for (int i = 0; i < count; ++i) {
                    // Centres the row on its point: 8 stands lie from -3.5 to +3.5 m. One that
                    // does not fit leaves a gap, and the others keep their places.
                    const Vec2 at = centre + dir * ((i - 0.5 * (count - 1)) * BIKE_STAND_STEP);
                    if (fits(at)) here.push_back(at);
                }
                // Only a fuller row replaces the best, so among equals the one nearest the station
                // wins.
                if (here.size() > row.size()) {
                    row = std::move(here);
                    heading = round_to(bearing(dir.left()), 0.1);
                }
            }
        }
        for (const Vec2& at : row) stands.push_back({at, heading, st.number});
    }
    return stands;
}

void clear_covered_trees(CityModel& city) {
    SegmentIndex roads(32.0);
    for (const Road& r : city.roads) {
        // A road on a bridge or in a tunnel does not cover the ground, so trees above or below it
        // stay.
        if (r.info.layer != 0 || (r.info.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0) continue;
        for (std::size_t i = 1; i < r.line.size(); ++i) roads.add(r.line[i - 1], r.line[i], 0.5 * r.info.width, 0);
    }
    const Walls walls(city, TRUNK_CLEAR);
    // A foot against a wall steps off it (or through it) onto open ground; one that cannot is
    // taken off, as is one on a road.
    std::vector<bool> off(city.trees.size(), false);
    for (std::size_t i = 0; i < city.trees.size(); ++i) {
        Tree& t = city.trees[i];
        Vec2 away;
        double dist = 0.0;
        if (walls.nearest_wall(t.pos, away, dist)) {
            off[i] = true;
            for (const double sign : {1.0, -1.0}) {
                // Taking dist back along away reaches the wall, and 0.55 m then leads off it. With
                // dist 0.2 the tree moves 0.35 m along away, or on the second try 0.75 m the other
                // way. The extra 0.05 keeps the new spot off the limit itself.
                const Vec2 p = t.pos + away * (sign * (TRUNK_CLEAR + 0.05) - dist);
                if (!walls.covers(p) && roads.clearance(p, 12.0) >= TRUNK_CLEAR) {
                    t.pos = p;
                    off[i] = false;
                    break;
                }
            }
        }
        // Also catches trees that were near no wall, which the loop above did not test.
        off[i] = off[i] || roads.clearance(t.pos, 12.0) < TRUNK_CLEAR || walls.covers(t.pos);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < city.trees.size(); ++i) {
        // kept never runs ahead of i, so no unread tree is overwritten, and the order is
        // preserved.
        if (!off[i]) city.trees[kept++] = city.trees[i];
    }
    city.trees.resize(kept);
}

namespace {

// Records are bare arrays, so the field names must be listed in the same order as the values were
// pushed into each row.
Json set_json(const char* kind, std::initializer_list<const char*> fields, Json records) {
    Json f = Json::array();
    for (const char* name : fields) f.push_back(name);
    Json out = Json::object();
    out["fields"] = std::move(f);
    out[kind] = std::move(records);
    return out;
}

bool write_set(const std::filesystem::path& dir, const char* file, const Json& set) {
    return engine::io::write_json(dir / file, set, LOG, engine::io::JsonWriteStyle{.indent = -1});
}

struct StopPoint {
    std::string name;
    std::string mode;
    LonLat pos;
};

// Every stop point of the tram and bus tables, once, in table order.
std::optional<std::vector<StopPoint>> stop_points() {
    const auto trams = read_tram_routes();
    const auto others = read_transit_routes();
    if (!trams || !others) return std::nullopt;
    std::vector<StopPoint> out;
    // Keys are positions in millionths of a degree, about 0.1 m of latitude, so that rounding
    // noise does not split one point in two.
    std::map<std::pair<long long, long long>, bool> seen;
    const auto add = [&](const std::string& name, const std::string& mode, LonLat pos) {
        const std::pair<long long, long long> key{std::llround(pos.lon * 1e6), std::llround(pos.lat * 1e6)};
        // The first entry wins. Trams are added first, so a point shared with another mode keeps
        // its tram name and mode.
        if (seen.emplace(key, true).second) out.push_back({name, mode, pos});
    };
    for (const TramRoute& r : *trams) {
        for (const TramStopPoint& s : r.stops) add(place_stop_name(s.name), "tram", s.pos);
    }
    for (const TransitRoute& r : *others) {
        for (const TransitStop& s : r.stops) add(s.name, r.mode, s.pos);
    }
    return out;
}

}  // namespace

std::optional<std::vector<StopPlace>> lay_stop_places(const CityModel& city) {
    const auto table = stop_points();
    if (!table) return std::nullopt;
    const Rect zone = zone_rect(city.zone);
    // A pole that falls in a carriageway stands at its kerb, when that is near.
    const StreetClearance clear(city);
    std::vector<StopPlace> out;
    for (const StopPoint& s : *table) {
        Vec2 p = to_map(s.pos);
        if (!in_rect(zone, p)) continue;
        Vec2 dir, kerb;
        // kerb is read only after kerb_point has succeeded. The pole ends up 0.6 m outside the
        // edge; with no kerb within 9 m it stays at its real point.
        if (clear.to_carriageway(p) < 0.3 && clear.kerb_point(p, 10.0, 0.6, dir, kerb) && (kerb - p).length() <= 9.0) p = kerb;
        out.push_back({s.name, s.mode, p});
    }
    return out;
}

bool write_furniture_sets(const CityModel& city, const std::filesystem::path& dir) {
    const Rect zone = zone_rect(city.zone);
    Json lamps = Json::array();
    for (const StreetLamp& l : lay_street_lamps(city)) {
        Json row = lonlat_json(to_lonlat(l.pos));
        for (const double v : {static_cast<double>(l.model), l.height, static_cast<double>(l.colour), static_cast<double>(l.light),
                               l.heading, static_cast<double>(l.heads)}) {
            row.push_back(v);
        }
        lamps.push_back(std::move(row));
    }
    Json trees = Json::array();
    for (const Tree& t : city.trees) {
        if (!in_rect(zone, t.pos)) continue;
        Json row = lonlat_json(to_lonlat(t.pos));
        row.push_back(static_cast<int>(t.species));
        row.push_back(round_to(t.height, 0.01));
        row.push_back(round_to(2.0 * t.crown_radius, 0.01));
        trees.push_back(std::move(row));
    }
    const auto stops_table = lay_stop_places(city);
    const auto stations = read_bike_stations();
    // Comes before the first write, so an unreadable table leaves all four files untouched.
    if (!stops_table || !stations) return false;
    Json stops = Json::array();
    for (const StopPlace& s : *stops_table) {
        Json row = lonlat_json(to_lonlat(s.pos));
        row.push_back(s.name);
        row.push_back(s.mode);
        stops.push_back(std::move(row));
    }
    Json stands = Json::array();
    for (const BikeStand& b : lay_bike_stands(city, *stations)) {
        Json row = lonlat_json(to_lonlat(b.pos));
        row.push_back(b.heading);
        row.push_back(b.station);
        stands.push_back(std::move(row));
    }
    Json stand_set = set_json("stands", {"lon", "lat", "heading", "station"}, std::move(stands));
    stand_set["model"] = "bike_half_moon";
    // Stops at the first file that fails; those before it are already written.
    return write_set(dir, STREET_LAMPS_FILE,
                     set_json("lamps", {"lon", "lat", "model", "height", "colour", "light", "heading", "heads"}, std::move(lamps))) &&
           write_set(dir, TREES_FILE, set_json("trees", {"lon", "lat", "species", "height", "crown"}, std::move(trees))) &&
           write_set(dir, TRANSIT_STOPS_FILE, set_json("stops", {"lon", "lat", "name", "mode"}, std::move(stops))) &&
           write_set(dir, BIKE_STANDS_FILE, stand_set);
}

}  // namespace citygen
