#pragma once
// AnimationPlayer: plays one clip at a time by name, cross-fading from the clip before it.
// Clips that do not loop stop at their end, keep their last pose and report it through
// `animation_finished`.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/animation_mixer.h"
#include "engine/core/signal.h"

namespace engine::anim {

class AnimationPlayer : public AnimationMixer {
public:
    explicit AnimationPlayer(std::string name = "AnimationPlayer");

    // --- commands
    // Plays `name` ("" for the clip already assigned) from its start, or from its end with
    // `from_end`. A clip that is already playing goes on where it is; a paused one resumes.
    // `blend`: cross-fade from what was playing, s (negative: the default blend time).
    // `speed`: multiplies the speed scale for this clip. Unknown names warn and do nothing.
    void play(std::string_view name = {}, double blend = -1.0, double speed = 1.0, bool from_end = false);
    // Stops and forgets the position; the pose stays as it is.
    void stop();
    // Stops, keeping the position for a later play().
    void pause();
    // Moves the current clip to `seconds` and ends any cross-fade under way; with `update` the
    // pose is written at once (method keys are not called).
    void seek(double seconds, bool update = false);
    // Moves the current clip to `seconds` and lets a cross-fade under way go on.
    void set_current_position(double seconds);
    void set_default_blend_time(double seconds) { default_blend_ = seconds < 0 ? 0 : seconds; }
    void set_speed_scale(double scale) { speed_scale_ = scale; }

    // --- queries
    [[nodiscard]] bool is_playing() const { return playing_; }
    // The clip playing now; empty when stopped, paused or finished.
    [[nodiscard]] const std::string& current_animation() const;
    // The clip last played (kept after it stops).
    [[nodiscard]] const std::string& assigned_animation() const { return assigned_; }
    [[nodiscard]] double current_animation_position() const { return current_.cursor.time(); }  // s
    [[nodiscard]] double current_animation_length() const;  // s, 0 without a clip
    [[nodiscard]] double default_blend_time() const { return default_blend_; }  // s
    [[nodiscard]] double speed_scale() const { return speed_scale_; }
    // Weight of the current clip in the mix (1 outside cross-fades) and of the clips fading out.
    [[nodiscard]] float current_weight() const;
    [[nodiscard]] int fading_count() const { return fading_count_; }
    [[nodiscard]] float fading_weight(int i) const;
    [[nodiscard]] const std::string& fading_animation(int i) const;

    // The finished clip's full name.
    Signal<const std::string&> animation_finished;

protected:
    void _collect(double delta) override;
    void _after_apply() override;

private:
    struct Playback {
        std::string name;
        std::shared_ptr<Animation> clip;
        ClipCursor cursor;
        double speed = 1.0;         // this clip's own factor
        float start_weight = 1.0f;  // its weight when its fade out began
    };
    static constexpr int MAX_FADING = 4;

    void begin_fade(double blend);
    void add_all_instances(bool calls);
    [[nodiscard]] float fade_in_weight() const;

    Playback current_;
    std::array<Playback, MAX_FADING> fading_;
    int fading_count_ = 0;
    double fade_time_ = 0;     // s, length of the cross-fade under way (0: none)
    double fade_elapsed_ = 0;  // s
    std::string assigned_;
    std::string finished_name_;  // reported after the mix of the update it ended in
    double default_blend_ = 0;
    double speed_scale_ = 1.0;
    bool playing_ = false;
    bool has_pose_ = false;  // a clip holds the pose (stop() drops it)
};

}  // namespace engine::anim
