#include "src/systems/layer_apply.h"

#include "engine/core/node.h"
#include "engine/os/clock.h"

namespace game {

bool LayerApply::add_some(engine::Node& parent, LayerApplyState& state, int64_t budget_us) {
    const int64_t start = engine::os::Clock::now_usec();
    while (state.i < state.nodes.size()) {
        if (state.nodes[state.i]) parent.add_child(std::move(state.nodes[state.i]));
        ++state.i;
        if (engine::os::Clock::now_usec() - start >= budget_us) break;
    }
    return state.i < state.nodes.size();
}

void LayerApply::apply_all(AppliedLayer& layer, const std::shared_ptr<void>& result) {
    while (layer.apply(result)) {
    }
}

}  // namespace game
