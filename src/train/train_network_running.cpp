// The running network: the step of every physics tick and its slow pass every 0.25 s, the trains'
// obstacle probe, the level crossings closed around the trains, and the arrival announcements.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "src/player/contracts/player_character.h"
#include "src/train/level_crossing.h"
#include "src/train/train_announcement_label.h"
#include "src/train/train_network.h"
#include "src/train/train_vehicle.h"
#include "src/tram/tram_network.h"

namespace game {

namespace {

// The leading number of a ref ("10" of "10", "2" of "2a"); nullopt when it does not start with one.
std::optional<long> leading_number(std::string_view ref) {
    long n = 0;
    // from_chars() skips no spaces and stops at the first character that is not a digit. A number
    // too large for a long is an error too, and counts as no number.
    const auto [end, error] = std::from_chars(ref.data(), ref.data() + ref.size(), n);
    if (error != std::errc() || end == ref.data()) return std::nullopt;
    return n;
}

}  // namespace

void TrainNetwork::_physics_process(double delta) {
    // Nothing runs until there are routes, the setup is marked ready and the network is switched
    // on.
    if (!routes.empty() && ready_ && enabled_) step(delta);
}

void TrainNetwork::step(double delta) {
    // The slow pass goes first, so what it changes is in place when the traffic, the hold counters
    // and the guard are updated in the same tick.
    slow_ += delta;
    if (slow_ >= SLOW_STEP) {
        // _dispatch() gets the time really gathered, not SLOW_STEP: with ticks of 0.1 s the third
        // one passes 0.25, and about 0.3 is handed over, so no time is lost by the reset.
        const double elapsed = slow_;
        slow_ = 0.0;
        _update_clock();
        _dispatch(elapsed);
        _retry_finished();
        _release_waiting();
        update_crossings();
    }
    traffic_->update(delta, guided_);
    update_holds(delta);
    guard_.update(delta);
    if (label_) label_->tick(delta);
}

// Advances the network and then the trains by hand, so the trains move on the traffic state of
// this same step. Parked trains are left alone.
void TrainNetwork::simulate_step(double delta) {
    step(delta);
    for (TrainVehicle* train : trains) {
        if (!train->parked()) train->simulate(delta);
    }
}

void TrainNetwork::update_holds(double delta) {
    for (size_t i = 0; i < trains.size(); ++i) {
        const TrainVehicle& t = *trains[i];
        const TramMotionState s = t.motion.state;
        // Held means standing still on a route for a reason other than a stop or the end of the
        // run. Moving again, dwelling, finishing or parking sets the counter back to 0, while
        // max_wait keeps the longest wait seen. state_ and trains share their index.
        const bool held = !t.parked() && t.motion.speed == 0.0 && s != TramMotionState::DWELLING && s != TramMotionState::FINISHED;
        double& h = state_[i].held;
        h = held ? h + delta : 0.0;
        max_wait = std::max(max_wait, h);
    }
}

// 0.0 stands both for a train that is not held and for one the network does not know.
double TrainNetwork::hold_time(const TrainVehicle& train) const {
    const int i = index_of(train);
    return i >= 0 ? state_[static_cast<size_t>(i)].held : 0.0;
}

double TrainNetwork::free_distance_ahead(TrainVehicle& train) {
    double free = traffic_->free_distance(train);
    // Cleared at each call, so a blocker from an earlier tick does not linger. It stays empty when
    // the traffic alone sets the limit.
    train.set_blocker({});
    engine::SceneTree* t = tree();
    if (!t || !train.guided_line()) return free;
    for (const char* group : {"player", "vehicles"}) {
        t->for_each_in_group<engine::Node3D>(group, [&](engine::Node3D& node) {
            // Hidden nodes do not count, nor do the train's own riders, who would otherwise hold
            // up the train carrying them.
            if (!node.is_visible_in_tree() || TramVehicle::is_rider_of(&node, &train)) return;
            const double d = train.free_distance_to(glm::dvec3(node.global_position()));
            // The distance can only shrink here. With <=, a node exactly at the traffic's limit is
            // still recorded as the blocker.
            if (std::isfinite(d) && d <= free) {
                free = d;
                train.set_blocker(engine::ObjectRef<engine::Node>(&node));
            }
        });
    }
    return free;
}

// --- level crossings

bool TrainNetwork::is_crossing_closed(int index) const {
    // An index outside the list reads as open.
    return index >= 0 && index < static_cast<int>(crossings.size()) && crossings[static_cast<size_t>(index)]->closed;
}

void TrainNetwork::update_crossings() {
    // The state is rebuilt from nothing at each pass, so a crossing stays closed as long as at
    // least one train needs it. The nodes are told only after the last train has been looked at.
    for (const auto& entry : crossings) entry->closed = false;
    for (const TrainVehicle* train : trains) {
        if (train->parked()) continue;
        const int r = route_index(train->guided_line().get());
        if (r < 0) continue;
        const double head = train->head_distance();
        const double tail = head - train->body_length();
        for (const auto& [index, d] : route_info[static_cast<size_t>(r)].crossings) {
            // Closed from CLOSE_AHEAD before the head arrives until the tail is OPEN_BEHIND past.
            // If these were 300 and 10, a 200 m train would close a crossing at 1000 while its
            // head is between 700 and 1210.
            if (head > d - CLOSE_AHEAD && tail < d + OPEN_BEHIND && index < static_cast<int>(crossings.size())) {
                crossings[static_cast<size_t>(index)]->closed = true;
            }
        }
    }
    for (size_t i = 0; i < crossing_nodes_.size() && i < crossings.size(); ++i) {
        if (crossing_nodes_[i]) crossing_nodes_[i]->set_closed(crossings[i]->closed);
    }
}

// --- announcements

void TrainNetwork::on_arrival(TrainVehicle& train, std::string_view stop_name) {
    std::string name(stop_name);
    // An arrival without a stop name is announced with the route's terminus. If that is empty too,
    // the text is empty and no label appears.
    if (name.empty()) {
        if (const RouteInfo* info = train.guided_line() ? info_of(*train.guided_line()) : nullptr) name = info->terminus;
    }
    std::string text = announcement(name);
    bool riding = false;
    if (engine::SceneTree* t = tree()) {
        const auto* player = t->first_in_group<PlayerCharacter>("player");
        riding = player && player->riding_tram() == &train;
    }
    if (sound_ && train.part_count() > 0) sound_->chime_for(train, name, riding);
    // Only a player riding this very train sees the label, but the text is kept in
    // last_announcement either way.
    if (riding && label_ && !text.empty()) label_->show_text(text, LABEL_TIME);
    last_announcement = std::move(text);
}

std::string TrainNetwork::announcement(std::string_view stop_name) const {
    if (stop_name.empty()) return {};
    const std::vector<std::string> refs = correspondences(stop_name);
    // For a stop X with refs 2 and 10 the text is "X — correspondance tram lignes 2, 10"; with no
    // refs it is the name alone.
    std::string text(stop_name);
    if (refs.empty()) return text;
    std::string joined;
    for (const std::string& r : refs) joined += (joined.empty() ? "" : ", ") + r;
    text += engine::format(" — correspondance tram ligne%s %s", refs.size() >= 2 ? "s" : "", joined.c_str());
    return text;
}

std::vector<std::string> TrainNetwork::correspondences(std::string_view stop_name) const {
    std::vector<std::string> refs;
    const TrainStation* station = nullptr;
    for (const TrainStation& s : stations) {
        // The name has to match exactly; among stations of the same name, the last one is used.
        if (s.name == stop_name) station = &s;
    }
    const engine::SceneTree* t = tree();
    const auto* trams = t ? t->service<TramNetwork>(TramNetwork::NODE_NAME).get() : nullptr;
    if (!station || !trams) return refs;
    for (const std::shared_ptr<TramLine>& line : trams->lines) {
        if (!line) continue;
        for (const auto* list : {&line->stops, &line->terminal_stops}) {
            for (const TramStop& stop : *list) {
                const glm::dvec3 p = line->position_at(stop.distance);
                if (glm::distance(glm::dvec2(p.x, p.z), station->pos) > CORRESPONDENCE_RADIUS) continue;
                // A line often has several stops in the radius, for instance one per direction,
                // but its ref is listed once.
                if (std::find(refs.begin(), refs.end(), line->ref) == refs.end()) refs.push_back(line->ref);
            }
        }
    }
    sort_refs(refs);
    return refs;
}

void TrainNetwork::sort_refs(std::vector<std::string>& refs) {
    // Refs starting with a number come first, in number order, and equal numbers are compared as
    // text: 10, T1, 2a, 2 becomes 2, 2a, 10, T1. std::sort needs a consistent order, so a new rule
    // must not contradict these.
    std::sort(refs.begin(), refs.end(), [](const std::string& a, const std::string& b) {
        const std::optional<long> na = leading_number(a);
        const std::optional<long> nb = leading_number(b);
        if (na && nb && *na != *nb) return *na < *nb;
        if (na.has_value() != nb.has_value()) return na.has_value();
        return a < b;
    });
}

// --- switching the network off

void TrainNetwork::set_enabled(bool on) {
    // Switching off leaves the trains and counters as they are, so switching on resumes from
    // there. The flag stops _physics_process() only: step() and simulate_step() do not look at it.
    enabled_ = on;
    set_visible(on);
    set_process_mode(on ? engine::ProcessMode::inherit : engine::ProcessMode::disabled);
}

// Trains that are held or dwelling count as active; only parked ones do not.
int TrainNetwork::active_count() const {
    return static_cast<int>(std::count_if(trains.begin(), trains.end(), [](const TrainVehicle* t) { return !t->parked(); }));
}

}  // namespace game
