# Captures one view twice at the same hour, first without colour grading, then with the night
# look forced, and checks that the second picture leans further to blue.
#   cmake -DGAME=... -DCHECK=... -DARGS="a;b" -DSHOT=name -DCAPTURES=dir -DUSER_DIR=... -P grading_run.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_limit.cmake)
run_limit(limit_600 600)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{SDL_VIDEODRIVER} offscreen)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
run_private_caches("${USER_DIR}")
file(REMOVE_RECURSE "${USER_DIR}")
foreach(look non nuit)
  file(REMOVE "${CAPTURES}/${SHOT}.png")
  execute_process(
    COMMAND "${GAME}" "--user-dir=${USER_DIR}" "--captures-dir=${CAPTURES}" --sans-prechauffage ${ARGS} --etalonnage=${look}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${limit_600})
  message("${out}")
  if(NOT code EQUAL 0)
    message("${err}")
    message(FATAL_ERROR "--etalonnage=${look}: exit code ${code}, expected 0")
  endif()
  if(NOT EXISTS "${CAPTURES}/${SHOT}.png")
    message(FATAL_ERROR "--etalonnage=${look}: ${CAPTURES}/${SHOT}.png is missing")
  endif()
  file(RENAME "${CAPTURES}/${SHOT}.png" "${CAPTURES}/${SHOT}_etalonnage_${look}.png")
endforeach()
execute_process(COMMAND "${CHECK}" --plus-bleu "${CAPTURES}/${SHOT}_etalonnage_non.png"
  "${CAPTURES}/${SHOT}_etalonnage_nuit.png" 4 RESULT_VARIABLE ok OUTPUT_VARIABLE report)
message("${report}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "the night look does not show")
endif()
file(REMOVE_RECURSE "${USER_DIR}" "${USER_DIR}.caches")
