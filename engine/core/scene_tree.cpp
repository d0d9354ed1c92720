#include "engine/core/scene_tree.h"

#include <algorithm>
#include <cmath>

namespace engine {

SceneTree::SceneTree(SceneTreeSettings s) : settings(s), root_node(std::make_unique<Node>("root")) {
    step = 1.0 / std::max(1, settings.physics_ticks_per_second);
    root_node->propagate_enter_tree(this);
    root_node->propagate_ready();
}

SceneTree::~SceneTree() {
    scheduler.clear();
    if (root_node->scene_tree) root_node->propagate_exit_tree();
    root_node.reset();
}

Node* SceneTree::current_scene() const { return scene.get(); }

void SceneTree::set_current_scene(Node* s) { scene = ObjectRef<Node>(s); }

void SceneTree::quit(int code) {
    if (quitting) return;
    quitting = true;
    quit_code = code;
}

void SceneTree::set_pause(bool p) { paused = p; }

void SceneTree::call_deferred(std::function<void()> fn) { deferred.push_back(Deferred{0, false, std::move(fn)}); }

void SceneTree::call_deferred(const Object* owner, std::function<void()> fn) {
    deferred.push_back(Deferred{owner ? owner->instance_id() : 0, owner != nullptr, std::move(fn)});
}

// --- frame

void SceneTree::iteration(double real_delta) {
    if (real_delta < 0 || !std::isfinite(real_delta)) real_delta = 0;
    scheduler.begin_frame();
    run_physics(real_delta);

    last_real_delta = real_delta;
    last_delta = real_delta * time_scale;
    elapsed_scaled += last_delta;
    process_frame.emit();
    run_list(process_list, false, last_delta);
    scheduler.on_frame(real_delta, last_delta, paused);

    flush_deferred();
    flush_deletions();
    ++frames;
}

void SceneTree::run_physics(double real_delta) {
    accumulator += real_delta;
    int steps = 0;
    while (accumulator + 1e-9 >= step && steps < settings.max_physics_steps_per_frame) {
        accumulator -= step;
        ++steps;
        ++ticks;
        scheduler.begin_tick();
        physics_frame.emit();
        run_list(physics_list, true, step * time_scale);
        scheduler.on_physics_tick();
    }
    // A frame that took too long drops what the cap could not catch up.
    if (steps == settings.max_physics_steps_per_frame && accumulator >= step) {
        accumulator = std::fmod(accumulator, step);
    }
}

void SceneTree::tidy_list(ProcessList& list) {
    if (list.iterating > 0 || (!list.dirty && !list.unsorted)) return;
    if (list.dirty) std::erase_if(list.entries, [](const ProcessEntry& e) { return e.node == nullptr; });
    if (list.unsorted) {
        std::stable_sort(list.entries.begin(), list.entries.end(), [](const ProcessEntry& a, const ProcessEntry& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.seq < b.seq;
        });
    }
    for (size_t i = 0; i < list.entries.size(); ++i) list.entries[i].node->*list.slot = static_cast<uint32_t>(i);
    list.dirty = false;
    list.unsorted = false;
}

void SceneTree::run_list(ProcessList& list, bool physics, double delta) {
    tidy_list(list);
    ++list.iterating;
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

void SceneTree::flush_deferred() {
    // Calls deferred by deferred calls run in the same flush, up to a guard against loops.
    for (int round = 0; round < 16 && !deferred.empty(); ++round) {
        deferred_running.swap(deferred);
        for (Deferred& d : deferred_running) {
            if (d.owned && !Object::from_id(d.owner)) continue;
            if (d.fn) d.fn();
        }
        deferred_running.clear();
    }
}

void SceneTree::queue_delete(Node* node) { deletions.push_back(node->instance_id()); }

void SceneTree::flush_deletions() {
    for (int round = 0; round < 16 && !deletions.empty(); ++round) {
        deletions_running.swap(deletions);
        for (ObjectId id : deletions_running) {
            Node* n = dynamic_cast<Node*>(Object::from_id(id));
            if (!n || n == root_node.get()) continue;
            if (Node* p = n->parent()) {
                std::unique_ptr<Node> owned = p->remove_child(n);
                owned.reset();
            }
        }
        deletions_running.clear();
    }
}

// --- registration

void SceneTree::on_node_entered(Node* node) {
    for (const std::string& g : node->group_names) group_add(g, node);
    if (node->process_enabled) list_add(process_list, node);
    if (node->physics_enabled) list_add(physics_list, node);
    if (node->queued_for_deletion) queue_delete(node);
    node_added.emit(node);
}

void SceneTree::on_node_exited(Node* node) {
    for (const std::string& g : node->group_names) group_remove(g, node);
    if (node->process_enabled) list_remove(process_list, node);
    if (node->physics_enabled) list_remove(physics_list, node);
    node_removed.emit(node);
}

void SceneTree::list_add(ProcessList& list, Node* node) {
    node->*list.slot = static_cast<uint32_t>(list.entries.size());
    list.entries.push_back(ProcessEntry{node, node->priority, ++process_seq});
    list.unsorted = true;
}

void SceneTree::list_remove(ProcessList& list, Node* node) {
    const uint32_t slot = node->*list.slot;
    if (slot < list.entries.size() && list.entries[slot].node == node) list.entries[slot].node = nullptr;
    node->*list.slot = UINT32_MAX;
    list.dirty = true;
}

void SceneTree::list_reprioritise(ProcessList& list, Node* node) {
    const uint32_t slot = node->*list.slot;
    if (slot < list.entries.size() && list.entries[slot].node == node) list.entries[slot].priority = node->priority;
    list.unsorted = true;
}

// --- groups

SceneTree::Group* SceneTree::find_group(std::string_view name) const {
    const auto it = group_map.find(name);
    return it == group_map.end() ? nullptr : it->second.get();
}

void SceneTree::group_add(std::string_view name, Node* node) {
    auto it = group_map.find(name);
    if (it == group_map.end()) it = group_map.emplace(std::string(name), std::make_unique<Group>()).first;
    it->second->nodes.push_back(node);
}

void SceneTree::group_remove(std::string_view name, Node* node) {
    Group* g = find_group(name);
    if (!g) return;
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
