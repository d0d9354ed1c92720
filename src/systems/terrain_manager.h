#pragma once
// The world frame and the terrain of the Nantes area. Every conversion between longitude/
// latitude and world metres goes through here, and so does the terrain height at a world
// point: a bilinear sample of a 16-bit heightmap, raised to the top of a bridge approach ramp
// where one covers the point.
//
// World frame: y up, metres, x east, z south (north is -z); world x/z = (zoom-16 Web-Mercator
// tile position - reference tile) × the map's tile size.
//
// Static service for the whole run. The heightmap is loaded once at start and the reference
// tile set on the main thread before tiles are built; afterwards conversions and heights are
// read from any thread without a lock.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"

namespace game {

// Covered rectangle of the heightmap, degrees.
struct HeightmapBox {
    double min_lon = -1.65;
    double max_lon = -1.45;
    double min_lat = 47.15;
    double max_lat = 47.28;
};

// Highest bridge ramp height (m) at a world x/z, NaN where no ramp covers it. Safe from any thread.
using RampHeightSource = double (*)(glm::dvec2 xz);

class TerrainManager {
public:
    // Heightmap folder inside the data folder.
    static constexpr std::string_view HEIGHTMAP_DIR = "terrain/processed";
    // Grid steps tried, metres, finest first.
    static constexpr std::array<int, 4> RESOLUTIONS = {5, 10, 25, 50};

    // Lifecycle.
    // Loads the heightmap of the data folder, timed by the start-up profiler.
    static void start();
    // Loads the finest heightmap found in `dir`; false (with the warnings) when none loads.
    static bool load_heightmap(const std::filesystem::path& dir);
    // Back to no heightmap, reference tile (0, 0) and no ramp source (tests).
    static void clear();

    // World frame.
    // Stores the reference tile (fractional tile position of the world origin).
    static void set_reference_position(glm::dvec2 ref);
    [[nodiscard]] static glm::dvec2 reference_position();
    // Longitude/latitude (degrees) to world x/z (metres).
    [[nodiscard]] static glm::dvec2 gps_to_world(double lon, double lat);
    // World x/z (metres) to (lon, lat) in degrees.
    [[nodiscard]] static glm::dvec2 world_to_gps(glm::dvec2 xz);

    // Heights, metres; the y of a position is ignored.
    // Land height raised to the bridge ramp height where a ramp covers the point.
    [[nodiscard]] static double get_height_at(glm::dvec3 pos);
    // Land height alone: 0 without a heightmap or outside its box.
    [[nodiscard]] static double land_height_at(glm::dvec3 pos);
    // get_height_at((x, 0, z)) for each x of one row, computing the row's latitude once.
    [[nodiscard]] static std::vector<double> heights_on_row(std::span<const float> xs, double z);
    // 0 without a heightmap or outside its box; else the sample raised to a ramp there.
    [[nodiscard]] static double get_height_at_gps(double lon, double lat);

    // The bridge decks tell where their ramps raise the ground; nullptr for none.
    static void set_ramp_height_source(RampHeightSource source);

    // Queries.
    [[nodiscard]] static bool is_loaded();
    // {"loaded", "width", "height", "resolution_m", "min_elevation", "max_elevation", "bbox"}.
    [[nodiscard]] static engine::io::Json get_stats();
    // The samples file that was loaded, empty when none (part of the terrain's fingerprint).
    [[nodiscard]] static const std::filesystem::path& heightmap_path();
    // The covered box and the grid size in samples.
    [[nodiscard]] static HeightmapBox bbox();
    [[nodiscard]] static int heightmap_width();
    [[nodiscard]] static int heightmap_height();
};

}  // namespace game
