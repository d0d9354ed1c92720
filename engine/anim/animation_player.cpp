/*
 * Keeps one current clip and a few older ones fading out, and turns them into weighted instances
 * for the mixer. play() moves what shows into the fading slots, and _collect() advances the
 * cursors and the fade clock before handing the instances over. One clock drives all the weights:
 * the current clip takes the faded-in share and the older ones split the rest. An end reached in
 * _collect() is announced in _after_apply(), once the pose is written.
 */
#include "engine/anim/animation_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine::anim {
namespace {

const std::string kNone;

}  // namespace

AnimationPlayer::AnimationPlayer(std::string name) : AnimationMixer(std::move(name)) {}

const std::string& AnimationPlayer::current_animation() const { return playing_ ? current_.name : kNone; }

double AnimationPlayer::current_animation_length() const { return current_.clip ? current_.clip->length() : 0.0; }

float AnimationPlayer::fade_in_weight() const {
    // A zero fade length means no fade, and returning here keeps the next line from dividing by
    // zero. With a 0.5 s fade, 0.2 s in gives 0.4.
    if (fade_time_ <= 0) return 1.0f;
    return static_cast<float>(std::min(1.0, fade_elapsed_ / fade_time_));
}

float AnimationPlayer::current_weight() const { return fade_in_weight(); }

float AnimationPlayer::fading_weight(int i) const {
    if (i < 0 || i >= fading_count_) return 0.0f;
    // Start weights sum to 1, so the mix does too: at a fade-in of 0.4, starts of 0.7 and 0.3 give
    // 0.42 and 0.18 beside the current 0.4.
    return fading_[static_cast<size_t>(i)].start_weight * (1.0f - fade_in_weight());
}

const std::string& AnimationPlayer::fading_animation(int i) const {
    return i >= 0 && i < fading_count_ ? fading_[static_cast<size_t>(i)].name : kNone;
}

// The weights are read while the old fade clock still stands; resetting the clock first would
// change the shares.
void AnimationPlayer::begin_fade(double blend) {
    // Everything showing now fades out together, each keeping its share of the mix.
    std::array<Playback, MAX_FADING + 1> out;
    int n = 0;
    for (int i = 0; i < fading_count_; ++i) {
        const float w = fading_weight(i);
        if (w <= 0) continue;
        out[static_cast<size_t>(n)] = std::move(fading_[static_cast<size_t>(i)]);
        out[static_cast<size_t>(n)].start_weight = w;
        ++n;
    }
    const float w = fade_in_weight();
    out[static_cast<size_t>(n)] = std::move(current_);
    out[static_cast<size_t>(n)].start_weight = w;
    ++n;
    // Too many: the lightest goes and the others share its weight.
    for (int i = 1; i < n; ++i) {
        for (int j = i; j > 0 && out[static_cast<size_t>(j)].start_weight > out[static_cast<size_t>(j - 1)].start_weight; --j) {
            std::swap(out[static_cast<size_t>(j)], out[static_cast<size_t>(j - 1)]);
        }
    }
    n = std::min(n, MAX_FADING);
    float total = 0;
    for (int i = 0; i < n; ++i) total += out[static_cast<size_t>(i)].start_weight;
    for (int i = 0; i < n; ++i) {
        fading_[static_cast<size_t>(i)] = std::move(out[static_cast<size_t>(i)]);
        // After dropping a clip of 0.05 the total is 0.95, so a share of 0.38 becomes 0.4.
        if (total > 0) fading_[static_cast<size_t>(i)].start_weight /= total;
    }
    for (int i = n; i < fading_count_; ++i) fading_[static_cast<size_t>(i)] = Playback{};
    fading_count_ = n;
    fade_time_ = blend;
    fade_elapsed_ = 0;
}

