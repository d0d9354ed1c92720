/*
 * Turns a stream of timed poses into running measures of how a pedestrian moves. Each accepted
 * sample feeds three tracks: the heading rate at once, the stance of the supporting foot, and a
 * velocity window of about a tenth of a second. Stances and windows add to the public sums only
 * when they close, so `finish` or `pause` must come before the slide figures are read if the last
 * stance is to count. The static functions work on many probes or bodies and touch no probe's
 * state.
 */
#include "src/npc/npc_motion_probe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace game {

namespace {

// Accumulated times reach a bound within this (1/60 s steps do not add up to 0.1 exactly).
constexpr double TIME_SLACK = 1e-9;
// Room of a stance's lists: STANCE_MAX at 60 samples per second, with a margin.
constexpr size_t STANCE_ROOM = 128;

// Drops the height and widens to double, so the small differences taken later are computed in
// double.
glm::dvec2 flat(glm::vec3 p) { return {p.x, p.z}; }

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// Unsigned angle between two ground vectors, degrees; 0 when one is null.
double angle_between(glm::dvec2 a, glm::dvec2 b) {
    // A zero product would divide by zero. The clamp below keeps rounding just past 1 from making
    // acos return NaN.
    const double n = glm::length(a) * glm::length(b);
    if (n <= 0.0) return 0.0;
    return degrees(std::acos(std::clamp(glm::dot(a, b) / n, -1.0, 1.0)));
}

// Into [−π, π].
double wrap_pi(double a) { return std::remainder(a, 2.0 * std::numbers::pi); }

// m: bodies exactly at the reach do not overlap, whatever the rounding of their positions (floats
// a few kilometres from the origin are a quarter of a millimetre apart).
constexpr double REACH_SLACK = 1e-3;

}  // namespace

// Room is taken once; clearing the lists at each new stance keeps it, so usual sampling does not
// allocate. Denser sampling merely makes them grow.
NpcMotionProbe::NpcMotionProbe() {
    stance_foot_.reserve(STANCE_ROOM);
    stance_body_.reserve(STANCE_ROOM);
}

// The first sample of a track only sets the starting point and adds no time or distance. Times
// must not be negative, because a negative last time is the mark of no track.
void NpcMotionProbe::sample(double t, glm::vec3 pos, double yaw, glm::vec3 left, glm::vec3 right, bool wants_move) {
    if (!tracking()) {
        last_t_ = t;
        last_pos_ = pos;
        last_yaw_ = yaw;
        window_start_ = flat(pos);
        window_time_ = 0.0;
        open_stance(left, right, pos);
        return;
    }
    const double dt = t - last_t_;
    // A repeated or earlier time is ignored with the state untouched; `dt` is a divisor below.
    if (dt <= 0.0) return;
    time += dt;
    const double step = glm::length(flat(pos) - flat(last_pos_));
    distance += step;
    stance_travel_ += step;

    // Wrapping takes the short way round: from 3.1 to −3.1 rad is a turn of about 0.083 rad, not
    // −6.2. Over 1/60 s that is roughly 286 °/s.
    const double rate = degrees(wrap_pi(yaw - last_yaw_)) / dt;
    turn_max = std::max(turn_max, std::abs(rate));
    if (std::abs(rate) > TURN_MAX) turn_over += dt;
    // Slow turning leaves the remembered direction alone, so rates of +40, +5 and −40 °/s count
    // one flip, at the last.
    if (std::abs(rate) > FLIP_RATE) {
        const int s = rate > 0.0 ? 1 : -1;
        if (turn_dir_ != 0 && turn_dir_ != s) ++turn_flips;
        turn_dir_ = s;
    }

    // The support changes only when the other foot is lower by more than the margin. With feet at
    // 0.050 and 0.055 m the previous one keeps the weight, which stops flicker while both are near
    // the ground.
    if (left.y < right.y - SUPPORT_MARGIN) {
        support_ = 0;
    } else if (right.y < left.y - SUPPORT_MARGIN) {
        support_ = 1;
    }

    stance_time_ += dt;
    // The sample that ends a stance is not added to it; it becomes the first sample of the next
    // one.
    if (support_ != stance_support_ || stance_time_ >= STANCE_MAX - TIME_SLACK) {
        close_stance();
        open_stance(left, right, pos);
    } else {
        stance_foot_.push_back(flat(support_ == 1 ? right : left));
        stance_body_.push_back(flat(pos));
    }

    window_time_ += dt;
    if (window_time_ >= WINDOW - TIME_SLACK) {
        // Net displacement over the window, not path length, so swaying that returns to its start
        // cancels out. The real elapsed time divides it, as a window may run longer than its
        // minimum.
        const glm::dvec2 v = (flat(pos) - window_start_) / window_time_;
        evaluate_window(v, yaw, window_time_, wants_move);
        window_start_ = flat(pos);
        window_time_ = 0.0;
    }

    last_t_ = t;
    last_pos_ = pos;
    last_yaw_ = yaw;
}

