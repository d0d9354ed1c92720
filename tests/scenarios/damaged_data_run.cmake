# Starts the game on a copy of the demo data folder in which the road, street, parking and car
# files are damaged, and checks that it starts all the same (exit 0, no stall of the loading)
# and names every damaged file it read (the street names are read on first use, later).
#   cmake -DGAME=... -DDATA=<demo data folder> -DWORK=<scratch folder> -DCASE=rows|huge -P damaged_data_run.cmake
#     rows: damaged rows among good ones (negative and absurd lane counts, huge numbers, points
#           off the map, missing elements): the good rows load, each bad one is named.
#     huge: a 10-million-point road (220 MB), and street and parking files with Inf and NaN
#           written as numbers (no JSON): each is refused as a whole with its reason, and the
#           game runs without them.
include(${CMAKE_CURRENT_LIST_DIR}/run_limit.cmake)
run_limit(limit_300 300)
set(ENV{SDL_AUDIODRIVER} dummy)
unset(ENV{SDL_VIDEODRIVER})
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
run_private_caches("${WORK}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${DATA}/" DESTINATION "${WORK}/data")
set(roads "${WORK}/data/roads")

# Appends rows to the last array of a compact JSON file ("...]]}" at its end).
function(append_rows file rows)
  file(READ "${file}" text)
  string(REGEX REPLACE "\\]\\}[\r\n]*$" ",${rows}]}" text "${text}")
  file(WRITE "${file}" "${text}")
endfunction()

if(CASE STREQUAL "rows")
  append_rows("${roads}/traffic.json"
    "[0,1,-2,1,0,0,300,50,2,0,0,0,[],5],[0,1,100000,1,0,0,300,50,2,0,0,0,[],5],[0,1,1,1,0,0,1e300,50,2,0,0,0,[],5],[0,1,1,1,0,0,300,-1e300,2,0,0,0,[],5],[0,1,1,1,0,0,300,50,2,0,0,0,[1e300,47.2],5],[0,1,1,1,0,0,300,50,2,0,0,0,[47.2,-1.55],5],[0,1e30,1,1,0,0,300,50,2,0,0,0,[],5],[0,1]")
  append_rows("${roads}/streets.json" "[1e30,0,0,0,0,0],[5,0,0,0,0,-1e20],[7],[\"x\",0,0,0,0,0]")
  append_rows("${roads}/parking.json" "[-1.55,100,0],[-1.55,47.2,1e39],[-1.55,47.2],[1e300,47.2,0]")
  set(expect
    "RoadGraph : ligne [0-9]+ ignorée \\(élément 2 : nombre de voies hors de 0 à 255\\) dans roads/traffic\\.json"
    "RoadGraph : ligne [0-9]+ ignorée \\(largeur de voie hors de 100 à 2000 cm\\) dans roads/traffic\\.json"
    "RoadGraph : ligne [0-9]+ ignorée \\(vitesse hors de 1 à 300 km/h\\) dans roads/traffic\\.json"
    "RoadGraph : ligne [0-9]+ ignorée \\(point intermédiaire 0 hors de portée de la carte\\) dans roads/traffic\\.json"
    "RoadGraph : ligne [0-9]+ ignorée \\(ligne trop courte\\) dans roads/traffic\\.json"
    "ParkingPlaces : ligne [0-9]+ ignorée \\(position hors de la carte\\) dans roads/parking\\.json"
    "ParkingPlaces : ligne [0-9]+ ignorée \\(cap hors de -360 à 360 degrés\\) dans roads/parking\\.json"
    "ParkingPlaces : ligne [0-9]+ ignorée \\(pas trois ou quatre nombres\\) dans roads/parking\\.json"
    "TrafficCars: [1-9][0-9]* arêtes")
elseif(CASE STREQUAL "huge")
  # 10 million points in one road: [[lon, lat] x 2] nodes, then the points 100 000 at a time.
  string(REPEAT "-1.5536123,47.2131456," 100000 chunk)
  file(WRITE "${roads}/traffic.json" "{\"nodes\":[[-1.5536,47.2131],[-1.5537,47.2132]],\"edges\":[[0,1,1,1,0,0,300,50,2,0,0,0,[")
  foreach(i RANGE 1 100)
    file(APPEND "${roads}/traffic.json" "${chunk}")
  endforeach()
  file(APPEND "${roads}/traffic.json" "-1.5536,47.2131],5]]}")
  file(WRITE "${roads}/streets.json" "{\"names\": [\"Rue\"], \"roads\": [[1e999, 0, 0, 0, 0, 0]]}")
  file(WRITE "${roads}/parking.json" "{\"version\": 1, \"places\": [[-1.55, 47.2, NaN]]}")
  set(expect
    "RoadGraph : graphe routier vide ou illisible : roads/traffic\\.json \\([0-9]+ octets, plus que les [0-9]+ admis\\)"
    "ParkingPlaces : roads/parking\\.json illisible \\("
    "Chargement : fini")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

execute_process(
  COMMAND "${GAME}" "--user-dir=${WORK}/user" "--data-dir=${WORK}/data" --quit-after-startup
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${limit_300})
file(REMOVE_RECURSE "${WORK}" "${WORK}.caches")
set(all "${out}${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit code ${code}\n${err}")
endif()
foreach(re IN LISTS expect)
  if(NOT all MATCHES "${re}")
    message(FATAL_ERROR "missing from the output: ${re}\n${err}")
  endif()
endforeach()
if(all MATCHES "bloquée depuis")
  message(FATAL_ERROR "a loading stage stalled\n${err}")
endif()
message("${err}")
