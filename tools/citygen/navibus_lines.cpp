#include "tools/citygen/navibus_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <string>

#include "engine/core/log.h"
#include "tools/citygen/json_points.h"

namespace citygen {

namespace {

using engine::io::Json;

constexpr double SAMPLE = 2.5;       // m between depth samples along a sailing leg
constexpr double EDGE_SEARCH = 250.0;  // m around a stop pole to find its water edge
// The pontoon lies this far off the bank, the gangway spanning the gap up to the quay.
constexpr double PONTOON_OFF_BANK = 12.0;  // m
constexpr double LANDING_INLAND = 3.0;     // m: the gangway lands this far past the quay edge
constexpr double BERTH_GAP = 0.5;          // m between the pontoon and the hull
// A boat leaves and reaches its pontoon along it, over this run, before it turns.
constexpr double ALONG_BERTH = 30.0;  // m
constexpr double GRID = 5.0;          // m, cells of the search round the banks
constexpr double GRID_MARGIN = 400.0;  // m around the two berths

// The ferry's speed between stops and near them, for the crossing time of the timetable.
constexpr double CRUISE = 5.2;          // m/s
constexpr double HARBOUR = 1.6;         // m/s
constexpr double HARBOUR_REACH = 80.0;  // m: the slowing reach, taken at harbour speed

Vec2 unit_or(Vec2 v, Vec2 fallback) { return v.length() > 1e-9 ? v.normalized() : fallback; }

struct Pontoon {
    Vec2 pole, edge, centre, out, axis, berth, landing;
};

// The nearest water to the pole, and the direction from the bank out over the water there.
bool water_edge(const WaterDepth& w, Vec2 pole, Vec2& edge, Vec2& out) {
    double best = std::numeric_limits<double>::infinity();
    const int n = static_cast<int>(EDGE_SEARCH / SAMPLE);
    for (int iz = -n; iz <= n; ++iz) {
        for (int ix = -n; ix <= n; ++ix) {
            const Vec2 p = pole + Vec2{ix * SAMPLE, iz * SAMPLE};
            const double d = (p - pole).length();
            if (d < best && w.at(p) > 0.0) {
                best = d;
                edge = p;
            }
        }
    }
    if (!std::isfinite(best)) return false;
    // Away from land: the way the distance to land grows, a little out from the edge.
    const Vec2 rough = unit_or(edge - pole, {0.0, 1.0});
    const Vec2 probe = edge + rough * 10.0;
    const auto land = [&](Vec2 p) { return w.raster().land_distance(to_lonlat(p)); };
    const Vec2 grad{land(probe + Vec2{5.0, 0.0}) - land(probe - Vec2{5.0, 0.0}), land(probe + Vec2{0.0, 5.0}) - land(probe - Vec2{0.0, 5.0})};
    out = unit_or(grad, rough);
    return true;
}

// The pontoon of a stop: off the bank, with the hull's berth beside it on deep enough water.
bool place_pontoon(const WaterDepth& w, Vec2 pole, Pontoon& p) {
    p.pole = pole;
    if (!water_edge(w, pole, p.edge, p.out)) return false;
    p.axis = p.out.left();
    for (double off = PONTOON_OFF_BANK; off < PONTOON_OFF_BANK + 60.0; off += 2.0) {
        p.centre = p.edge + p.out * (off + PONTOON_HALF_WIDTH);
        p.berth = p.centre + p.out * (PONTOON_HALF_WIDTH + BERTH_GAP + NAVIBUS_HALF_WIDTH);
        const Vec2 bow = p.berth + p.axis * NAVIBUS_HALF_LENGTH, stern = p.berth - p.axis * NAVIBUS_HALF_LENGTH;
        if (w.navigable(stern, bow) && w.at(p.centre) > 0.0) {
            // The gangway lands on the quay: from the water's edge toward the pole, a little
            // past the last wet point.
            const Vec2 in = unit_or(pole - p.edge, p.out * -1.0);
            Vec2 q = p.edge;
            for (int k = 0; k < 200 && w.at(q) > 0.0; ++k) q = q + in * 0.5;
            p.landing = q + in * LANDING_INLAND;
            return true;
        }
    }
    return false;
}

// A way over navigable water from a to b: the straight leg when it is open, else round the
// banks over a grid of cells, pulled straight between the turns.
Polyline water_path(const WaterDepth& w, Vec2 a, Vec2 b) {
    if (w.navigable(a, b)) return {a, b};
    const Rect box = bounds_of({a, b}).grown(GRID_MARGIN);
    const int nx = static_cast<int>(std::ceil((box.max_x - box.min_x) / GRID)) + 1;
    const int nz = static_cast<int>(std::ceil((box.max_z - box.min_z) / GRID)) + 1;
    const auto cell = [&](int ix, int iz) { return Vec2{box.min_x + ix * GRID, box.min_z + iz * GRID}; };
    std::vector<bool> open(static_cast<std::size_t>(nx * nz), false);
    for (int iz = 0; iz < nz; ++iz) {
        for (int ix = 0; ix < nx; ++ix) {
            const Vec2 c = cell(ix, iz);
            bool ok = true;
            for (int k = 0; k < 9 && ok; ++k) ok = w.at(c + Vec2{(k % 3 - 1) * NAVIBUS_HALF_WIDTH, (k / 3 - 1) * NAVIBUS_HALF_WIDTH}) >= NAVIBUS_DEPTH;
            open[static_cast<std::size_t>(iz * nx + ix)] = ok;
        }
    }
    const auto nearest_open = [&](Vec2 p) {
        int best = -1;
        double d = std::numeric_limits<double>::infinity();
        for (int i = 0; i < nx * nz; ++i) {
            if (!open[static_cast<std::size_t>(i)]) continue;
            const double e = (cell(i % nx, i / nx) - p).length();
            if (e < d) {
                d = e;
                best = i;
            }
        }
        return best;
    };
    const int from = nearest_open(a), to = nearest_open(b);
    if (from < 0 || to < 0) return {};
    std::vector<double> cost(open.size(), std::numeric_limits<double>::infinity());
    std::vector<int> prev(open.size(), -1);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    cost[static_cast<std::size_t>(from)] = 0.0;
    queue.push({0.0, from});
    while (!queue.empty()) {
        const auto [c, i] = queue.top();
        queue.pop();
        if (c > cost[static_cast<std::size_t>(i)]) continue;
        if (i == to) break;
        const int ix = i % nx, iz = i / nx;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int jx = ix + dx, jz = iz + dz;
                if ((dx == 0 && dz == 0) || jx < 0 || jz < 0 || jx >= nx || jz >= nz) continue;
                const int j = jz * nx + jx;
                if (!open[static_cast<std::size_t>(j)]) continue;
                const double nc = c + GRID * std::sqrt(static_cast<double>(dx * dx + dz * dz));
                if (nc < cost[static_cast<std::size_t>(j)]) {
                    cost[static_cast<std::size_t>(j)] = nc;
                    prev[static_cast<std::size_t>(j)] = i;
                    queue.push({nc, j});
                }
            }
        }
    }
    if (prev[static_cast<std::size_t>(to)] < 0 && to != from) return {};
    Polyline cells{b};
    for (int i = to; i >= 0; i = prev[static_cast<std::size_t>(i)]) cells.push_back(cell(i % nx, i / nx));
    cells.push_back(a);
    std::reverse(cells.begin(), cells.end());
    // Pulled straight: from each kept point, on to the farthest point still in open water.
    Polyline out{cells.front()};
    for (std::size_t i = 0; i + 1 < cells.size();) {
        std::size_t j = cells.size() - 1;
        while (j > i + 1 && !w.navigable(cells[i], cells[j])) --j;
        out.push_back(cells[j]);
        i = j;
    }
    return out;
}

