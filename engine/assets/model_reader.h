#pragma once
// Reads FBX and glTF 2 (.glb, .gltf) model files through assimp into ModelData. Safe on any
// thread (the background loader's workers read models); it logs nothing: a missing, refused
// or broken file gives an empty result with the reason, and the caller words its warning.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/model_data.h"

namespace engine::assets {

struct ModelReadResult {
    std::shared_ptr<const ModelData> model;  // null on failure
    std::string error;                       // why, in French, when `model` is null

    explicit operator bool() const { return model != nullptr; }
};

class ModelReader {
public:
    // `relative` inside the game's data folder.
    [[nodiscard]] static ModelReadResult read(std::string_view relative);
    // `relative` inside `folder`; nothing outside `folder` is opened, files the model names
    // included.
    [[nodiscard]] static ModelReadResult read_in(const std::filesystem::path& folder, std::string_view relative);
    // Whether the extension is one of the formats read (".fbx", ".glb", ".gltf", any case).
    [[nodiscard]] static bool is_model_file(std::string_view path);
};

// A node or bone name as node paths accept it: ':' '/' '.' '@' '%' '"' become '_'
// ("mixamorig:Hips" reads "mixamorig_Hips"); an empty name becomes `fallback`.
[[nodiscard]] std::string node_safe_name(std::string_view name, std::string_view fallback);

}  // namespace engine::assets
