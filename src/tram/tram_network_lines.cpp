// The tram network's class-level services: the play area, the lines of the tram line file and
// their speeds, run times, and the near-track index.

#include <cmath>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "src/npc/npc_keep_clear.h"
#include "src/systems/tram_profiles.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_speed.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

constexpr double INDEX_STEP = 8.0;  // m between the samples that file a segment in its cells

using Segment = std::pair<glm::dvec2, glm::dvec2>;

// Masking cz to its low 32 bits keeps the sign bits of a negative value out of the half that holds
// cx: cx 1 and cz -1 give 0x00000001ffffffff. Keys stay distinct as long as both cell numbers fit
// in 32 bits.
int64_t cell_key(int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xffffffff); }

// One index serves the whole process and is created on first use. Access takes no lock, so a
// caller must not rebuild it while another thread queries it.
std::unordered_map<int64_t, std::vector<Segment>>& track_index() {
    static std::unordered_map<int64_t, std::vector<Segment>> index;
    return index;
}

// Floor rather than a plain cast, which rounds towards zero and would merge the cells on both
// sides of the origin: a coordinate just below 0 belongs to cell -1.
int64_t cell_of(double v) { return static_cast<int64_t>(std::floor(v / TramNetwork::STOP_CELL)); }

// The record's "relation" as the stored profiles name it.
std::string relation_text(const engine::io::Json& record) {
    // The integer 12 and the string "12" give the same key, so a record matches its stored profile
    // whichever way the relation is written. A missing value or another type gives empty text.
    const auto it = record.find("relation");
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (it->is_number()) return it->dump();
    return {};
}

engine::geom::Rect2 gps_box(const GpsRect& g) {
    engine::geom::Rect2 r;
    // A box without a positive width and height stays the default rectangle.
    if (g.width <= 0.0 || g.height <= 0.0) return r;
    r.min = {g.west, g.south};
    r.max = {g.west + g.width, g.south + g.height};
    return r;
}

}  // namespace

// --- play area

TramMapWindow TramMapWindow::of(const engine::map::MapStreamer* map) {
    TramMapWindow w;
    if (!map) return w;
    w.present = true;
    w.following = map->settings().following;
    // An empty window rectangle leaves w.window unset, which lets map_area fall through to the
    // centre and radius.
    if (const engine::map::TileRect r = map->window_rect(); !r.empty()) w.window = TileRect{r.x, r.y, r.width, r.height};
    w.radius = map->settings().half_size;
    w.centre = map->centre_tile();
    return w;
}

// The first source that applies wins: the play zone while the map follows, then the fixed window,
// then the square of tiles around the centre. With none of them the area is empty.
GpsRect TramNetwork::map_area(const TramMapWindow& map) {
    if (!map.present) return {};
    if (map.following && !PlayZone::rects().empty()) return PlayZone::gps_rect();
    if (map.window) return PlayZone::gps_rect(*map.window);
    if (!map.radius) return {};
    return tiles_area(map.centre.x, map.centre.y, *map.radius);
}

GpsRect TramNetwork::tiles_area(int cx, int cy, int size) {
    const glm::dvec2 nw = engine::map::tile_to_lonlat({cx - size, cy - size});
    // The far corner is the north-west corner of the tile one past the last, hence the + 1: size 1
    // around tile 10 runs from the corner of tile 9 to that of tile 12, covering 9, 10 and 11.
    const glm::dvec2 se = engine::map::tile_to_lonlat({cx + size + 1, cy + size + 1});
    return {nw.x, se.y, se.x - nw.x, nw.y - se.y};
}

// --- speeds

void TramNetwork::prepare_speeds(std::span<const std::shared_ptr<TramLine>> lines, const TramTraffic& traffic) {
    for (size_t li = 0; li < lines.size(); ++li) {
        TramLine& line = *lines[li];
        line.speed_profile_enabled = true;
        // Clusters are matched to lines by position, so the lines must come in the order the
        // traffic analysis received them. Zones go in before the query below, which computes the
        // profile from them.
        if (li < traffic.clusters_by_line.size()) {
            for (const auto& [cluster, span] : traffic.clusters_by_line[li]) {
                line.add_speed_zone(span.first, span.second, TramSpeed::SWITCH_SPEED);
            }
        }
        // Computed here, off the main thread, before any tram asks.
        (void)line.speed_limit_at(0.0);
    }
}

