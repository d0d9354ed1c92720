# The wall-clock limit of a game a run script starts: run_limit(out seconds) gives the seconds
# stretched by BRUMALINE_TIMEOUT_SCALE from the environment (set on the runs when the suite is
# configured for a loaded machine; 1 otherwise). Verdicts count game time; the limit only ends
# a run that hangs.
function(run_limit out seconds)
  set(scale 1)
  if(DEFINED ENV{BRUMALINE_TIMEOUT_SCALE} AND "$ENV{BRUMALINE_TIMEOUT_SCALE}" MATCHES "^[1-9][0-9]?$")
    set(scale $ENV{BRUMALINE_TIMEOUT_SCALE})
  endif()
  math(EXPR limit "${seconds} * ${scale}")
  set(${out} ${limit} PARENT_SCOPE)
endfunction()

# Caches outside the game's own folders go to a folder of the run's own, emptied first, so that
# parallel runs share no file with each other nor with a developer's own game, and every run
# starts as on a fresh clone: Mesa's shader cache and whatever else a library keeps under
# $XDG_CACHE_HOME.
function(run_private_caches user_dir)
  set(caches "${user_dir}.caches")
  file(REMOVE_RECURSE "${caches}")
  file(MAKE_DIRECTORY "${caches}")
  set(ENV{MESA_SHADER_CACHE_DIR} "${caches}/mesa")
  set(ENV{XDG_CACHE_HOME} "${caches}")
endfunction()
