# The tile cache's code fingerprint changes with every source that shapes the buildings of a
# tile, and with a building-rule source (src/systems/nantes_building*) that appears or changes:
# each is changed in turn in a copy of the sources, and the build's fingerprint step must give
# another code fingerprint.
#   cmake -DROOT=<source folder> -DWORK=<scratch folder> -P building_fingerprint_test.cmake

set(sources engine/map/building_layer.h engine/map/building_layer.cpp engine/map/dressing_layers.h
  src/systems/tile_building_layer.h src/systems/tile_building_layer.cpp
  src/systems/bdtopo_index.cpp src/systems/building_tags.cpp src/systems/lidar_roofs.cpp
  src/systems/building_passages.cpp src/systems/skatepark_layout.cpp src/systems/tile_chunks_flatten.cpp
  engine/geom/polygon2d.cpp)
foreach(f IN LISTS sources)
  if(NOT EXISTS "${ROOT}/${f}")
    message(FATAL_ERROR "${f}: no such source")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
foreach(f IN LISTS sources)
  configure_file("${ROOT}/${f}" "${WORK}/${f}" COPYONLY)
endforeach()

function(code_fingerprint out)
  file(REMOVE "${WORK}/out.cpp")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -DOUT=${WORK}/out.cpp
    -P "${ROOT}/src/systems/code_fingerprint.cmake" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fingerprint step failed (${rc})")
  endif()
  file(READ "${WORK}/out.cpp" text)
  string(REGEX MATCH "BUILD_CODE_FINGERPRINT = \"([0-9a-f]*)\"" _ "${text}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

code_fingerprint(base)
if(base STREQUAL "")
  message(FATAL_ERROR "no code fingerprint for the building sources")
endif()
foreach(f IN LISTS sources)
  file(READ "${WORK}/${f}" original)
  file(APPEND "${WORK}/${f}" "\n// changed\n")
  code_fingerprint(changed)
  file(WRITE "${WORK}/${f}" "${original}")
  if(changed STREQUAL base)
    message(FATAL_ERROR "changing ${f} leaves the code fingerprint unchanged")
  endif()
endforeach()

# The building rules, whichever of their files exist.
file(WRITE "${WORK}/src/systems/nantes_building_rules.cpp" "// rules\n")
code_fingerprint(with_rules)
if(with_rules STREQUAL base)
  message(FATAL_ERROR "a new building-rule source leaves the code fingerprint unchanged")
endif()
file(APPEND "${WORK}/src/systems/nantes_building_rules.cpp" "// changed\n")
code_fingerprint(changed_rules)
if(changed_rules STREQUAL with_rules)
  message(FATAL_ERROR "changing a building-rule source leaves the code fingerprint unchanged")
endif()
file(REMOVE "${WORK}/src/systems/nantes_building_rules.cpp")
code_fingerprint(again)
if(NOT again STREQUAL base)
  message(FATAL_ERROR "the same sources give another code fingerprint")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the building sources shape the tile cache's key")
