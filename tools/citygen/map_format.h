#pragma once
// The prepared map tile format, as the generator writes it: the map streaming component
// defines it, and the generator speaks of its types and constants here by their short names.

#include "engine/map/map_coords.h"
#include "engine/map/tile_data.h"
#include "engine/map/tile_format.h"
#include "engine/map/tile_reader.h"
#include "engine/map/tile_writer.h"

namespace citygen {

using engine::map::AreaKind;
using engine::map::BuildingKind;
using engine::map::FurnitureKind;
using engine::map::RoadKind;
using engine::map::RoofShape;
using engine::map::TileArea;
using engine::map::TileBuilding;
using engine::map::TileData;
using engine::map::TileFurniture;
using engine::map::TilePitch;
using engine::map::TilePoint;
using engine::map::TileRing;
using engine::map::TileRoad;
using engine::map::TileTree;
using engine::map::TileWater;
using engine::map::PITCH_BOWL;
using engine::map::PITCH_LIT;
using engine::map::ROAD_BRIDGE;
using engine::map::ROAD_LIT;
using engine::map::ROAD_SIDEWALK_LEFT;
using engine::map::ROAD_SIDEWALK_RIGHT;
using engine::map::ROAD_TUNNEL;
using engine::map::TILE_FILE_ID;
using engine::map::TILE_FILE_VERSION;
using engine::map::decode_tile_body;
using engine::map::decode_tile_file;
using engine::map::encode_tile_body;
using engine::map::encode_tile_file;
using engine::map::highway_tag;
using engine::map::read_tile_file;
using engine::map::tile_file_name;

inline constexpr int TILE_ZOOM = engine::map::ZOOM;
inline constexpr double TILE_SIZE_M = engine::map::TILE_SIZE;

}  // namespace citygen
