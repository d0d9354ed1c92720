/*
 * Answers the street population's questions from one static State that fills itself on demand.
 * population() loads the main file, placed() builds on it to convert districts and shops to world
 * metres, and affluence() loads the busyness grid independently of both. A caller feeds a busyness
 * value to target_count, which passes through density and hour_factor; pick_into then weighs the
 * profiles and hands the chosen one to make_into, which consumes the caller's generator. No set-up
 * call is needed, and clear() returns everything to the unread state.
 */
#include "src/npc/npc_population.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <unordered_map>

#include <glm/common.hpp>

#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "src/systems/terrain_manager.h"

using engine::io::Json;

namespace game {

namespace {

// The steady clock has an arbitrary epoch, so only differences between two results mean anything.
// A change of the system time cannot stretch or shorten the retry delay.
double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The member initialisers double as the defaults served while no file has been read, so the
// queries work before and without the data.
struct State {
    // population.json
    bool loaded = false;        // read and a JSON object
    // Negative means no attempt has been made yet, which lets the first call through at once.
    double next_try = -1.0;     // s of the clock at which a missing file is tried again
    bool missing_logged = false;
    Json data = Json::object();
    std::vector<PopulationDistrict> districts;
    // Replaced by "quartier_defaut" when that record is valid. It is the answer for points outside
    // all the rectangles, so its own min and size are not computed.
    PopulationDistrict fallback{std::string(NpcPopulation::DEFAULT_DISTRICT)};
    // Pairs of hour and factor, kept in file order without sorting. hour_factor interpolates
    // between neighbours, so the file must list them by rising hour. Empty until the file is read,
    // which hour_factor answers with 1.
    std::vector<std::pair<double, double>> hours;   // the hour curve
    double rain_density = 0.6;
    double umbrella_share = 0.75;
    std::vector<PopulationProfile> profiles;
    std::vector<std::pair<std::string, double>> rain_behaviours;
    // Prop name to colours. A list is stored only when it has at least one valid colour, and
    // tint() relies on that when it indexes.
    std::vector<std::pair<std::string, std::vector<glm::vec4>>> tints;
    double shop_radius = 120.0;
    // commerces.json, in degrees and in world metres
    bool shops_read = false;
    bool shops_logged = false;
    std::vector<glm::dvec2> shops_gps;
    std::vector<glm::dvec2> shops;
    // world positions built for this reference
    bool placed = false;
    // The reference position that the world coordinates above were computed for; a different one
    // makes them stale.
    glm::dvec2 placed_for{0.0};
    // affluence.json
    bool affluence_read = false;
    glm::dvec2 origin{0.0};
    // Stays at zero until the whole grid header has been accepted, and affluence_gps treats zero
    // as "no grid" before it divides.
    glm::dvec2 cell{0.0};
    std::unordered_map<int64_t, double> cells;
};

State& state() {
    static State s;
    return s;
}

// Packs two indices into one key: i in the high 32 bits, the low 32 bits of j below. Masking j
// stops the sign bits of a negative value from spilling over i: (1, -1) gives 0x1ffffffff. Keys
// are unique only while both indices fit in 32 bits, which the loader and affluence_gps both
// check.
int64_t cell_key(int64_t i, int64_t j) { return static_cast<int64_t>((static_cast<uint64_t>(i) << 32) ^ (static_cast<uint64_t>(j) & 0xffffffffULL)); }

void warn_key(std::string_view file, std::string_view key, std::string_view why) {
    engine::log::warning(NpcPopulation::CLASS, std::string(file) + " : clé « " + std::string(key) + " » ignorée (" +
                                                   std::string(why) + ")");
}

// A number, or `fallback` with a warning when the key holds something else.
double number_at(const Json& obj, std::string_view key, double fallback, std::string_view file) {
    const auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (it->is_number()) return it->get<double>();
    warn_key(file, key, "pas un nombre");
    return fallback;
}

// A table of names to numbers, in file order; entries that are not numbers are skipped.
std::vector<std::pair<std::string, double>> number_table(const Json& obj, std::string_view key, std::string_view file) {
    std::vector<std::pair<std::string, double>> out;
    const auto it = obj.find(key);
    if (it == obj.end()) return out;
    if (!it->is_object()) {
        warn_key(file, key, "pas un objet");
        return out;
    }
    for (const auto& [name, v] : it->items()) {
        if (v.is_number()) {
            out.emplace_back(name, v.get<double>());
        } else {
            warn_key(file, std::string(key) + "/" + name, "pas un nombre");
        }
    }
    return out;
}

// None covers both an absent key and a malformed one, but only the malformed one is logged.
// Callers that need to keep a default simply skip the assignment.
std::optional<std::array<double, 2>> pair_at(const Json& obj, std::string_view key, std::string_view file) {
    const auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        return std::array<double, 2>{(*it)[0].get<double>(), (*it)[1].get<double>()};
    }
    warn_key(file, key, "pas une paire de nombres");
    return std::nullopt;
}

std::string text_at(const Json& obj, std::string_view key, std::string_view file) {
    const auto it = obj.find(key);
    if (it == obj.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    warn_key(file, key, "pas un texte");
    return "";
}

// None tells the caller to drop the record. A wrong "id" only leaves the id empty, whereas a
// malformed rectangle rejects the whole district.
std::optional<PopulationDistrict> district_of(const Json& d, std::string_view file) {
    if (!d.is_object()) {
        warn_key(file, "quartiers", "quartier qui n'est pas un objet");
        return std::nullopt;
    }
    PopulationDistrict out;
    out.id = text_at(d, "id", file);
    const auto rect = d.find("rect_gps");
    if (rect == d.end()) return out;   // no rectangle: a district no point lies in
    if (!rect->is_array() || rect->size() != 4 ||
        !std::all_of(rect->begin(), rect->end(), [](const Json& v) { return v.is_number(); })) {
        warn_key(file, "rect_gps", "pas quatre nombres");
        return std::nullopt;
    }
    for (size_t k = 0; k < 4; ++k) out.rect_gps[k] = (*rect)[k].get<double>();
    return out;
}

// Always yields a profile: a field of the wrong type is logged and keeps its default, so one bad
// key does not remove the profile from the draw.
PopulationProfile profile_of(const Json& p, std::string_view file) {
    PopulationProfile out;
    out.id = text_at(p, "id", file);
    out.scene = text_at(p, "scene", file);
    if (const auto it = p.find("scenes"); it != p.end()) {
        if (it->is_array()) {
            for (const Json& s : *it) {
                // Entries that are not strings are passed over silently. If none remains, the list
                // is empty and make_into falls back to the single scene.
                if (s.is_string()) out.scenes.push_back(s.get<std::string>());
            }
        } else {
            warn_key(file, "scenes", "pas une liste");
        }
    }
    out.weights = number_table(p, "poids", file);
    // The order of the two hours is kept as written, because a start later than the end is
    // meaningful: profile_weight reads [22, 2] as a span over midnight.
    if (const auto h = pair_at(p, "heures", file)) {
        out.from = (*h)[0];
        out.to = (*h)[1];
    }
    if (const auto it = p.find("pres_commerce"); it != p.end()) {
        if (it->is_boolean()) {
            out.near_shop = it->get<bool>();
        } else {
            warn_key(file, "pres_commerce", "pas un booléen");
        }
    }
    out.rain = number_at(p, "pluie", 1.0, file);
    out.behaviours = number_table(p, "comportements", file);
    out.accessories = number_table(p, "accessoires", file);
    out.speed = number_at(p, "vitesse", 1.0, file);
    return out;
}

// Appends to the lists of the State, so it must run once on a fresh one; a second run would
// duplicate districts, profiles and tints. Each section is checked separately, so a bad one leaves
// the others usable.
void read_population(State& s) {
    const std::string file(NpcPopulation::FILE);
    const Json& d = s.data;
    if (const auto it = d.find("quartiers"); it != d.end()) {
        if (it->is_array()) {
            for (const Json& q : *it) {
                if (auto district = district_of(q, file)) s.districts.push_back(std::move(*district));
            }
        } else {
            warn_key(file, "quartiers", "pas une liste");
        }
    }
    if (const auto it = d.find("quartier_defaut"); it != d.end()) {
        if (auto district = district_of(*it, file)) s.fallback = std::move(*district);
    }
    if (const auto it = d.find("heures"); it != d.end()) {
        if (it->is_array()) {
            for (const Json& h : *it) {
                if (h.is_array() && h.size() == 2 && h[0].is_number() && h[1].is_number()) {
                    const double hour = h[0].get<double>(), factor = h[1].get<double>();
                    // Written as a negated "inside" test so that NaN, which fails every
                    // comparison, is rejected too. Only this point is dropped; the curve then runs
                    // straight between its remaining neighbours.
                    if (!(hour >= 0.0 && hour <= 24.0 && factor >= 0.0 && factor <= NpcPopulation::MAX_FACTOR)) {
                        warn_key(file, "heures", "point hors de 0 à 24 h ou de facteur hors de 0 à 10");
                        continue;
                    }
                    s.hours.emplace_back(hour, factor);
                } else {
                    warn_key(file, "heures", "point qui n'est pas [heure, facteur]");
                }
            }
        } else {
            warn_key(file, "heures", "pas une liste");
        }
    }
    // Without a usable point the curve is flat at 1 over the whole day, which leaves the density
    // unchanged by the hour.
    if (s.hours.empty()) s.hours = {{0.0, 1.0}, {24.0, 1.0}};
    if (const auto it = d.find("pluie"); it != d.end()) {
        if (it->is_object()) {
            s.rain_density = number_at(*it, "densite", 0.6, file);
            // An out-of-range value goes back to the default instead of being clamped to the
            // nearest bound.
            if (!(s.rain_density >= 0.0 && s.rain_density <= NpcPopulation::MAX_FACTOR)) {
                warn_key(file, "pluie/densite", "hors de 0 à 10");
                s.rain_density = 0.6;
            }
            s.umbrella_share = number_at(*it, "parapluie", 0.75, file);
        } else {
            warn_key(file, "pluie", "pas un objet");
        }
    }
    if (const auto it = d.find("profils"); it != d.end()) {
        if (it->is_array()) {
            for (const Json& p : *it) {
                if (p.is_object()) {
                    s.profiles.push_back(profile_of(p, file));
                } else {
                    warn_key(file, "profils", "profil qui n'est pas un objet");
                }
            }
        } else {
            warn_key(file, "profils", "pas une liste");
        }
    }
    // These are multipliers applied to the behaviours' probabilities when it rains, not
    // probabilities themselves.
    s.rain_behaviours = number_table(d, "pluie_comportements", file);
    if (const auto it = d.find("teintes"); it != d.end()) {
        if (it->is_object()) {
            for (const auto& [prop, list] : it->items()) {
                std::vector<glm::vec4> colours;
                if (list.is_array()) {
                    for (const Json& c : list) {
                        const auto colour = c.is_string() ? NpcPopulation::parse_colour(c.get<std::string>()) : std::nullopt;
                        if (colour) {
                            colours.push_back(*colour);
                        } else {
                            warn_key(file, "teintes/" + prop, "couleur qui n'est pas #rrggbb");
                        }
                    }
                } else {
                    warn_key(file, "teintes/" + prop, "pas une liste");
                }
                // A prop whose colours were all refused is left out, so tint() gives it white
                // instead of drawing from an empty list.
                if (!colours.empty()) s.tints.emplace_back(prop, std::move(colours));
            }
        } else {
            warn_key(file, "teintes", "pas un objet");
        }
    }
    s.shop_radius = number_at(d, "commerce_rayon", 120.0, file);
}

// Reads population.json when it is not read yet; a missing or unreadable file is logged once
// and tried again at most every RETRY_S seconds, the defaults standing meanwhile.
State& population() {
    State& s = state();
    if (s.loaded) return s;
    const double now = now_s();
    if (s.next_try >= 0.0 && now < s.next_try) return s;
    // Set before the attempt, so a failure is already covered: a try at 100 s blocks further disk
    // access until 110 s.
    s.next_try = now + NpcPopulation::RETRY_S;
    const auto path = engine::os::Folders::data_path(NpcPopulation::FILE);
    std::optional<Json> d;
    if (path && std::filesystem::is_regular_file(*path)) d = engine::io::read_json(*path, NpcPopulation::CLASS, false);
    if (!d || !d->is_object()) {
        if (!s.missing_logged) {
            const std::string shown = path ? path->string() : (engine::os::Folders::data_dir() / NpcPopulation::FILE).string();
            engine::log::error(NpcPopulation::CLASS, shown + " introuvable");
            s.missing_logged = true;
        }
        return s;
    }
    // Reached for any JSON object, even one with bad keys. From here on the file is not read again
    // until clear().
    s.loaded = true;
    // Must come before read_population, which parses s.data rather than taking the document as an
    // argument.
    s.data = std::move(*d);
    read_population(s);
    // placed() may already have run on an empty district list and marked it done for this
    // reference. Without this reset the districts just loaded would keep zero-sized rectangles and
    // match no point.
    s.placed = false;
    return s;
}

// Starts from an empty list because it can run again. The failure message is logged once, and a
// shop without a numeric "lon" and "lat" is skipped silently.
void read_shops(State& s) {
    s.shops_gps.clear();
    const auto path = engine::os::Folders::data_path(NpcPopulation::SHOPS_FILE);
    std::optional<Json> d;
    if (path && std::filesystem::is_regular_file(*path)) d = engine::io::read_json(*path, NpcPopulation::CLASS, false);
    if (!d && !s.shops_logged) {
        engine::log::error(NpcPopulation::CLASS, (engine::os::Folders::data_dir() / NpcPopulation::SHOPS_FILE).string() +
                                                     " introuvable");
        s.shops_logged = true;
    }
    s.shops_read = true;
    if (!d || !d->is_array()) return;
    for (const Json& shop : *d) {
        if (shop.is_object() && shop.contains("lon") && shop.contains("lat") && shop["lon"].is_number() &&
            shop["lat"].is_number()) {
            s.shops_gps.emplace_back(shop["lon"].get<double>(), shop["lat"].get<double>());
        }
    }
}

// The districts and shops in world metres for the current reference position.
State& placed() {
    State& s = population();
    const glm::dvec2 ref = TerrainManager::reference_position();
    // Exact comparison is intended: any move of the reference shifts the world coordinates. In the
    // usual case this returns without touching the lists, so it is cheap to call per query.
    if (s.placed && ref == s.placed_for) return s;
    // An empty list is read again, so a shop file that appears later is picked up, but only when a
    // rebuild is due and not on each call.
    if (!s.shops_read || s.shops_gps.empty()) read_shops(s);
    // The two GPS corners may come in any order. World corners (50, -20) and (10, 30) give min
    // (10, -20) and size (40, 50). A district without a rectangle has both corners at the same
    // point, hence size 0.
    const auto place = [](PopulationDistrict& d) {
        const glm::dvec2 a = TerrainManager::gps_to_world(d.rect_gps[0], d.rect_gps[1]);
        const glm::dvec2 b = TerrainManager::gps_to_world(d.rect_gps[2], d.rect_gps[3]);
        d.min = glm::min(a, b);
        d.size = glm::abs(a - b);
    };
    for (PopulationDistrict& d : s.districts) place(d);
    s.shops.clear();
    for (const glm::dvec2& g : s.shops_gps) s.shops.push_back(TerrainManager::gps_to_world(g.x, g.y));
    s.placed = true;
    s.placed_for = ref;
    return s;
}

// Goes through state() and not population(), so the grid works even when the main file is missing.
State& affluence() {
    State& s = state();
    if (s.affluence_read) return s;
    // Set before reading: unlike the main file, a missing or refused grid is not tried again until
    // clear(), and busyness stays 0 meanwhile.
    s.affluence_read = true;
    const auto path = engine::os::Folders::data_path(NpcPopulation::AFFLUENCE_FILE);
    std::optional<Json> d;
    if (path && std::filesystem::is_regular_file(*path)) d = engine::io::read_json(*path, NpcPopulation::CLASS, false);
    if (!d) {
        engine::log::error(NpcPopulation::CLASS, (engine::os::Folders::data_dir() / NpcPopulation::AFFLUENCE_FILE).string() +
                                                     " introuvable");
        return s;
    }
    if (!d->is_object()) return s;
    const std::string file(NpcPopulation::AFFLUENCE_FILE);
    const auto origin = pair_at(*d, "origin", file);
    const auto cell = pair_at(*d, "cell", file);
    const auto cells = d->find("cells");
    if (!origin || !cell || cells == d->end() || !cells->is_object()) return s;
    const auto degrees = [](double v, double most) { return std::isfinite(v) && std::abs(v) <= most; };
    if (!degrees((*origin)[0], 180.0) || !degrees((*origin)[1], 90.0)) {
        warn_key(file, "origin", "hors de la carte");
        return s;
    }
    // NaN fails both comparisons and is refused. The lower bound also keeps the later division by
    // the cell side away from zero.
    const auto side = [](double v) { return v >= NpcPopulation::MIN_CELL_DEG && v <= NpcPopulation::MAX_CELL_DEG; };
    if (!side((*cell)[0]) || !side((*cell)[1])) {
        warn_key(file, "cell", "côté hors de 0,00001 à 180 degrés");
        return s;
    }
    if (cells->size() > NpcPopulation::MAX_CELLS) {
        warn_key(file, "cells", "plus d'un million de cases");
        return s;
    }
    // Stored only after all the header checks, so an early return above leaves the State without a
    // half-accepted grid.
    s.origin = {(*origin)[0], (*origin)[1]};
    s.cell = {(*cell)[0], (*cell)[1]};
    for (const auto& [key, v] : cells->items()) {
        const size_t comma = key.find(',');
        if (comma == std::string::npos || !v.is_number()) continue;
        char* end = nullptr;
        const long long i = std::strtoll(key.c_str(), &end, 10);
        // The first number must stop exactly at the comma and the second at the end of the text.
        // "12,-7" gives (12, -7), while "12x,3" is skipped.
        if (end != key.c_str() + comma) continue;
        const long long j = std::strtoll(key.c_str() + comma + 1, &end, 10);
        // Indices past 32 bits would share a key with another cell in cell_key, so they are
        // skipped here.
        if (*end != '\0' || i < INT32_MIN || i > INT32_MAX || j < INT32_MIN || j > INT32_MAX || !std::isfinite(v.get<double>())) continue;
        s.cells[cell_key(i, j)] = v.get<double>();
    }
    return s;
}

bool in(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

const Json& NpcPopulation::data() { return population().data; }

const std::vector<PopulationProfile>& NpcPopulation::profiles() { return population().profiles; }

const PopulationDistrict& NpcPopulation::quartier_at(glm::vec3 world) {
    const State& s = placed();
    const double x = world.x;
    const double z = world.z;
    for (const PopulationDistrict& d : s.districts) {
        // The y of min and size holds world z. With the upper edge excluded, a rectangle of size 0
        // contains nothing, which is how districts without coordinates stay out of the search.
        if (x >= d.min.x && x < d.min.x + d.size.x && z >= d.min.y && z < d.min.y + d.size.y) return d;
    }
    return s.fallback;
}

double NpcPopulation::hour_factor(double hour) {
    const State& s = population();
    // fmod keeps the sign of its input, so a negative hour needs the next line: -1 becomes 23. An
    // hour of 24 becomes 0 and reads the start of the curve.
    double h = std::fmod(hour, 24.0);
    if (h < 0.0) h += 24.0;
    // Adding 1 to k, rather than subtracting from the size, avoids unsigned wrap-around on an
    // empty list. Fewer than two points give no segment, and the result is the final 1.
    for (size_t k = 0; k + 1 < s.hours.size(); ++k) {
        const auto [h0, f0] = s.hours[k];
        const auto [h1, f1] = s.hours[k + 1];
        if (h0 <= h && h <= h1) {
            // Linear between the two points: with (18, 1.0) and (20, 1.5), hour 19 gives 1.25, or
            // 1.0 when evening_boost is off. Two points at the same hour would divide by zero, so
            // the first one's factor is used.
            const double f = h1 > h0 ? f0 + (f1 - f0) * (h - h0) / (h1 - h0) : f0;
            return evening_boost ? f : std::min(f, 1.0);
        }
    }
    return 1.0;
}

double NpcPopulation::affluence_gps(double lon, double lat) {
    const State& s = affluence();
    if (s.cells.empty() || s.cell.x <= 0.0 || s.cell.y <= 0.0) return 0.0;
    // floor and not a plain cast, which would round towards zero and merge the cells on both sides
    // of the origin. With a side of 0.0013, an offset of 0.0030 lands in cell 2 and -0.0010 in
    // cell -1.
    const double fi = std::floor((lon - s.origin.x) / s.cell.x);
    const double fj = std::floor((lat - s.origin.y) / s.cell.y);
    // Cells are keyed by 32-bit indices: a point past them lies in no cell (NaN too).
    constexpr double MOST = 2147483647.0;
    if (!(std::abs(fi) <= MOST && std::abs(fj) <= MOST)) return 0.0;
    const auto it = s.cells.find(cell_key(static_cast<int64_t>(fi), static_cast<int64_t>(fj)));
    return it == s.cells.end() ? 0.0 : it->second;
}

// Averages a 3 by 3 pattern, which softens the steps between cells. A sample without a cell counts
// as 0 and still weighs in the division: one sample at 0.9 among eight empty ones gives 0.1.
double NpcPopulation::affluence_at(glm::vec3 world) {
    const glm::dvec2 g = TerrainManager::world_to_gps({world.x, world.z});
    double sum = 0.0;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) sum += affluence_gps(g.x + i * SAMPLE_LON, g.y + j * SAMPLE_LAT);
    }
    return sum / 9.0;
}

// The floor keeps some people in places with no busyness, before the hour and rain factors apply.
// Affluence 0 gives 0.15, 1 gives 1, and 0.5 gives about 0.15 + 0.85 × 0.406 = 0.495. The result
// can exceed 1 when the hour factor does.
double NpcPopulation::density(double affluence, double hour, bool raining) {
    const double a = std::clamp(affluence, 0.0, 1.0);
    double d = (DENSITY_FLOOR + (1.0 - DENSITY_FLOOR) * std::pow(a, DENSITY_EXPONENT)) * hour_factor(hour);
    if (raining) d *= population().rain_density;
    return d;
}

int NpcPopulation::target_count(double affluence, double hour, bool raining, int max_npcs) {
    // Handled first, because the rest returns at least 1.
    if (max_npcs < 1) return 0;
    // Clamped before the cast: a damaged factor may make any product (NaN included).
    const double want = std::round(max_npcs * density(affluence, hour, raining));
    // The negated test also catches NaN, which becomes 1.
    if (!(want >= 1.0)) return 1;
    // Compared as doubles before converting, since casting a double too large for int is
    // undefined. With 20 at most and a density of 0.495, want is 10.
    return want >= static_cast<double>(max_npcs) ? max_npcs : static_cast<int>(want);
}

std::optional<glm::dvec2> NpcPopulation::nearest_shop(glm::vec3 world, double radius) {
    const State& s = placed();
    std::optional<glm::dvec2> best;
    // Starting from the squared radius makes one comparison serve both the limit and the best so
    // far, with no square root. At equal distance the shop listed first is kept.
    double best_d2 = radius * radius;
    for (const glm::dvec2& p : s.shops) {
        const double dx = p.x - world.x;
        const double dz = p.y - world.z;
        const double d2 = dx * dx + dz * dz;
        if (d2 < best_d2) {
            best_d2 = d2;
            best = p;
        }
    }
    return best;
}

double NpcPopulation::shop_radius() { return population().shop_radius; }

// The result is a relative weight, not a probability. A district absent from the table counts as
// 1, so a profile must list a district with weight 0 to stay out of it.
double NpcPopulation::profile_weight(const PopulationProfile& p, std::string_view quartier_id, double hour, bool raining,
                                     bool near_shop) {
    double w = 1.0;
    for (const auto& [id, weight] : p.weights) {
        if (id == quartier_id) {
            w = weight;
            break;
        }
    }
    double hh = std::fmod(hour, 24.0);
    if (hh < 0.0) hh += 24.0;
    // A start after the end wraps over midnight: from 22 to 2 accepts 23 and 1 but not 2. Equal
    // hours give an empty span, so the profile never appears.
    const bool present = p.from <= p.to ? (p.from <= hh && hh < p.to) : (hh >= p.from || hh < p.to);
    if (!present) return 0.0;
    if (p.near_shop && !near_shop) return 0.0;
    if (raining) w *= p.rain;
    return w;
}

PedestrianProfile NpcPopulation::pick(engine::Rng& rng, std::string_view quartier_id, double hour, bool raining,
                                      bool near_shop) {
    PedestrianProfile out;
    pick_into(rng, quartier_id, hour, raining, near_shop, out);
    return out;
}

bool NpcPopulation::pick_into(engine::Rng& rng, std::string_view quartier_id, double hour, bool raining, bool near_shop,
                              PedestrianProfile& out) {
    const State& s = population();
    // Resets each field of the reused profile so that nothing from the previous pedestrian
    // remains. Both exits through it come before any draw, so the caller's generator does not
    // advance.
    const auto empty = [&out] {
        out.id.clear();
        out.scene.clear();
        out.behaviour.reset();
        out.props.clear();
        out.umbrella = false;
        out.umbrella_tint.reset();
        out.speed.reset();
        out.look.reset();
        return false;
    };
    if (s.profiles.empty()) return empty();
    // One table of weights for the run, grown to the number of profiles once.
    static std::vector<double> weights;
    const size_t n = s.profiles.size();
    weights.resize(n);
    double total = 0.0;
    for (size_t k = 0; k < n; ++k) {
        // A negative weight counts as 0; otherwise it would lower the total and distort the
        // running sum below.
        weights[k] = std::max(profile_weight(s.profiles[k], quartier_id, hour, raining, near_shop), 0.0);
        total += weights[k];
    }
    if (total <= 0.0) return empty();
    // Picks a point along the weights laid end to end. With weights 2, 0 and 1, r = 2.1 passes the
    // first (2), skips the second and stops at the third (3).
    const double r = rng.next_double() * total;
    double run = 0.0;
    // Used if the running sum never exceeds r. The loop after the search then steps back over zero
    // weights, and a positive total guarantees that it finds a profile that may appear.
    size_t chosen = n - 1;
    for (size_t k = 0; k < n; ++k) {
        run += weights[k];
        if (weights[k] > 0.0 && run > r) {
            chosen = k;
            break;
        }
    }
    while (weights[chosen] <= 0.0 && chosen > 0) --chosen;
    make_into(rng, s.profiles[chosen], raining, out);
    return true;
}

PedestrianProfile NpcPopulation::make(engine::Rng& rng, const PopulationProfile& p, bool raining) {
    PedestrianProfile out;
    make_into(rng, p, raining, out);
    return out;
}

// The order of the draws is part of the result: adding, removing or moving one changes the
// pedestrians a given seed produces. Fields are overwritten in place so that the strings and the
// prop list keep their storage.
void NpcPopulation::make_into(engine::Rng& rng, const PopulationProfile& p, bool raining, PedestrianProfile& out) {
    const State& s = population();
    out.id.assign(p.id);
    out.props.clear();
    out.umbrella = false;
    out.look.reset();
    // 1. the scene
    out.scene.assign(p.scenes.empty()
                         ? p.scene
                         : p.scenes[static_cast<size_t>(rng.range_int(0, static_cast<int64_t>(p.scenes.size()) - 1))]);
    // 2. the behaviour
    const double roll = rng.next_double();
    // Behaviours are tried cumulatively against a single roll, and what they leave short of 1 goes
    // to "marche". With chien 0.2 and telephone 0.3, a roll of 0.4 gives telephone. A rain factor
    // of 0.5 on telephone brings the sum to 0.35, and the same roll gives "marche".
    double run = 0.0;
    std::string_view behaviour = "marche";
    for (const auto& [name, probability] : p.behaviours) {
        double f = 1.0;
        if (raining) {
            for (const auto& [rname, factor] : s.rain_behaviours) {
                if (rname == name) f = factor;
            }
        }
        run += probability * f;
        if (run > roll) {
            behaviour = name;
            break;
        }
    }
    // 3. the accessories, each drawn on its own
    for (const auto& [prop, probability] : p.accessories) {
        // The colour is drawn only for an accessory that is kept, so the number of draws depends
        // on the outcome.
        if (rng.next_double() < probability) out.props.emplace_back(prop, tint(rng, prop));
    }
    // 4. what the behaviour carries
    const auto add = [&out](std::string_view name, glm::vec4 colour) { out.props.emplace_back(std::string(name), colour); };
    // Removes an accessory after its draws were made, so dropping it does not shift the draws that
    // follow.
    const auto drop = [&out](std::string_view name) {
        std::erase_if(out.props, [name](const auto& e) { return e.first == name; });
    };
    const glm::vec4 white(1.0f);
    if (behaviour == "telephone") {
        add("telephone", white);
    } else if (behaviour == "poussette") {
        add("poussette", tint(rng, "poussette"));
        drop("cabas");
    } else if (behaviour == "caddie") {
        add("caddie", white);
        drop("cabas");
    } else if (behaviour == "chien") {
        add("chien", tint(rng, "chien"));
        add("laisse", tint(rng, "laisse"));
    }
    // 5. the umbrella, unless the right hand is taken; 6. its colour, always drawn
    if (!in(RIGHT_HAND_BUSY, behaviour)) out.umbrella = rng.next_double() < s.umbrella_share;
    out.umbrella_tint = tint(rng, "parapluie");
    // Assigning into an existing string reuses its buffer; a new one is built only when the
    // optional is empty.
    if (out.behaviour) {
        out.behaviour->assign(behaviour);
    } else {
        out.behaviour.emplace(behaviour);
    }
    out.speed = p.speed;
}

// Makes exactly one range_int call whether or not the prop has colours, so each call consumes the
// same kind of draw. The upper bound passed is the last index.
glm::vec4 NpcPopulation::tint(engine::Rng& rng, std::string_view prop) {
    const State& s = population();
    for (const auto& [name, colours] : s.tints) {
        if (name == prop) return colours[static_cast<size_t>(rng.range_int(0, static_cast<int64_t>(colours.size()) - 1))];
    }
    // The built-in list ["#ffffff"]: one entry, drawn all the same.
    (void)rng.range_int(0, 0);
    return glm::vec4(1.0f);
}

// Applies the same rule as make_into, a non-empty list replacing the single scene, so it names the
// scenes a pedestrian can be given.
std::vector<std::string> NpcPopulation::scene_paths() {
    std::vector<std::string> out;
    const auto add = [&out](const std::string& path) {
        if (!path.empty() && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    };
    for (const PopulationProfile& p : population().profiles) {
        if (p.scenes.empty()) {
            add(p.scene);
        } else {
            for (const std::string& path : p.scenes) add(path);
        }
    }
    return out;
}

std::optional<glm::vec4> NpcPopulation::parse_colour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    glm::vec4 out(1.0f);
    for (int k = 0; k < 3; ++k) {
        const int hi = digit(text[1 + 2 * k]);
        const int lo = digit(text[2 + 2 * k]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Two hex digits make 0 to 255, scaled to 0 to 1: "#ff8000" gives 1.0, about 0.502 and 0,
        // with alpha left at 1.
        out[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return out;
}

// References obtained earlier from quartier_at() or into profiles() must not be used afterwards,
// as their elements are destroyed. evening_boost lives outside State, so it is restored
// separately.
void NpcPopulation::clear() {
    state() = State{};
    evening_boost = true;
}

}  // namespace game
