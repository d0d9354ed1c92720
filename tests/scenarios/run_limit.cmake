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
