#pragma once
// BdTopoIndex: the IGN BD TOPO building attributes of the play area (construction year, wall
// and roof material codes, usage, heights), and the BD TOPO building that matches a map
// footprint. The building layer asks it for each footprint while a tile builds on the workers.
//
// Static service. The index loads from data/bdtopo/batiments.json.gz at the first call for a
// reference tile and is rebuilt when the reference moves (see WorldTable); once loaded, lookups
// allocate nothing (a worker's first footprint match sizes its own candidate list).

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"
#include <glm/vec2.hpp>

namespace game {

// One building's attributes, holding only what the file gave: reals NaN, whole numbers NO_INT
// and texts nullptr when absent. The texts live as long as the run's tables.
struct BdTopoAttributes {
    static constexpr int32_t NO_INT = std::numeric_limits<int32_t>::min();

    double h = std::numeric_limits<double>::quiet_NaN();
    double s = std::numeric_limits<double>::quiet_NaN();
    double r = std::numeric_limits<double>::quiet_NaN();
    int32_t e = NO_INT;
    int32_t a = NO_INT;
    const std::string* m = nullptr;
    const std::string* t = nullptr;
    const std::string* u = nullptr;
    bool found = false;  // a building answered

    [[nodiscard]] bool empty() const { return !found; }
    // The attribute map: only the keys present, "h" "s" "r" reals, "e" "a" whole, "m" "t" "u" texts.
    [[nodiscard]] engine::io::Json to_json() const;
};

class BdTopoIndex {
public:
    static constexpr std::string_view FILE = "bdtopo/batiments.json.gz";
    static constexpr double CELL = 50.0;
    static constexpr int32_t NO_INT = BdTopoAttributes::NO_INT;

    struct Box {
        float min_x, min_z, max_x, max_z;
    };

    // The first building, in index order among those of the point's cell, whose outline holds it.
    [[nodiscard]] static BdTopoAttributes lookup(glm::dvec2 world_xz);
    // The building overlapping the footprint (world x, z) by the largest area (the first met on
    // equal areas); lookup(inner) when none overlaps it by a positive area.
    [[nodiscard]] static BdTopoAttributes lookup_footprint(std::span<const glm::dvec2> footprint, glm::dvec2 inner);
    [[nodiscard]] static std::size_t count();
    // The buildings listed in the 50 m cell (⌊x/50⌋, ⌊z/50⌋), ascending.
    [[nodiscard]] static std::vector<uint32_t> in_cell(glm::ivec2 cell);

    // Of the tables loaded last, without loading.
    [[nodiscard]] static engine::geom::Ring polygon(uint32_t i);
    [[nodiscard]] static Box box_of(uint32_t i);
    [[nodiscard]] static BdTopoAttributes attributes(uint32_t i);

    // Builds the index from an array of building objects for the current reference tile. Entries
    // that are not objects, or whose "p" is not a list of valid [lon, lat] points, are skipped
    // with one warning naming their count.
    static void load_buildings(const engine::io::Json& buildings);
    // Forgets the index (tests).
    static void clear();
    // Bytes held by the current index: points, offsets, boxes, columns, texts and grid.
    [[nodiscard]] static std::size_t memory_bytes();
};

}  // namespace game
