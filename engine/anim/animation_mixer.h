#pragma once
// AnimationMixer: what animation players and blend trees share. It holds clip libraries,
// resolves the clips' track paths from its root node, and each update mixes the weighted clip
// instances its subclass asks for into the targets: bone poses of skeletons and transforms of
// nodes. A value track missing from some instances counts as the target's rest (a bone's rest
// pose, a node's transform when it was first bound). Method keys are called on targets that
// offer AnimationCallTarget, from instances that weigh in the mix, never when seeking.
// Updates run in the tree's process, after game nodes and before the skeletons' pose pass;
// mixers play on the main thread only (a mixer may be built on a loader thread).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/animation_library.h"
#include "engine/anim/clip_cursor.h"
#include "engine/core/node.h"
#include "engine/scene3d/bone_pose.h"

namespace engine::anim {

class AnimationMixer : public Node {
public:
    // After game nodes (priority 0), before the skeletons' pose pass.
    static constexpr int PROCESS_PRIORITY = 900'000;

    explicit AnimationMixer(std::string name);
    ~AnimationMixer() override;

    // --- libraries
    // Adds or replaces a library; false for a name holding '/' or no library.
    bool add_animation_library(std::string_view name, std::shared_ptr<AnimationLibrary> library);
    void remove_animation_library(std::string_view name);
    [[nodiscard]] std::shared_ptr<AnimationLibrary> animation_library(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> animation_library_names() const;
    // "library/clip", or the bare name for the library "".
    [[nodiscard]] bool has_animation(std::string_view full_name) const;
    [[nodiscard]] std::shared_ptr<Animation> animation(std::string_view full_name) const;
    [[nodiscard]] std::vector<std::string> animation_names() const;

    // --- what it animates
    // Track paths start from this node, given relative to the mixer (default "..").
    void set_root_node(std::string path);
    [[nodiscard]] const std::string& root_node() const { return root_path_; }
    void set_active(bool active) { active_ = active; }
    [[nodiscard]] bool is_active() const { return active_; }
    // Forgets the resolved targets (after the animated nodes were replaced or renamed).
    void clear_caches();

    // One update of `delta` s now; the tree calls it each frame while active.
    void advance(double delta);

protected:
    // One clip's share of this update's pose.
    struct Instance {
        const Animation* clip = nullptr;
        const ClipCursor* cursor = nullptr;  // where it is and what it passed
        float weight = 0.0f;
        bool calls = true;  // false when seeking: method keys are skipped
    };

    void _process(double delta) override;
    // Subclasses add this update's instances (add_instance) after moving by `delta`.
    virtual void _collect(double delta) = 0;
    // After the mix was written (finished signals go here).
    virtual void _after_apply() {}
    // The mixer whose libraries and root node are used (a tree uses its player's).
    [[nodiscard]] virtual const AnimationMixer& source() const { return *this; }

    void add_instance(const ClipCursor& cursor, float weight, bool calls = true);
    // Writes the instances added so far, then forgets them. False when a method call freed
    // this mixer: the caller must not touch it any more.
    bool apply();
    // Without allocating, for per-frame lookups.
    [[nodiscard]] Animation* find_animation(std::string_view full_name) const;
    // What plays has changed: method keys still due in this update are not called.
    void note_playback_changed() { calls_stale_ = true; }

private:
    struct Binding;
    struct Target;
    struct Slot;

    [[nodiscard]] Node* resolve_root() const;
    Binding& binding_for(const Animation& clip);
    int target_index(Node* node);
    int slot_index(int target, int bone, const BonePose& rest);
    void accumulate(const Instance& inst, const Binding& binding);
    void call_methods(const Instance& inst, const Binding& binding);
    void write_slots();

    struct LibraryEntry {
        std::string name;
        std::shared_ptr<AnimationLibrary> library;
    };
    std::vector<LibraryEntry> libraries_;
    std::string root_path_ = "..";
    std::vector<Instance> instances_;
    std::unordered_map<uint64_t, std::unique_ptr<Binding>> bindings_;  // by clip serial
    std::vector<Target> targets_;
    std::vector<Slot> slots_;
    bool active_ = true;
    bool calls_stale_ = false;
    bool all_alive_ = true;  // every target still exists, this update
};

}  // namespace engine::anim
