#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"

namespace engine {

Node::Node(std::string name) : node_name(std::move(name)) {}

Node::~Node() {
    // Children go first, deepest first, while their parent still exists.
    while (!children.empty()) children.pop_back();
}

void Node::set_name(std::string name) { node_name = std::move(name); }

Node* Node::add_child(std::unique_ptr<Node> node) {
    if (!node) return nullptr;
    if (node->parent_node) {
        log::error("Node", "add_child : le nœud « " + node->node_name + " » a déjà un parent");
        return nullptr;
    }
    Node* raw = node.get();
    raw->parent_node = this;
    children.push_back(std::move(node));
    raw->invalidate_mode_cache();
    raw->_parent_changed();
    if (scene_tree) {
        raw->propagate_enter_tree(scene_tree);
        raw->propagate_ready();
    }
    return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* node) {
    auto find = [this, node] {
        return std::find_if(children.begin(), children.end(),
                            [node](const std::unique_ptr<Node>& c) { return c.get() == node; });
    };
    auto it = find();
    if (it == children.end()) return nullptr;
    if (node->scene_tree) {
        node->propagate_exit_tree();
        // Exit callbacks may have added or removed children: look again.
        it = find();
        if (it == children.end()) return nullptr;
    }
    std::unique_ptr<Node> owned = std::move(*it);
    children.erase(it);
    owned->parent_node = nullptr;
    owned->invalidate_mode_cache();
    owned->_parent_changed();
    return owned;
}

void Node::move_child(Node* node, size_t index) {
    auto it = std::find_if(children.begin(), children.end(),
                           [node](const std::unique_ptr<Node>& c) { return c.get() == node; });
    if (it == children.end()) return;
    std::unique_ptr<Node> owned = std::move(*it);
    children.erase(it);
    index = std::min(index, children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    for (const auto& c : children) {
        if (c->node_name == name) return c.get();
    }
    if (recursive) {
        for (const auto& c : children) {
            if (Node* found = c->find_child(name, true)) return found;
        }
    }
    return nullptr;
}

Node* Node::get_node(std::string_view path) const {
    const Node* at = this;
    if (!path.empty() && path.front() == '/') {
        while (at->parent_node) at = at->parent_node;
        path.remove_prefix(1);
        // The first step names the root itself.
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        if (first != at->node_name) return nullptr;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (step.empty() || step == ".") continue;
        at = step == ".." ? at->parent_node : at->find_child(step);
    }
    return const_cast<Node*>(at);
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->parent_node : nullptr; p; p = p->parent_node) {
        if (p == this) return true;
    }
    return false;
}

void Node::queue_free() {
    if (queued_for_deletion) return;
    queued_for_deletion = true;
    if (scene_tree) scene_tree->queue_delete(this);
}

void Node::add_to_group(std::string_view group) {
    if (is_in_group(group)) return;
    group_names.emplace_back(group);
    if (scene_tree) scene_tree->group_add(group, this);
}

void Node::remove_from_group(std::string_view group) {
    auto it = std::find(group_names.begin(), group_names.end(), group);
    if (it == group_names.end()) return;
    group_names.erase(it);
    if (scene_tree) scene_tree->group_remove(group, this);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(group_names.begin(), group_names.end(), group) != group_names.end();
}

void Node::set_meta(std::string_view key, nlohmann::ordered_json value) {
    if (!meta) meta = std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object());
    (*meta)[std::string(key)] = std::move(value);
}

bool Node::has_meta(std::string_view key) const { return meta && meta->contains(key); }

const nlohmann::ordered_json& Node::get_meta(std::string_view key) const {
    static const nlohmann::ordered_json null_value;
    if (!meta) return null_value;
    const auto it = meta->find(key);
    return it == meta->end() ? null_value : *it;
}

void Node::remove_meta(std::string_view key) {
    if (meta) meta->erase(std::string(key));
}

void Node::set_process(bool enabled) {
    if (process_enabled == enabled) return;
    process_enabled = enabled;
    if (!scene_tree) return;
    if (enabled) {
        scene_tree->list_add(scene_tree->process_list, this);
    } else {
        scene_tree->list_remove(scene_tree->process_list, this);
    }
}

void Node::set_physics_process(bool enabled) {
    if (physics_enabled == enabled) return;
    physics_enabled = enabled;
    if (!scene_tree) return;
    if (enabled) {
        scene_tree->list_add(scene_tree->physics_list, this);
    } else {
        scene_tree->list_remove(scene_tree->physics_list, this);
    }
}

void Node::set_process_mode(ProcessMode m) {
    mode = m;
    invalidate_mode_cache();
}

void Node::invalidate_mode_cache() const {
    mode_cache_valid = false;
    for (const auto& c : children) {
        if (c->mode == ProcessMode::inherit && c->mode_cache_valid) c->invalidate_mode_cache();
    }
}

ProcessMode Node::effective_process_mode() const {
    if (mode != ProcessMode::inherit) return mode;
    if (!mode_cache_valid) {
        cached_mode = parent_node ? parent_node->effective_process_mode() : ProcessMode::pausable;
        mode_cache_valid = true;
    }
    return cached_mode;
}

bool Node::can_process() const {
    const bool tree_paused = scene_tree && scene_tree->is_paused();
    switch (effective_process_mode()) {
        case ProcessMode::always: return true;
        case ProcessMode::disabled: return false;
        case ProcessMode::when_paused: return tree_paused;
        default: return !tree_paused;
    }
}

void Node::set_process_priority(int p) {
    if (priority == p) return;
    priority = p;
    if (!scene_tree) return;
    if (process_enabled) scene_tree->list_reprioritise(scene_tree->process_list, this);
    if (physics_enabled) scene_tree->list_reprioritise(scene_tree->physics_list, this);
}

void Node::start(Task<void> task) {
    if (!scene_tree) {
        log::error("Node", "start : « " + node_name + " » n'est pas dans l'arbre, tâche ignorée");
        return;
    }
    has_tasks = true;
    scene_tree->tasks().start(this, std::move(task));
}

void Node::propagate_enter_tree(SceneTree* tree) {
    scene_tree = tree;
    tree->on_node_entered(this);
    _enter_tree();
    tree_entered.emit();
    // Children may be added or removed by _enter_tree: walk by index.
    for (size_t i = 0; i < children.size(); ++i) {
        if (!children[i]->scene_tree) children[i]->propagate_enter_tree(tree);
    }
}

void Node::propagate_ready() {
    for (size_t i = 0; i < children.size(); ++i) children[i]->propagate_ready();
    if (ready_done || !scene_tree) return;
    ready_done = true;
    _ready();
    ready.emit();
}

void Node::propagate_exit_tree() {
    for (size_t i = children.size(); i-- > 0;) {
        // A child's exit may remove some of its earlier siblings.
        if (i < children.size() && children[i]->scene_tree) children[i]->propagate_exit_tree();
    }
    _exit_tree();
    tree_exiting.emit();
    // A node's tasks end when it leaves the tree.
    if (has_tasks) {
        scene_tree->tasks().cancel_owned(instance_id());
        has_tasks = false;
    }
    scene_tree->on_node_exited(this);
    scene_tree = nullptr;
}

}  // namespace engine
