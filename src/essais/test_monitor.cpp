/*
 * Watches an automated run and quits the process with an error code once nothing has progressed
 * for too long. Each sign of progress goes through mark(), which restarts two counts, one in
 * physics ticks and one on the wall clock; _process() compares both with the limit on each call
 * and also takes a change in the map's waiting tiles as progress. start() makes the single monitor
 * and defers adding it to the tree, and the static helpers reach it through its group, doing
 * nothing when find() has no monitor to give. The same idle time feeds the banner.
 */
#include "src/essais/test_monitor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/machine.h"
#include "src/essais/film_recorder.h"
#include "src/systems/contracts/map_node.h"

namespace game {

namespace {

// A monitor made by start() but not yet in the tree: a second start in the same frame answers it.
engine::ObjectRef<TestMonitor>& pending_monitor() {
    static engine::ObjectRef<TestMonitor> ref;
    return ref;
}

// On a 1920 x 1080 screen this gives 1080 * 0.03 = 32.4 for the margin.
constexpr double MARGIN_SHARE = 0.03;  // HUD margin, share of the smaller screen side

// Appends a number as printf would ("%d", or "%.0f" with fixed and 0) without a temporary string.
template <class T, class... Format>
void append_number(std::string& out, T value, Format... format) {
    // Room for any int. A number that does not fit makes to_chars report an error, and then
    // nothing is appended.
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, format...);
    if (error == std::errc()) out.append(digits, end);
}

}  // namespace

TestMonitor::TestMonitor(std::string title, double limit) : CanvasItem("TestMonitor", LAYER), run_title_(std::move(title)), stall_s_(limit) {
    add_to_group(GROUP);
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
}

TestMonitor* TestMonitor::find(engine::SceneTree& tree) { return tree.first_in_group<TestMonitor>(GROUP); }

// When a monitor exists or is pending it is returned with the title it already has, and `title` is
// dropped; set_title() is the way to change it. A new monitor is returned before it is in the
// tree.
TestMonitor* TestMonitor::start(engine::SceneTree& tree, std::string title) {
    if (TestMonitor* existing = find(tree)) return existing;
    if (TestMonitor* pending = pending_monitor().get()) return pending;
    // The deferred call owns the monitor until add_child() takes it. A lambda holding the
    // unique_ptr itself could not be copied; the shared_ptr around it can.
    auto owned = std::make_shared<std::unique_ptr<TestMonitor>>(
        std::make_unique<TestMonitor>(std::move(title), stall_from_args(engine::os::UserArgs::current())));
    TestMonitor* monitor = owned->get();
    pending_monitor() = engine::ObjectRef<TestMonitor>(monitor);
    tree.call_deferred([&tree, owned] { tree.root()->add_child(std::move(*owned)); });
    return monitor;
}

void TestMonitor::progress(engine::SceneTree& tree, std::string_view step) {
    if (TestMonitor* m = find(tree)) m->mark(step);
}

void TestMonitor::set_title(engine::SceneTree& tree, std::string title) {
    if (TestMonitor* m = find(tree)) {
        m->run_title_ = std::move(title);
        m->mark("début");
    }
}

void TestMonitor::hide_banner(engine::SceneTree& tree, bool hidden) {
    if (TestMonitor* m = find(tree)) m->set_visible(!hidden);
}

// Without the option the limit is STALL_S. "60" gives 60, "60s" leaves the "s" unread and so gives
// 0 with a warning, and a plain "0" turns the watch off silently.
double TestMonitor::stall_from_args(const engine::os::UserArgs& args) {
    const auto value = args.value_of("--test-stall=");
    if (!value) return STALL_S;
    char* end = nullptr;
    const double v = std::strtod(value->c_str(), &end);
    // A text that is no number reads as 0, which turns the watch off, as does a negative limit;
    // say so, since such a run would never end by itself if it hung.
    const bool number = end != value->c_str() && *end == '\0' && std::isfinite(v);
    if (!number || v < 0) {
        engine::log::warning("TestMonitor", "--test-stall=" + *value +
                                                " n'est pas une durée positive : surveillance des blocages coupée");
        return 0.0;
    }
    return v;
}

