#pragma once
// QuayLadders: where a swimmer can leave deep water. It walks the shores of every deep quay
// water body (the Loire, the Erdre, canals and moats), puts a ladder every 50 m or so where the
// quay stands high above the water and a bank exit where the ground is low enough to climb out,
// then adds the ladders named by "hydro/quay_ladders.json". No computed ladder or bank exit
// stands beside a moored boat, where the hull keeps a swimmer off the wall.
//
// Static service, main thread only. The map is computed on first use from the water the game
// hands over with use_water(), and served unchanged until clear() or a change of obstacles.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"

namespace game {

class WaterMap;
struct WaterBody;

// One ladder or bank exit.
struct QuayAccess {
    enum class Kind { LADDER, BANK };
    Kind kind = Kind::LADDER;
    glm::dvec3 point{0.0};   // the shore point at the quay top, world metres
    glm::dvec3 normal{0.0};  // horizontal unit vector from the shore toward the water
    double top = 0.0;        // m, the quay top height at the point
    double level = 0.0;      // m, the water surface of the body
    std::string name;        // only on ladders named by the forced-ladder file
};

// A shore point found every STEP metres along a ring.
struct ShoreSample {
    glm::dvec3 point{0.0};
    glm::dvec3 normal{0.0};
    double top = 0.0;   // m
    double step = 0.0;  // m along the shore since the previous sample taken
};

struct RingAccesses {
    std::vector<QuayAccess> ladders;
    std::vector<QuayAccess> banks;
    int samples = 0;
};

struct LadderMap {
    std::vector<QuayAccess> ladders;
    std::vector<QuayAccess> banks;
    int samples = 0;  // shore samples taken
    int rings = 0;    // shore rings walked
};

struct FarSample {
    glm::dvec3 point{0.0};
    double distance = 0.0;  // m to the nearest access in the ground plane
};

struct LadderAudit {
    double max = 0.0;  // m, the greatest distance of a high shore sample to an access
    std::vector<FarSample> far;
    int checked = 0;
};

// Height at a ground-plane point (x, z), NaN where there is none.
using GroundAt = std::function<double(glm::dvec2)>;
// Whether a ground-plane point is deep water.
using IsWater = std::function<bool(glm::dvec2)>;
// Whether a ladder may stand at a point with a normal.
using LadderFree = std::function<bool(glm::dvec3, glm::dvec3)>;

class QuayLadders {
public:
    static constexpr double LOW_MAX = 0.8;          // m, highest quay top above the water for a bank exit
    static constexpr double STEP = 8.0;             // m between shore samples
    static constexpr double SPACING = 50.0;         // m of shore from an access to the next ladder
    static constexpr double SIDE_PROBE = 6.0;       // m, water probes on each side of the shore line
    static constexpr double GROUND_PROBE = 1.5;     // m inland where the quay top is measured
    static constexpr double WALL_MIN_ABOVE = 0.3;   // m, least quay top above the water
    static constexpr std::string_view FORCED_PATH = "hydro/quay_ladders.json";
    static constexpr double FORCED_REACH = 40.0;    // m from a forced ladder to its quay edge
    static constexpr double OBSTACLE_MARGIN = 1.0;  // m from a computed ladder to an obstacle's edge
    static constexpr double NAME_REACH = 10.0;      // m within which a forced entry names a ladder
    static constexpr double BANK_GAP = 2.0 * STEP;  // m of shore between bank exits
    static constexpr double BOAT_CLEAR = 3.0;       // m of free quay past a moored boat's bow and stern
    static constexpr double BOAT_REACH = 3.0;       // m from a boat's side toward the bank it keeps clear

    // The water the map is computed from; drops the cached map when it changes.
    static void use_water(std::shared_ptr<const WaterMap> water);
    // The map, computed on first use.
    [[nodiscard]] static const LadderMap& all();
    static void clear();
    // The ladders followed by the bank exits.
    [[nodiscard]] static std::vector<QuayAccess> accesses();

    [[nodiscard]] static bool is_quay_water(const WaterBody& body);
    [[nodiscard]] static LadderMap compute_map(double low_max);
    // Accesses of one closed ring of world ground-plane points; `free` may be empty.
    [[nodiscard]] static RingAccesses along_ring(std::span<const glm::dvec2> ring, double level, const GroundAt& ground_at,
                                                 const IsWater& is_water, double low_max, const LadderFree& free = {});
    [[nodiscard]] static std::vector<ShoreSample> shore_samples(std::span<const glm::dvec2> ring, double level,
                                                                const GroundAt& ground_at, const IsWater& is_water);
    // The nearest quay-water shore point within FORCED_REACH of `at`; nothing when none.
    [[nodiscard]] static std::optional<QuayAccess> edge_near(glm::dvec3 at);
    [[nodiscard]] static LadderAudit audit(double limit, double low_max);

    static void add_obstacles(const std::vector<engine::geom::Ring>& footprints);
    static void clear_obstacles();
    [[nodiscard]] static bool obstacle_free(glm::dvec3 point, glm::dvec3 normal);
    // Whether a ground-plane point lies on the stretch of quay a boat blocks: alongside the hull
    // and BOAT_CLEAR past either end, within BOAT_REACH of its side. The footprint is the
    // rectangle MooredBoatsData::footprint gives, its first side along the boat's length.
    [[nodiscard]] static bool beside_boat(glm::dvec2 point, const engine::geom::Ring& footprint);
};

}  // namespace game
