#pragma once
// AnimationTree: a blend tree of named nodes driving the clips of an animation player (its
// libraries and root node). It is built inactive; engaging it (set_active(true)) lets it write
// the pose each update, releasing it hands the pose back. Its nodes' parameters are set
// through typed lookups: tree.node_as<Blend2>("move")->set_amount(0.4f).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_mixer.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/blend_node.h"
#include "engine/core/object.h"

namespace engine::anim {

class AnimationTree : public AnimationMixer {
public:
    explicit AnimationTree(std::string name = "AnimationTree");
    ~AnimationTree() override;

    // The player whose libraries and root node the tree uses (held weakly).
    void set_animation_player(AnimationPlayer* player) { player_ = player; }
    [[nodiscard]] AnimationPlayer* animation_player() const { return player_.get(); }

    // --- building
    // Adds a node under a name unique in the tree; null (nothing added) when the name is taken.
    template <class T, class... A>
    T* add_node(std::string_view name, A&&... args) {
        auto node = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = node.get();
        return insert_node(name, std::move(node)) ? raw : nullptr;
    }
    // Feeds `source` into input `input` of `node`; false when either is missing or when
    // `node` already feeds `source` (a loop).
    bool connect(std::string_view node, int input, std::string_view source);
    // The node whose result is the tree's pose.
    bool set_output(std::string_view node);

    // --- queries
    [[nodiscard]] BlendNode* node(std::string_view name) const;
    template <class T>
    [[nodiscard]] T* node_as(std::string_view name) const {
        return dynamic_cast<T*>(node(name));
    }
    [[nodiscard]] int node_count() const { return static_cast<int>(nodes_.size()); }

private:
    friend class BlendClip;
    friend class BlendSpace1D;
    bool insert_node(std::string_view name, std::unique_ptr<BlendNode> node);
    void _collect(double delta) override;
    [[nodiscard]] const AnimationMixer& source() const override;
    // For clip nodes: the clip by full name and a way to add it to this update's mix.
    [[nodiscard]] Animation* clip(std::string_view full_name) const { return find_animation(full_name); }
    void mix(const ClipCursor& cursor, float weight) { add_instance(cursor, weight); }

    struct Named {
        std::string name;
        std::unique_ptr<BlendNode> node;
    };
    std::vector<Named> nodes_;
    BlendNode* output_ = nullptr;
    ObjectRef<AnimationPlayer> player_;
};

}  // namespace engine::anim
