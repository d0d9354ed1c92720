# The junction cache's code fingerprint changes with every source of the junction analysis:
# each one in turn is changed in a copy of the sources, and the build's fingerprint step must
# give another circulation fingerprint.
#   cmake -DROOT=<source folder> -DWORK=<scratch folder> -P circulation_fingerprint_test.cmake

set(analysis src/tram/tram_traffic.h src/tram/tram_traffic_analysis.cpp src/tram/tram_traffic_cache.cpp
  src/tram/traffic_curve_swing.h src/tram/traffic_curve_swing.cpp src/systems/tram_line.h src/systems/tram_line.cpp)
list(LENGTH analysis count)
foreach(f IN LISTS analysis)
  if(NOT EXISTS "${ROOT}/${f}")
    message(FATAL_ERROR "${f}: no such source of the junction analysis")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src/systems" "${WORK}/src/tram")
foreach(f IN LISTS analysis)
  configure_file("${ROOT}/${f}" "${WORK}/${f}" COPYONLY)
endforeach()

function(fingerprints out_circulation out_code)
  file(REMOVE "${WORK}/out.cpp")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -DOUT=${WORK}/out.cpp
    -P "${ROOT}/src/systems/code_fingerprint.cmake" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fingerprint step failed (${rc})")
  endif()
  file(READ "${WORK}/out.cpp" text)
  string(REGEX MATCH "BUILD_CIRCULATION_FINGERPRINT = \"([0-9a-f]*)\"" _ "${text}")
  set(${out_circulation} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX MATCH "BUILD_CODE_FINGERPRINT = \"([0-9a-f]*)\"" _ "${text}")
  set(${out_code} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

fingerprints(base base_code)
if(base STREQUAL "")
  message(FATAL_ERROR "no circulation fingerprint for the sources of the analysis")
endif()
foreach(f IN LISTS analysis)
  file(READ "${WORK}/${f}" original)
  file(APPEND "${WORK}/${f}" "\n// changed\n")
  fingerprints(changed changed_code)
  file(WRITE "${WORK}/${f}" "${original}")
  if(changed STREQUAL base)
    message(FATAL_ERROR "changing ${f} leaves the circulation fingerprint unchanged")
  endif()
endforeach()
fingerprints(again again_code)
if(NOT again STREQUAL base)
  message(FATAL_ERROR "the same sources give another circulation fingerprint")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "${count} sources of the junction analysis shape its cache key")
