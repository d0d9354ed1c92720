# Captures one view off-screen with "--minimap" and without it, and checks that the minimap
# changes the picture inside its disk alone (a capture run shows no minimap unless asked).
#   cmake -DGAME=... -DCHECK=... -DSHOT=name -DCAPTURES=dir -DUSER_DIR=... -P minimap_capture_run.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_limit.cmake)
run_limit(limit_600 600)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{SDL_VIDEODRIVER} offscreen)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
run_private_caches("${USER_DIR}")
file(REMOVE_RECURSE "${USER_DIR}")
set(shot "${CAPTURES}/${SHOT}.png")
foreach(variant minicarte sans)
  set(extra)
  if(variant STREQUAL "minicarte")
    set(extra --minimap)
  endif()
  file(REMOVE "${shot}")
  execute_process(
    COMMAND "${GAME}" "--user-dir=${USER_DIR}" "--captures-dir=${CAPTURES}" --sans-prechauffage --capture=${SHOT} ${extra}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${limit_600})
  if(NOT code EQUAL 0 OR NOT EXISTS "${shot}")
    message("${out}\n${err}")
    message(FATAL_ERROR "${variant}: exit code ${code}, or no ${shot}")
  endif()
  file(RENAME "${shot}" "${CAPTURES}/${SHOT}_${variant}.png")
endforeach()
execute_process(COMMAND "${CHECK}" --minicarte "${CAPTURES}/${SHOT}_minicarte.png" "${CAPTURES}/${SHOT}_sans.png"
  RESULT_VARIABLE ok OUTPUT_VARIABLE report)
message("${report}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "the minimap does not show in its disk alone")
endif()
# A passed run leaves nothing behind; a failed one is kept for a look.
file(REMOVE_RECURSE "${USER_DIR}" "${USER_DIR}.caches")
