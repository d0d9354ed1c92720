/*
 * Keeps the ownership tree of nodes and the state each node carries into and out of a SceneTree.
 * Attaching a branch to a node in a tree runs two passes, entering parents before children and
 * then readying children before parents; detaching runs the exit pass before ownership is handed
 * back. Group names, the registry name and the processing flags live on the node: outside a tree
 * they are only stored, inside one a change is also passed to the tree.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"

namespace engine {

Node::Node(std::string name) : node_name_(std::move(name)) {}

// Only destroys: no exit callback or signal runs here, so a node has to leave its tree first.
// Emptying the list by hand lets child destructors run while every member of this node still
// exists.
Node::~Node() {
    // Children go first, deepest first, while their parent still exists.
    while (!children_.empty()) children_.pop_back();
}

void Node::set_name(std::string name) { node_name_ = std::move(name); }

Node* Node::add_child(std::unique_ptr<Node> node) {
    if (!node) return nullptr;
    if (node->parent_node_) {
        log::error("Node", "add_child : le nœud « " + node->node_name_ + " » a déjà un parent");
        return nullptr;
    }
    Node* raw = node.get();
    raw->parent_node_ = this;
    children_.push_back(std::move(node));
    ++children_revision_;
    raw->invalidate_mode_cache();
    raw->_parent_changed();
    if (scene_tree_) {
        raw->propagate_enter_tree(scene_tree_);
        raw->propagate_ready();
    }
    return raw;
}

// The node leaves the tree while still attached, so its exit callbacks can reach the parent. If
// one of them already removed it, the second search fails and the result is nullptr. An unknown or
// null pointer also gives nullptr, as the search only compares addresses.
std::unique_ptr<Node> Node::remove_child(Node* node) {
    auto find = [this, node] {
        return std::find_if(children_.begin(), children_.end(),
                            [node](const std::unique_ptr<Node>& c) { return c.get() == node; });
    };
    auto it = find();
    if (it == children_.end()) return nullptr;
    if (node->scene_tree_) {
        node->propagate_exit_tree();
        // Exit callbacks may have added or removed children: look again.
        it = find();
        if (it == children_.end()) return nullptr;
    }
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    ++children_revision_;
    owned->parent_node_ = nullptr;
    owned->invalidate_mode_cache();
    owned->_parent_changed();
    return owned;
}

// The index counts after the node is taken out: moving A to 2 in A B C D gives B C A D, and an
// index past the end means last. The node stays in the tree, with no exit or enter callbacks and
// no change to its processing order.
void Node::move_child(Node* node, size_t index) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [node](const std::unique_ptr<Node>& c) { return c.get() == node; });
    if (it == children_.end()) return;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
    ++children_revision_;
}

// Direct children are all compared before any is descended into, at each level. With children A
// and X, where A also holds an X, the direct X wins over A/X.
Node* Node::find_child(std::string_view name, bool recursive) const {
    for (const auto& c : children_) {
        if (c->node_name_ == name) return c.get();
    }
    if (recursive) {
        for (const auto& c : children_) {
            if (Node* found = c->find_child(name, true)) return found;
        }
    }
    return nullptr;
}

// An absolute path starts at the topmost parent, in a tree or not; an empty path gives this node.
// "/root/Main" first matches "root", then looks up "Main". "A//B" and "A/./B" read as "A/B", and
// ".." above the topmost node gives nullptr.
Node* Node::get_node(std::string_view path) const {
    const Node* at = this;
    if (!path.empty() && path.front() == '/') {
        while (at->parent_node_) at = at->parent_node_;
        path.remove_prefix(1);
        // The first step names the root itself.
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        if (first != at->node_name_) return nullptr;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (step.empty() || step == ".") continue;
        at = step == ".." ? at->parent_node_ : at->find_child(step);
    }
    return const_cast<Node*>(at);
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->parent_node_ : nullptr; p; p = p->parent_node_) {
        if (p == this) return true;
    }
    return false;
}

void Node::queue_free() {
    if (queued_for_deletion_) return;
    queued_for_deletion_ = true;
    if (scene_tree_) scene_tree_->queue_delete(this);
}

void Node::add_to_group(std::string_view group) {
    if (is_in_group(group)) return;
    group_names_.emplace_back(group);
    if (scene_tree_) scene_tree_->group_add(group, this);
}

void Node::remove_from_group(std::string_view group) {
    auto it = std::find(group_names_.begin(), group_names_.end(), group);
    if (it == group_names_.end()) return;
    group_names_.erase(it);
    if (scene_tree_) scene_tree_->group_remove(group, this);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(group_names_.begin(), group_names_.end(), group) != group_names_.end();
}

void Node::register_as(std::string_view name) {
    if (name == registry_name_) return;
    if (scene_tree_ && !registry_name_.empty()) scene_tree_->registry_remove(registry_name_, this);
    registry_name_ = name;
    if (scene_tree_ && !registry_name_.empty()) scene_tree_->registry_add(registry_name_, this);
}

void Node::set_meta(std::string_view key, nlohmann::ordered_json value) {
    if (!meta_) meta_ = std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object());
    (*meta_)[std::string(key)] = std::move(value);
}

bool Node::has_meta(std::string_view key) const { return meta_ && meta_->contains(key); }

// A missing key gives one shared null value. A found value is a reference into this node's store,
// so it must not be kept across a later set_meta or remove_meta.
const nlohmann::ordered_json& Node::get_meta(std::string_view key) const {
    static const nlohmann::ordered_json null_value;
    if (!meta_) return null_value;
    const auto it = meta_->find(key);
    return it == meta_->end() ? null_value : *it;
}

void Node::remove_meta(std::string_view key) {
    if (meta_) meta_->erase(std::string(key));
}

void Node::set_process(bool enabled) {
    // Without this test, enabling twice would list the node twice. Turning processing off and on
    // again gives it a new sequence number, so it then runs after the listed nodes of equal
    // priority.
    if (process_enabled_ == enabled) return;
    process_enabled_ = enabled;
    if (!scene_tree_) return;
    if (enabled) {
        scene_tree_->list_add(scene_tree_->process_list_, this);
    } else {
        scene_tree_->list_remove(scene_tree_->process_list_, this);
    }
}

void Node::set_physics_process(bool enabled) {
    if (physics_enabled_ == enabled) return;
    physics_enabled_ = enabled;
    if (!scene_tree_) return;
    if (enabled) {
        scene_tree_->list_add(scene_tree_->physics_list_, this);
    } else {
        scene_tree_->list_remove(scene_tree_->physics_list_, this);
    }
}

void Node::set_process_mode(ProcessMode m) {
    mode_ = m;
    invalidate_mode_cache();
}

// Stops at a child with its own mode, which its descendants resolve to, and at one whose cache is
// already stale. The second cut works because filling a cache also fills those of the inheriting
// parents it passes through, so nothing valid hangs below a stale inheriting node.
void Node::invalidate_mode_cache() const {
    mode_cache_valid_ = false;
    for (const auto& c : children_) {
        if (c->mode_ == ProcessMode::inherit && c->mode_cache_valid_) c->invalidate_mode_cache();
    }
}

ProcessMode Node::effective_process_mode() const {
    if (mode_ != ProcessMode::inherit) return mode_;
    if (!mode_cache_valid_) {
        cached_mode_ = parent_node_ ? parent_node_->effective_process_mode() : ProcessMode::pausable;
        mode_cache_valid_ = true;
    }
    return cached_mode_;
}

bool Node::can_process() const {
    const bool tree_paused = scene_tree_ && scene_tree_->is_paused();
    switch (effective_process_mode()) {
        case ProcessMode::always: return true;
        case ProcessMode::disabled: return false;
        case ProcessMode::when_paused: return tree_paused;
        default: return !tree_paused;
    }
}

void Node::set_process_priority(int p) {
    if (priority_ == p) return;
    priority_ = p;
    if (!scene_tree_) return;
    if (process_enabled_) scene_tree_->list_reprioritise(scene_tree_->process_list_, this);
    if (physics_enabled_) scene_tree_->list_reprioritise(scene_tree_->physics_list_, this);
}

void Node::start(Task<void> task) {
    if (!scene_tree_) {
        log::error("Node", "start : « " + node_name_ + " » n'est pas dans l'arbre, tâche ignorée");
        return;
    }
    has_tasks_ = true;
    scene_tree_->tasks().start(this, std::move(task));
}

void Node::set_branch_tag(uint16_t tag) {
    branch_tag_ = tag;
    for (const std::unique_ptr<Node>& c : children_) c->set_branch_tag(tag);
}

void Node::propagate_enter_tree(SceneTree* tree) {
    // Set before the callbacks, so a child that _enter_tree adds goes through add_child's own
    // enter and ready; the loop below then skips it by its scene_tree_.
    scene_tree_ = tree;
    branch_tag_ = parent_node_ ? parent_node_->branch_tag_ : 0;
    tree->on_node_entered(this);
    _enter_tree();
    tree_entered.emit();
    // Children may be added or removed by _enter_tree: walk by index.
    for (size_t i = 0; i < children_.size(); ++i) {
        if (!children_[i]->scene_tree_) children_[i]->propagate_enter_tree(tree);
    }
}

void Node::propagate_ready() {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_ready();
    // ready_done_ is not cleared on exit, so a node that leaves and enters again does not get a
    // second _ready.
    if (ready_done_ || !scene_tree_) return;
    ready_done_ = true;
    _ready();
    ready.emit();
}

void Node::propagate_exit_tree() {
    for (size_t i = children_.size(); i-- > 0;) {
        // A child's exit may remove some of its earlier siblings.
        if (i < children_.size() && children_[i]->scene_tree_) children_[i]->propagate_exit_tree();
    }
    // The callback and the signal still find the node in its groups and the registry. scene_tree_
    // is cleared last because the steps before it need the tree.
    _exit_tree();
    tree_exiting.emit();
    // A node's tasks end when it leaves the tree.
    if (has_tasks_) {
        scene_tree_->tasks().cancel_owned(instance_id());
        has_tasks_ = false;
    }
    scene_tree_->on_node_exited(this);
    scene_tree_ = nullptr;
}

}  // namespace engine
