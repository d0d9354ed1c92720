// The reservation of junction clusters between the vehicles of a guided network, the free
// distance ahead of a vehicle, and the placement test.

#include <algorithm>
#include <cmath>

#include "src/systems/tram_line.h"
#include "src/tram/contracts/guided_vehicle.h"
#include "src/tram/tram_traffic.h"

namespace game {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

bool by_vehicle(const std::pair<const GuidedVehicle*, int>& a, const GuidedVehicle* b) { return a.first < b; }

const TrafficSpan* span_of(const JunctionCluster& c, int line) {
    const auto found = c.spans.find(line);
    return found == c.spans.end() ? nullptr : &found->second;
}

bool holds(const JunctionCluster& c, const GuidedVehicle* v) {
    return std::find(c.holders.begin(), c.holders.end(), v) != c.holders.end();
}

bool running(const GuidedVehicle& v) { return !v.parked() && v.line() >= 0; }

// m the vehicle needs to stop from its speed at the firmest braking of a give-way.
double give_way_braking(const GuidedVehicle& v) { return v.speed() * v.speed() / (2.0 * TramTraffic::GIVE_WAY_BRAKE); }

}  // namespace

int TramTraffic::line_of(const GuidedVehicle& v) const {
    const int line = v.line();
    return line >= 0 && static_cast<size_t>(line) < lines.size() ? line : -1;
}

bool TramTraffic::exists(const GuidedVehicle* v) const { return order_of(v) >= 0; }

int TramTraffic::order_of(const GuidedVehicle* v) const {
    const auto found = std::lower_bound(order_.begin(), order_.end(), v, by_vehicle);
    return found != order_.end() && found->first == v ? found->second : -1;
}

double TramTraffic::length_of(const GuidedVehicle& v) { return v.body_length(); }

// --- filing

void TramTraffic::refresh(std::span<const GuidedVehicle* const> vehicles) {
    running_.resize(lines.size() + 1);
    extents_.resize(lines.size() + 1);
    // Each line's list may come to hold the whole fleet: sized for it once, so that a vehicle
    // starting to run on a line where fewer ran before grows no list in a frame.
    for (auto& list : running_) {
        list.clear();
        list.reserve(vehicles.size());
    }
    for (auto& list : extents_) {
        list.clear();
        list.reserve(vehicles.size());
    }
    order_.clear();
    order_.reserve(vehicles.size());
    for (size_t k = 0; k < vehicles.size(); ++k) {
        const GuidedVehicle* v = vehicles[k];
        if (v == nullptr) continue;
        order_.emplace_back(v, static_cast<int>(k));
        if (!running(*v)) continue;
        const int line = line_of(*v);
        const size_t at = line < 0 ? lines.size() : static_cast<size_t>(line);
        running_[at].push_back(v);
        extents_[at].emplace_back(v->tail_distance(), v->head_distance());
    }
    std::sort(order_.begin(), order_.end());
}

template <typename F>
void TramTraffic::for_each_body(int line, F&& f) const {
    if (running_.empty()) return;
    if (line < 0) {
        for (const GuidedVehicle* x : running_.back()) f(*x, x->tail_distance(), x->head_distance());
        return;
    }
    for (const int other : neighbours_of(line)) {
        for (const GuidedVehicle* x : running_[static_cast<size_t>(other)]) {
            const double tail = x->tail_distance(), head = x->head_distance();
            if (other == line) {
                f(*x, tail, head);
                continue;
            }
            for (const SharedRun& r : shared_runs(line, other)) {
                const double lo = std::max(tail, r.b_from), hi = std::min(head, r.b_to);
                if (hi < lo) continue;
                const double scale = (r.a_to - r.a_from) / std::max(r.b_to - r.b_from, 0.001);
                f(*x, r.a_from + (lo - r.b_from) * scale, r.a_from + (hi - r.b_from) * scale);
            }
        }
    }
}

// --- free track ahead

