/*
 * Hands the skateboard's action table to add_missing_actions in one call.
 */
#include "src/services/skate_actions.h"

namespace game {

void SkateActions::ensure() { add_missing_actions(ACTIONS); }

}  // namespace game