// With the default limit of 180 s, a run is stalled past 180 s of game time or past 4 * 180 = 720
// s of wall clock. A limit of 0 never stalls.
bool TestMonitor::is_stalled(double game_idle_s, double wall_idle_s, double limit_s) {
    return limit_s > 0 && (game_idle_s > limit_s || wall_idle_s > WALL_FACTOR * limit_s);
}

// Ticks since the last progress times the step: 600 ticks at 1/60 s make 10 s. Outside the tree
// there are no ticks to count, hence 0.
double TestMonitor::game_idle() const {
    if (!tree()) return 0.0;
    return static_cast<double>(tree()->physics_tick_count() - last_progress_tick_) * tree()->physics_step();
}

engine::ui::Rect TestMonitor::banner_rect() const { return has_banner_ ? banner_ : engine::ui::Rect{}; }

void TestMonitor::mark(std::string_view step) {
    last_progress_ms_ = engine::os::Clock::msec_since_launch();
    last_progress_tick_ = tree() ? tree()->physics_tick_count() : 0;
    // An empty step restarts both counts but keeps the step's name, as _process() needs for the
    // map's tiles.
    if (!step.empty()) current_step_ = std::string(step);
}

void TestMonitor::_enter_tree() {
    // From here the group answers find(), so the pending reference has done its work.
    if (pending_monitor().get() == this) pending_monitor().reset();
    // Both counts start afresh here, so the time between the making and the entry is not held
    // against the run.
    last_progress_ms_ = engine::os::Clock::msec_since_launch();
    last_progress_tick_ = tree()->physics_tick_count();
    has_banner_ = !engine::os::Machine::is_headless();
    tree()->call_deferred(this, [this] { FilmRecorder::attach(*this); });
}

void TestMonitor::_process(double) {
    // Set once the verdict is given, so the failure is reported a single time even if more frames
    // run before the process ends.
    if (stalled_) return;
    if (engine::map::MapStreamer* m = MapNode::of(*tree()).get()) {
        const int pending = m->pending_count();
        // A rise counts as progress as much as a fall. The stored count starts at -1, so a first
        // reading of 0 marks progress too.
        if (pending != last_pending_) {
            last_pending_ = pending;
            mark({});
        }
    }
    const double wall_idle = static_cast<double>(engine::os::Clock::msec_since_launch() - last_progress_ms_) / 1000.0;
    if (!is_stalled(game_idle(), wall_idle, stall_s_)) return;
    stalled_ = true;
    const std::string message = engine::format("TEST BLOQUÉ : %s, aucune progression depuis %.0f s (étape : %s)",
                                               run_title_.c_str(), stall_s_, current_step_.c_str());
    engine::log::error("TestMonitor", message);
    engine::log::report(message);
    engine::log::report(engine::format("SCENARIO FAIL %s: bloqué (%s)", run_title_.c_str(), current_step_.c_str()));
    tree()->quit(STALL_EXIT);
}

void TestMonitor::write_banner_text(std::string& out) const {
    // Written into a kept string: the banner is drawn every frame and must not allocate.
    const double idle_s = game_idle();
    out.clear();
    out.append("Test automatique : ").append(run_title_).append(" — ").append(current_step_);
    // Leaves out both an empty queue and the -1 that stands until a map has been read.
    if (last_pending_ > 0) {
        out.append(" — carte : ");
        append_number(out, last_pending_);
        out.append(" tuile(s) en attente");
    }
    out.append(" (");
    append_number(out, idle_s, std::chars_format::fixed, 0);
    out.append(" s)");
}

void TestMonitor::_draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) {
    if (!has_banner_) return;
    const float m = std::min(screen_size.x, screen_size.y) * static_cast<float>(MARGIN_SHARE);
    write_banner_text(banner_line_);
    const engine::ui::Font& font = default_font();
    const auto metrics = font.measure(banner_line_, 18.0f);
    // Kept for banner_rect(), which therefore answers with the place of the last banner drawn.
    banner_ = engine::ui::Rect{m, m, metrics.width, metrics.height};
    engine::ui::TextStyle style;
    style.size = 18;
    style.color = {1.0f, 0.92f, 0.3f, 1.0f};
    style.outline_width = 6;
    canvas.text(font, {m, m + metrics.ascent}, banner_line_, style);
}

}  // namespace game
