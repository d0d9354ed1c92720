#pragma once
// The street furniture and street lamp models of the demo city, as glTF binary scenes.
// - The furniture file holds one node per model and level, "<id>_lod0" (near) and "<id>_lod1"
//   (far), and "<id>_collision" for the models that collide: their collision box or upright
//   cylinder as a plain solid. Surfaces carry the vertex colour of each part and one of the
//   materials "fm_matte", "fm_metal", "fm_bag" (the bin's clear bag) and "fm_glow" (lit parts).
// - The lamp file holds one node per lamp model under its name, and "<name>_twin" for the three
//   models with a twin head. Every surface is white in its vertex colour where the pole colour
//   applies, and has alpha 0 on the glass that glows at night. Models stand at their reference
//   height, their heads overhanging toward -z.
// Both are read back and checked before they count as written.

#include <array>
#include <filesystem>
#include <string_view>

namespace citygen {

inline constexpr const char* FURNITURE_MODEL = "assets/models/furniture/street_furniture.glb";
inline constexpr const char* LAMP_MODEL = "assets/models/furniture/street_lamps.glb";

inline constexpr std::array<std::string_view, 23> FURNITURE_IDS = {
    "bench_granite_curved", "bench_steel_bars", "bench_granite_block", "bench_concrete_block", "bench_wood_backrest",
    "basket_cylinder", "basket_bag", "bike_half_moon", "bike_triangle", "bollard_thin", "bollard_brown",
    "bollard_bevel", "bollard_fluted", "bollard_rising", "fire_hydrant", "cabinet_green", "cabinet_grey",
    "morris_column", "poster_panel", "clock_pole", "clock_wall", "bus_shelter", "bus_stop_pole"};

inline constexpr std::array<std::string_view, 14> LAMP_NAMES = {
    "mast_top", "mast_arm", "mast_bent", "pixel", "post_top", "corolle", "graslin",
    "projector", "wall_lantern", "facade", "bollard", "globe", "inground", "cube_lantern"};
inline constexpr std::array<std::string_view, 3> TWIN_LAMPS = {"mast_top", "mast_arm", "pixel"};

// A collision solid in the model's frame: a box (size, centre) or an upright cylinder (radius,
// height, centre); none for the four models that do not collide.
struct FurnitureCollision {
    enum Kind { NONE, BOX, CYLINDER } kind = NONE;
    float sx = 0, sy = 0, sz = 0;  // box size
    float radius = 0, height = 0;  // cylinder
    float cx = 0, cy = 0, cz = 0;  // centre
};
[[nodiscard]] FurnitureCollision furniture_collision(std::string_view id);

[[nodiscard]] bool write_furniture_models(const std::filesystem::path& data_dir);
[[nodiscard]] bool write_lamp_models(const std::filesystem::path& data_dir);

}  // namespace citygen
