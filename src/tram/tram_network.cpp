/*
 * Turns the tram line data into running trams and keeps them in circulation. The start coroutine
 * takes lines, junction traffic and track cells computed on a worker or the main thread, indexes
 * and draws the tracks, then spawns the trams. Each physics tick corrects line indices, releases
 * waiting trams, updates the traffic, then the guard, in that order. A tram that ends its run is
 * parked into the `waiting` queue, from which it is started again on a line. `trams`, `guided_`
 * and `made_for_` run in parallel, so a tram must be added to all three at the same index.
 */
#include "src/tram/tram_network.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/contracts/dodging_pedestrian.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/tile_cache.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/tram/contracts/giving_way_network.h"
#include "src/tram/contracts/guided_network.h"
#include "src/tram/tram_speed.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

constexpr double PLACE_HEAD_MARGIN = 1.0;     // m the tail of a tram shown again stands past the line's start
constexpr double SPAWN_GAP = 5.0;             // m past the tram's length where the first tram of a line stands
constexpr double SPAWN_STEP = 10.0;           // m the spawn head moves back when refused
constexpr double HIDDEN_LIFT = 1.5;           // m above the track of the points tested for sight

bool asked_to_step_aside(std::string_view reason) { return reason == "group" || reason == "talk" || reason == "pause"; }

}  // namespace

// The traffic object exists from construction, so traffic() and guard_traffic() can be
// dereferenced before any line is loaded.
TramNetwork::TramNetwork() : Node3D(NODE_NAME), traffic_(std::make_unique<TramTraffic>()), guard_(*this) {
    register_as(NODE_NAME);
    add_to_group("tram_network");
}

TramNetwork::~TramNetwork() = default;

void TramNetwork::_ready() {
    set_physics_process(true);
    // With auto_setup off nothing is loaded or spawned here: the caller runs load_lines or
    // set_lines, then spawn_trams, and ready_ stays false.
    if (auto_setup) start(start_sequence());
}

void TramNetwork::_exit_tree() {
    // The worker reads nothing of this node, but its results must not outlive the wait.
    if (worker_.valid()) worker_.wait();
    Node3D::_exit_tree();
}

engine::Task<void> TramNetwork::start_sequence() {
    co_await engine::next_frame();
    // Built here, read by the worker.
    TramLine::prepare_decks();
    TramSpeed::install();
    engine::Node* map = parent() ? parent()->find_child(MapNode::NAME) : nullptr;
    // Without a parent, a map child or a MapStreamer the cast gives null, and map_area then
    // returns an empty rectangle, which means no clipping.
    const GpsRect area = map_area(dynamic_cast<const engine::map::MapStreamer*>(map));
    const bool on_main = engine::os::UserArgs::current().has_flag(TileChunks::ARG_NO_THREAD);
    std::shared_ptr<Computed> computed;
    if (on_main) {
        while (StartupProfile::mark_ms("monde posé") < 0) co_await engine::next_frame();
        // On the main thread the read blocks its frame, so it comes after the world is laid, and
        // it runs without the cache.
        computed = read_lines(area, false);
    } else {
        TileCache::warm_code();
        // The lambda holds its own reference to this result slot, so the slot lives as long as the
        // task even if this coroutine goes away first. The slot is read here only once the task is
        // done.
        auto result = std::make_shared<std::shared_ptr<Computed>>();
        const bool cache = !TileCache::disabled();
        worker_ = engine::jobs::WorkerPool::shared().submit(
            WORKER, [result, area, cache] { *result = read_lines(area, cache); }, 1);
        while (StartupProfile::mark_ms("monde posé") < 0 || !worker_.is_done()) co_await engine::next_frame();
        worker_.wait();
        // Dropping the handle leaves _exit_tree nothing to wait for once the result has been
        // taken.
        worker_ = {};
        computed = std::move(*result);
    }
    // A read that gave nothing becomes an empty result: the sequence still completes and becomes
    // ready, with no lines and no trams.
    if (!computed) computed = std::make_shared<Computed>();

    int64_t t0 = StartupProfile::begin();
    lines = std::move(computed->lines);
    take_headways(computed->headways);
    // A null traffic keeps the one made in the constructor, so traffic_ is never null.
    if (computed->traffic) traffic_ = std::move(computed->traffic);
    StartupProfile::add(engine::format("%s%s", on_main ? "" : StartupProfile::WORKER_PREFIX.data(), WORKER_LABEL),
                        computed->usec);
    index_tracks(lines);
    StartupProfile::end(STAGE_LINES, t0);

    t0 = StartupProfile::begin();
    _build_tracks(computed->cells);
    StartupProfile::end(STAGE_TRACKS, t0);

    t0 = StartupProfile::begin();
    spawn_trams();
    StartupProfile::end(STAGE_TRAMS, t0);

    // Set after spawn_trams, so whoever sees ready_all() true also finds the trams created.
    ready_ = true;
    StartupProfile::mark(MILESTONE);
    engine::log::info(engine::format("TramNetwork : %d lignes, %d rames, %d carrefours", static_cast<int>(lines.size()),
                                     static_cast<int>(trams.size()), traffic_->cluster_count()));
}