// Works on copies and leaves the lines untouched, so a worker can run it; apply_speed_profiles
// installs the result later.
CrossingProfiles TramNetwork::road_crossing_profiles(const RoadCrossingDistances& crossings) {
    CrossingProfiles out;
    for (const auto& [line, distances] : crossings) {
        if (!line) continue;
        // The new profile replaces the line's whole profile, so it starts from the zones already
        // there, such as the junctions.
        std::vector<SpeedZone> zones = line->speed_zones;
        for (const double s : distances) {
            // A crossing at 100 m slows the stretch from 94 to 106 m.
            zones.push_back({s - TramSpeed::CROSSING_HALF, s + TramSpeed::CROSSING_HALF, TramSpeed::CROSSING_SPEED});
        }
        std::vector<float> profile = TramSpeed::compute(*line, zones);
        out.emplace(line, std::make_pair(std::move(zones), std::move(profile)));
    }
    return out;
}

// Moves the zones and samples out of the map, so a set of profiles can be applied only once.
void TramNetwork::apply_speed_profiles(CrossingProfiles& profiles) {
    for (auto& [line, zp] : profiles) {
        // Lines are the network's own: only their owner's thread writes them, here.
        auto* own = const_cast<TramLine*>(line);
        if (own && own->speed_profile_enabled) own->set_speed_profile(std::move(zp.first), std::move(zp.second));
    }
}

namespace {

// The slow zones road traffic's worker planned for the crossings.
struct TramCrossingPlan final : RoadCrossingPlan {
    CrossingProfiles profiles;
};

}  // namespace

std::vector<std::shared_ptr<const TramLine>> TramNetwork::priority_lines() const {
    return {lines.begin(), lines.end()};
}

const GuidedVehicle* TramNetwork::priority_vehicle(int i) const {
    return i >= 0 && i < priority_count() ? guided_[static_cast<size_t>(i)] : nullptr;
}

RoadCrossingPlanner TramNetwork::road_crossing_planner() const {
    // The lambda captures nothing, so it can run on a worker without keeping or reading the
    // network.
    return [](const RoadCrossingDistances& crossings) -> std::shared_ptr<RoadCrossingPlan> {
        auto plan = std::make_shared<TramCrossingPlan>();
        plan->profiles = road_crossing_profiles(crossings);
        return plan;
    };
}

void TramNetwork::apply_road_crossing_plan(RoadCrossingPlan& plan) {
    // A plan made by another kind of planner is ignored.
    auto* mine = dynamic_cast<TramCrossingPlan*>(&plan);
    if (!mine) return;
    // Lines the network has replaced since the plan was made keep their speeds.
    std::erase_if(mine->profiles, [this](const auto& entry) { return index_of(entry.first) < 0; });
    // This writes through the plan's raw line pointers, so it must come after the entries of
    // replaced lines are erased.
    apply_speed_profiles(mine->profiles);
}

void TramNetwork::setup_motion(TramMotion& motion) {
    motion.settings.acceleration = ACCELERATION;
    motion.settings.deceleration = DECELERATION;
    motion.settings.power_speed = POWER_SPEED;
    motion.settings.limit_deceleration = LIMIT_DECELERATION;
    motion.settings.dwell_time = DWELL_TIME;
}

// Plays a whole run from distance 0 in steps of RUN_STEP and returns the simulated seconds. A run
// that never finishes stops at the first step that reaches RUN_LIMIT.
double TramNetwork::run_time(TramLine& line) {
    TramMotion motion;
    setup_motion(motion);
    motion.settings.terminus_dwell = false;
    motion.setup(line.stops, line.length(), 0.0);
    double t = 0.0;
    while (motion.state != TramMotionState::FINISHED && t < RUN_LIMIT) {
        // The limit is read afresh at each position before the step is taken; a limit that is not
        // finite keeps the previous cruise speed.
        if (const double limit = line.speed_limit_at(motion.distance); std::isfinite(limit)) motion.settings.cruise_speed = limit;
        motion.update(RUN_STEP);
        t += RUN_STEP;
    }
    return t;
}

// --- the tram line file

std::shared_ptr<TramNetwork::Computed> TramNetwork::read_lines(const GpsRect& area, bool use_cache) {
    const int64_t start = engine::os::Clock::now_usec();
    std::optional<engine::io::Json> data;
    if (const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(DATA_FILE)) {
        data = engine::io::read_json(*path, CLASS);
    } else {
        // A missing file is not fatal: compute_lines then receives a null document and returns a
        // result without lines, never a null pointer.
        engine::log::warning(CLASS, engine::format("%s introuvable : pas de tram", DATA_FILE));
    }
    std::shared_ptr<Computed> out =
        compute_lines(data ? *data : engine::io::Json(), TramProfiles::load_saved(), area, use_cache);
    // Replaces the time compute_lines stored, so that reading the files is counted too.
    out->usec = engine::os::Clock::now_usec() - start;
    return out;
}

