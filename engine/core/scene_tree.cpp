/*
 * Runs the frame of a node tree and keeps the lists through which nodes are processed and looked
 * up. An iteration runs the physics ticks that are due, then the frame's processing and tasks,
 * then deferred calls, and last the deletions. Nodes report here as they enter and leave, which
 * fills the process lists, groups and registry. Node code may change the process lists during a
 * run, so removals leave null gaps, and compacting and sorting wait until no run is under way.
 */
#include "engine/core/scene_tree.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

SceneTree::SceneTree(SceneTreeSettings s) : settings_(s), root_node_(std::make_unique<Node>("root")) {
    step_ = 1.0 / std::max(1, settings_.physics_ticks_per_second);
    root_node_->propagate_enter_tree(this);
    root_node_->propagate_ready();
}

SceneTree::~SceneTree() {
    // The scheduler is cleared while the nodes still exist, and the root leaves the tree before it
    // is destroyed, since a Node's destructor runs no exit callbacks.
    scheduler_.clear();
    if (root_node_->scene_tree_) root_node_->propagate_exit_tree();
    root_node_.reset();
}

Node* SceneTree::current_scene() const { return scene_.get(); }

void SceneTree::set_current_scene(Node* s) { scene_ = ObjectRef<Node>(s); }

void SceneTree::quit(int code) {
    if (quitting_) return;
    quitting_ = true;
    quit_code_ = code;
}

void SceneTree::set_pause(bool p) { paused_ = p; }

void SceneTree::call_deferred(std::function<void()> fn) { deferred_.push_back(Deferred{0, false, std::move(fn)}); }

// The owner is kept by id, not by address: if it is gone at flush time the call is dropped. A null
// owner makes the call unconditional.
void SceneTree::call_deferred(const Object* owner, std::function<void()> fn) {
    deferred_.push_back(Deferred{owner ? owner->instance_id() : 0, owner != nullptr, std::move(fn)});
}

// --- frame

void SceneTree::iteration(double real_delta) {
    // NaN passes the first test, hence the second; one let through would stay in accumulator_ and
    // stop the ticks for good.
    if (real_delta < 0 || !std::isfinite(real_delta)) real_delta = 0;
    scheduler_.begin_frame();
    // What the tick cap drops, the world does not live: the frame's processing (animations,
    // tweens, timers) lives the same time, so a slow frame slows the whole game alike rather
    // than the bodies alone.
    const double dropped = run_physics(real_delta);

    last_real_delta_ = real_delta;
    last_delta_ = std::max(0.0, real_delta - dropped) * time_scale_;
    elapsed_scaled_ += last_delta_;
    process_frame.emit();
    run_list(process_list_, false, last_delta_);
    scheduler_.on_frame(real_delta, last_delta_, paused_);

    // Deferred calls come first, so one whose owner is queued for deletion still runs, and a
    // queue_free made in one is handled in this same frame.
    flush_deferred();
    flush_deletions();
    ++frames_;
}

double SceneTree::run_physics(double real_delta) {
    accumulator_ += real_delta;
    int steps = 0;
    // The small tolerance lets a tick run when rounding leaves the sum of deltas just short of a
    // step.
    while (accumulator_ + 1e-9 >= step_ && steps < settings_.max_physics_steps_per_frame) {
        accumulator_ -= step_;
        ++steps;
        ++ticks_;
        const auto tick_start = std::chrono::steady_clock::now();
        physics_tick_started.emit();
        // A paused tree still ticks (for the nodes that run in a pause), but the world stands still.
        if (!paused_) physics_elapsed_ += step_ * time_scale_;
        scheduler_.begin_tick();
        physics_frame.emit();
        run_list(physics_list_, true, step_ * time_scale_);
        scheduler_.on_physics_tick();
        last_tick_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tick_start).count();
    }
    // A frame that took too long drops what the cap could not catch up.
    if (steps == settings_.max_physics_steps_per_frame && accumulator_ >= step_) {
        // With a step of 0.02, a cap of 5 and a frame of 0.25 from an empty accumulator, five
        // ticks use 0.1 and leave 0.15. The part step of 0.01 is kept, 0.14 is dropped, and the
        // frame's processing gets 0.11 before time scaling.
        const double kept = std::fmod(accumulator_, step_);
        const double dropped = accumulator_ - kept;
        accumulator_ = kept;
        return dropped;
    }
    return 0.0;
}