double TramTraffic::free_to_bodies(int line, double head, const GuidedVehicle* self) const {
    double best = INF;
    for_each_body(line, [&](const GuidedVehicle& x, double from, double to) {
        if (&x == self) return;
        if (from >= head) {
            best = std::min(best, from - head);
        } else if (to > head) {
            best = 0.0;
        }
    });
    return best;
}

double TramTraffic::free_to_trams(const GuidedVehicle& v) const { return free_to_bodies(line_of(v), v.head_distance(), &v); }

const std::pair<int, TrafficSpan>* TramTraffic::cluster_ahead(int line, double head) const {
    if (line < 0 || static_cast<size_t>(line) >= clusters_by_line.size()) return nullptr;
    const auto& list = clusters_by_line[static_cast<size_t>(line)];
    const auto found = std::lower_bound(list.begin(), list.end(), head,
                                        [](const std::pair<int, TrafficSpan>& e, double h) { return e.second.first < h; });
    if (found == list.end() || found->second.first - head > SIGNAL_LOOKAHEAD) return nullptr;
    return &*found;
}

double TramTraffic::signal_ahead(const GuidedVehicle& v) const {
    const double head = v.head_distance();
    const auto* entry = cluster_ahead(line_of(v), head);
    if (entry == nullptr || holds(clusters[static_cast<size_t>(entry->first)], &v)) return INF;
    return entry->second.first - SIGNAL_SETBACK - head;
}

double TramTraffic::distance_ahead(const GuidedVehicle& v) const {
    const double signal = std::min(signal_ahead(v), give_way_ahead(v));
    return std::min(free_to_bodies(line_of(v), v.head_distance(), &v), signal + v.safety_gap());
}

// A cluster chains junctions over hundreds of metres, and its grant only saw that no priority
// vehicle was coming then: one may come to a junction further on while the holder is still on
// its way there. The holder stops before that junction as it would before the cluster, and goes
// on once the priority vehicle has passed or stands held by something in its way.
double TramTraffic::give_way_ahead(const GuidedVehicle& v) const {
    const int line = line_of(v);
    if (line < 0 || priority.empty() || priority.contains(line) || static_cast<size_t>(line) >= clusters_by_line.size()) return INF;
    const double head = v.head_distance();
    const double braking = give_way_braking(v);
    double best = INF;
    for (const auto& [c, span] : clusters_by_line[static_cast<size_t>(line)]) {
        if (span.first - head > SIGNAL_LOOKAHEAD) break;
        if (span.second <= head) continue;
        const JunctionCluster& cluster = clusters[static_cast<size_t>(c)];
        for (const PriorityCrossing& x : cluster.yields) {
            if (x.line != line || x.at.first < head || x.at.first - head > SIGNAL_LOOKAHEAD) continue;
            const double stop = x.at.first - SIGNAL_SETBACK - head;
            if (stop >= best || stop + GIVE_WAY_SLACK < braking || x.priority < 0 || static_cast<size_t>(x.priority) >= running_.size()) continue;
            for (const GuidedVehicle* p : running_[static_cast<size_t>(x.priority)]) {
                if (priority_close(*p, x) && (!held_up(*p, cluster) || on_track_crossing(*p, x))) {
                    best = stop;
                    break;
                }
            }
        }
    }
    return best;
}

