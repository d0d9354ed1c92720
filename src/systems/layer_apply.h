#pragma once
// LayerApply: puts a built layer's nodes into the scene a few at a time, so that a frame never
// spends more than its share adding nodes; and drives a layer's own apply to its end.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Node;
}

namespace game {

// The caller's record of one layer's nodes still to add.
struct LayerApplyState {
    std::vector<std::unique_ptr<engine::Node>> nodes;  // to add, in order
    size_t i = 0;                                      // the next one
};

// A layer that applies its result in steps; `apply` answers true while steps remain.
class AppliedLayer {
public:
    virtual ~AppliedLayer() = default;
    virtual bool apply(const std::shared_ptr<void>& result) = 0;
};

class LayerApply {
public:
    static constexpr int64_t BUDGET_US = 1500;

    // Adds nodes under `parent` until `budget_us` µs have passed (at least one when any is left);
    // true while nodes remain.
    static bool add_some(engine::Node& parent, LayerApplyState& state, int64_t budget_us = BUDGET_US);
    // Applies the layer's result until it answers anything but true.
    static void apply_all(AppliedLayer& layer, const std::shared_ptr<void>& result);
};

}  // namespace game