// Departure times in minutes after midnight, from `first` to `last` every `every` minutes.
void every(std::vector<double>& out, double first, double last, double step) {
    for (double t = first; t <= last + 1e-9; t += step) {
        if (out.empty() || t > out.back() + 1e-9) out.push_back(t);
    }
}

}  // namespace

double WaterDepth::at(Vec2 p) const {
    const LonLat ll = to_lonlat(p);
    const int body = raster_.body_at(ll);
    if (body <= 0 || static_cast<std::size_t>(body) > city_.bodies.size()) return 0.0;
    const WaterBodyDef& b = city_.bodies[static_cast<std::size_t>(body) - 1];
    if (b.landmark || b.kind != "river") return 0.0;
    return std::max(0.0, b.level - terrain_.height(ll));
}

bool WaterDepth::navigable(Vec2 a, Vec2 b, double half_width) const {
    const Vec2 side = unit_or(b - a, {1.0, 0.0}).left() * half_width;
    const int steps = std::max(1, static_cast<int>(std::ceil((b - a).length() / SAMPLE)));
    for (int k = 0; k <= steps; ++k) {
        const Vec2 p = a + (b - a) * (static_cast<double>(k) / steps);
        for (const Vec2 q : {p - side, p, p + side}) {
            if (at(q) < NAVIBUS_DEPTH) return false;
        }
    }
    return true;
}

