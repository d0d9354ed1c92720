# Generates the demo city into OUT for the generated-city tests: into OUT.part first, renamed to
# OUT once the generator has written every file, so that a folder named OUT is always whole.
#   cmake -DGENERATOR=... -DOUT=... -DZONE=... -P generate_fixture_city.cmake
foreach(var GENERATOR OUT ZONE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "generate_fixture_city.cmake : ${var} manquant")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}" "${OUT}.part")
execute_process(COMMAND "${GENERATOR}" "--out=${OUT}.part" "--zone=${ZONE}" --seed=20160415 --threads=8
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${OUT}.part")
  message(FATAL_ERROR "generate_fixture_city.cmake : le générateur a échoué (${result})")
endif()
file(RENAME "${OUT}.part" "${OUT}")
