#pragma once
// The real old town around the Bouffay: an OpenStreetMap extract of the quarter between the
// Cours des Cinquante Otages and the château, read from the generator's source data. It holds
// what the car network lacks there: the pedestrian streets, footways, steps and paved squares,
// and the building footprints with their storeys.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/citygen/geometry.h"

namespace citygen {

// A way with a "highway" tag, as the extract gives it.
struct OldTownWay {
    std::uint64_t id = 0;      // OpenStreetMap way id
    std::string highway;       // "pedestrian", "footway", "steps", "residential" ...
    std::string name;
    std::string surface;       // "" when untagged
    std::string tunnel;        // "building_passage" for a way through a building's ground floor
    std::vector<LonLat> points;
};

// A closed area: a building footprint or a paved square, with its holes.
struct OldTownArea {
    bool relation = false;     // a multipolygon relation rather than a closed way
    std::uint64_t id = 0;      // OpenStreetMap id of the way or the relation
    std::string kind;          // "building", "highway_area" or "place"
    std::string building;      // the "building" tag ("apartments", "yes", "roof" ...)
    std::string highway;       // the square's class ("pedestrian")
    int levels = 0;            // storeys above ground, 0 when untagged
    std::string roof_shape;    // "" when untagged
    std::string name;
    std::string use;           // a place's use: "park", "grass", "parking"; "" otherwise
    std::vector<LonLat> outer;
    std::vector<std::vector<LonLat>> holes;
};

struct OldTown {
    // The quarter the extract describes whole; its ways and areas that cross the edge are whole
    // too, so some reach beyond it.
    static constexpr double WEST = -1.5569, SOUTH = 47.2132, EAST = -1.5508, NORTH = 47.2156;

    std::vector<OldTownWay> ways;
    std::vector<OldTownArea> areas;

    [[nodiscard]] static bool covers(LonLat p) { return p.lon >= WEST && p.lon <= EAST && p.lat >= SOUTH && p.lat <= NORTH; }
};

// The tiles' element number of a surveyed area: its way id, or its relation id past this.
inline constexpr std::uint64_t OLD_TOWN_RELATION_IDS = 1000000000000ULL;
[[nodiscard]] inline std::uint64_t element_id(const OldTownArea& a) { return a.relation ? OLD_TOWN_RELATION_IDS + a.id : a.id; }

// Whether a hand-placed outline stands in the quarter, where the extract's real features
// replace it (its centre inside the quarter).
[[nodiscard]] bool left_to_old_town(const std::vector<LonLat>& ring);

// The extract's files that ship with the generator.
[[nodiscard]] std::filesystem::path default_old_town_dir();

// Parses the two tab-separated tables (one header line each); nullopt with a warning when a
// header is not the expected one. Damaged rows are skipped with one warning per table.
[[nodiscard]] std::optional<OldTown> parse_old_town(std::string_view ways, std::string_view areas);
// Reads "bouffay_ways.tsv.zst" and "bouffay_areas.tsv.zst" (zstd) of a folder.
[[nodiscard]] std::optional<OldTown> read_old_town(const std::filesystem::path& dir);

}  // namespace citygen
