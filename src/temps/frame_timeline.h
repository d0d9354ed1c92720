#pragma once
// FrameTimeline: splits the time between two frame starts into five segments (the physics
// ticks, the per-frame update, the deferred work until drawing starts, the drawing, the rest),
// times the per-frame update and the physics scripts of each top-level branch of the scene tree
// ("Main/Player") and tells the physics scripts apart from the physics world's own step.
//
// The frame statistics own it as their child and close it once per frame. Branches are found
// every SCAN_EVERY frames under the root, under "Main" and under the map's parent; each gets a
// branch tag (engine::Node::set_branch_tag) that the nodes of its subtree carry, and the tree
// tells the timeline (as its update watcher) where each branch's updates begin.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/signal.h"

namespace game {

// One frame interval as the timeline measured it. Branch times are indexed by branch tag (the
// timeline's branch_keys()); tag 0 is no branch and stays 0.
struct FrameSegments {
    bool measured = false;             // false when the interval could not be measured (the first)
    std::array<double, 5> segments{};  // ms, in FrameTimeline::SEGMENTS order
    int objects = 0;                   // change in live engine objects since the previous close
    int active_bodies = 0;             // moving physics bodies awake
    int pairs = 0;                     // collision pairs of the last step
    std::vector<double> branches;          // ms of the per-frame update, by tag
    std::vector<double> physics_branches;  // ms of the physics scripts, by tag
    double physics_scripts = 0.0;      // ms of the nodes' physics updates
    double physics_engine = 0.0;       // ms of the physics world's steps
};

class FrameTimeline : public engine::Node, public engine::UpdateWatcher {
public:
    static constexpr std::string_view NODE_NAME = "FrameTimeline";
    // The segment names, in the order they are printed.
    static constexpr std::array<std::string_view, 5> SEGMENTS{"physique", "traitement", "différé", "rendu", "reste"};
    enum Segment : size_t { PHYSICS = 0, UPDATE = 1, DEFERRED = 2, DRAW = 3, REST = 4 };
    // The timeline's own updates run after every other node's.
    static constexpr int LAST_ORDER = 1 << 30;
    // Frames between two searches for new top-level branches (the first frame searches).
    static constexpr int SCAN_EVERY = 120;
    // Marks kept per frame and per tick without growing.
    static constexpr size_t MARK_CAPACITY = 4096;

    FrameTimeline();
    ~FrameTimeline() override;

    // Describes the interval that ends at `now` (µs) and starts the next one. Not measured
    // the first time. The record is the timeline's own, valid until the next close.
    const FrameSegments& close(int64_t now_usec);
    // Branch keys by tag: [0] is "" (no branch), then "Main/Player" and the like.
    [[nodiscard]] const std::vector<std::string>& branch_keys() const { return keys_; }
    // The tag of a branch key, 0 when it has none.
    [[nodiscard]] uint16_t tag_of(std::string_view key) const;

    // The `n` largest branch times, largest first, "%s %.1f" joined by ", ".
    [[nodiscard]] static std::string top_branches(std::span<const double> ms, std::span<const std::string> keys,
                                                  int n = 4);
    // One line describing a measured interval ("" for an unmeasured one).
    [[nodiscard]] static std::string describe(const FrameSegments& seg, std::span<const std::string> keys);

    // The moments the timeline hears of, in µs (the hooks call them with the clock).
    void tick_started(int64_t t);
    // The end of a tick's physics scripts, with the physics world's step of that tick (µs).
    void tick_ended(int64_t e, int64_t engine_usec);
    void draw_started(int64_t t) { draw_start_ = t; }
    void draw_ended(int64_t t) { draw_end_ = t; }
    void update_ended(int64_t t);
    // Where a branch's nodes begin in the per-frame update or in the tick under way.
    void mark(uint16_t tag, bool physics, int64_t t);
    void branch_begins(uint16_t tag, bool physics) override;
    // Gives every top-level branch without a live tag its tag now.
    void place_markers();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    struct Mark {
        int64_t t = 0;
        uint16_t tag = 0;
    };
    struct Branch {
        uint16_t tag = 0;
        engine::ObjectRef<engine::Node> node;
    };

    void add_marks(const std::vector<Mark>& marks, int64_t end, std::vector<double>& into) const;
    void tag_branch(engine::Node& parent, engine::Node& child);
    void grow_branches();

    std::vector<std::string> keys_{""};
    std::string key_;
    std::map<std::string, Branch, std::less<>> placed_;
    std::vector<Mark> update_marks_;
    std::vector<Mark> tick_marks_;
    std::vector<double> physics_branch_ms_;
    FrameSegments result_;
    int64_t first_tick_ = -1;
    int64_t update_start_ = -1;
    int64_t update_end_ = -1;
    int64_t draw_start_ = -1;
    int64_t draw_end_ = -1;
    int64_t tick_start_ = -1;
    int64_t physics_script_usec_ = 0;
    int64_t physics_engine_usec_ = 0;
    uint64_t steps_at_tick_ = 0;
    int64_t last_objects_ = 0;
    int scan_countdown_ = 1;
    engine::ConnectionId tick_connection_ = 0;
    engine::ConnectionId pre_draw_connection_ = 0;
    engine::ConnectionId post_draw_connection_ = 0;
};

}  // namespace game
