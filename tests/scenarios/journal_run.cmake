# A game run (run_game.cmake) that must also leave journal files in the captures folder, each
# beginning with its header line; the old ones are removed first so that a stale file cannot pass.
#   cmake ... run_game.cmake's variables ... -DCAPTURES=dir -DJOURNALS="a.csv;b.csv" -DHEADER=line -P journal_run.cmake
foreach(j IN LISTS JOURNALS)
  file(REMOVE "${CAPTURES}/${j}")
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
foreach(j IN LISTS JOURNALS)
  if(NOT EXISTS "${CAPTURES}/${j}")
    message(FATAL_ERROR "journal not written: ${CAPTURES}/${j}")
  endif()
  file(STRINGS "${CAPTURES}/${j}" first LIMIT_COUNT 1)
  if(NOT first STREQUAL "${HEADER}")
    message(FATAL_ERROR "${j} begins with \"${first}\", expected \"${HEADER}\"")
  endif()
endforeach()
