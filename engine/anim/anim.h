#pragma once
// The animation module: clips, libraries, the animation player, blend trees and pose stages.

#include "engine/anim/animation.h"
#include "engine/anim/animation_call_target.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/animation_tree.h"
#include "engine/anim/blend2.h"
#include "engine/anim/blend_clip.h"
#include "engine/anim/blend_one_shot.h"
#include "engine/anim/blend_space_1d.h"
#include "engine/anim/blend_time_scale.h"
#include "engine/anim/bone_overrides.h"
#include "engine/anim/two_bone_ik.h"
#include "engine/anim/two_bone_ik_3d.h"
