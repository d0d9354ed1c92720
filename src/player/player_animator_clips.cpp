// The animator's clip tools: gait cycles re-timed onto one unit, slices of the jump, and the
// marks where the jump is cut.

#include <algorithm>
#include <cmath>

#include "engine/anim/animation.h"
#include "src/player/player_animator.h"

namespace game {

using engine::anim::Animation;
using engine::anim::LoopMode;
using engine::anim::TrackType;

namespace {

// Both clip builders skip method tracks, so the derived clips hold only position, rotation and
// scale.
bool is_value_track(const Animation& clip, int t) { return clip.track_type(t) != TrackType::method; }

// Copies key `k` of `from`'s track `t` into `to`'s track `into` at `time`.
void copy_key(const Animation& from, int t, int k, Animation& to, int into, double time) {
    switch (from.track_type(t)) {
    case TrackType::position:
        to.insert_position_key(into, time, from.vector_key(t, k));
        break;
    case TrackType::rotation:
        to.insert_rotation_key(into, time, from.rotation_key(t, k));
        break;
    case TrackType::scale:
        to.insert_scale_key(into, time, from.vector_key(t, k));
        break;
    case TrackType::method:
        break;
    }
}

// Inserts the value of `from`'s track `t` at `at` into `to`'s track `into` at `time`.
void insert_sampled(const Animation& from, int t, double at, Animation& to, int into, double time) {
    // A slice may run past the source's end; its last key then holds the final pose. Cutting 0.9
    // to 1.2 from a 1.0 s clip samples the end at 1.0 but places that key at 0.3.
    at = std::clamp(at, 0.0, from.length());
    switch (from.track_type(t)) {
    case TrackType::position:
        to.insert_position_key(into, time, from.sample_vector(t, at));
        break;
    case TrackType::rotation:
        to.insert_rotation_key(into, time, from.sample_rotation(t, at));
        break;
    case TrackType::scale:
        to.insert_scale_key(into, time, from.sample_vector(t, at));
        break;
    case TrackType::method:
        break;
    }
}

// Returns the track's index in `to`, which falls behind `t` once a method track has been skipped.
// Keys must go to the returned index.
int add_like(const Animation& from, int t, Animation& to) {
    const int into = to.add_track(from.track_type(t), from.track_path(t).to_string());
    to.set_track_interpolation(into, from.track_interpolation(t));
    return into;
}

}  // namespace

std::shared_ptr<Animation> PlayerAnimator::normalized_cycle(const Animation& source, double shift, double length) {
    auto out = std::make_shared<Animation>(length, LoopMode::linear);
    const double src_len = source.length();
    for (int t = 0; t < source.track_count(); ++t) {
        if (!is_value_track(source, t)) continue;
        const int into = add_like(source, t, *out);
        const int keys = source.key_count(t);
        for (int k = 0; k < keys; ++k) {
            const double time = source.key_time(t, k);
            // The last key of a loop repeats the first: kept, it would land on another key's time.
            if (k == keys - 1 && keys > 1 && std::abs(src_len - time) <= 0.001) continue;
            // A key at `shift` lands on 0 and earlier keys wrap to the end. fmod keeps the sign of
            // its first argument, hence the correction below: with a 1.2 s source and shift 0.3, a
            // key at 0.1 gives -0.2, then 1.0, and lands at 0.833 of a unit cycle. Keys are
            // therefore not inserted in time order. A source of zero length puts its keys at 0
            // instead of dividing by zero.
            double wrapped = src_len > 0.0 ? std::fmod(time - shift, src_len) : 0.0;
            if (wrapped < 0.0) wrapped += src_len;
            copy_key(source, t, k, *out, into, src_len > 0.0 ? wrapped / src_len * length : 0.0);
        }
    }
    return out;
}

std::shared_ptr<Animation> PlayerAnimator::slice(const Animation& source, double from, double to) {
    // With `from` 0.50 and `to` 0.51 the clip lasts 0.02 s, and the pose sampled at 0.51 sits at
    // 0.02.
    const double length = std::max(to - from, 0.02);
    auto out = std::make_shared<Animation>(length, LoopMode::none);
    for (int t = 0; t < source.track_count(); ++t) {
        if (!is_value_track(source, t)) continue;
        const int into = add_like(source, t, *out);
        // An empty track has nothing to sample, so it is carried over without keys.
        if (source.key_count(t) == 0) continue;
        insert_sampled(source, t, from, *out, into, 0.0);
        for (int k = 0; k < source.key_count(t); ++k) {
            const double time = source.key_time(t, k);
            // The 1 ms margins keep copied keys off the two sampled end keys. Slicing 0.3 to 0.8
            // moves a key at 0.5 to 0.2 and drops one at 0.3005.
            if (time > from + 0.001 && time < to - 0.001) copy_key(source, t, k, *out, into, time - from);
        }
        insert_sampled(source, t, to, *out, into, length);
    }
    return out;
}

JumpMarks PlayerAnimator::jump_marks(const Animation& clip) {
    const double length = clip.length();
    int hips = -1;
    for (int t = 0; t < clip.track_count() && hips < 0; ++t) {
        if (clip.track_type(t) != TrackType::position) continue;
        const std::string path = clip.track_path(t).to_string();
        if (path.size() >= 4 && path.compare(path.size() - 4, 4, "Hips") == 0) hips = t;
    }
    // Without a hips position track the marks are fixed shares of the clip: 0.3, 0.6 and 0.84 s
    // for one of 1.2 s.
    if (hips < 0) return {0.25 * length, 0.5 * length, 0.7 * length};
    constexpr int SAMPLES = 120;
    float height[SAMPLES + 1];
    for (int i = 0; i <= SAMPLES; ++i) height[i] = clip.sample_vector(hips, i * length / SAMPLES).y;
    int apex = 0;
    for (int i = 1; i <= SAMPLES; ++i) {
        // The strict comparison keeps the earliest of equally high samples.
        if (height[i] > height[apex]) apex = i;
    }
    int low1 = 0;
    for (int i = 1; i < apex; ++i) {
        if (height[i] < height[low1]) low1 = i;
    }
    // Each low is searched on its own side of the apex, so the marks never run backwards. An apex
    // on the last sample leaves the second low there too.
    int low2 = apex;
    for (int i = apex + 1; i <= SAMPLES; ++i) {
        if (height[i] < height[low2]) low2 = i;
    }
    // Marks fall on whole samples: in a 1.2 s clip they are 10 ms apart, so samples 30, 60 and 90
    // give 0.3, 0.6 and 0.9 s.
    const double step = length / SAMPLES;
    return {low1 * step, apex * step, low2 * step};
}

}  // namespace game
