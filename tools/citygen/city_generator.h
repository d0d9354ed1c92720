#pragma once
// The demo-city generator as a whole: lays out Nantes from the real road network, the
// hand-placed geography and a seed, then writes the generated part of the data folder. The same seed and zone give
// byte-identical files whatever the number of threads.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tools/citygen/city_model.h"
#include "tools/citygen/old_town.h"

namespace citygen {

struct CitySettings {
    std::filesystem::path out_dir;     // data folder to write into
    Zone zone;                         // tiles to lay out and write
    std::uint64_t seed = 20160415;     // every random draw derives from it
    int threads = 1;                   // worker threads
    std::filesystem::path network = default_network_path();  // the road network file
    std::filesystem::path old_town = default_old_town_dir();  // the folder of the old town's survey
};

struct CityReport {
    int tiles = 0;                 // tile files written
    std::size_t buildings = 0;     // in the whole city
    std::size_t roads = 0;         // road ways in the whole city
    std::size_t trees = 0;
    double seconds = 0.0;          // wall time of the generation
};

// Reads the main rectangle "tiles" of a zone file (data/zone.json); nullopt with a warning
// when it is missing or malformed.
[[nodiscard]] std::optional<Zone> read_zone(const std::filesystem::path& zone_file);

// Lays out the city of a zone (in memory only); nullopt when the network or the old town's
// survey cannot be read.
[[nodiscard]] std::optional<CityModel> lay_out_city(const Zone& zone, std::uint64_t seed, int threads,
                                                    const std::filesystem::path& network = default_network_path(),
                                                    const std::filesystem::path& old_town = default_old_town_dir());

// Lays out the city and writes every generated file; nullopt when the network or the survey
// cannot be read or a file could not be written.
[[nodiscard]] std::optional<CityReport> generate_city(const CitySettings& settings);

}  // namespace citygen
