/*
 * Hands the fixed ACTIONS table to the shared add_missing_actions() helper.
 */
#include "src/services/home_actions.h"

namespace game {

void HomeActions::ensure() { add_missing_actions(ACTIONS); }

}  // namespace game
