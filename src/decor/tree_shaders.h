#pragma once
// TreeShaders: the shaders of the tree levels (bark, leaves, far crowns, impostor cards), by
// path, made once on the current renderer. Main thread, or under the caller's lock.

#include <span>
#include <string_view>

#include "engine/render/material_settings.h"
#include "engine/render/render_handles.h"

namespace game {

class TreeShaders {
public:
    // A species value of a level ("leaf_color") and the per-slot array that holds it in the
    // gathered level ("leaf_colors").
    struct SlotValue {
        std::string_view value;
        std::string_view array;
        std::string_view type;  // GLSL
    };

    static constexpr std::string_view BARK = "scenes/world/trees/tree_bark";
    static constexpr std::string_view LEAVES = "scenes/world/trees/tree_leaves";
    static constexpr std::string_view LEAVES_COVERING = "scenes/world/trees/tree_leaves_couverture";
    static constexpr std::string_view FAR = "scenes/world/trees/tree_far";
    static constexpr std::string_view IMPOSTOR = "scenes/world/trees/tree_impostor";
    static constexpr std::string_view IMPOSTOR_COVERING = "scenes/world/trees/tree_impostor_couverture";
    // Appended to the leaf paths (the near level, leaves and bark in one surface told apart by
    // the vertex colour, as the far level does) and to the far path: the level for a mesh
    // gathering every species, each vertex tagged with its species' slot (CUSTOM0.x) and each
    // instance with its tree's (INSTANCE_CUSTOM.x). An instance keeps only its own species' part
    // and reads that slot's values in "<array>_<slot>" parameters ("leaf_colors_3", "bark_as_0" ...).
    static constexpr std::string_view GATHERED = "_groupe";

    // The species values of the bark, and of the leaf and far levels.
    [[nodiscard]] static std::span<const SlotValue> bark_values();
    [[nodiscard]] static std::span<const SlotValue> leaf_values();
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
