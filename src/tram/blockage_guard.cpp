/*
 * Watches the vehicles of a guarded network that stand still without a reason of their own, finds
 * what holds each one and clears the way in growing steps. BlockageGuard::update gathers ticks
 * into inspections, keeps one record per held vehicle and passes each to handle, which asks
 * cause_of for the vehicle at the head of the queue. Only that vehicle acts: it sounds the horn,
 * flags a road car, has a loose body towed out of sight, or is itself parked once nobody can see
 * it. Callbacks can stand in for the horn, the flagging and the visibility test.
 */
#include "src/tram/blockage_guard.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/services/audio_buses.h"
#include "src/systems/surface_height.h"
#include "src/systems/tram_line.h"
#include "src/systems/water_zones.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_view.h"
#include "src/tram/tram_traffic.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr std::string_view KIND_PLAYER = "player";
constexpr std::string_view KIND_CAR = "car";
constexpr std::string_view KIND_LOOSE = "loose";
constexpr std::string_view KIND_OTHER = "other";
constexpr std::string_view KIND_WAIT = "wait";
constexpr std::string_view KIND_CYCLE = "cycle";
constexpr const char* TRAFFIC_MARK = "traffic_car";
constexpr size_t CAUSE_CAPACITY = 96;  // chars kept for a cause text, so that handling allocates nothing

engine::audio::AudioPlayer3DSettings horn_settings() {
    engine::audio::AudioPlayer3DSettings s;
    s.player.bus = std::string(AudioBuses::VEHICLES);
    s.max_distance = BlockageGuard::HORN_RANGE;
    s.unit_size = BlockageGuard::HORN_UNIT;
    s.attenuation = engine::audio::Attenuation::inverse;
    return s;
}

// The car is the road traffic's own body.
bool is_traffic_car(const engine::Node& node) { return node.has_meta(TRAFFIC_MARK); }

// Times are sums of ticks: a threshold is reached within a microsecond.
bool reached(double time, double threshold) { return time >= threshold - 1e-6; }

}  // namespace

// --- the horn

BlockageHorn::BlockageHorn()
    : Node3D(BlockageGuard::HORN_NAME), player_(std::make_unique<engine::audio::AudioPlayer3D>(horn_settings())) {}

BlockageHorn::~BlockageHorn() = default;

void BlockageHorn::sound(glm::vec3 at, float pitch, std::shared_ptr<const engine::audio::AudioClip> clip) {
    // The player is held by pointer, not as a child node, so both positions are set. The clip is
    // taken once: a different one passed later is ignored while the player has a stream.
    set_global_position(at);
    player_->set_position(at);
    player_->set_pitch(pitch);
    if (clip && !player_->has_stream()) player_->set_clip(std::move(clip));
    player_->play();
    ++plays_;
}

// --- the guard

BlockageGuard::BlockageGuard(GuardedNetwork& network) : network_(&network) {
    // The full list of statistics: count ignores a name that is not entered here, and stat gives 0
    // for it.
    for (const char* name : {"honks", "towed", "removed", "cars_signalled", "parked", "cycles"}) stats_[name] = 0;
}

BlockageGuard::~BlockageGuard() = default;

int BlockageGuard::stat(std::string_view name) const {
    const auto it = stats_.find(name);
    return it == stats_.end() ? 0 : it->second;
}

void BlockageGuard::count(std::string_view name) {
    if (auto it = stats_.find(name); it != stats_.end()) ++it->second;
}

std::map<const GuidedVehicle*, std::string> BlockageGuard::causes() const {
    std::map<const GuidedVehicle*, std::string> out;
    for (const Record& r : live()) {
        // A record has no text until handle has run on it, for instance when an earlier record
        // ended the inspection.
        if (!r.cause.empty()) out.emplace(r.vehicle, r.cause);
    }
    return out;
}

std::string_view BlockageGuard::cause_text(const GuidedVehicle& vehicle) const {
    const Record* r = record_of(&vehicle);
    // The view points into the record's own text, which the next inspection may rewrite or clear:
    // copy it to keep it.
    return r ? std::string_view(r->cause) : std::string_view{};
}