// A bus coming off a tram's track at the end of such a crossing turns into a street the tram,
// driven on up to the bus's body, would stand across: the cars there wait for the tram, the bus
// for the cars, the tram for the bus. The tram waits instead before every crossing of that bus's
// line in the cluster still ahead of the bus, so that its body stands clear of all of them.
std::pair<double, const GuidedVehicle*> TramTraffic::priority_wait_ahead(const GuidedVehicle& p) const {
    std::pair<double, const GuidedVehicle*> best{INF, nullptr};
    const int line = line_of(p);
    if (p.parked() || line < 0 || !priority.contains(line) || static_cast<size_t>(line) >= clusters_by_line.size()) return best;
    const double head = p.head_distance();
    const double braking = give_way_braking(p);
    for (const auto& [c, span] : clusters_by_line[static_cast<size_t>(line)]) {
        if (span.first - head > SIGNAL_LOOKAHEAD) break;
        if (span.second <= head) continue;
        const JunctionCluster& cluster = clusters[static_cast<size_t>(c)];
        for (const PriorityCrossing& x : cluster.yields) {
            if (x.priority != line || !along_track(x)) continue;
            if (x.line < 0 || static_cast<size_t>(x.line) >= running_.size()) continue;
            // Already on it, the tram stopping further on would keep the bus it faces there.
            if (x.span.first - SIGNAL_SETBACK - head < -GIVE_WAY_SLACK) continue;
            for (const GuidedVehicle* g : running_[static_cast<size_t>(x.line)]) {
                // On it, or too close to stop short of it: a tram leaving a stop just before the
                // crossing met a bus let in while it stood there, a few metres into its own.
                const double tail = g->tail_distance();
                const double to_line = x.at.first - SIGNAL_SETBACK - g->head_distance();
                const bool committed = to_line + GIVE_WAY_SLACK < give_way_braking(*g);
                if (tail >= x.at.second || (g->head_distance() <= x.at.first && !committed)) continue;
                for (const PriorityCrossing& z : cluster.yields) {
                    if (z.priority != line || z.line != x.line || z.at.second <= tail) continue;
                    const double stop = z.span.first - SIGNAL_SETBACK - head;
                    if (stop < -GIVE_WAY_SLACK || stop >= best.first || stop + GIVE_WAY_SLACK < braking) continue;
                    best = {std::max(stop, 0.0), g};
                }
            }
        }
    }
    return best;
}

float TramTraffic::free_distance(const GuidedVehicle& v) const { return static_cast<float>(distance_ahead(v)); }

const GuidedVehicle* TramTraffic::leader_of(const GuidedVehicle& v, double reach) const {
    const double head = v.head_distance();
    const GuidedVehicle* leader = nullptr;
    double best = INF;
    for_each_body(line_of(v), [&](const GuidedVehicle& x, double from, double to) {
        if (&x == &v) return;
        double gap = INF;
        if (from >= head) {
            gap = from - head;
        } else if (to > head) {
            gap = 0.0;
        }
        if (gap <= reach && gap <= best) {
            best = gap;
            leader = &x;
        }
    });
    return leader;
}

const GuidedVehicle* TramTraffic::signal_holder_ahead(const GuidedVehicle& v) const {
    const auto* entry = cluster_ahead(line_of(v), v.head_distance());
    if (entry == nullptr) return nullptr;
    const JunctionCluster& c = clusters[static_cast<size_t>(entry->first)];
    if (holds(c, &v)) return nullptr;
    for (const GuidedVehicle* h : c.holders) {
        if (exists(h) && meet(c, v, *h)) return h;
    }
    for (const GuidedVehicle* h : c.holders) {
        if (exists(h)) return h;
    }
    return nullptr;
}

// --- reservation

bool TramTraffic::still_holds(const GuidedVehicle* v, const JunctionCluster& c) const {
    if (!exists(v) || v->parked()) return false;
    const int line = line_of(*v);
    if (line < 0) return false;
    const TrafficSpan* span = span_of(c, line);
    if (span == nullptr) return false;
    return v->tail_distance() < span->second && span->first - v->head_distance() < HOLD_REACH;
}

bool TramTraffic::requests(const GuidedVehicle& v, const JunctionCluster& c, int line) const {
    if (v.parked() || line < 0 || priority.contains(line) || holds(c, &v)) return false;
    const TrafficSpan* span = span_of(c, line);
    if (span == nullptr) return false;
    const double head = v.head_distance();
    if (head < span->first - APPROACH || head > span->first) return false;
    if (v.has_motion() && v.motion_state() == TramMotionState::DWELLING) return false;
    const TramStop* stop = lines[static_cast<size_t>(line)]->next_stop_after(head);
    return stop == nullptr || stop->distance >= span->first - STOP_BEFORE;
}

bool TramTraffic::can_clear(const GuidedVehicle& v, const TrafficSpan& span, int line) const {
    const double head = v.head_distance();
    double need = (span.second - head) + length_of(v) + v.safety_gap() + 1.0;
    need = std::min(need, lines[static_cast<size_t>(line)]->length() - head);
    return free_to_bodies(line, head, &v) >= need;
}

