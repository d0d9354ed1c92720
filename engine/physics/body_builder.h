#pragma once
// Builds the Bullet objects of a body from its settings. Internal to engine/physics.

#include "engine/physics/body_store.h"

namespace engine::physics {

// Fills `record` (already holding kind, layer and mask) with its shapes and objects; false
// (after a warning) when the settings cannot make a body. Nothing is put in a world here.
[[nodiscard]] bool build_body(BodyRecord& record, const BodySettings& settings, int slot,
                              const WorldSettings& world);

// The compound of a body's merged parts, made of those enabled.
void build_merged_shape(BodyRecord& record);

// Mass and inertia of a rigid body; a frozen one is kept static.
void apply_rigid_mass(BodyRecord& record);

}  // namespace engine::physics