void TramNetwork::load_lines(const engine::io::Json& data) {
    std::vector<std::shared_ptr<TramLine>> built;
    if (data.is_object()) {
        const auto it = data.find("lines");
        if (it != data.end() && it->is_array()) {
            for (const engine::io::Json& record : *it) {
                // A record that from_dict refuses is skipped and the others still load. Data that
                // is no object or has no "lines" array ends in an empty line set.
                if (std::shared_ptr<TramLine> line = TramLine::from_dict(record, engine::io::Json(), TramLine::DEFAULT_HALF_WIDTH, DATA_FILE)) built.push_back(std::move(line));
            }
        }
    }
    take_headways(headways_of(data));
    set_lines(std::move(built));
}

std::map<std::string, double> TramNetwork::headways_of(const engine::io::Json& data) {
    std::map<std::string, double> out;
    if (!data.is_object()) return out;
    const auto it = data.find("headways");
    if (it == data.end()) return out;
    if (!it->is_object()) {
        engine::log::warning(CLASS, "\"headways\" n'est pas une table : trams répartis sans intervalle");
        return out;
    }
    for (const auto& [ref, value] : it->items()) {
        // A value that is no number becomes 0 and so fails the same test as zero, negative and
        // non-finite values.
        const double s = value.is_number() ? value.get<double>() : 0.0;
        if (std::isfinite(s) && s > 0.0) {
            out[ref] = s;
        } else {
            engine::log::warning(CLASS, engine::format("intervalle illisible pour la ligne %s : ignoré", std::string(ref).c_str()));
        }
    }
    return out;
}

void TramNetwork::take_headways(const std::map<std::string, double>& headways) {
    // emplace leaves an existing key alone, so a headway set beforehand wins over the file's.
    for (const auto& h : headways) headway_by_ref.emplace(h.first, h.second);
}

void TramNetwork::set_lines(std::vector<std::shared_ptr<TramLine>> new_lines) {
    TramSpeed::install();
    lines = std::move(new_lines);
    traffic_ = std::make_unique<TramTraffic>();
    // The junctions must be analysed before prepare_speeds, which lays its slow zones over the
    // junction spans found here.
    traffic_->analyze({lines.begin(), lines.end()});
    prepare_speeds(lines, *traffic_);
    index_tracks(lines);
}

int TramNetwork::index_of(const TramLine* line) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].get() == line) return static_cast<int>(i);
    }
    return -1;
}

// The line is recognised by address, not by ref, and comes back with shared ownership. The result
// is null when no other line has its ref and the line itself is not in `lines`.
std::shared_ptr<TramLine> TramNetwork::pair_of(const TramLine& line) const {
    for (const std::shared_ptr<TramLine>& other : lines) {
        if (other.get() != &line && other->ref == line.ref) return other;
    }
    for (const std::shared_ptr<TramLine>& l : lines) {
        if (l.get() == &line) return l;
    }
    return {};
}

