#pragma once
// TreeShaders: the shaders of the tree levels (bark, leaves, far crowns, impostor cards), by
// path, made once on the current renderer. Main thread, or under the caller's lock.

#include <string_view>

#include "engine/render/material_settings.h"
#include "engine/render/render_handles.h"

namespace game {

class TreeShaders {
public:
    static constexpr std::string_view BARK = "scenes/world/trees/tree_bark";
    static constexpr std::string_view LEAVES = "scenes/world/trees/tree_leaves";
    static constexpr std::string_view LEAVES_COVERING = "scenes/world/trees/tree_leaves_couverture";
    static constexpr std::string_view FAR = "scenes/world/trees/tree_far";
    static constexpr std::string_view IMPOSTOR = "scenes/world/trees/tree_impostor";
    static constexpr std::string_view IMPOSTOR_COVERING = "scenes/world/trees/tree_impostor_couverture";

    // The code of a path; that of the plain leaves for an unknown one.
    [[nodiscard]] static engine::render::ShaderCode code(std::string_view path);
    // The shader of a path on the current renderer, made at the first call.
    [[nodiscard]] static engine::render::ShaderId shader(std::string_view path);
    // The path a shader was made for, "" for another one.
    [[nodiscard]] static std::string_view path_of(engine::render::ShaderId shader);
    // Forgets the shaders (tests, and before the renderer goes).
    static void clear();
};

}  // namespace game
