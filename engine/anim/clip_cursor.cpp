/*
 * Moves a play position through a clip under its loop mode and records the stretches passed.
 * Starting, seeking and advancing each clear the spans first, so these describe the last move
 * alone and must be read before the next. The clip is held by plain pointer, not owned, and has to
 * outlive the cursor's use of it.
 */
#include "engine/anim/clip_cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::anim {

void ClipCursor::start(const Animation* clip, double time) {
    clip_ = clip;
    direction_ = 1;
    span_count_ = 0;
    time_ = clip ? std::clamp(time, 0.0, clip->length()) : 0.0;
}

void ClipCursor::seek(double time) {
    span_count_ = 0;
    if (!clip_) return;
    const double len = clip_->length();
    // Only linear loops wrap: seeking to -0.5 in a 2 s clip lands at 1.5, while the other modes
    // clamp to 0.
    if (clip_->loop_mode() == LoopMode::linear && len > 0) {
        time = std::fmod(time, len);
        if (time < 0) time += len;
    }
    time_ = std::clamp(time, 0.0, len);
}

void ClipCursor::add_span(double from, double to, bool include_end) {
    // Spans past the third are dropped; the position is worked out apart from them and stays
    // unaffected.
    if (span_count_ < 3) spans_[span_count_++] = TimeSpan{from, to, include_end};
}

// Stays true while the cursor rests at the end, whereas advance() reports only the step that
// arrives there.
bool ClipCursor::at_end() const {
    return clip_ && clip_->loop_mode() == LoopMode::none && time_ >= clip_->length();
}

double ClipCursor::remaining() const {
    if (!clip_) return 0;
    if (clip_->loop_mode() != LoopMode::none) return std::numeric_limits<double>::infinity();
    return std::max(0.0, clip_->length() - time_);
}

bool ClipCursor::advance(double delta) {
    span_count_ = 0;
    if (!clip_ || delta == 0) return false;
    const double len = clip_->length();
    if (len <= 0) {
        time_ = 0;
        return clip_->loop_mode() == LoopMode::none;
    }
    const double from = time_;
    switch (clip_->loop_mode()) {
    case LoopMode::none: {
        const double to = from + delta;
        if (delta > 0) {
            // The test on `from` makes the end count once: a further step from the end returns
            // false. The same flag closes the span, so a key exactly at the end is reached.
            const bool ended = to >= len && from < len;
            time_ = std::min(to, len);
            add_span(from, time_, ended);
            return ended;
        }
        const bool ended = to <= 0 && from > 0;
        time_ = std::max(to, 0.0);
        add_span(from, time_, ended);
        return ended;
    }
    case LoopMode::linear: {
        double to = from + delta;
        if (delta > 0) {
            if (to < len) {
                add_span(from, to, false);
            } else {
                // From 1.9 in a 2 s clip, a step of 0.3 passes 1.9 to 2 and then 0 to 0.2. Whole
                // loops inside a longer step are not noted.
                add_span(from, len, false);
                to = std::fmod(to, len);
                add_span(0, to, false);
            }
        } else {
            if (to >= 0) {
                add_span(from, to, false);
            } else {
                add_span(from, 0, true);
                // fmod keeps the sign of its first argument: from 0.1 a step of -0.3 gives -0.2,
                // which the added length turns into 1.8.
                to = std::fmod(to, len);
                if (to < 0) to += len;
                add_span(len, to, false);
            }
        }
        time_ = to;
        return false;
    }
    case LoopMode::pingpong: {
        double step = delta * direction_;
        double t = from;
        // At most a few turns are noted; a longer step only lands in the right place.
        for (int turns = 0; step != 0 && turns < 8; ++turns) {
            const double to = t + step;
            if (to > len) {
                add_span(t, len, true);
                // The overshoot is played back from the end: from 1.8 in a 2 s clip, a step of 0.5
                // overshoots by 0.3 and lands at 1.7, now going backward.
                step = -(to - len);
                t = len;
                direction_ = -direction_;
            } else if (to < 0) {
                add_span(t, 0, true);
                step = -to;
                t = 0;
                direction_ = -direction_;
            } else {
                add_span(t, to, false);
                t = to;
                step = 0;
            }
        }
        time_ = std::clamp(t, 0.0, len);
        return false;
    }
    }
    return false;
}

}  // namespace engine::anim