Json navibus_lines_json(const std::vector<TransitRoute>& routes, const WaterDepth& water) {
    Json stops = Json::object();
    Json list = Json::array();
    std::map<std::string, Pontoon> pontoons;
    for (const TransitRoute& route : routes) {
        if (route.mode != "ferry" || route.stops.size() < 2) continue;
        for (const TransitStop& s : route.stops) {
            if (pontoons.contains(s.name)) continue;
            Pontoon p;
            if (!place_pontoon(water, to_map(s.pos), p)) {
                engine::log::warning("CityGen", "navette fluviale : pas de ponton possible à " + s.name);
                return {};
            }
            pontoons.emplace(s.name, p);
            const auto xy = [](Vec2 v) { return Json::array({round_to(v.x, 1e-4), round_to(-v.z, 1e-4)}); };
            Json ring = Json::array();
            for (const auto& [a, o] : std::array<std::pair<double, double>, 4>{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}) {
                ring.push_back(lonlat_json(to_lonlat(p.centre + p.axis * (a * PONTOON_HALF_LENGTH) + p.out * (o * PONTOON_HALF_WIDTH))));
            }
            Json berths = Json::object();
            berths[route.ref] = {{"out", xy(p.out)}};
            Json gangway = Json::array({lonlat_json(to_lonlat(p.centre - p.out * PONTOON_HALF_WIDTH)), lonlat_json(to_lonlat(p.landing))});
            stops[s.name] = {
                {"lon", round_to(s.pos.lon, 1e-7)},
                {"lat", round_to(s.pos.lat, 1e-7)},
                {"berths", std::move(berths)},
                {"pontoon",
                 {{"ring", std::move(ring)},
                  {"box",
                   {{"center", lonlat_json(to_lonlat(p.centre))},
                    {"axis", xy(p.axis)},
                    {"half_length", PONTOON_HALF_LENGTH},
                    {"half_width", PONTOON_HALF_WIDTH}}},
                  {"shelter", true}}},
                {"access", Json::array({{{"points", std::move(gangway)}, {"bridge", true}, {"generated", true}}})},
            };
        }
        // From berth to berth: out along the first pontoon, over the water, in along the last.
        const Pontoon& a = pontoons.at(route.stops.front().name);
        const Pontoon& b = pontoons.at(route.stops.back().name);
        const Vec2 leave = a.axis * ((b.berth - a.berth).dot(a.axis) >= 0.0 ? 1.0 : -1.0);
        const Vec2 reach = b.axis * ((b.berth - a.berth).dot(b.axis) >= 0.0 ? 1.0 : -1.0);
        const Vec2 a1 = a.berth + leave * ALONG_BERTH, b1 = b.berth - reach * ALONG_BERTH;
        Polyline path{a.berth};
        const Polyline middle = water_path(water, a1, b1);
        if (middle.empty() || !water.navigable(a.berth, a1) || !water.navigable(b1, b.berth)) {
            engine::log::warning("CityGen", "navette fluviale : pas de passage en eau profonde pour la ligne " + route.ref);
            return {};
        }
        path.insert(path.end(), middle.begin(), middle.end());
        path.push_back(b.berth);
        Json points = Json::array();
        for (const Vec2& p : path) points.push_back(lonlat_json(to_lonlat(p)));
        const double length = polyline_length(path);
        Json names = Json::array();
        for (const TransitStop& s : route.stops) names.push_back(s.name);
        list.push_back({{"ref", route.ref},
                        {"service", "Navibus"},
                        {"direction", route.direction},
                        {"name", route.stops.front().name + " → " + route.stops.back().name},
                        {"colour", route.colour},
                        {"points", std::move(points)},
                        {"stops", std::move(names)},
                        {"stop_distances", Json::array({0.0, round_to(length, 0.01)})},
                        {"length", round_to(length, 0.01)}});
    }
    return Json{{"stops", std::move(stops)}, {"routes", std::move(list)}};
}

