/*
 * Each update weighs the points, looks up their clips, then moves the cursors and mixes the
 * weighted ones into the tree. The weights come first because the mean length, the loop test and
 * the returned time left depend on them. Cursors start lazily during an update, so a restart only
 * resets the phase and the started flags.
 */
#include "engine/anim/blend_space_1d.h"

#include <cmath>

#include "engine/anim/animation_tree.h"

namespace engine::anim {

BlendSpace1D::BlendSpace1D(double min_space, double max_space) : BlendNode(0), min_(min_space), max_(max_space) {}

int BlendSpace1D::add_point(std::string clip, double position, std::string point_name) {
    Point p;
    p.clip = std::move(clip);
    p.name = std::move(point_name);
    p.position = std::clamp(position, min_, max_);
    points_.push_back(std::move(p));
    return point_count() - 1;
}

void BlendSpace1D::restart() {
    phase_ = 0;
    for (Point& p : points_) p.started = false;
}

void BlendSpace1D::weigh_points() {
    const double x = std::clamp(blend_position_, min_, max_);
    int below = -1;
    int above = -1;
    for (int i = 0; i < point_count(); ++i) {
        const double at = points_[static_cast<size_t>(i)].position;
        points_[static_cast<size_t>(i)].weight = 0;
        // Points may be added in any order, so the whole list is scanned for the nearest on either
        // side. The strict comparisons let the first added win among points at one position.
        if (at <= x && (below < 0 || at > points_[static_cast<size_t>(below)].position)) below = i;
        if (at >= x && (above < 0 || at < points_[static_cast<size_t>(above)].position)) above = i;
    }
    if (below < 0 && above < 0) return;
    // One side is missing beyond the outermost points; both are the same point when x lies exactly
    // on it.
    if (below < 0 || above < 0 || below == above) {
        points_[static_cast<size_t>(below >= 0 ? below : above)].weight = 1;
        return;
    }
    const double a = points_[static_cast<size_t>(below)].position;
    const double b = points_[static_cast<size_t>(above)].position;
    // Points at 0 and 2 with x at 0.5 give f = 0.25, so weights 0.75 and 0.25. Points that nearly
    // coincide skip the division and leave all the weight below.
    const float f = b - a > 1e-9 ? static_cast<float>((x - a) / (b - a)) : 0.0f;
    points_[static_cast<size_t>(below)].weight = 1 - f;
    points_[static_cast<size_t>(above)].weight = f;
}

double BlendSpace1D::process(AnimationTree& tree, double delta, float weight) {
    weigh_points();
    // Clips are looked up each update: a library change is followed without a rebuild.
    double mean_length = 0;
    bool loops = true;
    int heaviest = -1;
    for (int i = 0; i < point_count(); ++i) {
        Point& p = points_[static_cast<size_t>(i)];
        const Animation* clip = tree.clip(p.clip);
        // A clip gone from the library leaves its point out (its cursor must not be read).
        p.found = clip != nullptr;
        if (!clip) continue;
        // A clip replaced in the library starts its cursor anew. With sync it joins at the current
        // phase: 0.25 in a 2 s clip starts at 0.5 s.
        if (!p.started || p.cursor.clip() != clip) {
            p.cursor.start(clip, sync_ ? phase_ * clip->length() : 0.0);
            p.started = true;
        }
        mean_length += p.weight * clip->length();
        if (heaviest < 0 || p.weight > points_[static_cast<size_t>(heaviest)].weight) heaviest = i;
        if (p.weight > 0 && clip->loop_mode() == LoopMode::none) loops = false;
    }
    if (heaviest < 0) return 0;

    if (sync_) {
        // One phase for all: it moves at the pace of the mean length of what is shown.
        if (mean_length > 1e-9) phase_ += delta / mean_length;
        if (loops) {
            // Subtracting the floor wraps backward play too: -0.1 becomes 0.9.
            phase_ -= std::floor(phase_);
        } else {
            phase_ = std::clamp(phase_, 0.0, 1.0);
        }
        for (Point& p : points_) {
            if (!p.found) continue;
            const Animation* clip = p.cursor.clip();
            const double len = clip->length();
            double step = phase_ * len - p.cursor.time();
            // Crossing the loop's end is the short way round, in the direction of play.
            if (clip->loop_mode() == LoopMode::linear && len > 0) {
                // A 2 s clip at 1.9 s with the phase now 0.05 gets a step of -1.8; adding 2 makes
                // it 0.2 forward, so the cursor notes the crossing and not a run back through the
                // clip. The tolerance keeps rounding noise from counting as a wrap.
                if (delta >= 0 && step < -1e-9) step += len;
                if (delta < 0 && step > 1e-9) step -= len;
            }
            // Clips without weight advance as well, so they are already in step when they gain
            // some.
            p.cursor.advance(step);
            if (p.weight > 0) tree.mix(p.cursor, weight * p.weight);
        }
        return loops ? NEVER_ENDS : (1.0 - phase_) * mean_length;
    }
    for (Point& p : points_) {
        if (!p.found || p.weight <= 0) continue;
        p.cursor.advance(delta);
        tree.mix(p.cursor, weight * p.weight);
    }
    // Without a shared phase the heaviest found point speaks for the space; on a tie the lower
    // index does.
    return points_[static_cast<size_t>(heaviest)].cursor.remaining();
}

}  // namespace engine::anim
