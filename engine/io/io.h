#pragma once
// The files module in one include.

#include "engine/io/atomic_file.h"
#include "engine/io/compression.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/hashing.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
