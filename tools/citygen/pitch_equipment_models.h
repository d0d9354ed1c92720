#pragma once
// Writes the sports pitch equipment into the pitch model folder beside the skatepark modules:
// one glTF binary scene per piece, assets/models/pitches/<name>.glb, with nodes "<name>_lod0",
// "<name>_lod1" and, for what a player can bump into, "<name>_collision". Painted and metal
// parts are in "pitch_atlas" (their texture coordinates pick a cell of
// assets/models/pitches/pitch_atlas.png, written here too), nets in "pitch_net" or
// "pitch_net_dark", floodlight faces in "pitch_lamp". Each model stands with its x axis along
// the direction the game places it by:
//   pitch_hoop       the post's foot at the origin, the backboard 2.2 m along +x facing +x
//   pitch_goal       a goal 1 m wide (z) and 1 m high, its mouth on x = 0 opening to +x, the
//                    net behind it; stretched to the goal's width and height
//   pitch_post       a post 1 m high, stretched to its height
//   pitch_bar        a cross bar 1 m long (x from 0) centred on y = 0, spanned between posts
//   pitch_net_panel  a net 1 m long (x, centred) hanging 1 m down from y = 0
//   pitch_fence      a wire fence panel 1 m long (x from 0) and 3 m high, spanned along an edge
//   pitch_border     a boules board 1 m long (x from 0), spanned along an edge
//   pitch_pingpong   a concrete table-tennis table along x
//   pitch_mast       a floodlight mast 1 m high, stretched to its height
//   pitch_floodlight the lamp head on the mast's top, its faces toward +x
// Every file is read back and checked before it counts as written.

#include <filesystem>
#include <string_view>

#include "engine/io/image.h"

namespace citygen {

inline constexpr const char* PITCH_ATLAS_FILE = "assets/models/pitches/pitch_atlas.png";
inline constexpr std::string_view PITCH_EQUIPMENT[] = {"pitch_hoop",   "pitch_goal",      "pitch_post", "pitch_bar",
                                                       "pitch_net_panel", "pitch_fence", "pitch_border",
                                                       "pitch_pingpong",  "pitch_mast",  "pitch_floodlight"};

// The atlas: a 4 × 4 grid of 64-pixel cells, RGBA.
[[nodiscard]] engine::io::Image pitch_atlas();
[[nodiscard]] bool write_pitch_equipment_models(const std::filesystem::path& data_dir);

}  // namespace citygen
