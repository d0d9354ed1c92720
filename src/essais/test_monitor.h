#pragma once
// TestMonitor: the stall watchdog of automated runs. It ends the process with code 2 when
// nothing has progressed for its limit, and on a screen shows a one-line banner with the run's
// title, its current step, the map's waiting tiles and the seconds since the last progress.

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
    static constexpr int LAYER = 128;

    explicit TestMonitor(std::string title, double stall_s);

    // The monitor, created (and added under the root at the end of the frame) when none exists.
    static TestMonitor* start(engine::SceneTree& tree, std::string title);
    static void progress(engine::SceneTree& tree, std::string_view step = {});
    static void set_title(engine::SceneTree& tree, std::string title);
    static void hide_banner(engine::SceneTree& tree, bool hidden);
    [[nodiscard]] static double stall_from_args(const engine::os::UserArgs& args);
    [[nodiscard]] static bool is_stalled(int64_t last_ms, int64_t now_ms, double limit_s);
    [[nodiscard]] static TestMonitor* find(engine::SceneTree& tree);

    // Empty (zero size) without a banner, that is on a headless display.
    [[nodiscard]] engine::ui::Rect banner_rect() const;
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

    std::string run_title_;
    double stall_s_ = STALL_S;
    std::string current_step_ = "démarrage";
    int64_t last_progress_ms_ = 0;
    int last_pending_ = -1;
    bool has_banner_ = false;
    bool stalled_ = false;
    engine::ui::Rect banner_;
    std::string banner_line_;  // the banner's text, kept to reuse its storage
};

}  // namespace game
