#pragma once
// PitchLayout: the geometry of a sports pitch from its outline. It finds the pitch's oriented
// frame (the smallest enclosing rectangle), fits a regulation court in it, and lists the lines to
// paint, the equipment to stand (hoops, goals, nets, a fence, table-tennis tables, a boules
// border) and the floodlight masts of a lit pitch. Points are tile metres (x east, y south, the
// tile's z). Stateless: safe from every tile worker at once.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/map/tile_data.h"

namespace game {

// What the layout reads of a pitch.
struct PitchOutline {
    std::uint64_t id = 0;
    std::string_view sport;          // the map's sport tag: "basketball", "soccer", "multi" ...
    std::vector<glm::dvec2> points;  // outline, tile metres
    bool lit = false;
    bool bowl = false;

    [[nodiscard]] static PitchOutline of(const engine::map::TilePitch& pitch);
};

// The oriented rectangle around an outline: axis along the long side, side = axis turned +90°.
struct PitchFrame {
    glm::dvec2 center{0.0};
    glm::dvec2 axis{0.0};
    glm::dvec2 side{0.0};
    double length = 0.0;
    double width = 0.0;
    bool valid = false;
};

// A template fitted at scale k on the frame's centre; half = template size × 0.5 × k.
struct PitchCourt {
    glm::dvec2 center{0.0};
    glm::dvec2 axis{0.0};
    glm::dvec2 side{0.0};
    double scale = 0.0;
    glm::dvec2 half{0.0};
    bool valid = false;
};

struct SoccerTemplate {
    std::string_view name;
    glm::dvec2 size;
    glm::dvec2 box;        // penalty area, depth × width
    glm::dvec2 goal_area;  // depth × width, (0, 0) on the small pitches
    double circle = 0.0;   // centre-circle and penalty-arc radius
    double spot = 0.0;     // penalty spot from the goal line
    glm::dvec2 goal;       // width × height
};

// A painted quad and its paint: "line", "line2" or "line_orange".
struct PitchMarking {
    std::array<glm::dvec2, 4> poly{};
    std::string_view paint;
};

// One piece of equipment. kind: "hoop", "goal", "net", "fence", "pingpong" or "border"; the
// fields a kind does not use stay zero.
struct PitchEquipment {
    std::string_view kind;
    glm::dvec2 pos{0.0};
    glm::dvec2 pole{0.0};  // hoop: foot of the post
    glm::dvec2 dir{0.0};
    double width = 0.0;
    double height = 0.0;
    double sag = 0.0;   // net: top at the middle
    double band = 0.0;  // net: the volleyball net's band
    std::vector<glm::dvec2> points;  // fence, border: the outline
};

struct PitchProjector {
    glm::dvec2 pos{0.0};  // mast foot
    glm::dvec2 aim{0.0};  // toward the frame centre
    double height = 0.0;
};

class PitchLayout {
public:
    static constexpr double MARGIN = 1.0;
    static constexpr double MULTI_MARGIN = 2.0;
    static constexpr double HOOP_BEHIND = 1.0;
    static constexpr double HOOP_BEHIND_GOAL = 1.6;
    static constexpr double LINE = 0.05;
    static constexpr double LINE_SOCCER = 0.12;

    static constexpr glm::dvec2 BASKET{28.0, 15.0};
    static constexpr glm::dvec2 HANDBALL{40.0, 20.0};
    static constexpr glm::dvec2 VOLLEY{18.0, 9.0};
    static constexpr glm::dvec2 TENNIS{23.77, 10.97};

    static const SoccerTemplate SOCCER_11;
    static const SoccerTemplate SOCCER_7;
    static const SoccerTemplate SOCCER_5;

    [[nodiscard]] static PitchFrame frame(std::span<const glm::dvec2> points);
    [[nodiscard]] static PitchCourt court(std::span<const glm::dvec2> points, glm::dvec2 size, double margin = MARGIN);
    [[nodiscard]] static glm::dvec2 template_size(std::string_view sport, std::span<const glm::dvec2> points);
    [[nodiscard]] static const SoccerTemplate& soccer_template(std::span<const glm::dvec2> points);
    [[nodiscard]] static PitchCourt court_of(const PitchOutline& pitch);
    [[nodiscard]] static std::vector<PitchMarking> markings(const PitchOutline& pitch);
    [[nodiscard]] static glm::dvec2 court_point(const PitchCourt& court, glm::dvec2 q);
    [[nodiscard]] static std::vector<PitchEquipment> equipment(const PitchOutline& pitch);
    // The raised pad under a table-tennis table: 5.5 m along `dir` by 3.5 m across.
    [[nodiscard]] static std::array<glm::dvec2, 4> table_pad(glm::dvec2 center, glm::dvec2 dir);
    [[nodiscard]] static std::vector<PitchProjector> projectors(const PitchOutline& pitch);
};

}  // namespace game
