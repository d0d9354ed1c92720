#pragma once
// Node: the unit of the scene tree. A parent owns its children. Lifecycle, in this order:
// enter tree (parent first), ready (children first, once), process and physics process each
// frame and tick while the tree lets it run, exit tree (children first). queue_free removes and
// deletes the node at the end of the frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

class SceneTree;
template <class T>
class Task;

enum class ProcessMode : uint8_t {
    inherit,      // as the parent (the root counts as pausable)
    pausable,     // runs unless the tree is paused
    when_paused,  // runs only while the tree is paused
    always,       // runs paused or not
    disabled,     // never runs
};

class Node3D;

class Node : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    // --- hierarchy
    [[nodiscard]] const std::string& name() const { return node_name_; }
    void set_name(std::string name);
    [[nodiscard]] Node* parent() const { return parent_node_; }
    [[nodiscard]] size_t child_count() const { return children_.size(); }
    [[nodiscard]] Node* child(size_t index) const { return children_[index].get(); }
    [[nodiscard]] const std::vector<std::unique_ptr<Node>>& get_children() const { return children_; }
    // Changes whenever a child is added, removed or moved: what was found among the children
    // stays good while it stays the same.
    [[nodiscard]] uint32_t children_revision() const { return children_revision_; }

    // Adds `node` as the last child and returns it; it enters the tree if this node is in one.
    Node* add_child(std::unique_ptr<Node> node);
    template <class T>
    T* add(std::unique_ptr<T> node) {
        return static_cast<T*>(add_child(std::move(node)));
    }
    template <class T, class... A>
    T* emplace_child(A&&... args) {
        return add(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Detaches `node` (it leaves the tree first) and hands its ownership back.
    std::unique_ptr<Node> remove_child(Node* node);
    void move_child(Node* node, size_t index);

    // A direct child by name; with `recursive`, the first match depth-first.
    [[nodiscard]] Node* find_child(std::string_view name, bool recursive = false) const;
    // "A/B", "../C", "/root/Main/Nantes": nullptr when any step is missing.
    [[nodiscard]] Node* get_node(std::string_view path) const;
    template <class T>
    [[nodiscard]] T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    [[nodiscard]] bool is_ancestor_of(const Node* other) const;
    // This node as a 3D node, nullptr for any other: what a transform walk asks of every node
    // it passes, cheaper than a cast.
    [[nodiscard]] virtual Node3D* as_node3d() { return nullptr; }
    [[nodiscard]] const Node3D* as_node3d() const { return const_cast<Node*>(this)->as_node3d(); }

    // --- tree membership
    [[nodiscard]] bool is_inside_tree() const { return scene_tree_ != nullptr; }
    [[nodiscard]] SceneTree* tree() const { return scene_tree_; }
    [[nodiscard]] bool is_ready() const { return ready_done_; }
    // Removed and deleted at the end of the frame. A node outside a tree is only marked: it is
    // deleted at the end of the frame in which it enters one.
    void queue_free();
    [[nodiscard]] bool is_queued_for_deletion() const { return queued_for_deletion_; }

    // --- groups (kept while outside the tree, registered on entering it)
    void add_to_group(std::string_view group);
    void remove_from_group(std::string_view group);
    [[nodiscard]] bool is_in_group(std::string_view group) const;
    [[nodiscard]] const std::vector<std::string>& groups() const { return group_names_; }

    // --- well-known nodes: while in a tree, the node is found through the tree's registry under
    // `name` ("Map", "Player" ...), whatever its place. An empty name leaves the registry.
    void register_as(std::string_view name);
    [[nodiscard]] const std::string& registered_name() const { return registry_name_; }

    // --- metadata: free-form values other areas attach to a node
    void set_meta(std::string_view key, nlohmann::ordered_json value);
    [[nodiscard]] bool has_meta(std::string_view key) const;
    [[nodiscard]] const nlohmann::ordered_json& get_meta(std::string_view key) const;  // null if absent
    void remove_meta(std::string_view key);

    // --- processing
    void set_process(bool enabled);
    void set_physics_process(bool enabled);
    [[nodiscard]] bool is_processing() const { return process_enabled_; }
    [[nodiscard]] bool is_physics_processing() const { return physics_enabled_; }
    void set_process_mode(ProcessMode mode);
    [[nodiscard]] ProcessMode process_mode() const { return mode_; }
    // The mode after resolving `inherit` up the parents.
    [[nodiscard]] ProcessMode effective_process_mode() const;
    // Whether the tree's pause state lets this node run now.
    [[nodiscard]] bool can_process() const;
    // Lower runs first; equal priorities run in the order processing was enabled.
    void set_process_priority(int priority);
    [[nodiscard]] int process_priority() const { return priority_; }

    // --- branch tags: a number that a frame watcher (SceneTree::set_update_watcher) gives a
    // branch of the tree, to tell its nodes' updates apart. Setting one tags the whole subtree;
    // a node entering the tree takes its parent's. 0: no branch.
    void set_branch_tag(uint16_t tag);
    [[nodiscard]] uint16_t branch_tag() const { return branch_tag_; }

    // --- tasks: a task belongs to this node and is destroyed, never resumed, once the node
    // leaves the tree or is freed
    void start(Task<void> task);

protected:
    virtual void _enter_tree() {}
    virtual void _ready() {}
    virtual void _exit_tree() {}
    virtual void _process(double /*delta*/) {}
    virtual void _physics_process(double /*delta*/) {}
    // The node was given to another parent, or taken from one.
    virtual void _parent_changed() {}

private:
    friend class SceneTree;

    void propagate_enter_tree(SceneTree* tree);
    void propagate_ready();
    void propagate_exit_tree();
    void invalidate_mode_cache() const;

    // What the tree's walks read of every node they pass (the process lists, a moved node's
    // children) comes first, on the object's first cache line with its vtable.
    Node* parent_node_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    SceneTree* scene_tree_ = nullptr;
    ProcessMode mode_ = ProcessMode::inherit;
    mutable ProcessMode cached_mode_ = ProcessMode::inherit;
    mutable bool mode_cache_valid_ = false;  // cache of effective_process_mode()
    bool process_enabled_ = false;
    bool physics_enabled_ = false;
    bool ready_done_ = false;
    bool queued_for_deletion_ = false;
    bool has_tasks_ = false;  // started a task since it entered the tree
    std::string node_name_;
    uint32_t children_revision_ = 0;
    int priority_ = 0;
    uint16_t branch_tag_ = 0;
    // Where the tree's process and physics lists hold this node, for removal without a search.
    uint32_t process_slot_ = UINT32_MAX;
    uint32_t physics_slot_ = UINT32_MAX;
    std::vector<std::string> group_names_;
    std::string registry_name_;  // empty: not a well-known node
    std::unique_ptr<nlohmann::ordered_json> meta_;

public:
    // --- signals
    Signal<> tree_entered;
    Signal<> ready;
    Signal<> tree_exiting;
};

}  // namespace engine
