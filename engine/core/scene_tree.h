#pragma once
// SceneTree: the root node, the group registry, and one frame of the main loop:
//   physics ticks at a fixed rate (capped per frame) -> process -> task waits -> deferred calls
//   -> nodes queued for deletion are freed.
// Time scale scales every delta the game sees; the tick rate stays fixed in real time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace engine {

struct SceneTreeSettings {
    int physics_ticks_per_second = 60;   // Hz
    int max_physics_steps_per_frame = 8; // ticks; the time beyond is dropped, for the processing too
};

// Watches the frame's updates branch by branch (a frame timeline): told each time the next node
// to run carries another branch tag (Node::set_branch_tag) than the node before it, in the
// per-frame updates and in each tick's physics updates.
class UpdateWatcher {
public:
    virtual ~UpdateWatcher() = default;
    virtual void branch_begins(uint16_t tag, bool physics) = 0;
};

class SceneTree {
public:
    explicit SceneTree(SceneTreeSettings settings = {});
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // --- lifecycle
    [[nodiscard]] Node* root() const { return root_node_.get(); }
    [[nodiscard]] Node* current_scene() const;
    void set_current_scene(Node* scene);
    // Runs one frame of `real_delta` seconds of wall time.
    void iteration(double real_delta);
    // Ends the main loop after this frame; the process exits with `code`.
    void quit(int code = 0);
    [[nodiscard]] bool quit_requested() const { return quitting_; }
    [[nodiscard]] int exit_code() const { return quit_code_; }

    // --- time
    void set_time_scale(double scale) { time_scale_ = scale < 0 ? 0 : scale; }
    [[nodiscard]] double get_time_scale() const { return time_scale_; }
    void set_pause(bool paused);
    [[nodiscard]] bool is_paused() const { return paused_; }
    [[nodiscard]] uint64_t frame_count() const { return frames_; }
    [[nodiscard]] uint64_t physics_tick_count() const { return ticks_; }
    [[nodiscard]] double physics_step() const { return step_; }  // s, unscaled
    // The cap on physics ticks one frame may run to catch up with real time (at least 1).
    [[nodiscard]] int max_physics_steps_per_frame() const { return settings_.max_physics_steps_per_frame; }
    void set_max_physics_steps_per_frame(int steps) { settings_.max_physics_steps_per_frame = steps < 1 ? 1 : steps; }
    // s, scaled: the frame's time less what the tick cap dropped, so that once frames outlast
    // the cap (the world then lives slower than the clock) the processing slows alike.
    [[nodiscard]] double process_delta() const { return last_delta_; }
    [[nodiscard]] double real_delta() const { return last_real_delta_; }  // s, wall time
    [[nodiscard]] double game_time() const { return elapsed_scaled_; }  // s, scaled: the process deltas since start
    // s, scaled: the time the ticks run so far have simulated. Keeps pace with game_time() but
    // for the pauses: ticks run while paused add nothing (the world stands still); what a measure
    // of motion or a wait for the world reads.
    [[nodiscard]] double physics_time() const { return physics_elapsed_; }
    // Wall-clock milliseconds of the last physics tick: the world's step and the nodes' physics
    // updates (0 before the first).
    [[nodiscard]] double last_physics_tick_ms() const { return last_tick_ms_; }

    // --- measuring: one watcher at a time, none by default (the updates then cost nothing more)
    void set_update_watcher(UpdateWatcher* watcher) { watcher_ = watcher; }
    [[nodiscard]] UpdateWatcher* update_watcher() const { return watcher_; }

    // --- deferred calls: run after the frame's processing, in the order asked. A call owned by
    // an object is skipped when the object is gone by then.
    void call_deferred(std::function<void()> fn);
    void call_deferred(const Object* owner, std::function<void()> fn);

    // --- groups
    template <class T = Node>
    [[nodiscard]] T* first_in_group(std::string_view group) const {
        const Group* g = find_group(group);
        if (!g) return nullptr;
        for (Node* n : g->nodes) {
            if (T* t = as_kind<T>(n)) return t;
        }
        return nullptr;
    }
    // Calls fn(T&) on every node of the group that is a T; others are skipped. Nodes that leave
    // the group meanwhile are skipped, nodes that join are not visited.
    template <class T = Node, class F>
    void for_each_in_group(std::string_view group, F&& fn) {
        Group* g = find_group(group);
        if (!g) return;
        ++g->iterating;
        const size_t count = g->nodes.size();
        for (size_t i = 0; i < count; ++i) {
            if (T* t = as_kind<T>(g->nodes[i])) fn(*t);
        }
        --g->iterating;
        compact_group(*g);
    }
    [[nodiscard]] size_t group_size(std::string_view group) const;
    [[nodiscard]] std::vector<Node*> nodes_in_group(std::string_view group) const;

