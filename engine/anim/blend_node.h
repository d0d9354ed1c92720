#pragma once
// BlendNode: one node of a blend tree. Each update the tree processes its output node, which
// processes its inputs with their share of the weight; clip nodes add their clip to the mix.

#include <limits>
#include <string>
#include <vector>

namespace engine::anim {

class AnimationTree;

inline constexpr double NEVER_ENDS = std::numeric_limits<double>::infinity();

class BlendNode {
public:
    virtual ~BlendNode() = default;

    [[nodiscard]] int input_count() const { return static_cast<int>(inputs_.size()); }
    [[nodiscard]] BlendNode* input(int i) const { return i >= 0 && i < input_count() ? inputs_[i] : nullptr; }

protected:
    explicit BlendNode(int inputs) : inputs_(static_cast<size_t>(inputs), nullptr) {}
    friend class AnimationTree;
    friend class BlendOneShot;
    friend class BlendTimeScale;
    friend class Blend2;

    // Moves by `delta` s and adds what it shows with `weight`. Returns the time left, in the
    // caller's seconds, before what it shows ends (NEVER_ENDS for loops).
    virtual double process(AnimationTree& tree, double delta, float weight) = 0;
    // Back to the start (a one-shot restarts its shot this way).
    virtual void restart();
    // Runs an input (nothing when unconnected).
    double process_input(AnimationTree& tree, int i, double delta, float weight);

private:
    std::vector<BlendNode*> inputs_;
};

}  // namespace engine::anim
