#pragma once
// Writes the generic skatepark modules into a data folder: one glTF binary scene per module,
// assets/models/pitches/<name>.glb, whose nodes "<name>_lod0", "<name>_lod1" and
// "<name>_collision" hold the module in the "skate" concrete, authored with its footprint
// centred on the origin (x along the park's u, z along its v, y up), sized to the half sizes the
// game lays the modules out by. Each file is read back and checked before it counts as written.

#include <filesystem>

namespace citygen {

inline constexpr const char* PITCH_MODEL_DIR = "assets/models/pitches";

[[nodiscard]] bool write_skate_models(const std::filesystem::path& data_dir);

}  // namespace citygen
