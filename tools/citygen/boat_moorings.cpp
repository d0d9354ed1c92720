/*
 * Lays moored boats along the banks of two water bodies and writes their positions, their models
 * and one scene with the boat and dock pieces. The layout walks each bank as a closed line, picks
 * a boat from a hash, pushes it off the bank in search of open water, and adds a gangway to some;
 * the results then go through the JSON builders. The table of boat models is shared by the layout,
 * the JSON and the meshes, and boats refer to it by index, so its order matters.
 */
#include "tools/citygen/boat_moorings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <glm/glm.hpp>

#include "engine/core/format.h"
#include "engine/core/rng.h"
#include "engine/io/json_file.h"
#include "tools/citygen/json_points.h"
#include "tools/citygen/model_mesh.h"
#include "tools/citygen/solid_shapes.h"

namespace citygen {

namespace {

using engine::io::Json;
constexpr const char* LOG = "CityGen";
constexpr const char* ERDRE = "relation/1170893";
constexpr const char* LOIRE = "relation/1170891";
// The Quai de la Fosse: the Loire's north bank between these longitudes.
constexpr double FOSSE_WEST = -1.5680, FOSSE_EAST = -1.5565;
constexpr double BOAT_STEP_GAP = 12.0;   // m of water between two boats along the Erdre
constexpr double LOIRE_STEP_GAP = 60.0;  // and along the Quai de la Fosse

std::uint64_t mix(std::uint64_t v) { return engine::mix_seed(v, 0); }

// Keeps the top 53 bits and divides by 2^53, so the result runs from 0 up to but not including 1
// with no rounding.
double unit(std::uint64_t h) { return static_cast<double>(h >> 11) / 9007199254740992.0; }


// A body's outlines and islands in map metres.
struct Water {
    std::vector<Ring> outer;
    std::vector<Ring> holes;
    double level = 0.0;
    [[nodiscard]] bool has(Vec2 p) const {
        bool in = false;
        for (const Ring& r : outer) in = in || point_in_ring(r, p);
        for (const Ring& h : holes) in = in && !point_in_ring(h, p);
        return in;
    }
};

// An id that no body carries gives water without outlines, and then the layout has no bank to
// walk. Bodies sharing the id are gathered together, and the last one's level stays.
Water water_of(const CityModel& city, const std::string& id) {
    Water w;
    for (const WaterBodyDef& b : city.bodies) {
        if (b.id != id) continue;
        w.level = b.level;
        for (std::size_t i = 0; i < b.polygons.size(); ++i) {
            w.outer.push_back(to_map(b.polygons[i]));
            if (i < b.holes.size()) {
                for (const auto& h : b.holes[i]) w.holes.push_back(to_map(h));
            }
        }
    }
    return w;
}

// Points all round a boat lying at c along `dir`: its corners and every 2 m of its sides.
std::vector<Vec2> hull_points(Vec2 c, Vec2 dir, double half_w, double half_l) {
    const Vec2 side = dir.left();
    std::vector<Vec2> out;
    // Stations at most 1 m apart from end to end: a half length of 8.4 gives 9 steps each way of
    // about 0.93 m, so 19 stations and 38 side points, plus the middles of the two ends added
    // below. At least one step keeps the division by steps valid.
    const int steps = std::max(1, static_cast<int>(std::ceil(half_l)));
    for (int i = -steps; i <= steps; ++i) {
        for (const double s : {-1.0, 1.0}) out.push_back(c + dir * (half_l * i / steps) + side * (s * half_w));
    }
    for (const double a : {-1.0, 1.0}) out.push_back(c + dir * (a * half_l));
    return out;
}

bool under_deck(const CityModel& city, Vec2 p) {
    for (const Deck& d : city.decks) {
        if (point_in_ring(d.outline, p)) return true;
    }
    return false;
}

// Every corner and side midpoint of the hull on the water mask's water, none under a deck.
bool hull_wet(const CityModel& city, const WaterRaster& raster, Vec2 c, Vec2 dir, double half_w, double half_l) {
    for (const Vec2& p : hull_points(c, dir, half_w, half_l)) {
        if (!raster.is_water(to_lonlat(p)) || under_deck(city, p)) return false;
    }
    return true;
}

// Land 0.8 m or more from the water.
bool on_land(const WaterRaster& raster, Vec2 p) {
    const LonLat g = to_lonlat(p);
    // Both distances the mask gives must reach 0.8 m; clearing one kind of water is not enough.
    return !raster.is_water(g) && raster.tidal_distance(g) >= 0.8 && raster.other_distance(g) >= 0.8;
}

// The point 1 m onto the land from a hull's side, walking away from the water (`inward` points
// to it); false when the land is not within 4 m.
bool quay_point(const WaterRaster& raster, Vec2 side, Vec2 inward, Vec2& out) {
    for (double d = 0.5; d <= 4.0; d += 0.5) {
        const LonLat g = to_lonlat(side - inward * d);
        if (raster.is_water(g)) continue;
        // The first dry sample decides. With dry ground first met at d = 1.5 the point lies 2.5 m
        // from the side; if that spot is too near water the search ends with false, no farther one
        // is tried, and out keeps its value.
        const Vec2 q = side - inward * (d + 1.0);
        if (!on_land(raster, q)) return false;
        out = q;
        return true;
    }
    return false;
}

}  // namespace

std::vector<Vec2> named_quay_ladders() {
    std::vector<Vec2> out;
    const std::optional<Json> doc = engine::io::read_json(std::filesystem::path(CITYGEN_GAME_DATA) / QUAY_LADDERS_FILE, LOG);
    // A file that is missing or of another shape gives an empty list, which clear_of_ladders takes
    // as no obstacle.
    if (!doc || !doc->is_object()) return out;
    const auto list = doc->find("echelles");
    if (list == doc->end() || !list->is_array()) return out;
    for (const Json& e : *list) {
        if (!e.is_object() || !e.contains("lon") || !e.contains("lat") || !e["lon"].is_number() || !e["lat"].is_number()) continue;
        out.push_back(to_map({e["lon"].get<double>(), e["lat"].get<double>()}));
    }
    return out;
}

// Works in the boat's own axes: a ladder is in the way when it is within the half length plus a
// margin along the boat and also within reach across it; meeting one of the two is not enough.
bool clear_of_ladders(Vec2 centre, Vec2 dir, double half_length, const std::vector<Vec2>& ladders) {
    return std::none_of(ladders.begin(), ladders.end(), [&](Vec2 l) {
        const Vec2 d = l - centre;
        return std::abs(d.dot(dir)) < half_length + BOAT_LADDER_CLEAR && std::abs(d.dot(dir.left())) < BOAT_LADDER_REACH;
    });
}

const std::vector<BoatModelDef>& boat_models() {
    // Built once on the first call, so the references handed out stay valid. A box lists its least
    // and greatest x, then y, then z; the hull must come first and the cabin second, as boat()
    // reads them by position.
    static const std::vector<BoatModelDef> models = {
        {"peniche", {"bois", "acier"}, 5.0, 30.0, 1.2, 4.3, 5.0,
         {{-2.5, 2.5, -1.0, 1.2, -15.0, 15.0}, {-2.1, 2.1, 1.2, 3.4, 5.0, 13.0}}},
        {"bateau_logement", {"standard"}, 6.0, 16.0, 0.9, -6.2, -5.0,
         {{-3.0, 3.0, -0.6, 0.9, -8.0, 8.0}, {-2.7, 2.7, 0.9, 3.5, -5.0, 6.5}}},
    };
    return models;
}

std::vector<MooredBoat> lay_moored_boats(const CityModel& city, const WaterRaster& raster, const std::vector<Vec2>& ladders) {
    struct Reach {
        const char* body;
        int group;
        bool gangways;
    };
    std::vector<MooredBoat> boats;
    // The greatest tile index belongs to the zone, hence the + 1 to reach its far edge.
    const Rect zone{city.zone.min_x * TILE_SIZE_M, city.zone.min_y * TILE_SIZE_M, (city.zone.max_x + 1) * TILE_SIZE_M,
                    (city.zone.max_y + 1) * TILE_SIZE_M};
    for (const Reach reach : {Reach{ERDRE, 0, true}, Reach{LOIRE, 1, false}}) {
        const Water w = water_of(city, reach.body);
        // Counts the boats placed on this reach over all its outlines, so the numbers in the ids
        // do not start again at the next outline.
        int along_bank = 0;
        for (const Ring& ring : w.outer) {
            // The bank as a closed line, walked by its length.
            Polyline bank_line(ring.begin(), ring.end());
            bank_line.push_back(ring.front());
            const double len = polyline_length(bank_line);
            double s = 8.0;
            while (s < len - 8.0) {
                // The hash hangs on the counts of boats placed, not on s, so a boat that does not
                // fit keeps its model and size while it slides along the bank. One boat more or
                // fewer therefore changes those after it.
                const std::uint64_t h = mix(static_cast<std::uint64_t>(boats.size()) * 7919U + static_cast<std::uint64_t>(along_bank) +
                                            (reach.group == 0 ? 0U : 1000003U));
                const std::size_t model = (h % 3U == 2U) ? 1U : 0U;
                const BoatModelDef& m = boat_models()[model];
                const double sx = round_to(0.95 + 0.1 * unit(mix(h)), 0.01), sz = round_to(0.9 + 0.2 * unit(mix(h + 1)), 0.01);
                const double half_l = 0.5 * m.length * sz, half_w = 0.5 * m.width * sx;
                // s is the near end of the boat and at its middle. With s = 8 and a half length of
                // 15, the boat spans 8 to 38 and at is 23; the next one on the Erdre starts 12 m
                // on, at 50.
                const double at = s + half_l;
                // As s grows no later place could hold this boat either, so the outline is done.
                if (at + half_l > len - 8.0) break;
                const Vec2 mid = point_along(bank_line, at);
                // The chord between the two ends, so that on a bend the boat lies across it rather
                // than along the tangent at its middle.
                const Vec2 dir = (point_along(bank_line, at + half_l) - point_along(bank_line, at - half_l)).normalized();
                Vec2 inward = dir.left();
                // The winding of the outline is not relied on: if the probe 3 m to the left is not
                // in the water, the other side is taken.
                if (!w.has(mid + inward * 3.0)) inward = inward * -1.0;
                const LonLat g = to_lonlat(mid);
                // On the Loire, the Quai de la Fosse only: the north bank, the water to its south.
                const bool reach_ok = reach.group == 0 || (g.lon >= FOSSE_WEST && g.lon <= FOSSE_EAST && inward.z > 0.7);
                // The boat lies 1 m off the bank as the water mask draws it, its whole hull wet.
                Vec2 c = mid + inward * (BOAT_BANK_GAP + half_w);
                bool ok = reach_ok && w.has(mid + inward * 3.0);
                int pushed = 0;
                // The hull is tested 1 m larger all round and moved out by 1 m at a time, 8 times
                // at most. The loop can also end on the count, so the check below tests the hull
                // once more.
                while (ok && !hull_wet(city, raster, c, dir, half_w + 1.0, half_l + 1.0) && pushed < 8) {
                    c = c + inward * 1.0;
                    ++pushed;
                }
                ok = ok && zone.contains(c) && hull_wet(city, raster, c, dir, half_w + 1.0, half_l + 1.0) &&
                     clear_of_ladders(c, dir, half_l, ladders);
                if (!ok) {
                    s += 5.0;
                    continue;
                }
                MooredBoat boat;
                boat.id = engine::format("%s_%02d", reach.group == 0 ? "erdre" : "fosse", along_bank + 1);
                boat.model = model;
                // The remainder by 3 is already spent on the model, so the quotient picks the
                // variant: h = 10 gives the first model, then 10 / 3 = 3 and 3 % 2 = 1, the second
                // of its two variants.
                boat.variant = h / 3U % m.variants.size();
                boat.pos = c;
                // The bow toward the way the bank line runs.
                boat.cap = round_to(std::fmod(std::atan2(dir.x, -dir.z) * 180.0 / std::numbers::pi + 360.0, 360.0), 0.1);
                boat.level = w.level;
                boat.sx = sx;
                boat.sz = sz;
                boat.group = reach.group;
                if (reach.gangways && along_bank % 2 == 0) {
                    // The gangway lands abreast of the cabin, its foot 1 m onto the quay; the
                    // mooring lines run from the bow and the stern to bollards as far in.
                    const Vec2 side = c - inward * half_w;
                    const Vec2 across = side + dir * (0.15 * m.length * sz);
                    Vec2 quay, bow_quay, stern_quay;
                    const Vec2 bow_side = side + dir * (0.4 * m.length * sz), stern_side = side - dir * (0.4 * m.length * sz);
                    // All three landings must be found and the gangway's foot be free of decks;
                    // otherwise the boat stays, but without gangway, lines or quay area.
                    if (quay_point(raster, across, inward, quay) && quay_point(raster, bow_side, inward, bow_quay) &&
                        quay_point(raster, stern_side, inward, stern_quay) && !under_deck(city, quay)) {
                        boat.gangway = true;
                        boat.deck_edge = across + inward * 0.5;
                        boat.quay = quay;
                        // The fallback spot, straight behind the gangway's foot; the loop replaces
                        // it by the first place beside the foot that is on land.
                        boat.letterbox = quay - inward * 0.8;
                        for (const Vec2 at : {quay + dir * 1.5 - inward * 0.6, quay - dir * 1.5 - inward * 0.6}) {
                            if (on_land(raster, at)) {
                                boat.letterbox = at;
                                break;
                            }
                        }
                        boat.lines.push_back({bow_quay, bow_side + inward * 0.5});
                        boat.lines.push_back({stern_quay, stern_side + inward * 0.5});
                        // The quay area is a rectangle as long as the boat, from the line of its
                        // side to 1.5 m behind the gangway's foot: with the foot 2.5 m from the
                        // side it is 4 m deep. The projection on inward brings front back to the
                        // side's line.
                        const Vec2 f = dir * (0.5 * m.length * sz);
                        const Vec2 back = quay - inward * 1.5;
                        const Vec2 front = quay + inward * ((across - quay).dot(inward));
                        boat.quay_area = {front - f, front + f, back + f, back - f};
                    }
                }
                boats.push_back(std::move(boat));
                ++along_bank;
                s = at + half_l + (reach.group == 0 ? BOAT_STEP_GAP : LOIRE_STEP_GAP);
            }
        }
    }
    return boats;
}

namespace {

std::string hex(int r, int g, int b) { return engine::format("#%02x%02x%02x", r, g, b); }

constexpr std::array<std::array<int, 3>, 6> HULLS = {{{28, 40, 64}, {96, 24, 22}, {20, 20, 22}, {38, 66, 48}, {60, 60, 58}, {120, 80, 40}}};
constexpr std::array<std::array<int, 3>, 5> CABINS = {{{232, 226, 210}, {200, 170, 110}, {150, 160, 150}, {220, 220, 220}, {176, 120, 80}}};

Json boats_json(const std::vector<MooredBoat>& boats) {
    Json list = Json::array();
    Json areas = Json::array();
    for (const MooredBoat& b : boats) {
        const BoatModelDef& m = boat_models()[b.model];
        // The look comes from the id alone, on a hash of its own, so a boat with the same id keeps
        // its colours wherever it lies.
        const std::uint64_t h = mix(engine::stable_hash(b.id));
        const LonLat g = to_lonlat(b.pos);
        const auto& hull = HULLS[h % HULLS.size()];
        const auto& cabin = CABINS[(h >> 8) % CABINS.size()];
        Json j = {{"id", b.id}, {"modele", m.name}, {"variante", m.variants[b.variant]},
                  {"lon", round_to(g.lon, 1e-7)}, {"lat", round_to(g.lat, 1e-7)}, {"cap", b.cap}, {"niveau", b.level},
                  {"echelle", Json::array({b.sx, b.sz})}, {"coque", hex(hull[0], hull[1], hull[2])},
                  {"rouf", hex(cabin[0], cabin[1], cabin[2])}, {"graine", round_to(unit(h >> 16), 0.001)}, {"groupe", b.group}};
        if (b.gangway) {
            j["passerelle"] = {{"bord", lonlat_json(to_lonlat(b.deck_edge))}, {"quai", lonlat_json(to_lonlat(b.quay))}};
            j["boite_lettres"] = lonlat_json(to_lonlat(b.letterbox));
            Json lines = Json::array();
            for (const MooringLine& l : b.lines) lines.push_back({{"quai", lonlat_json(to_lonlat(l.quay))}, {"bateau", lonlat_json(to_lonlat(l.boat))}});
            j["amarres"] = std::move(lines);
            Json contour = Json::array();
            for (const Vec2& p : b.quay_area) contour.push_back(lonlat_json(to_lonlat(p)));
            areas.push_back({{"contour", std::move(contour)}});
        }
        list.push_back(std::move(j));
    }
    // The 2 must agree with the group numbers 0 and 1 given by lay_moored_boats.
    return {{"bateaux", std::move(list)}, {"groupes", 2}, {"emprises", std::move(areas)}};
}

Json models_json() {
    Json models = Json::object();
    for (const BoatModelDef& m : boat_models()) {
        Json boxes = Json::array();
        for (const auto& b : m.boxes) boxes.push_back(Json::array({b[0], b[1], b[2], b[3], b[4], b[5]}));
        Json variants = Json::object();
        for (const std::string& v : m.variants) variants[v] = Json::object();
        models[m.name] = {{"largeur", m.width}, {"longueur", m.length}, {"pont", m.deck},
                          {"entree", {{"x", 0.0}, {"z", m.entry_z}}}, {"porte", {{"x", 0.0}, {"z", m.door_z}}},
                          {"collisions", std::move(boxes)}, {"variantes", std::move(variants)}};
    }
    return {{"fichier", BOAT_SCENE}, {"modeles", std::move(models)}};
}

using glm::vec3;
using glm::vec4;
// The alpha marks what a surface is: 1 for the hull colour, 0.5 for the cabin colour, 0 for a
// colour of its own.
constexpr vec4 HULL{1, 1, 1, 1};          // the hull colour
constexpr vec4 CABIN{1, 1, 1, 0.5f};      // the cabin colour
constexpr vec4 WOOD_DECK{0.45f, 0.32f, 0.2f, 0}, STEEL_DECK{0.35f, 0.36f, 0.37f, 0};
constexpr vec4 WINDOW{0.1f, 0.13f, 0.16f, 0}, BLACK{0.08f, 0.08f, 0.08f, 0}, ROPE{0.75f, 0.68f, 0.52f, 0};
constexpr vec4 METAL{0.5f, 0.5f, 0.52f, 0}, YELLOW_BOX{0.85f, 0.7f, 0.2f, 0};

// A boat of a model at one level: the hull narrowing to its bow at -z, the deck, the cabin
// with its windows.
void boat(const BoatModelDef& m, const std::string& variant, int lod, Part& p) {
    const auto hw = static_cast<float>(m.width * 0.5), hl = static_cast<float>(m.length * 0.5);
    const auto deck = static_cast<float>(m.deck);
    const auto& hull_box = m.boxes[0];
    const auto bottom = static_cast<float>(hull_box[2]);
    // The bow takes 30 % of the half length, up to 4 m: 4 m for a half length of 15, 2.4 m for one
    // of 8.
    const float bow = std::min(4.0f, hl * 0.3f);
    p.box({-hw, bottom, -hl + bow}, {hw, deck - 0.05f, hl}, HULL);
    const int steps = lod == 0 ? 4 : 1;
    for (int k = 0; k < steps; ++k) {
        const float z0 = -hl + bow * static_cast<float>(k) / static_cast<float>(steps);
        const float z1 = -hl + bow * static_cast<float>(k + 1) / static_cast<float>(steps);
        // Toward the tip the boxes are narrower and their undersides higher. With four steps the
        // first has 0.5875 of the half width and starts 0.8 m above the bottom, the last has the
        // full width and starts 0.2 m above it; the one step of the coarse level is full width.
        const float half = hw * (0.45f + 0.55f * static_cast<float>(k + 1) / static_cast<float>(steps));
        p.box({-half, bottom + 0.2f * static_cast<float>(steps - k), z0}, {half, deck - 0.05f, z1}, HULL);
    }
    const vec4 deck_colour = variant == "acier" ? STEEL_DECK : WOOD_DECK;
    p.box({-hw + 0.05f, deck - 0.05f, -hl + bow}, {hw - 0.05f, deck, hl - 0.05f}, deck_colour);
    const auto& cab = m.boxes[1];
    const vec3 lo{static_cast<float>(cab[0]), static_cast<float>(cab[2]), static_cast<float>(cab[4])};
    const vec3 hi{static_cast<float>(cab[1]), static_cast<float>(cab[3]), static_cast<float>(cab[5])};
    p.box(lo, {hi.x, hi.y - 0.1f, hi.z}, CABIN);
    p.box({lo.x - 0.1f, hi.y - 0.1f, lo.z - 0.1f}, {hi.x + 0.1f, hi.y, hi.z + 0.1f}, HULL);  // the roof
    if (lod == 0) {
        // Windows along both sides, the door on the fore wall.
        for (const float side : {-1.0f, 1.0f}) {
            const float x = side > 0 ? hi.x : lo.x;
            // Windows 1 m long with gaps of 0.6 m, the last ending more than 0.3 m before the aft
            // wall: a cabin from 5 to 13 gets them at 5.6, 7.2, 8.8 and 10.4.
            for (float z = lo.z + 0.6f; z + 1.0f < hi.z - 0.3f; z += 1.6f) {
                p.box({x - 0.02f, lo.y + 0.8f, z}, {x + 0.02f, hi.y - 0.5f, z + 1.0f}, WINDOW);
            }
            // The rubbing strake and the rail posts.
            p.box({side * hw - 0.06f, deck - 0.35f, -hl + bow}, {side * hw + 0.06f, deck - 0.2f, hl}, variant == "bois" ? WOOD_DECK : BLACK);
        }
        const auto door = static_cast<float>(m.door_z);
        p.box({-0.45f, lo.y, door - 0.03f}, {0.45f, lo.y + 1.9f, door + 0.03f}, WINDOW);
    }
}

// Fills names with the nodes in the order they are added; the caller uses them to check the
// written file.
std::unique_ptr<aiScene> boat_scene(std::vector<std::string>& names) {
    SceneBuild b({{"bateau", {0.8f, 0.8f, 0.8f, 1}}});
    for (const BoatModelDef& m : boat_models()) {
        for (const std::string& v : m.variants) {
            for (int lod = 0; lod < 2; ++lod) {
                Part p;
                boat(m, v, lod, p);
                const std::string name = m.name + "_" + v + "_lod" + std::to_string(lod);
                b.node(name, {0, 0, 0}, {b.mesh(p.mesh, name, 0, p.colors)});
                names.push_back(name);
            }
        }
    }
    // The dock pieces.
    Part gangway, letterbox, bollard, rope;
    // 1 m long from the origin along z, with the walking surface at y = 0; the rope below has the
    // same length and direction.
    gangway.box({-0.42f, -0.06f, 0.0f}, {0.42f, 0.0f, 1.0f}, WOOD_DECK);
    for (const float x : {-0.4f, 0.4f}) {
        gangway.box({x - 0.02f, 0.9f, 0.0f}, {x + 0.02f, 0.95f, 1.0f}, METAL);
        gangway.box({x - 0.02f, 0.0f, 0.48f}, {x + 0.02f, 0.9f, 0.52f}, METAL);
    }
    letterbox.box({-0.03f, 0.0f, -0.03f}, {0.03f, 1.0f, 0.03f}, METAL);
    letterbox.box({-0.2f, 1.0f, -0.15f}, {0.2f, 1.35f, 0.15f}, YELLOW_BOX);
    frustum(bollard, {0, 0, 0}, 0.16f, 0.12f, 0.4f, 10, BLACK);
    frustum(bollard, {0, 0.4f, 0}, 0.19f, 0.17f, 0.08f, 10, BLACK);
    strut(rope, {0, 0, 0}, {0, 0, 1.0f}, 0.02f, 0.02f, 5, ROPE);
    for (const auto& [name, part] : {std::pair<const char*, const Part*>{"passerelle", &gangway}, {"boite_lettres", &letterbox},
                                     {"bollard", &bollard}, {"amarre", &rope}}) {
        b.node(name, {0, 0, 0}, {b.mesh(part->mesh, name, 0, part->colors)});
        names.emplace_back(name);
    }
    return b.finish();
}

}  // namespace

bool write_moored_boats(const CityModel& city, const WaterRaster& raster, const std::filesystem::path& dir) {
    std::vector<std::string> names;
    const std::unique_ptr<aiScene> scene = boat_scene(names);
    std::vector<const char*> nodes;
    // These pointers look into the strings of names, which must not change or go away until the
    // model has been read back.
    for (const std::string& n : names) nodes.push_back(n.c_str());
    // The steps run in this order and the first failure stops the rest, leaving files already
    // written in place.
    return engine::io::write_json(dir / MOORED_BOATS_FILE, boats_json(lay_moored_boats(city, raster, named_quay_ladders())), LOG) &&
           engine::io::write_json(dir / BOAT_MODELS_FILE, models_json(), LOG) && export_glb(*scene, dir, BOAT_SCENE) &&
           model_reads_back(dir, BOAT_SCENE, nodes);
}

}  // namespace citygen
