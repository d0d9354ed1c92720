#pragma once
// Writes the demo car models into a data folder, in glTF through assimp's exporter: for each
// driven kind "<kind>/<kind>_drive.glb" (nodes "Body", "Door", "Wheel", the markers
// "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR" and "DriverWindow"; lamp surfaces with the
// materials "light" and "tail"), "<kind>/<kind>.glb" and "<kind>/<kind>_lod1.glb"; the same
// for each parked model under "parked/", with "parked/parked_far.glb" and
// "parked/glass_shard.glb". The near, middle and far bodies are one surface of the material
// `CAR_BODY_MATERIAL`, whose vertices carry their part's tone and name the part in their first
// texture coordinate's u (paint 0, head lamp 1, tail lamp 2, glass 3, tyre 4, trim 5, hub 6,
// reversing lamp 7: the inner 0.11 m of each tail lamp),
// as the game's car body shader reads them. Every file is read back before it counts as written.

#include <filesystem>

namespace citygen {

inline constexpr const char* CAR_MODEL_DIR = "assets/models/vehicles";
inline constexpr const char* CAR_BODY_MATERIAL = "carrosserie";

// False (with a warning) when a file could not be written or did not read back.
[[nodiscard]] bool write_car_models(const std::filesystem::path& data_dir);

}  // namespace citygen