double BlockageGuard::held_time(const GuidedVehicle& vehicle) const {
    const Record* r = record_of(&vehicle);
    return r ? r->held : 0.0;
}

BlockageGuard::Record* BlockageGuard::record_of(const GuidedVehicle* v) {
    const auto it = std::find_if(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(live_),
                                 [v](const Record& r) { return r.vehicle == v; });
    return it == records_.begin() + static_cast<std::ptrdiff_t>(live_) ? nullptr : &*it;
}

const BlockageGuard::Record* BlockageGuard::record_of(const GuidedVehicle* v) const {
    const auto l = live();
    const auto it = std::find_if(l.begin(), l.end(), [v](const Record& r) { return r.vehicle == v; });
    return it == l.end() ? nullptr : &*it;
}

void BlockageGuard::drop_dead() {
    // Live records keep their order at the front; the dropped ones go behind them with their
    // text's room, for the next vehicle held.
    size_t kept = 0;
    // With A, B, C live and B no longer held, A stays, C swaps places with B and two remain live;
    // B's slot is then cleared. A swap, unlike an overwrite, keeps both text buffers.
    for (size_t i = 0; i < live_; ++i) {
        Record& r = records_[i];
        if (!r.seen || !r.node.alive()) continue;
        if (kept != i) std::swap(records_[kept], r);
        ++kept;
    }
    for (size_t i = kept; i < live_; ++i) {
        Record& r = records_[i];
        r.vehicle = nullptr;
        r.node = {};
        r.cause.clear();
    }
    live_ = kept;
}

bool BlockageGuard::is_held(const GuidedVehicle& v) {
    const TramMotionState s = v.motion_state();
    // A vehicle at a stop or at the end of its run stands there by right and is not held.
    return std::abs(v.speed()) < HELD_SPEED && s != TramMotionState::DWELLING && s != TramMotionState::FINISHED;
}

bool BlockageGuard::watched(const GuidedVehicle* v) const {
    if (!v) return false;
    const auto list = network_->guard_vehicles();
    // Only the pointer is compared, so a vehicle that is not in the network's list is never read
    // through it.
    return std::find(list.begin(), list.end(), v) != list.end();
}

std::string_view BlockageGuard::kind_of(const engine::Node& blocker) {
    // The order matters: the traffic mark is tested before the drivable group, so a marked car in
    // both counts as "car", not "loose". A drivable car with someone in it counts as the player
    // and is therefore never towed.
    if (blocker.is_in_group("player")) return KIND_PLAYER;
    if (is_traffic_car(blocker)) return KIND_CAR;
    if (blocker.is_in_group(DrivableCar::GROUP)) {
        const auto* car = dynamic_cast<const DrivableCar*>(&blocker);
        return car && car->is_occupied() ? KIND_PLAYER : KIND_LOOSE;
    }
    return KIND_OTHER;
}

// --- inspection

void BlockageGuard::update(double delta) {
    gathered_ += delta;
    // Thirty ticks of 1/60 s sum a hair under 0.5 s: they make a period all the same.
    if (!reached(gathered_, PERIOD)) return;
    // The time really gathered, not PERIOD, is added to the records: after one long tick of 0.7 s
    // a vehicle has been held 0.7 s longer.
    step_ = gathered_;
    gathered_ = 0.0;
    const auto vehicles = network_->guard_vehicles();
    // Every vehicle may be held at once and a chain visits each at most once: grown here, before
    // any is, so that inspections allocate nothing.
    while (records_.size() < vehicles.size()) records_.emplace_back().cause.reserve(CAUSE_CAPACITY);
    if (visited_.capacity() < vehicles.size() + 1) visited_.reserve(vehicles.size() + 1);

    // Records are marked unseen, the held vehicles mark theirs again, and drop_dead removes the
    // rest.
    for (size_t i = 0; i < live_; ++i) records_[i].seen = false;
    for (const GuidedVehicle* v : vehicles) {
        if (!v || v->parked() || !is_held(*v)) continue;
        Record* r = record_of(v);
        if (!r) {
            // Records of vehicles no longer held are still live here, so there can be more records
            // than vehicles: with three live, a newly held vehicle needs a fourth before drop_dead
            // runs.
            if (live_ == records_.size()) records_.emplace_back().cause.reserve(CAUSE_CAPACITY);
            Record& made = records_[live_++];
            // The text buffer is set aside because assigning a fresh Record would lose its
            // reserved room.
            std::string room = std::move(made.cause);
            made = Record{};
            made.cause = std::move(room);
            made.vehicle = v;
            made.node = engine::ObjectRef<engine::Node>(dynamic_cast<const engine::Node*>(v));
            r = &made;
        }
        r->seen = true;
        r->held += step_;
    }
    // Moving, dwelling, finished, parked or gone: the record and its cause text go.
    drop_dead();

    for (size_t i = 0; i < live_; ++i) {
        // True means a vehicle was parked: the records have moved and the list of vehicles may
        // have changed, so the loop must not go on.
        if (handle(records_[i])) break;  // the others wait for the next inspection
    }
}

