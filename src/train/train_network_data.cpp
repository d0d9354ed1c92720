// The train network file and the worker's computation: services, stations, routes with their
// ends and hidden stretches, level crossing entries, the routes' junction analysis and the
// track meshes' arrays; and the timetable's arithmetic.

#include "src/train/train_network.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/hashing.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "src/bus/bus_schedule.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tram_line.h"
#include "src/train/train_vehicle.h"

namespace game {

using engine::io::Json;
using engine::geom::Rect2;

namespace {

// Both uses of this limit are strict: a record needs a track nearer than 4.0 to become a crossing
// at all, and a route must pass nearer than 4.0 to have the crossing in its RouteInfo.
constexpr double CROSSING_REACH = 4.0;  // m from a track or route to a crossing of the file

// x is longitude and y latitude, so west 7.0 with width 0.5 gives max.x 7.5. A width or height of
// zero or less gives the default Rect2 rather than a reversed box.
Rect2 gps_box(const GpsRect& g) {
    Rect2 r;
    if (g.width <= 0.0 || g.height <= 0.0) return r;
    r.min = {g.west, g.south};
    r.max = {g.west + g.width, g.south + g.height};
    return r;
}

// A missing key and a value of another type both come back as an empty string, so a caller cannot
// tell the two apart.
std::string text_of(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Drops the height: world x and z become the x and y of the 2D points that horizontal distances
// are measured with.
glm::dvec2 flat(const glm::vec3& p) { return {p.x, p.z}; }

// Why a list of runs ({"from", "to", ...}) cannot be read, "" when it can.
std::string runs_problem(const Json& record, const char* key) {
    // The list is optional, so a missing key is no problem; only a list that is there gets
    // checked.
    const auto it = record.find(key);
    if (it == record.end()) return {};
    if (!it->is_array()) return engine::format("\"%s\" n'est pas une liste", key);
    for (const Json& run : *it) {
        if (!run.is_object()) return engine::format("\"%s\" : élément qui n'est pas un objet", key);
        // Both ends are required and must be whole numbers in the JSON: 3 passes, 3.0 and "3" do
        // not.
        for (const char* end : {"from", "to"}) {
            const auto v = run.find(end);
            if (v == run.end() || !v->is_number_integer()) return engine::format("\"%s\" : \"%s\" n'est pas un entier", key, end);
        }
        // "kind" and "layer" may be absent; only a value of the wrong type refuses the record.
        const auto kind = run.find("kind");
        if (kind != run.end() && !kind->is_string()) return engine::format("\"%s\" : \"kind\" n'est pas un texte", key);
        const auto layer = run.find("layer");
        if (layer != run.end() && !layer->is_number()) return engine::format("\"%s\" : \"layer\" n'est pas un nombre", key);
    }
    return {};
}

// Removes the elements of data[key] that `problem` refuses, each with its warning.
void drop_unreadable(Json& data, const char* key, const char* what, std::string (*problem)(const Json&)) {
    // Accepted records are moved, in file order, into a new list that then replaces the old one. A
    // missing key or a value that is not a list leaves the data untouched.
    const auto list = data.find(key);
    if (list == data.end() || !list->is_array()) return;
    Json kept = Json::array();
    for (size_t i = 0; i < list->size(); ++i) {
        Json& record = (*list)[i];
        // The test has to come before the move, which leaves the old element without its content.
        const std::string why = problem(record);
        if (why.empty()) {
            kept.push_back(std::move(record));
        } else {
            // The number in the warning is the position in the list as read, not in the list of
            // kept records.
            engine::log::warning(TrainNetwork::CLASS, engine::format("%s %d illisible (%s) dans %s", what, static_cast<int>(i), why.c_str(),
                                                                     TrainNetwork::DATA_FILE));
        }
    }
    *list = std::move(kept);
}

// The route's stop records as world points, in record order.
std::vector<std::pair<std::string, glm::dvec2>> stop_points(const Json& record) {
    // A stop without numeric coordinates is skipped, so a position in this result need not be the
    // stop's index in the record.
    std::vector<std::pair<std::string, glm::dvec2>> out;
    const auto stops = record.find("stops");
    if (stops == record.end() || !stops->is_array()) return out;
    for (const Json& s : *stops) {
        if (!s.is_object()) continue;
        const auto lon = s.find("lon");
        const auto lat = s.find("lat");
        if (lon == s.end() || lat == s.end() || !lon->is_number() || !lat->is_number()) continue;
        out.emplace_back(text_of(s, "name"), TerrainManager::gps_to_world(lon->get<double>(), lat->get<double>()));
    }
    return out;
}

// The nearest point of `line` to p: (distance along, horizontal distance).
std::pair<double, double> nearest_on(const TramLine& line, glm::dvec2 p) {
    // The search runs from 0 to the full length, so no part of the line is left out.
    return line.closest_between(p, 0.0, line.length());
}

}  // namespace

// Worked out from `train` at each call, so it follows a change of that field.
std::string_view TrainService::kind() const { return TrainVehicle::kind_of(train); }

// An argument has to equal OFF_ARG in full; one that merely contains it does not count.
bool TrainNetwork::disabled_by_args(std::span<const std::string> args) {
    return std::find(args.begin(), args.end(), OFF_ARG) != args.end();
}

// --- reading the records

std::string TrainNetwork::track_problem(const Json& record) {
    // Gives the first reason found, or an empty string for a readable record. Tracks and routes
    // share this test. "points" is required but may be empty or short: the minimum length of a
    // route is checked in build_routes(), once the line has been cut.
    if (!record.is_object()) return "ce n'est pas un objet";
    const auto points = record.find("points");
    if (points == record.end() || !points->is_array()) return "\"points\" n'est pas une liste";
    for (const Json& p : *points) {
        // Values after the first two are not looked at, so [5.0, 45.0, 200.0] passes as well as
        // [5.0, 45.0].
        if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) return "\"points\" : point qui n'est pas [lon, lat]";
    }
    for (const char* key : {"structures", "layers", "electrified"}) {
        if (std::string why = runs_problem(record, key); !why.empty()) return why;
    }
    // These texts may be absent, but a null is refused, since it is there and is not a string.
    for (const char* key : {"service", "ref", "name", "colour"}) {
        const auto v = record.find(key);
        if (v != record.end() && !v->is_string()) return engine::format("\"%s\" n'est pas un texte", key);
    }
    const auto stops = record.find("stops");
    if (stops != record.end()) {
        if (!stops->is_array()) return "\"stops\" n'est pas une liste";
        for (const Json& s : *stops) {
            // value() with a null default makes a missing coordinate fail the same number test as
            // a wrong one. is_object() has to come first, because value() throws on anything but
            // an object.
            if (!s.is_object() || !s.value("lon", Json()).is_number() || !s.value("lat", Json()).is_number()) {
                return "\"stops\" : arrêt sans \"lon\" et \"lat\"";
            }
        }
    }
    return {};
}

// read_services() applies this test again before its typed reads, so get<double>() and get<bool>()
// there cannot meet a wrong type. A field added to that reader needs its check here.
std::string TrainNetwork::service_problem(const Json& record) {
    if (!record.is_object()) return "ce n'est pas un objet";
    for (const char* key : {"name", "ref", "train"}) {
        const auto v = record.find(key);
        if (v != record.end() && !v->is_string()) return engine::format("\"%s\" n'est pas un texte", key);
    }
    const auto relations = record.find("relations");
    if (relations != record.end()) {
        if (!relations->is_array()) return "\"relations\" n'est pas une liste";
        for (const Json& r : *relations) {
            // An identifier may be written 1234 or "1234"; read_services() turns both into the
            // same text.
            if (!r.is_string() && !r.is_number()) return "\"relations\" : élément qui n'est ni un texte ni un nombre";
        }
    }
    const auto per_hour = record.find("per_hour");
    if (per_hour != record.end()) {
        if (!per_hour->is_object()) return "\"per_hour\" n'est pas un objet";
        for (const auto& [band, value] : per_hour->items()) {
            if (!value.is_number()) return engine::format("\"per_hour\" : \"%s\" n'est pas un nombre", band.c_str());
        }
    }
    const auto stops = record.find("stops");
    if (stops != record.end() && !stops->is_boolean()) return "\"stops\" n'est ni vrai ni faux";
    return {};
}

std::vector<TrainService> TrainNetwork::read_services(const Json& data) {
    std::vector<TrainService> out;
    const auto list = data.find("services");
    if (list == data.end() || !list->is_array()) return out;
    for (const Json& record : *list) {
        // Skips without a warning: in compute(), drop_unreadable() has already reported and
        // removed such records.
        if (!service_problem(record).empty()) continue;
        TrainService s;
        s.name = text_of(record, "name");
        s.ref = text_of(record, "ref");
        s.train = text_of(record, "train");
        if (const auto rel = record.find("relations"); rel != record.end()) {
            // dump() writes the number 1234 as the text 1234, the same as the string "1234" gives.
            // build_routes() converts the routes' "relation" in the same way, and the two must
            // stay alike or the lookup finds nothing.
            for (const Json& r : *rel) s.relations.push_back(r.is_string() ? r.get<std::string>() : r.dump());
        }
        if (const auto ph = record.find("per_hour"); ph != record.end()) {
            for (const auto& [band, value] : ph->items()) s.per_hour[band] = value.get<double>();
        }
        // Without the key, the field keeps the default that TrainService gives it.
        if (const auto st = record.find("stops"); st != record.end()) s.stops = st->get<bool>();
        out.push_back(std::move(s));
    }
    return out;
}

// compute() does not filter the stations record by record, so the checks are made here; one
// without numeric coordinates is left out with no warning.
std::vector<TrainStation> TrainNetwork::read_stations(const Json& data) {
    std::vector<TrainStation> out;
    const auto list = data.find("stations");
    if (list == data.end() || !list->is_array()) return out;
    for (const Json& record : *list) {
        if (!record.is_object()) continue;
        const Json lon = record.value("lon", Json());
        const Json lat = record.value("lat", Json());
        if (!lon.is_number() || !lat.is_number()) continue;
        TrainStation s;
        s.name = text_of(record, "name");
        s.lon = lon.get<double>();
        s.lat = lat.get<double>();
        // The world position is kept beside the degrees because correspondences() measures its
        // distance to the tram stops.
        s.pos = TerrainManager::gps_to_world(s.lon, s.lat);
        out.push_back(std::move(s));
    }
    return out;
}

// --- the worker's task

void TrainNetwork::compute(TrainComputation& out, const GpsRect& area, const Json* source) {
    const int64_t start = engine::os::Clock::now_usec();
    Json data;
    // A source object given by the caller takes the place of the file. It is copied, since the
    // filters below move records out of `data` and the source is const.
    if (source && source->is_object()) {
        data = *source;
    } else if (const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(DATA_FILE)) {
        if (std::optional<Json> read = engine::io::read_json(*path, CLASS)) {
            data = std::move(*read);
            // Read, but of the wrong form: said once, naming the file, and no train.
            if (!data.is_object()) {
                engine::log::warning(CLASS, engine::format("%s illisible (pas un objet JSON)", path->string().c_str()));
            } else {
                for (const char* key : {"tracks", "routes", "services", "stations", "level_crossings", "platforms"}) {
                    // A key whose value is not a list is erased, so the later readers see it as
                    // missing.
                    const auto list = data.find(key);
                    if (list == data.end() || list->is_array()) continue;
                    engine::log::warning(CLASS, engine::format("%s : \"%s\" n'est pas une liste, ignoré", path->string().c_str(), key));
                    data.erase(list);
                }
            }
        }
    } else {
        engine::log::warning(CLASS, engine::format("%s introuvable : pas de train", DATA_FILE));
    }
    // After a failed read or a file of the wrong form, an empty object lets the remaining steps
    // run as usual, and the readers below return empty lists.
    if (!data.is_object()) data = Json::object();
    // The filters run before any reader, so a bad record costs only itself and not the rest of its
    // list.
    drop_unreadable(data, "tracks", "voie", &track_problem);
    drop_unreadable(data, "routes", "trajet", &track_problem);
    drop_unreadable(data, "services", "service", &service_problem);

    // The steps below share this rectangle. When it is empty, build_routes() does not clip its
    // lines and level_crossings() accepts records at any position.
    const Rect2 world = TramLine::world_area(gps_box(area));
    out.tracks = TrainTracks::build_tracks(data, world);
    out.services = read_services(data);
    out.stations = read_stations(data);
    // The order matters: the services' relations decide which route records are built, and the
    // level crossings are then measured against both the finished routes and the tracks.
    BuiltRoutes built = build_routes(data, out.services, world);
    out.routes = std::move(built.routes);
    out.route_info = std::move(built.info);
    out.crossings = level_crossings(data, out.routes, out.route_info, out.tracks, world);
    out.traffic = make_traffic();
    // The cache name has to be in place before analyze() runs, as are the limits that
    // make_traffic() sets.
    if (out.cache) out.traffic->cache_name = CACHE_NAME;
    out.traffic->analyze({out.routes.begin(), out.routes.end()});
    // These arrays last only until the end of this function: cut_cells() copies or cuts into `out`
    // what the setup needs later.
    const TrackMeshArrays arrays = TrainTracks::track_arrays(out.tracks, data);
    cut_cells(out, arrays);
    out.usec = engine::os::Clock::now_usec() - start;
}

// The limits hold for the traffic as a whole, not for one route or kind of train: the conflict
// distance is WIDTH_TRAIN plus a margin of 0.3, and the length is MAX_LENGTH.
std::unique_ptr<TramTraffic> TrainNetwork::make_traffic() {
    auto traffic = std::make_unique<TramTraffic>();
    traffic->conflict_distance = TrainVehicle::WIDTH_TRAIN + 0.3;
    traffic->vehicle_length = TrainVehicle::MAX_LENGTH;
    traffic->step = 2.0;
    traffic->zone_pad = 4.0;
    return traffic;
}

// Indexes the route records by relation, then goes through the services and their relations in
// order, building a line the first time a shape is met and adding the service's index to it.
// `routes` and `info` grow together, so an index means the same route in both. A relation without
// a record, or whose line ends up too short, adds nothing.
TrainNetwork::BuiltRoutes TrainNetwork::build_routes(const Json& data, std::span<const TrainService> services,
                                                     const Rect2& world) {
    BuiltRoutes out;
    const auto records = data.find("routes");
    if (records == data.end() || !records->is_array()) return out;
    const Rect2 keep = TrainTracks::keep_area(world);
    std::map<std::string, const Json*> by_relation;
    for (const Json& record : *records) {
        if (!record.is_object()) continue;
        const auto rel = record.find("relation");
        if (rel == record.end()) continue;
        // emplace() keeps the first record when two have the same relation.
        by_relation.emplace(rel->is_string() ? rel->get<std::string>() : rel->dump(), &record);
    }
    std::map<std::string, int> by_shape;
    for (size_t si = 0; si < services.size(); ++si) {
        for (const std::string& relation : services[si].relations) {
            const auto found = by_relation.find(relation);
            if (found == by_relation.end()) continue;
            const Json& record = *found->second;
            // Relations with identical points share one route: if services 0 and 1 name two such
            // relations, there is one line, with services {0, 1}. Only the first record is used in
            // full; the second one's stops and structures are not read.
            const std::string shape = engine::io::md5_hex(record.value("points", Json::array()).dump());
            int index = -1;
            if (const auto known = by_shape.find(shape); known != by_shape.end()) {
                index = known->second;
            } else {
                const Json cut = TrainTracks::cut(record, keep, EXCURSION);
                if (!cut.contains("points")) continue;
                std::shared_ptr<TramLine> line = TramLine::from_dict(cut, Json(), 0.0f, TrainNetwork::DATA_FILE);
                if (!line) continue;
                if (!world.is_empty()) {
                    // clipped() can hand back the line itself. A different result is const, while
                    // the steps below change the points, so it is copied first.
                    const std::shared_ptr<const TramLine> clipped = line->clipped(world, EXCURSION);
                    if (clipped.get() != line.get()) line = std::make_shared<TramLine>(*clipped);
                }
                // The size test also covers front() and back() below. A shape refused here is not
                // put in by_shape, so another relation with the same points is cut and measured
                // again.
                if (line->points.size() < 2 || line->length() < MIN_ROUTE) continue;
                RouteInfo info;
                const std::vector<glm::dvec2> src = TrainTracks::to_world(cut["points"]);
                // The runs and the points both come from the cut record, so that they belong
                // together; the runs of the uncut record could not be used with `src`.
                if (const auto st = cut.find("structures"); st != cut.end()) info.tunnels = TrainTracks::spans(*line, src, *st, "tunnel");
                // The order counts. Only the tunnels proper are given to lift_to_ground(); the
                // stretches outside the world join the list afterwards. RAIL_TOP goes on last, and
                // stop_end() takes it off again before comparing with the ground.
                TrainTracks::lift_to_ground(*line, info.tunnels);
                for (const DistanceSpan& s : TrainTracks::outside_spans(*line, world)) info.tunnels.push_back(s);
                for (glm::vec3& p : line->points) p.y += static_cast<float>(TrainTracks::RAIL_TOP);
                const glm::dvec2 first = flat(line->points.front());
                const glm::dvec2 last = flat(line->points.back());
                // The first named stop in reach of the line's start gives the origin, while for
                // the terminus a later match replaces an earlier one. A stop with the origin's
                // name cannot be the terminus. The ends are those of the clipped line, so a route
                // cut at the edge of the world can have neither.
                for (const auto& [name, at] : stop_points(record)) {
                    if (info.origin.empty() && glm::distance(at, first) < STATION_REACH) {
                        info.origin = name;
                    } else if (glm::distance(at, last) < STATION_REACH && name != info.origin) {
                        info.terminus = name;
                    }
                }
                // Has to come after the names, the hidden stretches and the raised heights are
                // set, since stop_end() reads all three.
                info.end = stop_end(*line, info);
                index = static_cast<int>(out.routes.size());
                by_shape.emplace(shape, index);
                out.routes.push_back(std::move(line));
                out.info.push_back(std::move(info));
            }
            // Reached for a new route and for a known shape alike.
            out.info[static_cast<size_t>(index)].services.push_back(static_cast<int>(si));
        }
    }
    return out;
}

// A route with a terminus ends at its full length. Otherwise the line is walked backwards until
// STOP_GROUND of unbroken open track close to the ground is found, and the far end of that stretch
// is returned. Without such a stretch, the result is the full length again.
double TrainNetwork::stop_end(const TramLine& line, const RouteInfo& info) {
    const double length = line.length();
    if (!info.terminus.empty()) return length;
    const size_t n = line.points.size();
    if (n < 2) return length;
    // The route's points stand at rail top, so RAIL_TOP is taken off before the comparison. Only
    // the height above the ground is limited.
    const auto near_ground = [&](size_t i) {
        const glm::vec3& p = line.points[i];
        const double ground = TerrainMesher::height_at(glm::dvec2(p.x, p.z));
        return p.y - TrainTracks::RAIL_TOP - ground < STOP_GROUND_GAP;
    };
    double sum = 0.0;
    // The point at the far end of the current run; `sum` is the length of the run from there back
    // to point s.
    size_t run_end = n - 1;
    // The decrement in the test makes the first s equal to n - 2 and the last 0, without the
    // unsigned index wrapping round.
    for (size_t s = n - 1; s-- > 0;) {
        // Segment s joins points s and s + 1, so both ends are tested. A segment with no entry in
        // `structures` counts as ground.
        const bool ground = s >= line.structures.size() || line.structures[s] == TramLine::GROUND;
        const bool good = ground && !TrainTracks::in_spans(line.distances[s], info.tunnels) &&
                          !TrainTracks::in_spans(line.distances[s + 1], info.tunnels) && near_ground(s) && near_ground(s + 1);
        if (!good) {
            // A bad segment starts a new run at its near point. With distances 0, 100, 200, 300
            // and a last segment that is not GROUND, run_end becomes 2; if STOP_GROUND were 150,
            // the next two segments would add up to 200 and the result would be distances[2], 200.
            sum = 0.0;
            run_end = s;
            continue;
        }
        sum += line.distances[s + 1] - line.distances[s];
        if (sum >= STOP_GROUND) return line.distances[run_end];
    }
    return length;
}

// The nearest track gives each crossing its height and direction, and each route in reach stores
// its distance along to it. The keys of RouteInfo::crossings are positions in the returned list,
// so reordering or removing entries later would make them point at the wrong crossing.
LevelCrossings TrainNetwork::level_crossings(const Json& data, std::span<const std::shared_ptr<TramLine>> routes,
                                             std::span<RouteInfo> info, std::span<const TrainTrack> tracks, const Rect2& world) {
    LevelCrossings out;
    const auto list = data.find("level_crossings");
    if (list == data.end() || !list->is_array()) return out;
    for (const Json& record : *list) {
        if (!record.is_object()) continue;
        const Json lon = record.value("lon", Json());
        const Json lat = record.value("lat", Json());
        if (!lon.is_number() || !lat.is_number()) continue;
        const glm::dvec2 p = TerrainManager::gps_to_world(lon.get<double>(), lat.get<double>());
        if (!world.is_empty() && !world.contains(p)) continue;
        const TramLine* best = nullptr;
        // Starting from the limit lets one comparison test both reach and nearness. When two
        // tracks are equally near, the earlier one stays.
        double best_gap = CROSSING_REACH;
        double at = 0.0;
        for (const TrainTrack& track : tracks) {
            if (!track.line || track.line->points.size() < 2) continue;
            const auto [d, gap] = nearest_on(*track.line, p);
            if (gap < best_gap) {
                best = track.line.get();
                best_gap = gap;
                at = d;
            }
        }
        if (!best) continue;
        auto entry = std::make_shared<LevelCrossingEntry>();
        entry->pos = p;
        // The height comes from the track's line with RAIL_TOP added, not from a route, whose
        // points build_routes() has already raised.
        entry->y = best->position_at(at).y + TrainTracks::RAIL_TOP;
        const glm::dvec3 dir = best->direction_at(at);
        const glm::dvec2 horizontal(dir.x, dir.z);
        // Scaled to length 1 in the horizontal plane. A direction with almost no horizontal part
        // would mean dividing by nearly zero, so the x axis is used instead.
        entry->dir = glm::length(horizontal) > 1e-9 ? horizontal / glm::length(horizontal) : glm::dvec2(1.0, 0.0);
        entry->barrier = text_of(record, "barrier");
        const int index = static_cast<int>(out.size());
        // routes[r] and info[r] describe the same route, and the routes must not be null. One
        // distance is stored per route and crossing, that of the nearest point.
        for (size_t r = 0; r < routes.size() && r < info.size(); ++r) {
            const auto [d, gap] = nearest_on(*routes[r], p);
            if (gap < CROSSING_REACH) info[r].crossings[index] = d;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// --- the timetable

double TrainNetwork::per_hour(const TrainService& service, double hour) {
    std::string_view band = BusSchedule::band(hour);
    // An hour for which the bus schedule names no band counts as night. A band missing from the
    // service, or a negative figure, gives 0 trains per hour.
    if (band.empty()) band = "nuit";
    const auto it = service.per_hour.find(std::string(band));
    return it == service.per_hour.end() ? 0.0 : std::max(it->second, 0.0);
}

double TrainNetwork::interval(const TrainService& service, double hour) {
    // In seconds: 4 trains an hour give 900. A service with none in this band gets infinity
    // instead of a division by zero.
    const double n = per_hour(service, hour);
    return n > 0.0 ? 3600.0 / n : std::numeric_limits<double>::infinity();
}

// Length at cruising speed plus a cost per stop. Braking from speed v at rate b takes v / b
// seconds over a distance that cruising covers in half that time, so v / (2b) is lost, and
// likewise when pulling away. With v 20, both rates 1 and a dwell of 30, a stop costs 30 + 10 + 10
// = 50 s; 20 km with 3 stops take 1150 s.
double TrainNetwork::run_time(const TramLine& route, std::string_view kind) {
    const TramMotionSettings m = TrainVehicle::motion_of(kind);
    const double per_stop = m.dwell_time + m.cruise_speed / (2.0 * m.acceleration) + m.cruise_speed / (2.0 * m.deceleration);
    return route.length() / m.cruise_speed + static_cast<double>(route.stops.size()) * per_stop;
}

// Services sharing a route get different keys when their name or train differs; if all three texts
// match, the key is the same.
std::string TrainNetwork::_key(const TramLine& route, const TrainService& service) {
    return engine::format("%s|%s|%s", route.relation.c_str(), service.name.c_str(), service.train.c_str());
}

}  // namespace game
