#pragma once
// BuildingPassages: buildings that are not closed boxes. A whole building may be a bridge over a
// street, a roof without walls or a raised block; parts of others are open at ground level
// (archways, covered passages, a street running through). For a footprint the building layer
// extrudes on a worker, it tells which whole-building entry it is and which openings cut its
// ground floor.
//
// Static service. The entries load from data/buildings/passages.json.gz at the first call for a
// reference tile and are rebuilt when the reference moves (see WorldTable).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"

namespace game {

class BuildingPassages {
public:
    enum class Kind { BRIDGE = 0, ROOF = 1, RAISED = 2, PART = 3, WAY = 4 };

    static constexpr std::string_view FILE = "buildings/passages.json.gz";
    static constexpr double CELL = 50.0;
    static constexpr double WHOLE_AREA_RATIO = 1.33;
    static constexpr double MIN_AREA = 3.0;      // m², smallest opening
    static constexpr double MIN_INSIDE = 1.0;    // m of a way's line inside a footprint to cut it
    static constexpr double ON_FACADE = 0.05;    // m, an opening's edge middle from the outline
    static constexpr double ON_OUTLINE = 0.4;    // m, a footprint point from a whole entry's outline

    // An entry, in world x/z. Whole and part entries have an outline; ways a line and a width.
    struct Entry {
        Kind kind = Kind::RAISED;
        engine::geom::Ring poly;                 // whole and part entries
        std::vector<engine::geom::Ring> solid;   // parts: solid pieces inside (piers)
        std::vector<glm::dvec2> line;            // ways
        double width = 0.0;                      // ways, m
        engine::geom::Rect2 box;
        double area = 0.0;                       // m², absolute
        std::optional<double> mh;
        std::optional<int> ml;
        std::optional<double> c;
        std::optional<double> h;
    };
    struct Opening {
        engine::geom::Ring poly;  // tile coordinates
        Kind kind = Kind::PART;
        std::optional<double> mh;
        std::optional<int> ml;
        std::optional<double> c;
    };

    // The whole-building entry matching the footprint (tile coordinates; + origin is the world),
    // or nullptr. Valid for the run.
    [[nodiscard]] static const Entry* whole_for(std::span<const glm::dvec2> polygon, glm::dvec2 origin);
    // Whether the world point lies inside the outline of a roof-only building.
    [[nodiscard]] static bool under_roof(glm::dvec2 p);
    // The openings that cut the footprint's ground floor, in tile coordinates.
    [[nodiscard]] static std::vector<Opening> openings_for(std::span<const glm::dvec2> polygon, glm::dvec2 origin);
    // The smallest distance from the point to an edge of the polygon; infinity for no point.
    [[nodiscard]] static double distance_to_outline(glm::dvec2 p, std::span<const glm::dvec2> polygon);
    // Builds the entries from a parsed document for the current reference tile.
    static void load_data(const engine::io::Json& data);
    [[nodiscard]] static std::size_t count();
    static void clear();
};

}  // namespace game
