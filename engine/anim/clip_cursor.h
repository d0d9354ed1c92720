#pragma once
// ClipCursor: a play position in one clip. Advancing it follows the clip's loop mode and notes
// the stretch of clip time it passed, so the method keys in that stretch can be called.

#include "engine/anim/animation.h"

namespace engine::anim {

// A stretch of clip time passed in one update: keys with from <= t < to are reached (to
// included when the clip ended there). Backward stretches have from > to.
struct TimeSpan {
    double from = 0;
    double to = 0;
    bool include_end = false;
};

class ClipCursor {
public:
    // Puts the cursor at `time` (clamped into the clip), forward, having passed nothing.
    void start(const Animation* clip, double time = 0.0);
    // Moves by `delta` s of clip time (negative goes backward). Returns true when a clip that
    // does not loop reached its end (or its start, going backward) in this step.
    bool advance(double delta);
    // Jumps to `time` without passing anything (no method keys are reached).
    void seek(double time);

    [[nodiscard]] const Animation* clip() const { return clip_; }
    [[nodiscard]] double time() const { return time_; }  // s, in [0, length]
    // Clip time left before a clip that does not loop ends (0 at its end); loops never end.
    [[nodiscard]] double remaining() const;
    [[nodiscard]] int span_count() const { return span_count_; }
    [[nodiscard]] const TimeSpan& span(int i) const { return spans_[i]; }
    [[nodiscard]] bool at_end() const;

private:
    void add_span(double from, double to, bool include_end);

    const Animation* clip_ = nullptr;
    double time_ = 0;
    int direction_ = 1;  // ping-pong: -1 while going back
    TimeSpan spans_[3];
    int span_count_ = 0;
};

}  // namespace engine::anim