// Each stage feeds the next: lines are read and clipped, the traffic analysis finds their
// clusters, those become speed zones, and the meshes are cut into cells last.
std::shared_ptr<TramNetwork::Computed> TramNetwork::compute_lines(const engine::io::Json& doc, const engine::io::Json& profiles,
                                                                  const GpsRect& area, bool use_cache) {
    auto out = std::make_shared<Computed>();
    const int64_t start = engine::os::Clock::now_usec();
    const engine::io::Json* data = &doc;
    // An empty rectangle means no clipping, and the lines are kept whole.
    const engine::geom::Rect2 world = TramLine::world_area(gps_box(area));
    if (data->is_object()) {
        const auto records = data->find("lines");
        if (records != data->end() && records->is_array()) {
            for (const engine::io::Json& record : *records) {
                if (!record.is_object()) continue;
                const std::string relation = relation_text(record);
                const auto stored = profiles.find(relation);
                std::shared_ptr<TramLine> line =
                    TramLine::from_dict(record, stored != profiles.end() ? *stored : engine::io::Json::object(),
                                        TramLine::DEFAULT_HALF_WIDTH, DATA_FILE);
                if (!line) continue;
                // The lines are this network's: a clipped copy is as much its own as the whole one.
                if (!world.is_empty()) line = std::const_pointer_cast<TramLine>(line->clipped(world));
                out->lines.push_back(std::move(line));
            }
        }
    }
    out->headways = headways_of(doc);
    out->traffic = std::make_unique<TramTraffic>();
    if (use_cache) out->traffic->cache_name = WORKER;
    // Runs once every line is clipped, so the cluster distances refer to the final lines that
    // prepare_speeds changes.
    out->traffic->analyze({out->lines.begin(), out->lines.end()});
    prepare_speeds(out->lines, *out->traffic);
    out->cells = track_cells(track_arrays(out->lines));
    out->usec = engine::os::Clock::now_usec() - start;
    return out;
}

// --- the track index

void TramNetwork::clear_track_index() { track_index().clear(); }

void TramNetwork::index_tracks(std::span<const std::shared_ptr<TramLine>> lines) {
    auto& index = track_index();
    index.clear();
    // Pedestrians keep their pauses and groups off the tracks.
    NpcKeepClear::set_track_test(&TramNetwork::near_track);
    for (const std::shared_ptr<TramLine>& line : lines) {
        if (!line) continue;
        for (size_t i = 0; i + 1 < line->points.size(); ++i) {
            const glm::dvec2 a(line->points[i].x, line->points[i].z);
            const glm::dvec2 b(line->points[i + 1].x, line->points[i + 1].z);
            // At least one step, so a segment of zero length does not divide by zero below. A 20 m
            // segment gets 3 steps and is sampled at 0, 6.7, 13.3 and 20 m.
            const int n = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / INDEX_STEP)));
            for (int k = 0; k <= n; ++k) {
                const glm::dvec2 p = a + (b - a) * (static_cast<double>(k) / n);
                std::vector<Segment>& cell = index[cell_key(cell_of(p.x), cell_of(p.y))];
                // Checking the last entry is enough: a segment's samples are filed in a row, and a
                // straight segment does not come back to a cell it has left.
                if (cell.empty() || cell.back() != Segment{a, b}) cell.emplace_back(a, b);
            }
        }
    }
}

bool TramNetwork::near_track(glm::dvec2 point, double dist) {
    const auto& index = track_index();
    if (index.empty()) return false;
    // Visits the cells touched by the square of half-side dist around the point; the exact
    // distance test then decides. The point's y is the world's z.
    for (int64_t cx = cell_of(point.x - dist); cx <= cell_of(point.x + dist); ++cx) {
        for (int64_t cz = cell_of(point.y - dist); cz <= cell_of(point.y + dist); ++cz) {
            const auto it = index.find(cell_key(cx, cz));
            if (it == index.end()) continue;
            for (const Segment& s : it->second) {
                if (engine::geom::segment_distance(point, s.first, s.second) < dist) return true;
            }
        }
    }
    return false;
}

}  // namespace game
