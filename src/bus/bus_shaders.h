#pragma once
// The bus's two shaders: the body ("night" shared; per bus "code", the destination sign's
// glyph indices and count, and "door_open", the doors' opening) and the glazing.

#include "engine/render/material_settings.h"

namespace game {

struct BusShaders {
    [[nodiscard]] static engine::render::ShaderCode body();
    [[nodiscard]] static engine::render::ShaderCode glass();
};

}  // namespace game
