#pragma once
// LoadingScreen: the start scene. It reads the main scene on a background loader, adds it under
// the root, stays drawn above it and measures how ready the world is in weighted stages; when
// the world is ready it warms the renderer's pipelines from a few typical views, fades out,
// emits `finished` and frees itself.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/os/clock.h"
#include "engine/os/user_args.h"
#include "engine/scene2d/canvas_item.h"
#include "src/ui/contracts/loading_view.h"
#include "src/ui/loading_captures.h"
#include "src/ui/loading_presentation.h"
#include "src/ui/loading_progress.h"

namespace engine {
class SceneTree;
class Node3D;
namespace ui {
class Control;
}
}  // namespace engine

namespace game {

struct WarmView {
    glm::vec3 position{0.0f};  // m, world
    glm::vec3 target{0.0f};    // m, the point looked at
};

class LoadingWarmViews {
public:
    static constexpr const char* ARG_DEPART = "--prechauffage=depart";
    static constexpr const char* ARG_TOUT = "--prechauffage=tout";

    [[nodiscard]] static bool start_only_for(const engine::os::UserArgs& args, bool phone);
    [[nodiscard]] static std::vector<WarmView> views(engine::SceneTree& tree, engine::Node* main, bool start_only);
    [[nodiscard]] static std::vector<engine::Node3D*> targets(engine::SceneTree& tree, engine::Node* main);
};

class LoadingScreen : public engine::CanvasItem, public LoadingView {
public:
    static constexpr double TILE_SECONDS = 0.45;
    static constexpr int64_t WARM_FRAME_BUDGET_US = 100000;  // warm-up views per frame, until this much time
    static constexpr double PASSANTS_SHARE = 0.8;
    static constexpr int PASSANTS_MAX_MS = 8000;
    static constexpr int STALL_MS = 90000;
    static constexpr double FADE_SECONDS = 0.35;
    static constexpr double RUNNER_EXIT_MAX = 1.0;  // s
    static constexpr int64_t BUILD_BUDGET_US = 25000;
    static constexpr int64_t LOADING_TILE_BUDGET_US = 20000;
    static constexpr const char* DEFAULT_PLAN = "carte";
    struct Plan {
        const char* name;
        int radius;
    };
    static constexpr std::array<Plan, 3> PLANS{{{"depart", 1}, {"large", 2}, {"carte", -1}}};

    LoadingScreen();
    ~LoadingScreen() override;

    // --- options, before entering the tree
    std::string main_scene_path = "scenes/main";
    // The clock in milliseconds of the screen's waits on real time (the stall guard, the runner's
    // way out, the fade): the run's own, unless a test drives it.
    int64_t (*wall_clock)() = &engine::os::Clock::msec_since_launch;
    bool adopt_as_current = true;
    // Builds the presentation only (no posters, no loading, `active` untouched), to show it elsewhere.
    bool preview = false;

    // --- class-level state
    [[nodiscard]] static bool active();
    [[nodiscard]] static double last_total();
    [[nodiscard]] static LoadingScreen* instance();
    // Returns when the active loading screen has finished; at once when none is active.
    [[nodiscard]] static engine::Task<void> wait_done(engine::SceneTree& tree);
    [[nodiscard]] static bool yield_after(int64_t frame_start_usec);
    [[nodiscard]] static std::string plan_name(const engine::os::UserArgs& args);
    [[nodiscard]] static int plan_radius(const engine::os::UserArgs& args);
    [[nodiscard]] static int compilations();
    // Tiles the plan builds during loading, on the play zone.
    [[nodiscard]] static int planned_tiles(int radius);
    // Forgets the class-level state (tests).
    static void reset_state();

    // --- per run
    [[nodiscard]] bool hides_world() const override { return active(); }
    [[nodiscard]] const LoadingProgress& progress() const { return loading_; }
    [[nodiscard]] const std::map<std::string, int64_t, std::less<>>& stage_end_ms() const { return stage_ends_; }
    [[nodiscard]] int warm_view_count() const { return warm_views_done_; }
    [[nodiscard]] int warm_compilations() const { return warm_compiled_; }
    [[nodiscard]] engine::Node* main() const { return main_root_.get(); }
    [[nodiscard]] std::vector<WarmView> warm_views();
    [[nodiscard]] std::string current_poster_id() const { return presentation_.posters().current_poster_id(); }
    [[nodiscard]] const LoadingPresentation& presentation() const { return presentation_; }
    // The full-screen control drawn over the screen (the credits notice joins it).
    [[nodiscard]] engine::ui::Control* root() const { return root_; }

    engine::Signal<> finished;

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    engine::Task<void> run();
    engine::Task<void> wait_drawn();
    engine::Task<void> warm_up();
    engine::Task<void> finish();
    engine::Task<void> capture_if_due();
    engine::Task<void> run_off();
    void poll_world();
    void stall_guard();
    void complete(std::string_view id, double value);
    [[nodiscard]] std::string report_line() const;

    LoadingProgress loading_;
    std::string plan_;
    bool headless_ = false;
    engine::ObjectRef<engine::Node> main_root_;
    std::map<std::string, int64_t, std::less<>> stage_ends_;
    int warm_views_done_ = 0;
    int warm_compiled_ = 0;
    double best_seen_ = -1;
    int64_t best_since_ms_ = 0;
    int64_t world_placed_ms_ = -1;
    int last_shown_ = -1;
    bool warm_started_ = false;
    bool warming_ = false;
    float alpha_ = 1.0f;
    LoadingPresentation presentation_;
    engine::ui::Control* root_ = nullptr;
    LoadingCaptures captures_;
};

}  // namespace game
