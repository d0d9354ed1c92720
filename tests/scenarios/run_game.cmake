# Runs the game once (headless unless VIDEO names a video driver) and checks its exit code and what it printed.
#   cmake -DGAME=... -DARGS="a;b" -DEXPECT_EXIT=0 -DEXPECT="re1;re2" -DSTDOUT="re" -DREJECT="re" -DUSER_DIR=... [-DVIDEO=offscreen]
#     [-DLIMIT=seconds]
#     -P run_game.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_limit.cmake)
# LIMIT: the seconds the game may run, 600 unless the run's registration says otherwise.
if(NOT DEFINED LIMIT OR "${LIMIT}" STREQUAL "")
  set(LIMIT 600)
endif()
run_limit(limit ${LIMIT})
set(ENV{SDL_AUDIODRIVER} dummy)
unset(ENV{SDL_VIDEODRIVER})
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
run_private_caches("${USER_DIR}")
# A run that must draw real pictures names its video driver ("offscreen").
if(DEFINED VIDEO AND NOT "${VIDEO}" STREQUAL "")
  set(ENV{SDL_VIDEODRIVER} "${VIDEO}")
endif()
file(REMOVE_RECURSE "${USER_DIR}")
# The run's pictures and journals go to a folder of its own too (CAPTURES when the run names it).
if(NOT DEFINED CAPTURES OR "${CAPTURES}" STREQUAL "")
  set(CAPTURES "${USER_DIR}.captures")
endif()
file(REMOVE_RECURSE "${CAPTURES}")
execute_process(
  COMMAND "${GAME}" "--user-dir=${USER_DIR}" "--captures-dir=${CAPTURES}" ${ARGS}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT ${limit})
message("${out}")
if(NOT "${code}" STREQUAL "${EXPECT_EXIT}")
  message("${err}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_EXIT}")
endif()
# The game's log lines go to standard error, its automation lines to standard output.
set(all "${out}${err}")
foreach(re IN LISTS EXPECT)
  if(NOT all MATCHES "${re}")
    message("${err}")
    message(FATAL_ERROR "missing from the output: ${re}")
  endif()
endforeach()
foreach(re IN LISTS STDOUT)
  if(NOT out MATCHES "${re}")
    message("${err}")
    message(FATAL_ERROR "missing from standard output: ${re}")
  endif()
endforeach()
foreach(re IN LISTS REJECT)
  if(all MATCHES "${re}")
    message(FATAL_ERROR "unexpected in the output: ${re}")
  endif()
endforeach()
# A passed run leaves nothing behind: each user folder holds a tile cache of about 180 MB, and a
# failed one is kept for a look.
file(REMOVE_RECURSE "${USER_DIR}" "${USER_DIR}.caches")