    // --- well-known nodes, by the name they registered under (Node::register_as). Constant
    // time. A node of another kind, or none, gives an empty handle. When several nodes share a
    // name, the one that entered first answers.
    template <class T = Node>
    [[nodiscard]] ObjectRef<T> service(std::string_view name) const {
        return ObjectRef<T>(dynamic_cast<T*>(registered(name)));
    }
    [[nodiscard]] Node* registered(std::string_view name) const;

    // --- tasks
    [[nodiscard]] TaskScheduler& tasks() { return scheduler_; }

    // --- signals
    Signal<> process_frame;  // each frame, before nodes process
    Signal<> physics_tick_started;  // each tick, before anything else of it
    Signal<> physics_frame;  // each tick, before nodes physics-process
    Signal<Node*> node_added;
    Signal<Node*> node_removed;

private:
    // A group member as a T, or null (a member that left while the group was walked is null).
    // Node3D, the kind most walks ask for, needs no run-time type search.
    template <class T>
    static T* as_kind(Node* n) {
        if constexpr (std::is_same_v<T, Node>) return n;
        else if constexpr (std::is_same_v<T, Node3D>) return n ? n->as_node3d() : nullptr;
        else return dynamic_cast<T*>(n);
    }
    friend class Node;

    struct Group {
        std::vector<Node*> nodes;
        int iterating = 0;
        bool dirty = false;
    };
    struct ProcessEntry {
        Node* node = nullptr;
        int priority = 0;
        uint64_t seq = 0;
    };
    // Nodes leaving the list leave a hole, closed before the next run; each node knows its
    // entry through `slot`, so that a large subtree leaves without a search per node.
    struct ProcessList {
        explicit ProcessList(uint32_t Node::*slot_member) : slot(slot_member) {}
        uint32_t Node::*slot;
        std::vector<ProcessEntry> entries;
        bool unsorted = false;
        bool dirty = false;
        int iterating = 0;
    };
    struct Deferred {
        ObjectId owner = 0;
        bool owned = false;
        std::function<void()> fn;
    };

    [[nodiscard]] Group* find_group(std::string_view name) const;
    void compact_group(Group& g);
    void group_add(std::string_view name, Node* node);
    void group_remove(std::string_view name, Node* node);
    void registry_add(std::string_view name, Node* node);
    void registry_remove(std::string_view name, Node* node);
    void list_add(ProcessList& list, Node* node);
    void list_remove(ProcessList& list, Node* node);
    void list_reprioritise(ProcessList& list, Node* node);
    void run_list(ProcessList& list, bool physics, double delta);
    void run_list_watched(ProcessList& list, bool physics, double delta);
    // Closes the holes and sorts by priority, outside any run of the list.
    void tidy_list(ProcessList& list);
    void on_node_entered(Node* node);
    void on_node_exited(Node* node);
    void queue_delete(Node* node);
    // Runs the frame's ticks; returns the seconds the tick cap dropped (0 when it caught up).
    double run_physics(double real_delta);
    void flush_deferred();
    void flush_deletions();

    SceneTreeSettings settings_;
    std::unique_ptr<Node> root_node_;
    ObjectRef<Node> scene_;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::unique_ptr<Group>, NameHash, std::equal_to<>> group_map_;
    // Nodes of each registered name in the order they entered; nearly always one.
    std::unordered_map<std::string, std::vector<Node*>, NameHash, std::equal_to<>> registry_;
    ProcessList process_list_{&Node::process_slot_};
    ProcessList physics_list_{&Node::physics_slot_};
    uint64_t process_seq_ = 0;
    std::vector<Deferred> deferred_;
    std::vector<Deferred> deferred_running_;
    std::vector<ObjectId> deletions_;
    std::vector<ObjectId> deletions_running_;
    TaskScheduler scheduler_;
    double step_ = 1.0 / 60.0;
    double accumulator_ = 0;
    double time_scale_ = 1.0;
    double last_delta_ = 0;
    double last_real_delta_ = 0;
    double elapsed_scaled_ = 0;
    double physics_elapsed_ = 0;
    double last_tick_ms_ = 0;
    UpdateWatcher* watcher_ = nullptr;
    uint64_t frames_ = 0;
    uint64_t ticks_ = 0;
    int quit_code_ = 0;
    bool quitting_ = false;
    bool paused_ = false;
};

}  // namespace engine