void SceneTree::tidy_list(ProcessList& list) {
    if (list.iterating > 0 || (!list.dirty && !list.unsorted)) return;
    if (list.dirty) std::erase_if(list.entries, [](const ProcessEntry& e) { return e.node == nullptr; });
    if (list.unsorted) {
        // Every entry's sequence number is its own, so the order is total and a plain sort keeps
        // it; a stable sort would take a buffer from the heap in the frame a node joins.
        std::sort(list.entries.begin(), list.entries.end(), [](const ProcessEntry& a, const ProcessEntry& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.seq < b.seq;
        });
    }
    // list_remove finds its entry through this slot, so entries that move must be renumbered. No
    // null is left to follow here, as list_remove sets dirty whenever it makes one.
    for (size_t i = 0; i < list.entries.size(); ++i) list.entries[i].node->*list.slot = static_cast<uint32_t>(i);
    list.dirty = false;
    list.unsorted = false;
}

void SceneTree::run_list(ProcessList& list, bool physics, double delta) {
    if (watcher_) {
        run_list_watched(list, physics, delta);
        return;
    }
    tidy_list(list);
    ++list.iterating;
    // A node added during the run waits for the next one. Entries are read by index since such an
    // addition may reallocate the vector.
    const size_t count = list.entries.size();
    for (size_t i = 0; i < count; ++i) {
        Node* n = list.entries[i].node;
        if (!n || !n->can_process()) continue;
        if (physics) {
            n->_physics_process(delta);
        } else {
            n->_process(delta);
        }
    }
    --list.iterating;
}

// The same run, telling the watcher where each branch's nodes begin.
void SceneTree::run_list_watched(ProcessList& list, bool physics, double delta) {
    tidy_list(list);
    ++list.iterating;
    UpdateWatcher* watcher = watcher_;
    // No 16-bit tag equals this start value, so the first node that runs is announced even with
    // tag 0. Nodes tagged 1, 1, 0, 1 give three calls: 1, 0, 1.
    uint32_t current = UINT32_MAX;
    const size_t count = list.entries.size();
    for (size_t i = 0; i < count; ++i) {
        Node* n = list.entries[i].node;
        if (!n || !n->can_process()) continue;
        if (n->branch_tag_ != current && watcher_ == watcher) {
            current = n->branch_tag_;
            watcher->branch_begins(n->branch_tag_, physics);
        }
        if (physics) {
            n->_physics_process(delta);
        } else {
            n->_process(delta);
        }
    }
    --list.iterating;
}

void SceneTree::flush_deferred() {
    // Calls deferred by deferred calls run in the same flush, up to a guard against loops.
    for (int round = 0; round < 16 && !deferred_.empty(); ++round) {
        // The swap gives newly deferred calls a list of their own, so the one being walked does
        // not change. What is left after 16 rounds stays queued for the next frame.
        deferred_running_.swap(deferred_);
        for (Deferred& d : deferred_running_) {
            if (d.owned && !Object::from_id(d.owner)) continue;
            if (d.fn) d.fn();
        }
        deferred_running_.clear();
    }
}

void SceneTree::queue_delete(Node* node) { deletions_.push_back(node->instance_id()); }

void SceneTree::flush_deletions() {
    for (int round = 0; round < 16 && !deletions_.empty(); ++round) {
        deletions_running_.swap(deletions_);
        for (ObjectId id : deletions_running_) {
            // The queue holds ids because a node may already be gone, for instance destroyed with
            // a parent queued before it.
            Node* n = dynamic_cast<Node*>(Object::from_id(id));
            if (!n || n == root_node_.get()) continue;
            if (Node* p = n->parent()) {
                std::unique_ptr<Node> owned = p->remove_child(n);
                owned.reset();
            }
        }
        deletions_running_.clear();
    }
}

// --- registration

