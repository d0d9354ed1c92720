#pragma once
// Underpasses: the road underpasses of "roads/underpasses.json" as sunken roads. Along each
// road's axis it computes the ground, the trench floor (never steeper than 10 %), the cover slab
// and the ceiling, the stretch of terrain to cut away and the footprint of the whole work. Road
// traffic drives on the floor, walkers stand on the cover, the terrain is cut down inside the
// footprint. Positions along an underpass are s, metres along its axis from the first point.
//
// Static service: built lazily once the heightmap is loaded, rebuilt when the reference tile
// moves; the build runs under a lock and records never change afterwards, so queries read from
// any thread. Records stay valid until `clear()`.

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"
#include "src/systems/landmark_exclusions.h"

namespace game {

struct UnderpassRecord {
    std::string id;                    // the first way id, as text
    std::vector<int64_t> ways;         // the road's way ids
    std::vector<glm::dvec2> axis;      // world x/z through the underpass and its approaches
    std::vector<double> cum;           // m along the axis at each axis point
    double s0 = 0.0;                   // m, start of the covered stretch
    double s1 = 0.0;                   // m, its end
    double width = 0.0;                // m, carriageway
    double half = 0.0;                 // m, half width of the trench
    bool active = false;               // the ground rises enough over the covered stretch
    std::vector<double> samples;       // m, profile stations, increasing
    std::vector<double> top;           // m, ground at each station
    std::vector<double> floor;         // m, trench floor
    std::vector<double> slab;          // m, top of the cover
    std::vector<double> ceiling;       // m
    double c0 = 0.0;                   // m, start of the terrain cut (≤ s0)
    double c1 = 0.0;                   // m, its end (≥ s1)
    engine::geom::Ring polygon;        // footprint of c0 … c1, widened by half
    engine::geom::Rect2 rect;          // bounds of the polygon
};

// Which profile `profile_at` reads.
enum class UnderpassProfile { top, floor, slab, ceiling };

class Underpasses {
public:
    static constexpr std::string_view FILE = "roads/underpasses.json";
    static constexpr double CLEARANCE = 4.0;      // m, wanted headroom
    static constexpr double MIN_CLEARANCE = 2.6;  // m, least headroom for the ground itself to be the cover
    static constexpr double SLAB = 0.6;           // m, cover slab thickness
    static constexpr double MAX_SLOPE = 0.1;      // greatest floor grade
    static constexpr double COVER_MIN = 1.5;      // m, least rise of the ground above the portal line
    static constexpr double SIDE_MARGIN = 0.4;    // m, added to the half width
    static constexpr double STEP = 2.0;           // m, greatest spacing of stations
    static constexpr double ALIGN = 0.82;         // least |cos| between travel and the axis
    static constexpr double CELL = 32.0;          // m, grid cell
    static constexpr double CUT_DEPTH = 0.02;     // m of floor below the ground from which the terrain is cut

    [[nodiscard]] static std::span<const UnderpassRecord> all();
    [[nodiscard]] static bool ready();
    static void clear();
    // The record of one file entry; nullopt when it cannot be read or has fewer than two axis points.
    [[nodiscard]] static std::optional<UnderpassRecord> build(const engine::io::Json& raw);

    // m, ground at p: the terrain there (bridge ramps included).
    [[nodiscard]] static double ground_at(glm::dvec2 p);
    [[nodiscard]] static glm::dvec2 point_at(const UnderpassRecord& u, double s);
    [[nodiscard]] static glm::dvec2 dir_at(const UnderpassRecord& u, double s);
    // m, lowest nominal underside of the decks over p; +inf where none.
    [[nodiscard]] static double deck_bottom_at(glm::dvec2 p);
    [[nodiscard]] static double deck_thickness(std::string_view kind);
    [[nodiscard]] static std::vector<glm::dvec2> axis_between(const UnderpassRecord& u, double a, double b);
    [[nodiscard]] static engine::geom::Ring footprint(const UnderpassRecord& u, double a, double b, double half);
    [[nodiscard]] static double profile_at(const UnderpassRecord& u, UnderpassProfile key, double s);
    // (s along the axis of the closest point, its distance to p).
    [[nodiscard]] static std::pair<double, double> project(const UnderpassRecord& u, glm::dvec2 p);
    // The records whose footprint holds p, in file order. Allocates.
    [[nodiscard]] static std::vector<const UnderpassRecord*> at(glm::dvec2 p);
    // m, the floor under p for a traveller going along `dir` (zero: any way); NaN when none.
    [[nodiscard]] static double floor_along(glm::dvec2 p, glm::dvec2 dir = {0.0, 0.0});
    // m, the walking height on the cover at p; NaN when none.
    [[nodiscard]] static double cover_at(glm::dvec2 p);
    // One ground cut per underpass.
    [[nodiscard]] static GroundCutList ground_cuts();
    // (least headroom over the covered stretch, m; the station's s). (+inf, 0) without a station.
    [[nodiscard]] static std::pair<double, double> min_clearance(const UnderpassRecord& u);
};

}  // namespace game