// A crossing longer than a body (a path run along the priority line's track, against its
// vehicles) takes the vehicle that gives way that much longer to clear: the priority vehicle
// counts from twice that much further, so that one let in is out before it comes. Counted from
// the usual reach, a bus let onto the 80 m that route 12 runs on line 1's track met the tram
// nose to nose there, past the stop line where it could still give way.
double TramTraffic::priority_reach(const PriorityCrossing& x) const {
    return PRIORITY_APPROACH + 2.0 * std::max(0.0, (x.at.second - x.at.first) - vehicle_length);
}

bool TramTraffic::priority_close(const GuidedVehicle& v, const PriorityCrossing& x) const {
    if (v.parked()) return false;
    const TrafficSpan& span = x.span;
    const int line = x.priority;
    const double head = v.head_distance();
    if (v.tail_distance() >= span.second || span.first - head >= priority_reach(x)) return false;
    if (head > span.first || !v.has_motion()) return true;
    if (v.motion_state() == TramMotionState::DWELLING) return v.dwell_left() <= PRIORITY_DWELL;
    // Held at its own network's junction before this one, it stops short of it as it would at a
    // stop; the junction granted, its next probe finds whoever crosses in front of it.
    if (head + v.signal_ahead() <= span.first) return false;
    const TramStop* stop = lines[static_cast<size_t>(line)]->next_stop_after(head);
    return stop == nullptr || stop->distance > span.first;
}

// A priority vehicle that comes no further for now gives the cluster no reason to wait: one whose
// probe found a vehicle waiting for this very cluster in its way (letting that one through first
// is the only way out), or one standing with something in its way (a road car on its track may
// itself wait for the tram's body: waiting for it could be for good). When it moves again its
// probe finds whoever crosses in front of it.
bool TramTraffic::held_up(const GuidedVehicle& v, const JunctionCluster& c) const {
    const engine::Node* blocker = v.blocker().get();
    if (blocker == nullptr) return false;
    if (v.has_motion() && v.speed() < STANDING_SPEED) return true;
    return std::any_of(c.requests.begin(), c.requests.end(),
                       [&](const auto& r) { return exists(r.first) && r.first->owns(blocker); });
}

// A crossing run along the priority line's track against it is one lane for both: a priority
// vehicle standing on it keeps out a vehicle that would meet it nose to nose there, unless what
// holds it is one of the vehicles that give way (letting that one through is then the way out).
bool TramTraffic::on_track_crossing(const GuidedVehicle& v, const PriorityCrossing& x) const {
    if (!along_track(x) || v.tail_distance() >= x.span.second || v.head_distance() <= x.span.first) return false;
    const engine::Node* blocker = v.blocker().get();
    if (blocker == nullptr) return true;
    for (size_t l = 0; l < running_.size(); ++l) {
        if (l < lines.size() && priority.contains(static_cast<int>(l))) continue;
        for (const GuidedVehicle* g : running_[l]) {
            if (g->owns(blocker)) return false;
        }
    }
    return true;
}

bool TramTraffic::meet(const JunctionCluster& c, const GuidedVehicle& v, const GuidedVehicle& w) const {
    if (&v == &w) return false;
    if (!shared_holding) return true;
    const int lv = line_of(v), lw = line_of(w);
    if (lv < 0 || lw < 0 || lv == lw) return false;
    const double tv = v.tail_distance(), tw = w.tail_distance();
    return std::any_of(c.meetings.begin(), c.meetings.end(), [&](const Meeting& m) {
        if (m.a == lv && m.b == lw) return m.on_a.second > tv && m.on_b.second > tw;
        if (m.a == lw && m.b == lv) return m.on_a.second > tw && m.on_b.second > tv;
        return false;
    });
}

bool TramTraffic::meets_holder(const JunctionCluster& c, const GuidedVehicle& v) const {
    return std::any_of(c.holders.begin(), c.holders.end(), [&](const GuidedVehicle* h) { return h != &v && exists(h) && meet(c, v, *h); });
}