void NpcMotionProbe::open_stance(glm::vec3 left, glm::vec3 right, glm::vec3 pos) {
    // Undecided only at the start of a track: the lower foot is taken, and the left one on a tie.
    if (support_ < 0) support_ = left.y <= right.y ? 0 : 1;
    stance_support_ = support_;
    stance_foot_.clear();
    stance_body_.clear();
    stance_foot_.push_back(flat(support_ == 1 ? right : left));
    stance_body_.push_back(flat(pos));
    stance_time_ = 0.0;
    stance_travel_ = 0.0;
}

// Adds the stance to the sums if it is long enough to judge; otherwise it leaves no trace. With 8
// samples the middle half runs from index 2 to 6. The body path over that span becomes the base of
// the slide ratio, so 0.02 m of drift over 0.4 m of path gives 0.05.
void NpcMotionProbe::close_stance() {
    const size_t n = stance_foot_.size();
    if (stance_time_ <= 0.0 || n < STANCE_LEAST || stance_travel_ <= STANCE_TRAVEL) return;
    // The middle half only: the foot's landing and lifting do not count.
    const size_t a = n / 4, b = 3 * n / 4;
    const glm::dvec2 drift = stance_foot_[b] - stance_foot_[a];
    const glm::dvec2 travel = stance_body_[b] - stance_body_[a];
    double base = 0.0;
    // Reads one past `i`, up to index `b`, which is below `n` for any list that gets here.
    for (size_t i = a; i < b; ++i) base += glm::length(stance_body_[i + 1] - stance_body_[i]);
    if (base <= STANCE_BASE) return;
    ++stances;
    slide += glm::length(drift);
    slide_base += base;
    const double travel2 = glm::dot(travel, travel);
    // Positive when the foot slips the way the body travels, negative when it slips back. A body
    // that ends where it began has no direction and adds nothing here.
    if (travel2 > DIRECTION_LEAST) slide_forward += glm::dot(drift, travel / std::sqrt(travel2));
}

// Judges one closed window against the earlier ones. The jolt is measured before the about-turn
// test clears the history, so a sharp reversal can count as both.
void NpcMotionProbe::evaluate_window(glm::dvec2 v, double yaw, double duration, bool wants_move) {
    const double speed = glm::length(v);
    if (speed > MOVING) {
        speed_sum += speed;
        ++speed_n;
        const glm::dvec2 facing(-std::sin(yaw), -std::cos(yaw));
        if (angle_between(facing, v) > BACKWARDS) backwards_time += duration;
    }
    if (has_last_v_) {
        // A change from 1.0 to 0.3 m/s across a 0.1 s window is 7 m/s², above the jolt limit.
        const double jolt = glm::length(v - last_v_) / duration;
        jolt_max = std::max(jolt_max, jolt);
        if (jolt > JOLT) ++jolts;
    }
    // An about-turn compares a window with the one two windows earlier, about 0.2 s back.
    if (has_before_v_ && speed > MOVING && glm::length(before_v_) > MOVING && angle_between(v, before_v_) > REVERSAL) {
        ++reversals;
        // Both flags fall so that the same turn is not counted again by the next window;
        // comparison resumes once new windows have filled the history.
        has_last_v_ = has_before_v_ = false;
    } else {
        before_v_ = last_v_;
        has_before_v_ = has_last_v_;
        last_v_ = v;
        has_last_v_ = true;
    }
    // Consecutive still windows add up; one faster window, or no wish to move, restarts the count.
    if (wants_move && speed < STILL) {
        stuck_ += duration;
        stuck_max = std::max(stuck_max, stuck_);
    } else {
        stuck_ = 0.0;
    }
}

void NpcMotionProbe::finish() {
    close_stance();
    // Zero time makes a further close return at once, which keeps a repeated call from counting
    // the stance twice.
    stance_time_ = 0.0;
    stance_travel_ = 0.0;
}

// Without a track it does nothing. The stance is closed first, then every link to the past is cut,
// so a gap or a jump in position before the next sample yields no speed, turn or jolt. A velocity
// window still open is dropped.
void NpcMotionProbe::pause() {
    if (!tracking()) return;
    finish();
    last_t_ = -1.0;
    support_ = -1;
    window_time_ = 0.0;
    has_last_v_ = has_before_v_ = false;
    turn_dir_ = 0;
    stuck_ = 0.0;
}

