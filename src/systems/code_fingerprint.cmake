# Writes the game's code fingerprints into a source file, at every build, touching the file only
# when a fingerprint changed: the tile cache's keys change with the code that shapes tile
# results (and with the generator that makes the demo city), and stay for an unchanged rebuild.
#   cmake -DROOT=<source folder> -DOUT=<generated .cpp> -P code_fingerprint.cmake

# Folders and files (without extension: every source of that name; a "*" in the name matches any
# text, and a pattern that matches nothing adds nothing) that shape tile results.
set(CODE_ENTRIES
  engine/map
  engine/physics/mesh_tree
  src/scenes/world
  tools/citygen
  src/systems/bridge_decks src/systems/far_ring src/systems/far_ring_mesh src/systems/furniture_quality
  src/systems/landmark_exclusions src/systems/landmark_registry src/systems/play_zone src/systems/ribbon_mesher
  src/systems/surface_height src/systems/surface_height_hooks src/systems/surface_height_internal
  src/systems/surface_index_cache src/systems/surface_tile_index src/systems/surface_workers src/systems/terrain_manager
  src/systems/terrain_mesher
  src/systems/tile_cache src/systems/tile_chunks src/systems/tile_chunks_place src/systems/tile_chunks_split src/systems/tile_chunks_flatten
  src/systems/tile_detail src/systems/tile_ground_shaper src/systems/ground_surfaces src/systems/underpass_mesher src/systems/underpasses
  src/systems/water_map src/systems/water_zones src/systems/world_json
  src/systems/tram_line src/systems/tram_line_profile
  src/systems/bdtopo_index src/systems/building_tags src/systems/lidar_roofs src/systems/building_passages
  src/systems/tile_building_layer src/systems/skatepark_layout src/systems/nantes_building* src/systems/cell_grid
  engine/geom/polygon2d engine/geom/triangulate
  src/systems/world_table src/systems/packed_cell_grid
  src/systems/furniture_data src/systems/furniture_zones src/systems/furniture_placement
  src/decor/tile_dressing_layers src/decor/furniture_models src/decor/lamp_models
  src/decor/tree_layer src/decor/tree_models src/decor/tree_impostors src/temps/tree_kinds)
# What only steers the streaming and does not shape the results.
set(CODE_SKIP engine/map/map_streamer.cpp engine/map/map_streamer.h src/scenes/world/map_config.cpp
  src/scenes/world/map_config.h)
# The junction analysis of the guided networks: every source whose change can change its runs and zones.
set(CIRCULATION_ENTRIES src/tram/tram_traffic src/tram/tram_traffic_analysis src/tram/tram_traffic_cache
  src/tram/traffic_curve_swing src/systems/tram_line)

function(fingerprint_of entries skip out_var)
  set(files "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${ROOT}/${entry}")
      file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${entry}/*.cpp" "${ROOT}/${entry}/*.h")
      foreach(f IN LISTS found)
        if(NOT f MATCHES "/\\.")
          list(APPEND files "${f}")
        endif()
      endforeach()
    elseif(entry MATCHES "\\*")
      file(GLOB found RELATIVE "${ROOT}" "${ROOT}/${entry}.cpp" "${ROOT}/${entry}.h")
      list(APPEND files ${found})
    else()
      foreach(ext .cpp .h)
        if(EXISTS "${ROOT}/${entry}${ext}")
          list(APPEND files "${entry}${ext}")
        endif()
      endforeach()
    endif()
  endforeach()
  if(skip)
    list(REMOVE_ITEM files ${skip})
  endif()
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  set(parts "")
  foreach(f IN LISTS files)
    file(MD5 "${ROOT}/${f}" digest)
    list(APPEND parts "${f}=${digest}")
  endforeach()
  if(parts)
    string(REPLACE ";" "|" joined "${parts}")
    string(MD5 result "${joined}")
  else()
    set(result "")
  endif()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

fingerprint_of("${CODE_ENTRIES}" "${CODE_SKIP}" code)
fingerprint_of("${CIRCULATION_ENTRIES}" "" circulation)
set(text "// Generated at build time by src/systems/code_fingerprint.cmake.\nnamespace game {\nextern const char* const BUILD_CODE_FINGERPRINT;\nextern const char* const BUILD_CIRCULATION_FINGERPRINT;\nconst char* const BUILD_CODE_FINGERPRINT = \"${code}\";\nconst char* const BUILD_CIRCULATION_FINGERPRINT = \"${circulation}\";\n}  // namespace game\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
