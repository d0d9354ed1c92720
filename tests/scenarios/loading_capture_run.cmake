# Runs "--capture-chargement" off-screen: the run must take its pictures of the loading screen
# and end with code 0 by itself.
#   cmake -DGAME=... -DCHECK=... -DCAPTURES=dir -DUSER_DIR=... -DPOSTERS="a.png;b.png" -P loading_capture_run.cmake
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{SDL_VIDEODRIVER} offscreen)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
file(REMOVE_RECURSE "${USER_DIR}")
file(GLOB old "${CAPTURES}/chargement_*.png")
if(old)
  file(REMOVE ${old})
endif()
execute_process(
  COMMAND "${GAME}" "--user-dir=${USER_DIR}" --sans-prechauffage --capture-chargement
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
message("${out}")
if(NOT code EQUAL 0)
  message("${err}")
  message(FATAL_ERROR "exit code ${code}, expected 0")
endif()
string(REGEX MATCHALL "Chargement : capture [^\n]*chargement_[0-9][0-9][0-9]\\.png" lines "${out}")
list(LENGTH lines count)
if(count LESS 3)
  message(FATAL_ERROR "${count} capture(s) announced, expected at least 3")
endif()
# The first picture is named after the total when the screen first shows (above 0 when a stage
# is skipped), the last after the complete total.
if(NOT out MATCHES "Chargement : capture ${CAPTURES}/chargement_100\\.png\n")
  message(FATAL_ERROR "no capture chargement_100.png announced")
endif()
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^Chargement : capture " "" path "${line}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing")
  endif()
endforeach()
list(GET lines 0 first)
string(REGEX REPLACE "^Chargement : capture " "" first "${first}")
execute_process(COMMAND "${CHECK}" "${first}" "${CAPTURES}/chargement_100.png" ${POSTERS}
  RESULT_VARIABLE ok OUTPUT_VARIABLE report)
message("${report}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "the loading screen's pictures fail their checks")
endif()