int TramNetwork::trams_for(TramLine& line) const {
    const auto it = headway_by_ref.find(line.ref);
    const double headway = it == headway_by_ref.end() ? 0.0 : it->second;
    // Written as a negation so that NaN also falls back to trams_per_route, like a missing, zero
    // or negative headway.
    if (!(headway > 0.0)) return trams_per_route;
    // Rounded up so the gap never exceeds the headway: a 2700 s run at 600 s gives 4.5, hence 5
    // trams, one every 540 s.
    return std::max(1, static_cast<int>(std::ceil(run_time(line) / headway)));
}

// --- trams

TramVehicle* TramNetwork::create_tram(const TramLine& line, int i) {
    auto* tram = emplace_child<TramVehicle>(engine::format("Tram_%s_%d", line.relation.c_str(), i));
    tram->obstacle_probe = [this](TramVehicle& t) { return free_distance_ahead(t); };
    setup_motion(tram->motion);
    tram->finished.connect(this, [this, tram] { on_finished(*tram); });
    tram->set_line_index(index_of(&line));
    // A new tram stays parked until start_tram puts it on a line.
    tram->park();
    trams.push_back(tram);
    guided_.push_back(tram);
    made_for_.push_back(&line);
    return tram;
}

std::vector<TramVehicle*> TramNetwork::trams_of(const TramLine& line) const {
    std::vector<TramVehicle*> out;
    // `trams` is public and may differ in length from made_for_, so the loop stops at the shorter
    // list.
    for (size_t i = 0; i < trams.size() && i < made_for_.size(); ++i) {
        if (made_for_[i] == &line) out.push_back(trams[i]);
    }
    return out;
}

void TramNetwork::start_tram(TramVehicle& tram, const std::shared_ptr<TramLine>& line, double head) {
    tram.set_line_index(index_of(line.get()));
    tram.start_on(line, head);
}

void TramNetwork::spawn_trams() {
    const double length = TramVehicle::total_length();
    const size_t count = lines.size();
    for (size_t li = 0; li < count; ++li) {
        const std::shared_ptr<TramLine>& line = lines[li];
        const int n = std::max(1, trams_for(*line));
        const double spacing = line->length() / n;
        const double phase = static_cast<double>(li) / static_cast<double>(count);
        for (int i = 0; i < n; ++i) {
            TramVehicle* tram = create_tram(*line, i);
            const double wanted = length + SPAWN_GAP + (i + phase) * spacing;
            // Keeps the head short of the line's end; the last trams of a line with a large phase
            // are the ones that reach this cap.
            double head = std::min(wanted, line->length() - TramTraffic::PLACE_FRONT - 1.0);
            bool placed = false;
            // The search goes back less than one spacing, so a tram does not move past the place
            // wanted by the one before it. With 1000 m spacing that is at most 100 tries. If the
            // cap has already pulled the head back a full spacing, there is no try at all.
            while (head > wanted - spacing && !placed) {
                if (traffic_->can_place(*line, head, guided_, tram)) {
                    start_tram(*tram, line, head);
                    placed = true;
                } else {
                    head -= SPAWN_STEP;
                }
            }
            // A tram that found no place joins the queue for its own line and enters later from
            // the line's start.
            if (!placed) _park(*tram, line);
        }
    }
    // Every tram may wait at once; the steps then never grow these lists.
    waiting.reserve(trams.size());
    held_back_.reserve(trams.size());
    tried_.reserve(lines.size());
    traffic_->refresh(guided_);
}

void TramNetwork::on_finished(TramVehicle& tram) {
    const std::shared_ptr<TramLine>& line = tram.guided_line();
    // The return line is looked up before _park runs. A tram without a line is queued with null,
    // and release_waiting then drops the entry while the tram stays parked.
    _park(tram, line ? pair_of(*line) : std::shared_ptr<TramLine>{});
}