void SceneTree::on_node_entered(Node* node) {
    for (const std::string& g : node->group_names_) group_add(g, node);
    if (!node->registry_name_.empty()) registry_add(node->registry_name_, node);
    if (node->process_enabled_) list_add(process_list_, node);
    if (node->physics_enabled_) list_add(physics_list_, node);
    if (node->queued_for_deletion_) queue_delete(node);
    node_added.emit(node);
}

void SceneTree::on_node_exited(Node* node) {
    for (const std::string& g : node->group_names_) group_remove(g, node);
    if (!node->registry_name_.empty()) registry_remove(node->registry_name_, node);
    if (node->process_enabled_) list_remove(process_list_, node);
    if (node->physics_enabled_) list_remove(physics_list_, node);
    node_removed.emit(node);
}

void SceneTree::list_add(ProcessList& list, Node* node) {
    // The slot holds until the next tidy_list. The fresh sequence number places the entry after
    // older ones of equal priority.
    node->*list.slot = static_cast<uint32_t>(list.entries.size());
    list.entries.push_back(ProcessEntry{node, node->priority_, ++process_seq_});
    list.unsorted = true;
}

void SceneTree::list_remove(ProcessList& list, Node* node) {
    const uint32_t slot = node->*list.slot;
    if (slot < list.entries.size() && list.entries[slot].node == node) list.entries[slot].node = nullptr;
    node->*list.slot = UINT32_MAX;
    list.dirty = true;
}

void SceneTree::list_reprioritise(ProcessList& list, Node* node) {
    // Only the stored priority changes, so the slot stays right and a run in progress keeps its
    // order.
    const uint32_t slot = node->*list.slot;
    if (slot < list.entries.size() && list.entries[slot].node == node) list.entries[slot].priority = node->priority_;
    list.unsorted = true;
}

// --- well-known nodes

Node* SceneTree::registered(std::string_view name) const {
    const auto it = registry_.find(name);
    // Several nodes may share a name: the earliest still registered is found, and when it leaves
    // the next takes over.
    return it == registry_.end() || it->second.empty() ? nullptr : it->second.front();
}

void SceneTree::registry_add(std::string_view name, Node* node) {
    auto it = registry_.find(name);
    if (it == registry_.end()) it = registry_.emplace(std::string(name), std::vector<Node*>{}).first;
    it->second.push_back(node);
}

void SceneTree::registry_remove(std::string_view name, Node* node) {
    const auto it = registry_.find(name);
    if (it != registry_.end()) std::erase(it->second, node);
}

// --- groups

SceneTree::Group* SceneTree::find_group(std::string_view name) const {
    const auto it = group_map_.find(name);
    return it == group_map_.end() ? nullptr : it->second.get();
}

void SceneTree::group_add(std::string_view name, Node* node) {
    auto it = group_map_.find(name);
    if (it == group_map_.end()) it = group_map_.emplace(std::string(name), std::make_unique<Group>()).first;
    it->second->nodes.push_back(node);
}

void SceneTree::group_remove(std::string_view name, Node* node) {
    Group* g = find_group(name);
    if (!g) return;
    // Nulling keeps the positions of the other nodes while the group is being iterated; otherwise
    // compact_group closes the gap at once.
    for (Node*& n : g->nodes) {
        if (n == node) n = nullptr;
    }
    g->dirty = true;
    compact_group(*g);
}

void SceneTree::compact_group(Group& g) {
    if (g.iterating > 0 || !g.dirty) return;
    std::erase(g.nodes, nullptr);
    g.dirty = false;
}

size_t SceneTree::group_size(std::string_view group) const {
    const Group* g = find_group(group);
    if (!g) return 0;
    return static_cast<size_t>(std::count_if(g->nodes.begin(), g->nodes.end(), [](Node* n) { return n != nullptr; }));
}

// A copy in joining order, so the caller may change the group while looping over it. It does not
// keep the nodes alive.
std::vector<Node*> SceneTree::nodes_in_group(std::string_view group) const {
    std::vector<Node*> out;
    if (const Group* g = find_group(group)) {
        for (Node* n : g->nodes) {
            if (n) out.push_back(n);
        }
    }
    return out;
}

}  // namespace engine