// A priority vehicle keeps the cluster from a vehicle of `line` only as it comes to where its own
// line meets that one: a cluster chains junctions over hundreds of metres, and a tram at its far
// end, on no path of this vehicle, is no reason to wait. Nor is a tram coming to a crossing
// beyond where the vehicle, let in, may stand clear of every crossing before it (its stop, or a
// gap its body fits in): it stops before that one as a holder gives way further on. Waiting at
// the cluster's entry for all its crossings at once, a bus of a busy station waited for a window
// when no tram came to any of them, which four lines at their daytime headways never leave.
const GuidedVehicle* TramTraffic::coming_on(const JunctionCluster& c, int line, double head) const {
    if (line < 0 || static_cast<size_t>(line) >= lines.size()) return nullptr;
    const TramStop* stop = lines[static_cast<size_t>(line)]->next_stop_after(head);
    const double rest = stop != nullptr ? stop->distance : INF;
    const auto ahead = [&](const PriorityCrossing& x) { return x.line == line && x.at.second > head && x.at.first < rest; };
    double first = INF;
    for (const PriorityCrossing& x : c.yields) {
        if (ahead(x)) first = std::min(first, x.at.first);
    }
    if (!std::isfinite(first)) return nullptr;
    const double gap = vehicle_length + CLUSTER_MARGIN;
    double end = first;
    for (bool grew = true; grew;) {
        grew = false;
        for (const PriorityCrossing& x : c.yields) {
            if (!ahead(x) || x.at.first >= end + gap || x.at.second <= end) continue;
            end = x.at.second;
            grew = true;
        }
    }
    for (const PriorityCrossing& x : c.yields) {
        if (!ahead(x) || x.at.first >= end + gap || x.priority < 0 || static_cast<size_t>(x.priority) >= running_.size()) continue;
        for (const GuidedVehicle* v : running_[static_cast<size_t>(x.priority)]) {
            if (priority_close(*v, x) && (!held_up(*v, c) || on_track_crossing(*v, x))) return v;
        }
    }
    return nullptr;
}

const GuidedVehicle* TramTraffic::priority_coming(int c, const GuidedVehicle& v) const {
    return c >= 0 && static_cast<size_t>(c) < clusters.size() ? coming_on(clusters[static_cast<size_t>(c)], line_of(v), v.head_distance())
                                                              : nullptr;
}

bool TramTraffic::approached(const JunctionCluster& c) const {
    for (const auto& [line, span] : c.spans) {
        if (line < 0 || static_cast<size_t>(line) >= lines.size() || priority.contains(line)) continue;
        for (const auto& [tail, head] : extents_[static_cast<size_t>(line)]) {
            if (head >= span.first - APPROACH && (tail < span.second || head <= span.first)) return true;
        }
    }
    return false;
}