BlockageCause BlockageGuard::cause_of(const GuidedVehicle& vehicle) const {
    visited_.clear();
    const TramTraffic& traffic = network_->guard_traffic();
    const GuidedVehicle* current = &vehicle;
    for (;;) {
        // The vehicle met twice is the root, not always the one asked about: A behind B, with B
        // and C waiting on each other, gives B. This test also ends the walk.
        if (std::find(visited_.begin(), visited_.end(), current) != visited_.end()) return {KIND_CYCLE, {}, current};
        visited_.push_back(current);
        // Something directly in the way comes before any queue. If A waits behind B and a car
        // stands before B, both get that car as cause and B as root.
        if (const engine::ObjectRef<engine::Node> blocker = current->blocker(); blocker.alive()) {
            return {kind_of(*blocker.get()), blocker, current};
        }
        const GuidedVehicle* next = traffic.leader_of(*current);
        if (!next) next = traffic.signal_holder_ahead(*current);
        // The chain ends at a vehicle with nobody held ahead of it: the next one is missing,
        // outside the network, parked or able to move. `watched` comes first, as it also rejects
        // null.
        if (!watched(next) || next->parked() || !is_held(*next)) return {KIND_WAIT, {}, current};
        current = next;
    }
}

bool BlockageGuard::handle(Record& r) {
    const GuidedVehicle& v = *r.vehicle;
    const BlockageCause cause = cause_of(v);
    // "kind (name)", without allocating: the text keeps its capacity.
    std::string_view name = "-";
    if (const engine::Node* node = cause.node.get()) {
        name = node->name();
    } else if (cause.root) {
        name = cause.root->vehicle_name();
    }
    r.cause.assign(cause.kind);
    r.cause.append(" (");
    r.cause.append(name.empty() ? std::string_view("-") : name);
    r.cause.push_back(')');

    const bool own_root = cause.root == &v;
    // The deadlock clock runs only while the same vehicle stays at the root. It starts at 0 when
    // the root is first found, so it lags behind `held`.
    if (cause.root != r.root) {
        r.root = cause.root;
        r.root_time = 0.0;
    } else {
        r.root_time += step_;
    }

    const bool honks = cause.kind == KIND_PLAYER || cause.kind == KIND_LOOSE || cause.kind == KIND_CAR || cause.kind == KIND_OTHER;
    // Only the head of a queue honks, so ten vehicles behind one car make one horn, not ten.
    if (honks && own_root && reached(r.held, HONK_AFTER) && reached(r.held - r.last_honk, HONK_EVERY)) {
        r.last_honk = r.held;
        sound_horn(v);
    }

    if (cause.kind == KIND_CAR) {
        if (own_root && cause.node.alive() && flag_car(*cause.node.get())) count("cars_signalled");
    } else if (cause.kind == KIND_LOOSE) {
        // A loose body in view stays where it is; the test is repeated at each inspection until
        // the camera looks away or is far enough.
        if (own_root && reached(r.held, TOW_AFTER) && cause.node.alive()) {
            const auto* body = dynamic_cast<const engine::Node3D*>(cause.node.get());
            if (body && is_hidden(glm::dvec3(body->global_position()))) tow(*cause.node.get());
        }
    } else if (cause.kind == KIND_PLAYER) {
        return false;  // a vehicle held by someone is never parked
    } else if (cause.kind == KIND_CYCLE) {
        // Counted for each vehicle at each inspection, so a ring of two adds 2 every time.
        count("cycles");
    }

    // Last resort for any cause except a player, which returned above. In a ring each member is
    // its own root, and taking out one opens it.
    if (own_root && reached(r.root_time, DEADLOCK_AFTER) && whole_hidden(v)) {
        const GuidedVehicle* parked = &v;
        // The record goes before the network is called. After drop_dead the slot behind `r` may
        // belong to another vehicle, so `r` is not used again.
        r.seen = false;
        drop_dead();
        network_->guard_park(*parked);
        count("parked");
        return true;
    }
    return false;
}

