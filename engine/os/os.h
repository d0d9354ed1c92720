#pragma once
// The operating-system module in one include.

#include "engine/os/clock.h"
#include "engine/os/environment.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
