#pragma once
// Writes the generic skatepark modules into a data folder: one glTF binary scene per module,
// assets/models/pitches/<name>.glb, whose nodes "<name>_lod0", "<name>_lod1" and
// "<name>_collision" hold the module in the "skate" concrete, authored with its footprint
// centred on the origin (x along the park's u, z along its v, y up), sized to the half sizes the
// game lays the modules out by. Then each surveyed park of the game's skatepark table gets its
// own model, "skate_" + its pitch id (or its "model"), made of its modules in park coordinates
// (x along u, z along v, y up from the slab, the origin at the park frame's origin). Each file
// is read back and checked before it counts as written.

#include <filesystem>

namespace citygen {

inline constexpr const char* PITCH_MODEL_DIR = "assets/models/pitches";

[[nodiscard]] bool write_skate_models(const std::filesystem::path& data_dir);

// The game's table of surveyed skateparks, data/skateparks.json of the sources.
[[nodiscard]] std::filesystem::path default_skateparks_file();
// The surveyed parks' models of a table; an unreadable table or module is warned and skipped
// (false only when a file could not be written).
[[nodiscard]] bool write_surveyed_skateparks(const std::filesystem::path& data_dir, const std::filesystem::path& table);

}  // namespace citygen