void AnimationPlayer::play(std::string_view name, double blend, double speed, bool from_end) {
    // No copy of the name unless a new clip starts: asking again each frame stays free.
    const std::string_view wanted = name.empty() ? std::string_view(assigned_) : name;
    if (wanted.empty()) return;
    std::shared_ptr<Animation> clip = animation(wanted);
    if (!clip) {
        log::warning("AnimationPlayer", "animation introuvable : " + std::string(wanted));
        return;
    }
    current_.speed = speed;
    // Comparing the clip object too makes a clip replaced under the same name start anew, as does
    // one that reached its end. On this path `blend` and `from_end` have no effect.
    if (has_pose_ && current_.name == wanted && current_.clip == clip && !current_.cursor.at_end()) {
        // Already there: go on, or resume after a pause.
        playing_ = true;
        return;
    }
    std::string new_name(wanted);  // `wanted` may view a name that moves below
    const double fade = blend < 0 ? default_blend_ : blend;
    // After stop() nothing holds the pose, so the next clip starts at full weight.
    if (has_pose_ && current_.clip && fade > 0) {
        begin_fade(fade);
    } else {
        for (int i = 0; i < fading_count_; ++i) fading_[static_cast<size_t>(i)] = Playback{};
        fading_count_ = 0;
        fade_time_ = 0;
    }
    current_.name = std::move(new_name);
    current_.clip = std::move(clip);
    current_.speed = speed;
    current_.start_weight = 1.0f;
    // The cursor gets a bare pointer; the shared_ptr stored just above keeps the clip alive for
    // it.
    current_.cursor.start(current_.clip.get(), from_end ? current_.clip->length() : 0.0);
    assigned_ = current_.name;
    playing_ = true;
    has_pose_ = true;
    note_playback_changed();
}

void AnimationPlayer::stop() {
    playing_ = false;
    has_pose_ = false;
    for (int i = 0; i < fading_count_; ++i) fading_[static_cast<size_t>(i)] = Playback{};
    fading_count_ = 0;
    fade_time_ = 0;
    current_.cursor.start(current_.clip.get(), 0.0);
    note_playback_changed();
}

void AnimationPlayer::pause() {
    // The fade state and has_pose_ stay, so play() resumes both the clip and an interrupted
    // cross-fade.
    playing_ = false;
    note_playback_changed();
}

void AnimationPlayer::seek(double seconds, bool update) {
    if (!current_.clip) return;
    // A jump ends any cross-fade: the clip shows alone at the new time.
    for (int i = 0; i < fading_count_; ++i) fading_[static_cast<size_t>(i)] = Playback{};
    fading_count_ = 0;
    fade_time_ = 0;
    current_.cursor.seek(seconds);
    note_playback_changed();
    if (!update) return;
    has_pose_ = true;
    add_all_instances(false);
    apply();
}

void AnimationPlayer::set_current_position(double seconds) {
    if (!current_.clip) return;
    current_.cursor.seek(seconds);
    note_playback_changed();
}

// An instance points at its cursor, so the playbacks must stay in place until apply() is done.
void AnimationPlayer::add_all_instances(bool calls) {
    for (int i = 0; i < fading_count_; ++i) add_instance(fading_[static_cast<size_t>(i)].cursor, fading_weight(i), calls);
    add_instance(current_.cursor, current_weight(), calls);
}

void AnimationPlayer::_collect(double delta) {
    if (!playing_ || !current_.clip) return;
    const double step = delta * speed_scale_;
    for (int i = 0; i < fading_count_; ++i) {
        Playback& p = fading_[static_cast<size_t>(i)];
        p.cursor.advance(step * p.speed);
    }
    if (fade_time_ > 0) {
        // Playing backwards still moves the fade forward. The speed scale stretches it: at 0.5, a
        // 0.4 s fade lasts 0.8 s.
        fade_elapsed_ += std::abs(step);
        if (fade_elapsed_ >= fade_time_) {
            // The fade is over: the clips that faded out leave the mix.
            for (int i = 0; i < fading_count_; ++i) fading_[static_cast<size_t>(i)] = Playback{};
            fading_count_ = 0;
            fade_time_ = 0;
        }
    }
    const bool finished = current_.cursor.advance(step * current_.speed);
    add_all_instances(true);
    if (finished) {
        // The instances are already added, so the last pose is still written; the next update then
        // adds none.
        playing_ = false;
        finished_name_ = current_.name;
    }
}

void AnimationPlayer::_after_apply() {
    if (finished_name_.empty()) return;
    const std::string name = std::move(finished_name_);
    // A moved-from string may still hold text; without the clear, the next update could report the
    // same end again.
    finished_name_.clear();
    animation_finished.emit(name);
}

}  // namespace engine::anim
