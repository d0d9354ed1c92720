#pragma once
// FpsJournal: every 30 s of every run, interactive or automated, prints one "Fluidité" line on
// standard output summing up the last 30 s: the frame rate, the worst frame, the slow frames,
// the physics time per tick and the graphics settings in force (preset, performance mode, 3D
// render scale and upscaler, antialiasing, renderer), and the game time the physics-step cap
// dropped. Frames are counted in wall-clock time: the tree's process delta is already cut by
// the dropped time and would hide slow frames. A child of the main scene; it keeps counting
// while the game is paused. A few additions per frame; the line is formatted only
// when printed.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "src/services/graphics_quality.h"

namespace game {

class FpsJournal : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "FpsJournal";
    static constexpr double PERIOD = 30.0;   // s between two lines
    static constexpr double SLOW_MS = 50.0;  // a frame longer than this is slow

    // The settings a line names.
    struct Settings {
        std::string_view preset = "?";    // the settings' preset, "?" without the settings service
        bool performance = false;
        std::string render_text = "3D ?";
        std::string_view antialiasing = "?";
        std::string_view renderer = "?";
    };

    FpsJournal();

    // One frame of `delta` s of wall-clock time, of which the game lived `lived` s (less when the
    // physics-step cap dropped time); `ticks` is the platform's physics tick counter and
    // `tick_ms` its measured tick time. Returns whether the period is over (the caller prints
    // and resets).
    bool frame(double delta, double lived, uint64_t ticks, double tick_ms);
    bool frame(double delta, uint64_t ticks, double tick_ms) { return frame(delta, delta, ticks, tick_ms); }
    void reset();
    // The current line with the settings in force, and with the given ones.
    [[nodiscard]] std::string line() const;
    [[nodiscard]] std::string line(const Settings& settings) const;
    // The settings in force now.
    [[nodiscard]] static Settings settings_in_force();

    // "3D à %.0f %%", the upscaler in brackets when the scale is below 1 or it is FSR 2, and
    // ", résolution auto" when the automatic resolution is on.
    [[nodiscard]] static std::string render_scale_text(double scale, Upscaler upscaler, bool automatic);
    // The same for a view ("3D ?" without one), with the upscaler the quality decides for it.
    [[nodiscard]] static std::string render_scale_text(const QualityView& view);
    // The shown name of an antialiasing id: "aucun" for "", "?" for an id without a name.
    [[nodiscard]] static std::string_view antialiasing_name(std::string_view id);

    [[nodiscard]] double elapsed() const { return elapsed_; }
    [[nodiscard]] int frames() const { return frames_; }
    [[nodiscard]] int slow_frames() const { return slow_; }
    [[nodiscard]] double worst_ms() const { return worst_ms_; }
    [[nodiscard]] double dropped() const { return dropped_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    double elapsed_ = 0.0;
    int frames_ = 0;
    int slow_ = 0;
    double worst_ms_ = 0.0;
    double dropped_ = 0.0;  // s of game time the tick cap dropped
    double physics_sum_ms_ = 0.0;
    int physics_samples_ = 0;
    uint64_t last_ticks_ = 0;
    bool ticks_known_ = false;
};

}  // namespace game