// The line is taken by value because callers pass the tram's own guided_line(): the queue keeps
// its own reference whatever park() does to the tram's.
void TramNetwork::_park(TramVehicle& tram, std::shared_ptr<TramLine> next_line) {
    tram.park();
    traffic_->forget(tram);
    waiting.emplace_back(&tram, std::move(next_line));
}

void TramNetwork::park_tram(TramVehicle& tram) {
    // The parked test keeps a tram from being queued twice, so park_all can be called repeatedly.
    if (!tram.parked()) _park(tram, tram.guided_line());
}

void TramNetwork::guard_park(const GuidedVehicle& vehicle) {
    for (TramVehicle* tram : trams) {
        // Compared as GuidedVehicle addresses, since the guard knows only that base. A vehicle
        // that is not one of these trams is ignored.
        if (static_cast<const GuidedVehicle*>(tram) == &vehicle) park_tram(*tram);
    }
}

void TramNetwork::park_all() {
    for (TramVehicle* tram : trams) park_tram(*tram);
}

// --- stepping

void TramNetwork::_physics_process(double delta) {
    if (lines.empty()) return;
    time_ += delta;
    // Indices are corrected before the traffic reads the trams, and waiting trams are released
    // before it so that one started in this tick is already counted. The guard comes last and sees
    // the updated traffic.
    sync_line_indices();
    release_waiting();
    traffic_->update(delta, guided_);
    guard_.update(delta);
}

void TramNetwork::sync_line_indices() {
    for (TramVehicle* tram : trams) {
        if (tram->parked()) continue;
        const TramLine* line = tram->guided_line().get();
        const int li = tram->line();
        // The cheap comparison spares the search for a tram already filed correctly. A tram whose
        // line is no longer in `lines` gets -1.
        if (li < 0 || li >= static_cast<int>(lines.size()) || lines[static_cast<size_t>(li)].get() != line) {
            tram->set_line_index(index_of(line));
        }
    }
}

bool TramNetwork::hidden(glm::dvec3 p) { return BlockageGuard::hidden_from(engine::Camera3D::current(), p); }

bool TramNetwork::show_again(TramVehicle& tram, const std::shared_ptr<TramLine>& line, double head) {
    const double length = TramVehicle::total_length();
    bool out_of_sight = true;
    // Head, middle and tail are tested, and one point in view is enough to count the tram as
    // visible.
    for (const double d : {head, head - length * 0.5, head - length}) {
        out_of_sight = out_of_sight && hidden(line->position_at(d) + glm::dvec3(0.0, HIDDEN_LIFT, 0.0));
    }
    auto held = std::find_if(held_back_.begin(), held_back_.end(), [&](const auto& h) { return h.first == &tram; });
    if (!out_of_sight) {
        if (held == held_back_.end()) {
            // The first refusal starts the clock. Noted at 100 s, the tram may appear in full view
            // from 160 s, or earlier if its start goes out of sight.
            held_back_.emplace_back(&tram, time_);
            return false;
        }
        if (time_ - held->second < SHOW_WAIT) return false;
    }
    if (held != held_back_.end()) held_back_.erase(held);
    start_tram(tram, line, head);
    return true;
}

