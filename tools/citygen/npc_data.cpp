/*
 * Derives the places, shop fronts, café tables and crowd levels for the NPCs from the city model,
 * the street network and the old town's survey, and writes them as four JSON files. Streets are
 * looked up by name in both the old town and the network, then walked in map metres (z south) and
 * converted back to longitude and latitude for output. Tables are also tested against the building
 * footprints. The shop fronts must be computed first, because the crowd grid counts them around
 * each of its cells.
 */
#include "tools/citygen/npc_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "tools/citygen/json_points.h"
#include "tools/citygen/nantes_map.h"

namespace citygen {

namespace {

using engine::io::Json;

// The demo map's own squares of the centre, which the old town's survey does not reach.
constexpr std::string_view CENTRE_SQUARES[] = {"Place du Commerce", "Place Royale", "Place Graslin"};

// Shopping streets: the old town's pedestrian streets, then car streets of the network.
constexpr std::string_view SHOP_STREETS[] = {
    "Rue de la Marne",  "Rue de la Barillerie", "Rue d'Orléans",      "Rue du Bouffay",       "Rue de la Juiverie",
    "Rue Sainte-Croix", "Rue de la Paix",       "Rue des Petites Écuries", "Rue Kervégan",  "Rue de la Bâclerie",
    "Rue de la Clavurerie", "Rue du Couëdic",   "Rue Sainte-Catherine", "Rue du Calvaire", "Rue de Feltre",
    "Rue Boileau",      "Rue Racine",           "Rue Franklin"};
constexpr double SHOP_STEP = 15.0;  // m between shop fronts along a street, both sides in turn

// Café streets and squares, with the tables each takes at most.
struct CafePlace {
    std::string_view name;
    int tables;
};
constexpr CafePlace CAFE_STREETS[] = {{"Rue de la Juiverie", 10}, {"Rue des Petites Écuries", 10}, {"Rue Kervégan", 8},
                                      {"Rue de la Bâclerie", 6},  {"Rue du Bouffay", 6},           {"Rue Sainte-Croix", 6},
                                      {"Rue Racine", 12}};
constexpr CafePlace CAFE_SQUARES[] = {{"Place du Bouffay", 18}, {"Place du Change", 10}, {"Place Sainte-Croix", 8}};
constexpr double TABLE_STEP = 2.6;     // m between two tables along their row
constexpr double TABLE_CLEAR = 1.0;    // m kept from any wall (a chair reaches 0.75 m from the table)
constexpr double TABLE_INSET = 3.0;    // m from a square's edge
constexpr double LANE_SIDE = 1.7;      // m from a pedestrian street's axis
constexpr double KERB_BEYOND = 2.5;    // m beyond a car street's carriageway (its sidewalk)

// The point from which the centre's share of the crowd falls off in npc_affluence.
const LonLat COMMERCE{-1.5577, 47.2131};

// The polylines of the streets of that name: the old town's ways first, then the network's, each
// with the half width of what runs on it.
struct Street {
    Polyline line;
    double half = 0.0;  // m from the axis to the edge of its carriageway, 0 for a pedestrian way
};

// The name must match exactly. Only pedestrian ways and footways are taken from the old town, and
// their half width of 0 is what later tells callers to use the pedestrian offsets.
std::vector<Street> streets_named(std::string_view name, const RoadNetwork& net, const OldTown& town) {
    std::vector<Street> out;
    for (const OldTownWay& w : town.ways) {
        if (w.name == name && (w.highway == "pedestrian" || w.highway == "footway")) out.push_back({to_map(w.points), 0.0});
    }
    for (const NetworkStreet& s : net.streets) {
        if (s.name == name) out.push_back({to_map(s.points), s.width * 0.5});
    }
    return out;
}

// Taken from the chord between the points half a metre before and after s, so at a bend it blends
// the two segments.
Vec2 direction_at(const Polyline& line, double s) {
    return (point_along(line, s + 0.5) - point_along(line, s - 0.5)).normalized();
}

// Degrees clockwise from north of a direction in map metres (z south).
double heading_of(Vec2 d) {
    // With z pointing south, north is -z: (1, 0) gives 90, (0, 1) gives 180, and (-1, 0) gives
    // -90, brought to 270 below.
    const double h = std::atan2(d.x, -d.z) * 180.0 / std::numbers::pi;
    return round_to(h < 0.0 ? h + 360.0 : h, 0.1);
}

// Inside the outer ring and in none of the holes.
bool in_area(const OldTownArea& a, Vec2 p) {
    if (!point_in_ring(to_map(a.outer), p)) return false;
    return std::none_of(a.holes.begin(), a.holes.end(), [&](const std::vector<LonLat>& h) { return point_in_ring(to_map(h), p); });
}

// The building footprints near some places, to keep tables out of them.
class Walls {
public:
    // Keeps copies of the outlines that come near the given rectangle, so that clear() need not go
    // through the whole city for each table. Points outside that rectangle are not reliably
    // tested.
    Walls(const CityModel& city, const Rect& around) {
        for (const Building& b : city.buildings) {
            if (b.rings.empty() || !bounds_of(b.rings.front()).grown(TABLE_CLEAR).overlaps(around)) continue;
            rings_.push_back(b.rings.front());
        }
    }
    [[nodiscard]] bool clear(Vec2 p) const {
        for (const Ring& r : rings_) {
            // The inside test is needed besides the distance: the middle of a large building can
            // be farther than TABLE_CLEAR from all its walls.
            if (point_in_ring(r, p)) return false;
            for (std::size_t k = 0; k < r.size(); ++k) {
                if (distance_to_segment(p, r[k], r[(k + 1) % r.size()]) < TABLE_CLEAR) return false;
            }
        }
        return true;
    }

private:
    std::vector<Ring> rings_;
};

// Tables along a polyline, `side` metres to its left, heading along it, while they fit.
void tables_along(const Polyline& line, double side, int most, const Walls& walls, Json& out) {
    const double len = polyline_length(line);
    // The cap counts what is already in out, so several lines of one street passed in turn share
    // it. Blocked spots are skipped without counting. A clear 20 m line takes six tables, at 2.6 m
    // to 15.6 m, as the next at 18.2 m is past the 17.4 m limit.
    for (double s = TABLE_STEP; s < len - TABLE_STEP && static_cast<int>(out.size()) < most; s += TABLE_STEP) {
        const Vec2 d = direction_at(line, s);
        const Vec2 p = point_along(line, s) + d.left() * side;
        if (!walls.clear(p)) continue;
        const LonLat at = to_lonlat(p);
        out.push_back(Json::array({round_to(at.lon, 1e-7), round_to(at.lat, 1e-7), heading_of(d)}));
    }
}

Rect bounds_of_all(const std::vector<Polyline>& lines) {
    // Starts inside out so that the first line sets all four sides. An empty list leaves it inside
    // out.
    Rect r{1e300, 1e300, -1e300, -1e300};
    for (const Polyline& l : lines) {
        const Rect b = bounds_of(l);
        r = {std::min(r.min_x, b.min_x), std::min(r.min_z, b.min_z), std::max(r.max_x, b.max_x), std::max(r.max_z, b.max_z)};
    }
    return r;
}

}  // namespace

// Gathers the old town's pedestrian areas named "Place ...", then the listed centre squares from
// areas(), then one esplanade. Squares carry a "ring", the esplanade a "line" with a "buffer".
Json npc_places(const OldTown& town) {
    Json places = Json::array();
    for (const OldTownArea& a : town.areas) {
        if (a.kind != "highway_area" || a.highway != "pedestrian" || a.name.rfind("Place ", 0) != 0) continue;
        Json ring = Json::array();
        for (const LonLat& p : a.outer) ring.push_back(lonlat_json(p));
        places.push_back({{"nom", a.name}, {"osm", (a.relation ? "relation/" : "way/") + std::to_string(a.id)}, {"ring", ring}});
    }
    for (const AreaDef& a : areas()) {
        if (std::find(std::begin(CENTRE_SQUARES), std::end(CENTRE_SQUARES), a.name) == std::end(CENTRE_SQUARES)) continue;
        if (left_to_old_town(a.ring)) continue;
        Json ring = Json::array();
        for (const LonLat& p : a.ring) ring.push_back(lonlat_json(p));
        places.push_back({{"nom", a.name}, {"osm", a.name}, {"ring", ring}});
    }
    // The Cours Franklin Roosevelt: a long pedestrian esplanade, walked along its axis.
    const OldTownWay* cours = nullptr;
    for (const OldTownWay& w : town.ways) {
        // Several ways may bear this name, so the longest is kept. Without one, the entry is left
        // out.
        if (w.name == "Cours Franklin Roosevelt" && w.highway == "pedestrian" &&
            (!cours || polyline_length(to_map(w.points)) > polyline_length(to_map(cours->points)))) {
            cours = &w;
        }
    }
    if (cours) {
        Json line = Json::array();
        for (const LonLat& p : cours->points) line.push_back(lonlat_json(p));
        places.push_back({{"nom", cours->name}, {"osm", "way/" + std::to_string(cours->id)}, {"line", line}, {"buffer", 10.0}});
    }
    return places;
}

// Places fronts at regular steps along each line of each listed street. They come from the street
// geometry alone, not from the buildings.
Json npc_shops(const RoadNetwork& net, const OldTown& town) {
    Json shops = Json::array();
    for (const std::string_view name : SHOP_STREETS) {
        for (const Street& st : streets_named(name, net, town)) {
            const double len = polyline_length(st.line);
            int k = 0;
            // The side count restarts with each line. On a 40 m line the fronts fall at 7.5, 22.5
            // and 37.5 m: left, right, left.
            for (double s = SHOP_STEP * 0.5; s < len; s += SHOP_STEP, ++k) {
                // On a car street 7 m wide the front stands 3.5 + 2.5 + 1 = 7 m from the axis, and
                // on a pedestrian way 3 m.
                const double side = (st.half > 0.0 ? st.half + KERB_BEYOND + 1.0 : 3.0) * (k % 2 == 0 ? 1.0 : -1.0);
                const LonLat at = to_lonlat(point_along(st.line, s) + direction_at(st.line, s).left() * side);
                shops.push_back({{"lon", round_to(at.lon, 1e-7)}, {"lat", round_to(at.lat, 1e-7)}, {"rue", std::string(name)}});
            }
        }
    }
    return shops;
}

// Sets tables on the left side of café streets and around the inside of café squares. A place
// where no table fits is left out of the result.
Json npc_terraces(const CityModel& city, const RoadNetwork& net, const OldTown& town) {
    std::vector<Polyline> everything;
    for (const CafePlace& c : CAFE_STREETS) {
        for (const Street& st : streets_named(c.name, net, town)) everything.push_back(st.line);
    }
    for (const OldTownArea& a : town.areas) everything.push_back(to_map(a.outer));
    // The margin leaves room for the tables' sideways offset from the street lines, as a building
    // missing from the walls cannot block a table.
    const Walls walls(city, bounds_of_all(everything).grown(20.0));
    Json terraces = Json::array();
    for (const CafePlace& c : CAFE_STREETS) {
        Json tables = Json::array();
        for (const Street& st : streets_named(c.name, net, town)) {
            tables_along(st.line, st.half > 0.0 ? st.half + KERB_BEYOND : LANE_SIDE, c.tables, walls, tables);
        }
        if (!tables.empty()) terraces.push_back({{"nom", std::string(c.name)}, {"tables", tables}});
    }
    for (const CafePlace& c : CAFE_SQUARES) {
        for (const OldTownArea& a : town.areas) {
            if (a.kind != "highway_area" || a.name != c.name) continue;
            // Along the square's edge, a few metres in (the outline turned so that its inside is
            // on the left of the walk).
            Ring edge = to_map(a.outer);
            const Vec2 mid = (edge[0] + edge[1]) * 0.5;
            // Probes half a metre to the left of the first side's midpoint. If that is outside,
            // the ring runs the wrong way and is reversed, otherwise the tables would stand
            // outside the square.
            if (!point_in_ring(edge, mid + (edge[1] - edge[0]).normalized().left() * 0.5)) std::reverse(edge.begin(), edge.end());
            // Repeats the first point so that the walk also covers the closing side.
            edge.push_back(edge.front());
            Json tables = Json::array();
            Json row = Json::array();
            tables_along(edge, TABLE_INSET, c.tables, walls, row);
            for (const Json& t : row) {
                // Near corners, narrow parts or holes the inset can leave the square, so each
                // table is checked again. The cap was applied before this, so fewer tables than
                // the cap may remain.
                if (in_area(a, to_map({t[0].get<double>(), t[1].get<double>()}))) tables.push_back(t);
            }
            if (!tables.empty()) terraces.push_back({{"nom", std::string(c.name)}, {"tables", tables}});
        }
    }
    return terraces;
}

// Builds a sparse grid of crowd levels from 0 to 1 over the city zone. The shops must carry "lon"
// and "lat" as npc_shops writes them.
Json npc_affluence(const CityModel& city, const Json& shops) {
    std::vector<Vec2> fronts;
    for (const Json& s : shops) fronts.push_back(to_map({s["lon"].get<double>(), s["lat"].get<double>()}));
    const Vec2 commerce = to_map(COMMERCE);
    const LonLat nw = to_lonlat({city.zone.min_x * TILE_SIZE_M, city.zone.min_y * TILE_SIZE_M});
    const LonLat se = to_lonlat({(city.zone.max_x + 1) * TILE_SIZE_M, (city.zone.max_y + 1) * TILE_SIZE_M});
    // Rounding down, rather than toward zero, keeps cell numbers right west or south of the
    // origin, where they are negative.
    const int i0 = static_cast<int>(std::floor((nw.lon - AFFLUENCE_WEST) / AFFLUENCE_CELL_LON));
    const int i1 = static_cast<int>(std::floor((se.lon - AFFLUENCE_WEST) / AFFLUENCE_CELL_LON));
    // Rows count northward, so the first comes from the south-east corner and the last from the
    // north-west one.
    const int j0 = static_cast<int>(std::floor((se.lat - AFFLUENCE_SOUTH) / AFFLUENCE_CELL_LAT));
    const int j1 = static_cast<int>(std::floor((nw.lat - AFFLUENCE_SOUTH) / AFFLUENCE_CELL_LAT));
    Json cells = Json::object();
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            const Vec2 c = to_map({AFFLUENCE_WEST + (i + 0.5) * AFFLUENCE_CELL_LON, AFFLUENCE_SOUTH + (j + 0.5) * AFFLUENCE_CELL_LAT});
            const double near = static_cast<double>(std::count_if(fronts.begin(), fronts.end(), [&](Vec2 f) { return (f - c).length() < 150.0; }));
            const double centre = std::exp(-std::pow((c - commerce).length() / 700.0, 2.0));
            // The centre alone gives at most 0.7, and 25 fronts within 150 m are enough to reach
            // 1. At 700 m from the centre with 5 fronts: 0.7 × 0.37 + 0.2, about 0.46.
            const double busy = std::clamp(0.7 * centre + near / 25.0, 0.0, 1.0);
            // Quiet cells are omitted, so a missing key means almost nobody. Without shops, this
            // cuts the grid off about 1,320 m from the centre point.
            if (busy >= 0.02) cells[std::to_string(i) + "," + std::to_string(j)] = round_to(busy, 0.01);
        }
    }
    return {{"origin", Json::array({AFFLUENCE_WEST, AFFLUENCE_SOUTH})},
            {"cell", Json::array({AFFLUENCE_CELL_LON, AFFLUENCE_CELL_LAT})},
            {"cells", cells}};
}

bool write_npc_data(const CityModel& city, const RoadNetwork& net, const OldTown& town, const std::filesystem::path& data_dir) {
    const std::filesystem::path dir = data_dir / NPC_DATA_DIR;
    const Json shops = npc_shops(net, town);
    // Stops at the first write that fails and returns false. Files written before it stay in
    // place.
    return engine::io::write_json(dir / "places.json", npc_places(town), "CityGen") &&
           engine::io::write_json(dir / "commerces.json", shops, "CityGen") &&
           engine::io::write_json(dir / "terrasses.json", npc_terraces(city, net, town), "CityGen") &&
           engine::io::write_json(dir / "affluence.json", npc_affluence(city, shops), "CityGen");
}

}  // namespace citygen
