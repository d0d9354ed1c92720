#pragma once
// Writes the demo humanoid into a data folder: the character ("player.fbx": skeleton and
// skinned body) and one file per clip of the player's clip table, each holding the same
// skeleton and its one clip, all in FBX through assimp's exporter. Every file is
// read back and checked (bones, skin, clip name, length and keys) before it counts as
// written. The same rig gives byte-identical files on every run.

#include <filesystem>
#include <optional>
#include <string>

namespace citygen {

// The folder of the player's models inside the data folder.
inline constexpr const char* PLAYER_MODEL_DIR = "assets/models/player";

// Writes the humanoid's files; false (with a warning) when one could not be written or did
// not read back as written.
[[nodiscard]] bool write_humanoid_models(const std::filesystem::path& data_dir);

// The FBX text of the humanoid with the clip `clip` ("" for none), as it is written.
[[nodiscard]] std::optional<std::string> humanoid_fbx(const std::string& clip);

}  // namespace citygen
