#pragma once
// TestMonitor: the stall watchdog of automated runs. It ends the process with code 2 when
// nothing has progressed for its limit of game time (the physics ticks run, at their unscaled
// step, so a drawn run or a loaded machine, whose world lives slower than the clock, is not taken
// for a stalled one, nor a fast-forwarded one for a quick one), or for WALL_FACTOR times the limit
// on the wall clock (a world no longer ticking). On a screen it shows a one-line banner with the run's title, its
// current step, the map's waiting tiles and the game seconds since the last progress.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/os/user_args.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/ui/canvas_types.h"
#include "src/essais/contracts/run_progress.h"

namespace engine {
class SceneTree;
}  // namespace engine

namespace game {

class TestMonitor : public engine::CanvasItem, public RunProgress {
public:
    static constexpr const char* GROUP = RunProgress::GROUP;
    static constexpr double STALL_S = 180.0;  // s, default stall limit
    static constexpr int STALL_EXIT = 2;      // exit code of a stalled run
    static constexpr double WALL_FACTOR = 4.0;  // the wall clock's limit, in stall limits
    static constexpr int LAYER = 128;

    explicit TestMonitor(std::string title, double stall_s);

    // The monitor, created (and added under the root at the end of the frame) when none exists.
    static TestMonitor* start(engine::SceneTree& tree, std::string title);
    static void progress(engine::SceneTree& tree, std::string_view step = {});
    static void set_title(engine::SceneTree& tree, std::string title);
    static void hide_banner(engine::SceneTree& tree, bool hidden);
    [[nodiscard]] static double stall_from_args(const engine::os::UserArgs& args);
    // Stalled after `game_idle_s` of game time or `wall_idle_s` of wall clock without progress.
    [[nodiscard]] static bool is_stalled(double game_idle_s, double wall_idle_s, double limit_s);
    [[nodiscard]] static TestMonitor* find(engine::SceneTree& tree);

    // Empty (zero size) without a banner, that is on a headless display.
    [[nodiscard]] engine::ui::Rect banner_rect() const override;
    void mark(std::string_view step) override;
    [[nodiscard]] const std::string& title() const { return run_title_; }
    [[nodiscard]] const std::string& step() const { return current_step_; }
    [[nodiscard]] double stall_limit() const { return stall_s_; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    // "Test automatique : title — step (n s)", written into `out`.
    void write_banner_text(std::string& out) const;
    // s of game time since the last progress.
    [[nodiscard]] double game_idle() const;

    std::string run_title_;
    double stall_s_ = STALL_S;
    std::string current_step_ = "démarrage";
    int64_t last_progress_ms_ = 0;  // wall clock
    uint64_t last_progress_tick_ = 0;  // the tree's physics ticks
    int last_pending_ = -1;
    bool has_banner_ = false;
    bool stalled_ = false;
    engine::ui::Rect banner_;
    std::string banner_line_;  // the banner's text, kept to reuse its storage
};

}  // namespace game