void TramNetwork::release_waiting() {
    tried_.clear();
    const double head = TramVehicle::total_length() + PLACE_HEAD_MARGIN;
    size_t kept = 0;
    for (size_t i = 0; i < waiting.size(); ++i) {
        TramVehicle* tram = waiting[i].first;
        const std::shared_ptr<TramLine>& line = waiting[i].second;
        // An entry is dropped when its tram was started by other means meanwhile, or when it has
        // no line to start on.
        bool done = !tram->parked() || !line;
        // One attempt per line and tick, made by the oldest tram waiting there. Younger ones
        // cannot overtake it, even while it is held back.
        if (!done && std::find(tried_.begin(), tried_.end(), line.get()) == tried_.end()) {
            tried_.push_back(line.get());
            // The start must be clear before show_again is asked, so the hold-back clock first
            // starts on a clear start.
            done = traffic_->can_place(*line, head, guided_, tram) && show_again(*tram, line, head);
        }
        if (done) {
            const auto held = std::find_if(held_back_.begin(), held_back_.end(), [&](const auto& h) { return h.first == tram; });
            // Also clears the hold of a tram dropped without show_again, so an old time cannot
            // shorten its next hold.
            if (held != held_back_.end()) held_back_.erase(held);
            continue;
        }
        // Survivors move down in place and keep their order: if entry 0 of three is done, 1 and 2
        // become 0 and 1 and the queue shrinks to 2.
        if (kept != i) waiting[kept] = std::move(waiting[i]);
        ++kept;
    }
    waiting.resize(kept);
}

double TramNetwork::free_distance_ahead(TramVehicle& tram) {
    double free = traffic_->free_distance(tram);
    // Cleared on every call, so a blocker from an earlier step does not linger. When only the
    // traffic limits the distance, none is set.
    tram.set_blocker({});
    tram.set_signal_ahead(traffic_->signal_ahead(tram));
    const std::shared_ptr<TramLine>& line = tram.guided_line();
    engine::SceneTree* t = tree();
    if (!line || !t) return free;
    const glm::dvec3 head = line->position_at(tram.head_distance());
    const glm::dvec3 dir = line->direction_at(tram.head_distance());
    const double reach = tram.lookahead();
    const double reject = reach + TramVehicle::CLEARANCE;
    engine::Node3D* front = tram.part_count() > 0 ? tram.part_node(0) : &tram;
    for (const char* group : PROBE_GROUPS) {
        const bool pedestrians = std::string_view(group) == "npc";
        t->for_each_in_group<engine::Node3D>(group, [&](engine::Node3D& node) {
            const glm::dvec3 p(node.global_position());
            const double dx = p.x - head.x;
            const double dz = p.z - head.z;
            // Cheap rejection before along_track: drops whatever is beyond reach on the ground
            // plane, or level with or behind the head.
            if (dx * dx + dz * dz > reject * reject || dx * dir.x + dz * dir.z <= 0.0) return;
            const double d = tram.along_track(p, reach);
            if (pedestrians && d < DODGE_AHEAD) {
                // Only walkers on the track within DODGE_AHEAD are asked, as an infinite distance
                // fails the test above. The walker still counts as an obstacle in this call.
                if (auto* walker = dynamic_cast<DodgingPedestrian*>(&node); walker && asked_to_step_aside(walker->wait_reason())) {
                    walker->dodge(*front, static_cast<float>(DODGE_CLEAR));
                }
            }
            // Off the track (infinite) nothing blocks, even a clear way.
            if (std::isfinite(d) && d <= free) {
                free = d;
                tram.set_blocker(engine::ObjectRef<engine::Node>(&node));
            }
        });
    }
    // A bus still on a crossing run along this track against it, or a car on a street run along
    // it against it: the tram waits at the stop line before it, where the motion stops its kept
    // gap short of the distance given.
    for (const char* node : {GuidedNetwork::BUS_NODE, RoadTraffic::NODE_NAME}) {
        // The network may be absent or registered under that name without this interface; both
        // give null and are skipped.
        const auto* giving_way = dynamic_cast<const GivingWayNetwork*>(t->registered(node));
        if (!giving_way) continue;
        const PriorityWait wait = giving_way->priority_wait(tram);
        if (wait.body != nullptr && wait.distance + tram.safety_gap() < free) {
            // The safety gap is added because the motion stops that much short: a stop line at 40
            // m with a 3 m gap gives 43 m, and the tram halts at 40 m.
            free = wait.distance + tram.safety_gap();
            tram.set_blocker(engine::ObjectRef<engine::Node>(wait.body));
        }
    }
    return free;
}

}  // namespace game
