# Captures one view off-screen bare, then with each of the pause menu's pages open over it
# ("--capture-menu=PAGE"), and checks that each page changes the picture against the bare view
# and that the pages differ from one another.
#   cmake -DGAME=... -DCHECK=... -DSHOT=name -DPAGES=options,test,aide,credits -DCAPTURES=dir -DUSER_DIR=...
#         -P menu_pages_capture_run.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_limit.cmake)
run_limit(limit_600 600)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{SDL_VIDEODRIVER} offscreen)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
run_private_caches("${USER_DIR}")
file(REMOVE_RECURSE "${USER_DIR}")
file(MAKE_DIRECTORY "${CAPTURES}")
string(REPLACE "," ";" PAGES "${PAGES}")
foreach(page "" ${PAGES})
  set(extra)
  set(shot "${CAPTURES}/${SHOT}.png")
  if(NOT page STREQUAL "")
    set(extra --capture-menu=${page})
    set(shot "${CAPTURES}/${SHOT}_menu_${page}.png")
  endif()
  file(REMOVE "${shot}")
  execute_process(
    COMMAND "${GAME}" "--user-dir=${USER_DIR}" "--captures-dir=${CAPTURES}" --sans-prechauffage --capture=${SHOT} ${extra}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${limit_600})
  if(NOT code EQUAL 0 OR NOT EXISTS "${shot}")
    message("${out}\n${err}")
    message(FATAL_ERROR "page '${page}': exit code ${code}, or no ${shot}")
  endif()
endforeach()
# Each page over the bare view: the shade and the panels change most of the frame.
foreach(page ${PAGES})
  execute_process(COMMAND "${CHECK}" --differentes "${CAPTURES}/${SHOT}.png" "${CAPTURES}/${SHOT}_menu_${page}.png" 0.5
    RESULT_VARIABLE ok OUTPUT_VARIABLE report)
  message("${report}")
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "the page ${page} does not change the picture enough")
  endif()
endforeach()
# The pages from one another: the same shade and navigation, another content panel.
set(done)
foreach(first ${PAGES})
  foreach(second ${PAGES})
    list(FIND done "${second}" seen)
    if(NOT first STREQUAL second AND seen EQUAL -1)
      execute_process(COMMAND "${CHECK}" --differentes "${CAPTURES}/${SHOT}_menu_${first}.png"
        "${CAPTURES}/${SHOT}_menu_${second}.png" 0.01 RESULT_VARIABLE ok OUTPUT_VARIABLE report)
      message("${report}")
      if(NOT ok EQUAL 0)
        message(FATAL_ERROR "the pages ${first} and ${second} look the same")
      endif()
    endif()
  endforeach()
  list(APPEND done ${first})
endforeach()
# A passed run leaves nothing behind; a failed one is kept for a look.
file(REMOVE_RECURSE "${USER_DIR}" "${USER_DIR}.caches")
