#pragma once
// A loading screen that hides the world, as far as the world's builders ask (node "LoadingScreen").

#include "engine/core/node.h"
#include "src/ui/contracts/loading_view.h"

namespace test_support {

class HidingLoadingScreen : public engine::Node, public game::LoadingView {
public:
    HidingLoadingScreen() : engine::Node(NODE_NAME) { register_as(NODE_NAME); }
    [[nodiscard]] bool hides_world() const override { return true; }
};

}  // namespace test_support
