#pragma once
// The railway through Nantes in the demo city, as far as the project can place it (the open
// data of the city has no railway): the main line along the station's tracks, east toward
// Angers and west toward Saint-Nazaire in the Chantenay tunnel, and the line south to
// Rezé - Pont-Rousseau over the Pont Résal, the Mangin viaduct and the Pirmil rail bridge, laid
// on the city's railway grounds and rail decks. Double track (trains keep left), platforms,
// electrified runs, level crossings where a city road meets the track at grade, the stations at
// their real places, and services with generated hourly frequencies (no real timetable).

#include <filesystem>

#include "engine/io/json_file.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/geometry.h"
#include "tools/citygen/road_network.h"
#include "tools/citygen/water_raster.h"

namespace citygen {

inline constexpr const char* TRAIN_NETWORK_FILE = "train/train_network.json";

// Half the distance between the two tracks' axes.
inline constexpr double TRACK_HALF_SPACING = 2.25;  // m
[[nodiscard]] engine::io::Json train_network_json(const CityModel& city, const WaterRaster& water, const RoadNetwork& net);
[[nodiscard]] bool write_train_network(const CityModel& city, const WaterRaster& water, const RoadNetwork& net,
                                       const std::filesystem::path& data_dir);

}  // namespace citygen