// Reads the sums as they stand; a stance still open is not in them.
engine::io::Json NpcMotionProbe::summary() const {
    engine::io::Json d = engine::io::Json::object();
    d["label"] = label;
    d["temps"] = time;
    d["distance"] = distance;
    d["glissement"] = slide_ratio();
    d["glissement_avant"] = slide_forward_ratio();
    d["appuis"] = stances;
    d["rotation_max"] = turn_max;
    d["rotation_exces_s"] = turn_over;
    d["tremblements"] = turn_flips;
    d["a_coup_max"] = jolt_max;
    d["a_coups"] = jolts;
    d["demi_tours"] = reversals;
    d["reculons_s"] = backwards_time;
    d["blocage_max"] = stuck_max;
    d["vitesse"] = mean_speed();
    return d;
}

// The pointers must not be null. Each probe counts as observed, but only those with at least one
// moving window enter the speed figures, each with equal weight however long it walked.
NpcMotionTotals NpcMotionProbe::total(std::span<const NpcMotionProbe* const> probes) {
    NpcMotionTotals t;
    double slide = 0.0, forward = 0.0, base = 0.0, speeds = 0.0, speeds2 = 0.0;
    int walkers = 0;
    for (const NpcMotionProbe* p : probes) {
        ++t.passants;
        t.temps += p->time;
        t.distance += p->distance;
        slide += p->slide;
        forward += p->slide_forward;
        base += p->slide_base;
        t.rotation_max = std::max(t.rotation_max, p->turn_max);
        t.rotation_exces_s += p->turn_over;
        t.tremblements += p->turn_flips;
        t.a_coup_max = std::max(t.a_coup_max, p->jolt_max);
        t.a_coups += p->jolts;
        t.demi_tours += p->reversals;
        t.reculons_s += p->backwards_time;
        t.blocage_max = std::max(t.blocage_max, p->stuck_max);
        if (p->speed_n > 0) {
            const double s = p->mean_speed();
            speeds += s;
            speeds2 += s * s;
            ++walkers;
        }
    }
    // Pooled over every stance of every probe, not averaged per probe.
    if (base > 0.0) {
        t.glissement = slide / base;
        t.glissement_avant = forward / base;
    }
    if (walkers > 0) {
        t.vitesse = speeds / walkers;
        // Mean of squares less square of the mean: speeds 1.0 and 1.4 give 1.48 − 1.44 = 0.04, so
        // a deviation of 0.2. The floor at zero absorbs a tiny negative from rounding.
        t.vitesse_ecart = std::sqrt(std::max(speeds2 / walkers - t.vitesse * t.vitesse, 0.0));
    }
    return t;
}

double NpcMotionProbe::phase_sync(std::span<const double> phases, double tolerance) {
    const size_t n = phases.size();
    if (n < 2) return 0.0;
    size_t in_step = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const double d = std::abs(phases[i] - phases[j]);
            // Phases are taken as fractions from 0 to 1, and the shorter way round counts: 0.98
            // and 0.01 are 0.97 apart directly but 0.03 around the cycle, hence in step at the
            // default tolerance.
            if (std::min(d, 1.0 - d) < tolerance) ++in_step;
        }
    }
    return static_cast<double>(in_step) / static_cast<double>(n * (n - 1) / 2);
}

void NpcMotionProbe::overlaps(std::span<const glm::vec2> points, std::span<const float> radii, double share,
                              std::vector<std::array<int, 2>>& out) {
    out.clear();
    // Entries without a partner in the other list are ignored.
    const size_t n = std::min(points.size(), radii.size());
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const glm::dvec2 d = glm::dvec2(points[j]) - glm::dvec2(points[i]);
            // Two radii of 0.3 m at a share of 0.6 reach 0.36 m, less the slack 0.359 m, so bodies
            // exactly 0.36 m apart are not a pair. Comparing squares avoids a root per pair.
            const double reach = (static_cast<double>(radii[i]) + static_cast<double>(radii[j])) * share - REACH_SLACK;
            if (glm::dot(d, d) < reach * reach) out.push_back({static_cast<int>(i), static_cast<int>(j)});
        }
    }
}

std::vector<std::array<int, 2>> NpcMotionProbe::overlaps(std::span<const glm::vec2> points, std::span<const float> radii, double share) {
    std::vector<std::array<int, 2>> out;
    overlaps(points, radii, share, out);
    return out;
}

}  // namespace game
