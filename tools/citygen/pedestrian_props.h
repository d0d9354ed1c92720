#pragma once
// The shapes of the pedestrians' accessories, each around its own origin (the bone it hangs
// on, the hand's grip, or the ground under a pushed object), +z ahead of the wearer, metres:
// bags with their straps and handles, a scarf round the neck, a beanie, a cap with its peak,
// headphones, a hood open at the face, an umbrella's ribbed canopy, a phone, a pram and a
// shopping trolley on their wheels with their push bar at the grips the arms reach for, a bike
// with its two wheels, frame, saddle and handlebar, and the leash along +z. One colour each:
// the game tints every accessory as a whole.

#include <string_view>

#include <glm/vec3.hpp>

#include "tools/citygen/model_mesh.h"

namespace citygen {

// The grips the walker's hands take: the left end of a pushed object's bar (the right one is
// mirrored in x), and the bike's two grips.
inline constexpr glm::vec3 PUSH_GRIP{0.21f, 1.0f, 0.36f};
inline constexpr glm::vec3 BIKE_GRIP_LEFT{-0.03f, 0.98f, 0.4f};
inline constexpr glm::vec3 BIKE_GRIP_RIGHT{-0.24f, 0.98f, 0.4f};

// The mesh of the accessory of that name; empty for a name it does not know.
[[nodiscard]] MeshBuild accessory_mesh(std::string_view name);

}  // namespace citygen
