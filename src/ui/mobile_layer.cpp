/*
 * Hands out touch option rows that remember their menu but add and refresh nothing.
 */
#include "src/ui/mobile_layer.h"

namespace game {

void TouchOptionRows::build(PauseMenu& menu, engine::ui::BoxContainer& /*body*/) { menu_ = &menu; }

void TouchOptionRows::refresh() {}

std::unique_ptr<TouchOptionRows> MobileLayer::option_rows() { return std::make_unique<TouchOptionRows>(); }

}  // namespace game
