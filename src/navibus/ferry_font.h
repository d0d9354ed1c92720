#pragma once
// The font of the ferries' painted and posted names (the pontoons' shelters, the boats' sterns),
// loaded once.

#include <memory>

#include "engine/ui/font.h"

namespace game {

[[nodiscard]] const std::shared_ptr<const engine::ui::Font>& ferry_font();

}  // namespace game