// --- acting

void BlockageGuard::sound_horn(const GuidedVehicle& v) {
    // Counted before the callback and the early return, so a honk counts even if nothing sounds.
    count("honks");
    if (honk) {
        honk(v);
        return;
    }
    engine::Node3D& node = network_->guard_node();
    if (!node.is_inside_tree() || v.part_count() == 0) return;
    // One horn serves the whole network: made at the first honk, moved to each vehicle that honks,
    // and made again if its node is gone.
    auto* horn = dynamic_cast<BlockageHorn*>(horn_.get());
    if (!horn) {
        horn = node.emplace_child<BlockageHorn>();
        horn_ = engine::ObjectRef<engine::Node>(horn);
    }
    const glm::vec3 at = v.part_transform(0).origin + glm::vec3(0.0f, HORN_LIFT, 0.0f);
    horn->sound(at, v.horn_pitch(), horn_clip ? horn_clip() : nullptr);
}

bool BlockageGuard::flag_car(engine::Node& car) {
    if (mark_car) return mark_car(car);
    TrafficCars* traffic = TrafficCars::instance();
    return traffic && traffic->mark_in_way(&car);
}

bool BlockageGuard::hidden_from(const engine::Camera3D* camera, glm::dvec3 position) {
    // Without a camera nobody is watching, so everything counts as hidden; is_hidden passes null
    // as well while the network's node is outside the tree.
    if (!camera) return true;
    const CameraView view = CameraView::of(*camera);
    const glm::vec3 at(position);
    if (glm::distance(at, view.position()) > HIDDEN_DISTANCE) return true;
    return view.outside(at) > HIDDEN_MARGIN;
}

bool BlockageGuard::is_hidden(glm::dvec3 position) const {
    if (hidden) return hidden(position);
    const engine::Node3D& node = network_->guard_node();
    return hidden_from(node.is_inside_tree() ? engine::Camera3D::current() : nullptr, position);
}

bool BlockageGuard::whole_hidden(const GuidedVehicle& v) const {
    const int n = v.part_count();
    if (n == 0) {
        const auto* node = dynamic_cast<const engine::Node3D*>(&v);
        return !node || is_hidden(glm::dvec3(node->global_position()));
    }
    // One visible section is enough to keep the whole vehicle from being parked.
    for (int i = 0; i < n; ++i) {
        if (!is_hidden(glm::dvec3(v.part_transform(i).origin) + glm::dvec3(0.0, HIDDEN_LIFT, 0.0))) return false;
    }
    return true;
}

