#pragma once
// The physics module: a world of bodies held by handles, the character body that moves and
// slides, the wheeled vehicle body, and the queries.

#include "engine/physics/character_body.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle_body.h"
