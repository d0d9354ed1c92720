#pragma once
// Fills the registry's rows of the step types that have a class.

namespace game::missions {

class MissionRegistry;

// `registry` must outlive the objectives it makes (a group makes its sub-steps through it).
void register_step_types(MissionRegistry& registry);

}  // namespace game::missions
