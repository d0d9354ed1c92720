#pragma once
// FerryPontoonPlan: where a ferry stop's floating pontoon lies in the world: its deck box and
// outline, the side the boats lie on, the piles it is tied to, and the walkways to the shore
// (floating walkways level with the deck, gangways rising from the deck to the quay). Made once
// from a stop record of the ferry line file; plain data, the pontoon node builds from it.

#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"
#include "src/navibus/ferry_route.h"

namespace game {

// One straight piece of a walkway. A rise fraction of 0 puts its end at deck height, 1 at the
// quay's, and between them in proportion.
struct FerrySpan {
    glm::dvec2 a{0.0};
    glm::dvec2 b{0.0};
    double ta = 0.0;
    double tb = 0.0;
    bool generated = false;
};

class FerryPontoonPlan {
public:
    static constexpr double FREEBOARD = 0.9;      // m, deck top above the water
    static constexpr double DRAUGHT = 0.6;        // m, float bottom below the water
    static constexpr double GANGWAY_WIDTH = 1.6;  // m
    static constexpr double GANGWAY_RAIL = 1.1;   // m, truss height
    static constexpr double PILE_RADIUS = 0.35;   // m
    static constexpr double PILE_INSET = 2.5;     // m in from each end
    static constexpr double PILE_ABOVE = 2.0;     // m above the quay
    static constexpr double SHELTER_INSET = 1.1;  // m in from the land edge
    static constexpr double MIN_SPAN = 0.05;      // m, shorter walkway segments add no span
    // Bounds of a pontoon record, a value past them skipped with a warning: the float's half
    // length and half width (the demo's are 10 and 3 m), a walkway segment's length (the demo's
    // longest is some 15 m) and the walkways' points of one pontoon.
    static constexpr const char* CLASS = "FerryPontoonPlan";
    bool skipped = false;  // the record lies beyond the play zone's reach: no pontoon
    static constexpr double MAX_HALF = 60.0;      // m
    static constexpr double MAX_SPAN = 200.0;     // m
    static constexpr size_t MAX_ACCESS_POINTS = 200;

    // The plan of a stop record; without `to_world` the terrain's conversion is used.
    [[nodiscard]] static FerryPontoonPlan from_dict(std::string name, const engine::io::Json& record,
                                                    const FerryRoute::GpsToWorld& to_world = {});
    [[nodiscard]] static double deck_height(double water_level) { return water_level + FREEBOARD; }

    // The span's two world points at that water level and quay height.
    [[nodiscard]] std::pair<glm::dvec3, glm::dvec3> span_ends(int index, double level, double quay) const;
    [[nodiscard]] glm::dvec2 shelter_position() const;
    // Yaw (rad) turning a model's +z towards the water.
    [[nodiscard]] double facing_river() const;
    [[nodiscard]] glm::dvec2 pole_position() const;

    std::string name;
    std::vector<std::string> lines;  // refs of the lines that call, sorted
    glm::dvec2 center{0.0};
    glm::dvec2 axis{1.0, 0.0};       // the deck's long side
    glm::dvec2 out{0.0, 1.0};        // towards the water where boats lie
    double half_length = 10.0;
    double half_width = 3.0;
    std::vector<glm::dvec2> ring;    // outline of the floating deck
    bool shelter = false;
    std::vector<FerrySpan> spans;
    std::vector<glm::dvec2> landings;  // quay end of every gangway
    std::vector<glm::dvec2> piles;

private:
    void add_access(const engine::io::Json& access, const FerryRoute::GpsToWorld& to_world);
    // "FerryPontoonPlan : ponton <name> : <what> dans navibus/navibus_lines.json".
    void warn(const char* what) const;
};

}  // namespace game
