/*
 * Hands a built layer's nodes over to a parent node in timed steps, with the position kept in the
 * caller's state so that the next call resumes there. Two adapters carry that one step: one is
 * what the map calls, the other lets the map's all-at-once request run through the same loop as a
 * stepped layer.
 */
#include "src/systems/layer_apply.h"

#include "engine/core/node.h"
#include "engine/os/clock.h"

namespace game {

namespace {

// A tile's layer nodes as a layer applied in steps, each step adding some of them.
class TileNodesLayer : public AppliedLayer {
public:
    TileNodesLayer(engine::Node& tile, LayerApplyState& nodes, int64_t budget_us)
        : tile_(tile), nodes_(nodes), budget_us_(budget_us) {}
    bool apply(const std::shared_ptr<void>&) override { return LayerApply::add_some(tile_, nodes_, budget_us_); }

private:
    engine::Node& tile_;
    LayerApplyState& nodes_;
    int64_t budget_us_;
};

class MapLayerApply : public engine::map::TileLayerApply {
public:
    explicit MapLayerApply(int64_t budget_us) : budget_us_(budget_us) {}
    bool add_some(engine::Node& tile, LayerApplyState& nodes) override { return LayerApply::add_some(tile, nodes, budget_us_); }
    void add_all(engine::Node& tile, LayerApplyState& nodes) override {
        TileNodesLayer layer(tile, nodes, budget_us_);
        LayerApply::apply_all(layer, nullptr);
    }

private:
    int64_t budget_us_;
};

}  // namespace

bool LayerApply::add_some(engine::Node& parent, LayerApplyState& state, int64_t budget_us) {
    const int64_t start = engine::os::Clock::now_usec();
    while (state.i < state.nodes.size()) {
        // The node is moved out and leaves an empty slot; an empty slot adds nothing but is still
        // passed.
        if (state.nodes[state.i]) parent.add_child(std::move(state.nodes[state.i]));
        ++state.i;
        // Tested after the step, so even a zero budget moves `i` on and apply_all ends.
        if (engine::os::Clock::now_usec() - start >= budget_us) break;
    }
    return state.i < state.nodes.size();
}

void LayerApply::apply_all(AppliedLayer& layer, const std::shared_ptr<void>& result) {
    while (layer.apply(result)) {
    }
}

std::shared_ptr<engine::map::TileLayerApply> LayerApply::map_apply(int64_t budget_us) {
    return std::make_shared<MapLayerApply>(budget_us);
}

}  // namespace game