void TramTraffic::reserve(JunctionCluster& c) {
    // Nobody holds the cluster or asks for it, nor comes near enough to: nothing to do.
    if (c.holders.empty() && c.requests.empty() && !approached(c)) return;
    // Release.
    std::erase_if(c.holders, [&](const GuidedVehicle* h) {
        if (still_holds(h, c)) return false;
        c.released_at = time;
        return true;
    });
    // Bodies found inside, then requests.
    for (const auto& [line, span] : c.spans) {
        if (line < 0 || static_cast<size_t>(line) >= lines.size() || priority.contains(line)) continue;
        for (const GuidedVehicle* v : running_[static_cast<size_t>(line)]) {
            if (holds(c, v) || !(v->tail_distance() < span.second && v->head_distance() > span.first)) continue;
            if (meets_holder(c, *v)) ++intrusions_;
            c.holders.push_back(v);
            std::erase_if(c.requests, [v](const auto& r) { return r.first == v; });
        }
    }
    std::erase_if(c.requests, [&](const std::pair<const GuidedVehicle*, double>& r) {
        return !exists(r.first) || !requests(*r.first, c, line_of(*r.first));
    });
    for (const auto& [line, span] : c.spans) {
        if (line < 0 || static_cast<size_t>(line) >= lines.size() || priority.contains(line)) continue;
        for (const GuidedVehicle* v : running_[static_cast<size_t>(line)]) {
            if (!requests(*v, c, line)) continue;
            const bool known = std::any_of(c.requests.begin(), c.requests.end(), [v](const auto& r) { return r.first == v; });
            if (!known) c.requests.emplace_back(v, time);
        }
    }
    // Grant: the oldest request whose vehicle can clear the cluster, meets no priority vehicle
    // coming and no holder, nor an older request that waits for a holder (so that vehicles let in
    // beside the holders one after another never keep that one waiting for good).
    if (time - c.released_at < CLEARANCE_DELAY || c.requests.empty()) return;
    std::sort(c.requests.begin(), c.requests.end(), [this](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second < b.second;
        return order_of(a.first) < order_of(b.first);
    });
    for (auto r = c.requests.begin(); r != c.requests.end(); ++r) {
        const int line = line_of(*r->first);
        const TrafficSpan* span = span_of(c, line);
        if (span == nullptr) continue;
        const bool behind_waiting = std::any_of(c.requests.begin(), r, [&](const auto& older) {
            return meet(c, *r->first, *older.first) && meets_holder(c, *older.first);
        });
        if (behind_waiting || meets_holder(c, *r->first)) continue;
        if (!can_clear(*r->first, *span, line) || coming_on(c, line, r->first->head_distance()) != nullptr) continue;
        c.holders.push_back(r->first);
        c.requests.erase(r);
        return;
    }
}

void TramTraffic::update(double delta, std::span<const GuidedVehicle* const> vehicles) {
    time += delta;
    refresh(vehicles);
    for (JunctionCluster& c : clusters) reserve(c);
}

void TramTraffic::forget(const GuidedVehicle& v) {
    for (JunctionCluster& c : clusters) {
        if (std::erase(c.holders, &v) > 0) c.released_at = time;
        std::erase_if(c.requests, [&v](const auto& r) { return r.first == &v; });
    }
}

// --- placement

bool TramTraffic::can_place(const TramLine& line, double head, std::span<const GuidedVehicle* const> vehicles,
                            const GuidedVehicle* ignore) {
    const double tail = head - (ignore != nullptr ? length_of(*ignore) : vehicle_length);
    if (tail < 0.0 || head > line.length() - 1.0) return false;
    const int index = index_of(&line);
    if (index >= 0) {
        for (const auto& [c, span] : clusters_by_line[static_cast<size_t>(index)]) {
            if (!(span.first < head + PLACE_FRONT && span.second > tail - SIGNAL_SETBACK)) continue;
            const JunctionCluster& cluster = clusters[static_cast<size_t>(c)];
            if (span.first <= 0.0 && cluster.holders.empty() && cluster.requests.empty()) continue;
            return false;
        }
    }
    refresh(vehicles);
    bool free = true;
    for_each_body(index, [&](const GuidedVehicle& x, double from, double to) {
        if (&x != ignore && from < head + PLACE_FRONT && to > tail - PLACE_BACK) free = false;
    });
    return free;
}

// --- what road traffic reads

int TramTraffic::holder_count(int c) const {
    return c >= 0 && static_cast<size_t>(c) < clusters.size() ? static_cast<int>(clusters[static_cast<size_t>(c)].holders.size()) : 0;
}

const GuidedVehicle& TramTraffic::holder(int c, int k) const {
    return *clusters[static_cast<size_t>(c)].holders[static_cast<size_t>(k)];
}

std::optional<glm::vec2> TramTraffic::span_on(int c, const GuidedVehicle& v) const {
    if (c < 0 || static_cast<size_t>(c) >= clusters.size()) return std::nullopt;
    const TrafficSpan* span = span_of(clusters[static_cast<size_t>(c)], line_of(v));
    if (span == nullptr) return std::nullopt;
    return glm::vec2(static_cast<float>(span->first), static_cast<float>(span->second));
}

}  // namespace game
