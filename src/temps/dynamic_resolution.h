#pragma once
// DynamicResolution: while the player plays, lowers the 3D render scale in steps of 5 % when the
// graphics processor cannot keep up with the main view, down to the player's floor, and raises
// it again when there is headroom. Only the 3D image shrinks; the interface stays sharp. It
// writes the dynamic scale of GraphicsQuality and never touches the preset.

#include <string_view>

#include "engine/core/node.h"
#include "engine/os/user_args.h"

namespace game {

class DynamicResolution : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "DynamicResolution";
    static constexpr double MIN_SCALE = 0.7;   // lowest scale, and the floor without settings
    static constexpr double STEP = 0.05;       // one change of scale
    static constexpr double HIGH_MS = 21.0;    // mean GPU time above which the scale goes down
    static constexpr double LOW_MS = 14.0;     // mean GPU time below which it goes up
    static constexpr double WINDOW = 1.0;      // s of one measurement window
    static constexpr int WINDOWS_DOWN = 2;     // slow windows in a row before going down
    static constexpr int WINDOWS_UP = 4;       // fast windows in a row before going up
    static constexpr double TWO_STEPS_MS = 29.4;  // HIGH_MS × 1.4: a window above asks for two steps

    // What the node reads of the settings and the renderer each frame.
    struct Inputs {
        bool service = true;         // the settings service is there
        bool automatic = true;       // the player's automatic choice
        std::string_view preset = "moyen";
        bool performance = false;
        double floor = MIN_SCALE;    // the player's lowest scale
        std::string_view method = "";
    };

    // Whether the node works at all in this run.
    [[nodiscard]] static bool wanted(const engine::os::UserArgs& args, bool headless);
    // Whether the scale may adapt: not in performance mode nor on the compatibility renderer,
    // and only on presets drawn at full scale.
    [[nodiscard]] static bool applies(std::string_view preset, bool performance, std::string_view method);
    // The scale one decision moves to from `scale` for a window's mean GPU time.
    [[nodiscard]] static double next_scale(double scale, double gpu_ms, double floor_scale = MIN_SCALE);

    // Decides whether it works from `args` and the display; `forced` is "--resolution-auto".
    void configure(const engine::os::UserArgs& args, bool headless);
    [[nodiscard]] bool enabled() const { return enabled_; }
    // One frame: the main view's GPU time of the last frame (ms, ≤ 0 while none) and the frame's
    // duration (s). Returns whether the scale was set this frame (the view must follow).
    bool frame(double gpu_ms, double delta, const Inputs& in);
    // One window's mean GPU time; may set the scale. Returns whether it did.
    bool feed(double gpu_ms, double floor_scale);
    // Forgets the window and counters; brings the scale back to 1.0 when it is not there.
    // Returns whether it changed the scale.
    bool reset();
    [[nodiscard]] int changes() const { return changes_; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    bool set_scale(double scale);
    void clear_window();

    bool enabled_ = false;
    bool forced_ = false;
    double sum_ms_ = 0.0;
    int frames_ = 0;
    double elapsed_ = 0.0;
    int down_ = 0;
    int up_ = 0;
    int changes_ = 0;
};

}  // namespace game