Json navibus_timetable_json(const Json& lines) {
    Json out = Json::object();
    for (const Json& route : lines.value("routes", Json::array())) {
        // Both ends send a boat at the same minutes: every 10 minutes at the rush hours and 20
        // otherwise on weekdays, every 20 minutes on Saturdays, every 30 on Sundays.
        std::vector<double> weekday, saturday, sunday;
        every(weekday, 7 * 60.0, 9 * 60.0 + 30.0, 10.0);
        every(weekday, 9 * 60.0 + 50.0, 16 * 60.0 + 30.0, 20.0);
        every(weekday, 16 * 60.0 + 40.0, 19 * 60.0, 10.0);
        every(weekday, 19 * 60.0 + 20.0, 21 * 60.0, 20.0);
        every(saturday, 7 * 60.0 + 30.0, 21 * 60.0, 20.0);
        every(sunday, 9 * 60.0, 21 * 60.0, 30.0);
        // The crossing at cruise speed, slowed to harbour speed near each end, rounded up.
        const double length = route.value("length", 0.0);
        const double leg = std::ceil((std::max(0.0, length - 2.0 * HARBOUR_REACH) / CRUISE + 2.0 * HARBOUR_REACH / HARBOUR) / 60.0);
        Json days = Json::object();
        for (const auto& [day, list] : std::array<std::pair<const char*, const std::vector<double>*>, 3>{
                 {{"weekday", &weekday}, {"saturday", &saturday}, {"sunday", &sunday}}}) {
            days[day] = {{"departures", *list}, {"legs_min", Json::array({leg})}, {"dwell_min", Json::array()}};
        }
        out[route.value("ref", "")]["patterns"].push_back({{"stops", route["stops"]}, {"days", std::move(days)}});
    }
    return Json{{"lines", std::move(out)}, {"ticket_eur", 1.6}};
}

bool write_navibus(const CityModel& city, const WaterRaster& raster, const Terrain& terrain, const std::filesystem::path& data_dir) {
    const std::optional<std::vector<TransitRoute>> routes = read_transit_routes();
    if (!routes) return false;
    const WaterDepth water(city, raster, terrain);
    const Json lines = navibus_lines_json(*routes, water);
    if (lines.is_null()) return false;
    return engine::io::write_json(data_dir / NAVIBUS_LINES_FILE, lines, "CityGen") &&
           engine::io::write_json(data_dir / NAVIBUS_TIMETABLE_FILE, navibus_timetable_json(lines), "CityGen");
}

}  // namespace citygen
