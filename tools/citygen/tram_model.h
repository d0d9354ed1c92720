#pragma once
// Writes the demo tram model into a data folder: a glTF binary scene with the three section
// kinds a tram set is assembled from, nodes "Cab" (9 m, its driving end toward -z), "Middle"
// (7.5 m) and "Bellows" (0.5 m), each with its origin on the track at the section's centre and
// its front toward -z: a white body rounded into its roof, the network's green band along its
// foot ("livree"), the window band with its dark pillars and rubbers ("joint"), doors of two
// leaves on both sides, the cab's front rounded in plan, its nose 0.5 m beyond its section, the
// windscreen leaning back to the sign's dark housing (which leans as the destination sign does,
// just behind it), the roof's fairing and the middle car's pantograph ("equipement"), and the
// bellows' dark folds. The interior surfaces carry the materials the night lighting looks for
// ("light", "ceiling", "floor", "seat", "pole", "door"); the vehicle interior file
// data/vehicles/interieurs_tram.json describes the same rooms. The file is read back before it
// counts as written.

#include <filesystem>

namespace citygen {

inline constexpr const char* TRAM_MODEL = "assets/models/tram/tram.glb";

[[nodiscard]] bool write_tram_model(const std::filesystem::path& data_dir);

// The destination signs' typeface: the Debian condensed bold face (package fonts-dejavu-extra)
// stands in for it under the name the signs ask for.
inline constexpr const char* SIGN_FONT = "assets/fonts/BarlowCondensed-ExtraBold.ttf";
inline constexpr const char* SIGN_FONT_STAND_IN = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// Copies the stand-in face; false with a warning when it is not installed.
[[nodiscard]] bool write_sign_font(const std::filesystem::path& data_dir);

}  // namespace citygen
