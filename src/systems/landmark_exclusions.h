#pragma once
// LandmarkExclusions: two world-wide lists built from the landmark plans of "landmarks/":
// footprints, where generated content must not appear (with the moored boats' areas), and
// ground cuts, where the terrain is cut down to a floor (the plans' own cuts, then one per road
// underpass once the underpasses are ready). Both follow the terrain's reference tile and are rebuilt when it moves; the cuts
// keep the terrain height at their plan's origin, so none is made before the terrain is loaded
// and the lists are rebuilt once it is.
//
// Static service. Building happens on the main thread (the tile warm-up calls `ensure_loaded`
// before workers build); workers only read. The underpass cuts may join from any thread: the
// lists are swapped whole under a lock, and readers hold the snapshot they took.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"

namespace game {

struct UnderpassRecord;

// A graded floor: node (i, j) at local (x0 + i·step, y0 + j·step) metres east and north of the
// plan origin, height z[j·nx + i] above the ground at the origin.
struct FloorGrid {
    double x0 = 0.0;
    double y0 = 0.0;
    double step = 1.0;
    int nx = 2;
    int ny = 2;
    std::vector<float> z;
};

struct GroundCut {
    engine::geom::Ring polygon;           // world x/z
    engine::geom::Rect2 rect;             // bounds of the polygon
    double floor = 0.0;                   // m: flat floor, or the lowest height of a graded or underpass floor
    glm::dvec2 origin{0.0};               // plan cuts: world x/z of the plan origin
    double ground = 0.0;                  // plan cuts: terrain height at the origin, m
    std::optional<FloorGrid> grid;        // graded floors only
    const UnderpassRecord* underpass = nullptr;  // underpass cuts only
};

using GroundCutList = std::vector<std::shared_ptr<const GroundCut>>;

class LandmarkExclusions {
public:
    static constexpr std::string_view DATA_DIR = "landmarks";
    static constexpr double CUT_TOLERANCE = 0.15;  // m below a cut's floor for ground pulled into it

    // Builds or refreshes the lists for the current reference tile; adds the underpass cuts once
    // the underpasses are ready.
    static void ensure_loaded();
    // Whether xz lies inside a footprint.
    [[nodiscard]] static bool contains(glm::dvec2 xz);
    // The plan's "outline" as world points: origin + (x, −y).
    [[nodiscard]] static engine::geom::Ring outline_to_world(const engine::io::Json& plan);
    // The plan's "annexes" footprints as world points.
    [[nodiscard]] static std::vector<engine::geom::Ring> annexes_to_world(const engine::io::Json& plan);
    // The ground cut records of one plan.
    [[nodiscard]] static GroundCutList cuts_to_world(const engine::io::Json& plan);
    // m, the floor of a cut at xz.
    [[nodiscard]] static double cut_floor_at(const GroundCut& cut, glm::dvec2 xz);
    // The cuts, in list order, whose rectangle grown by `margin` meets `rect`.
    [[nodiscard]] static GroundCutList ground_cuts_in(const engine::geom::Rect2& rect, double margin = 0.0);
    // The floor of the first cut, in list order, holding xz; false when none. Allocates nothing.
    [[nodiscard]] static bool first_cut_floor(glm::dvec2 xz, double& floor);
    // Every cut, in list order.
    [[nodiscard]] static GroundCutList cuts();
    // m, the first graded floor holding xz; NaN when none.
    [[nodiscard]] static double graded_floor_at(glm::dvec2 xz);
    // Whether xz lies in a plan's cut (underpass cuts do not count).
    [[nodiscard]] static bool in_ground_cut(glm::dvec2 xz);
    // m, the terrain height pulled 0.15 m below a cut within `reach` m, else `terrain`.
    [[nodiscard]] static double cut_ground_height(glm::dvec2 xz, double terrain, double reach, const GroundCutList& cuts);

    // Forgets both lists (tests).
    static void clear();
};

}  // namespace game
