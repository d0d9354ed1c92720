#pragma once
// LayerApply: puts a built layer's nodes into the scene a few at a time, so that a frame never
// spends more than its share adding nodes; and drives a layer's own apply to its end. The map
// stands each tile's layer nodes through it.

#include <cstdint>
#include <memory>

#include "engine/map/map_hooks.h"

namespace game {

// The caller's record of one layer's nodes still to add: `nodes` in order, `i` the next one.
using LayerApplyState = engine::map::TileNodesToAdd;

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
    // What the map calls to put a tile's layer nodes under it: `add_some` with `budget_us` in
    // the per-frame standing, `apply_all` of those steps in the builds made at once.
    [[nodiscard]] static std::shared_ptr<engine::map::TileLayerApply> map_apply(int64_t budget_us = BUDGET_US);
};

}  // namespace game