void BlockageGuard::tow(engine::Node& node) {
    auto* body = dynamic_cast<engine::Node3D*>(&node);
    auto* car = dynamic_cast<DrivableCar*>(&node);
    if (!body || (car && car->is_occupied())) return;
    // The road traffic's cars are its own: it clears them or removes them once flagged.
    if (is_traffic_car(node)) {
        if (flag_car(node)) count("cars_signalled");
        return;
    }
    const glm::dvec3 p(body->global_position());
    if (const std::optional<glm::dvec3> spot = side_spot(p)) {
        double yaw = body->global_transform().yaw();
        const auto lines = network_->guard_lines();
        double best = std::numeric_limits<double>::infinity();
        for (const auto& line : lines) {
            const auto [d, lateral] = line->closest_between({spot->x, spot->z}, 0.0, line->length());
            if (lateral < best) {
                best = lateral;
                const glm::dvec3 dir = line->direction_at(d);
                yaw = std::atan2(dir.x, dir.z);
            }
        }
        // A drivable car is moved through its own place_at; any other body just gets a new
        // transform, upright and turned along the track.
        if (car) {
            car->place_at(*spot, yaw);
        } else {
            body->set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(*spot)});
        }
        count("towed");
        return;
    }
    // No room beside the track. Only a promoted parked car is freed; a car with a spawn point
    // goes back there; any other (the player's, a scenario's) stays where its owner left it.
    auto* vehicle = dynamic_cast<VehicleBase*>(&node);
    if (ParkedCars* layer = ParkedCars::current(); layer && vehicle) {
        auto& promoted = layer->promoted();
        const auto it = std::find_if(promoted.begin(), promoted.end(),
                                     [vehicle](const PromotedCar& c) { return c.vehicle.get() == vehicle; });
        if (it != promoted.end()) {
            // The entry leaves the layer's list before the vehicle is freed, so the list never
            // refers to a car on its way out.
            promoted.erase(it);
            vehicle->queue_free();
            count("removed");
            return;
        }
    }
    // A spawn position of exactly zero stands for having none.
    if (vehicle && vehicle->spawn_position() != glm::vec3(0.0f)) {
        vehicle->reset_to_spawn();
        count("removed");
    }
}

std::optional<glm::dvec3> BlockageGuard::side_spot(glm::dvec3 p) const {
    const auto lines = network_->guard_lines();
    const glm::dvec2 flat(p.x, p.z);
    const TramLine* nearest = nullptr;
    double at = 0.0;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& line : lines) {
        if (!line || line->points.size() < 2) continue;
        const auto [d, lateral] = line->closest_between(flat, 0.0, line->length());
        if (lateral < best) {
            best = lateral;
            nearest = line.get();
            at = d;
        }
    }
    if (!nearest) return std::nullopt;
    const glm::dvec3 o = nearest->position_at(at);
    const glm::dvec3 d = nearest->direction_at(at);
    // For a track running along +z, d = (0, 0, 1) gives right = (-1, 0). A vertical direction has
    // no side, hence the length test before dividing.
    glm::dvec2 right(-d.z, d.x);
    const double len = glm::length(right);
    if (len < 1e-9) return std::nullopt;
    right /= len;
    // A car at x = 2 beside that track gives a dot product of -2, so side -1 and spots at positive
    // x: its own side is tried first. A car exactly on the axis goes right.
    const double car_side = glm::dot(flat - glm::dvec2(o.x, o.z), right) >= 0.0 ? 1.0 : -1.0;
    const engine::Node3D& node = network_->guard_node();
    const WaterZones* water = node.tree() ? WaterZones::find(*node.tree()) : nullptr;
    for (const double side : {car_side, -car_side}) {
        for (const double offset : SIDE_OFFSETS) {
            const glm::dvec2 q = glm::dvec2(o.x, o.z) + right * (side * offset);
            // All lines are checked, not just the nearest, so a body cleared from one track does
            // not land on a parallel one.
            const bool near_line = std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
                return line && line->points.size() >= 2 && line->closest_between(q, 0.0, line->length()).second < SIDE_CLEAR;
            });
            if (near_line) continue;
            if (water && water->map().is_over_water({q.x, p.y, q.y})) continue;
            // Where the ground is not loaded the body's present height is used instead.
            const double ground = SurfaceHeight::is_loaded(q) ? SurfaceHeight::at(q) : p.y;
            return glm::dvec3(q.x, ground + SPOT_LIFT, q.y);
        }
    }
    // Every offset on both sides was too near a line or over water; tow then falls back to
    // removing the car or sending it to its spawn point.
    return std::nullopt;
}

}  // namespace game
