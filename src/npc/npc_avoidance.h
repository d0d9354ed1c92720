#pragma once
// NpcAvoidance: crowd avoidance. Every moving pedestrian asks it, once per physics tick, to
// correct the step it is about to take: people keep to their own line on the sidewalk, pass
// oncoming people on the side they are already on, overtake or follow slower walkers, go round
// waiting groups, the player and fixed obstacles (terrace furniture), keep apart from a close
// neighbour, slow down and stop when there is no room, and turn back after standing blocked.
// Between ticks one agent per pedestrian holds the pace factor (on its walking speed) and the
// lateral offset (on its walking line) that the walking states read.
//
// Ground plane only (x, z). Agents are filed in 4 m cells; decisions are spread over ticks by
// the agent's id (every 4th tick near something, every 6th when quiet or far), quiet and hidden
// agents take a short cut, the sidewalk band is probed once per segment and cached by position.
// The steps allocate nothing once warm. Class-level state, main thread only.

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

class NPCBase;

// One pedestrian's record, owned by the service; the pedestrian's `avoidance` points at it.
struct NpcAvoidanceAgent {
    static constexpr int MAX_NEAR = 12;  // close neighbours kept for separation

    // A close neighbour found by the last decision.
    struct Near {
        const NpcAvoidanceAgent* agent = nullptr;  // another pedestrian, the player's stand-in, or none
        glm::vec2 fix{0.0f};                       // its position at the decision
        float need = 0.0f;                         // m, the centre distance it needs
    };

    NPCBase* node = nullptr;
    uint64_t id = 0;                  // the pedestrian's object id: staggers decisions, breaks ties
    glm::vec2 p{0.0f}, v{0.0f};       // last recorded position (m) and velocity (m/s)
    float r = 0.35f;                  // m
    glm::ivec2 cell{std::numeric_limits<int>::min()};
    int64_t frame = -1;               // physics tick of the last record
    int64_t tick = 0;                 // steps since creation or the last `stand`
    double off = 0.0, off_goal = 0.0;     // m, lateral offset of the walking line, right of travel
    double pace = 1.0, pace_goal = 1.0;   // factor on the walking speed
    double stuck = 0.0;               // s blocked
    int seg_n = -1, seg_i = -1, seg_dir = 0;
    glm::vec3 seg_first{0.0f};
    double lo = -0.4, hi = 0.4;       // m, lateral limits inside the sidewalk band
    double _lo_bound = -std::numeric_limits<double>::infinity();
    double _hi_bound = std::numeric_limits<double>::infinity();
    bool quiet = false;
    int _block = 0;                   // 0 free, 1 held behind something, 2 yielding head-on
    double _wall_pace = 1.0;          // the pace a fixed obstacle alone leaves, at the last decision
    bool _walled = false;             // held by a fixed obstacle at the last decision
    std::array<Near, MAX_NEAR> near{};
    int near_count = 0;
};

class NpcAvoidance {
public:
    static constexpr float CELL = 4.0f;            // m, grid cell for agents and fixed obstacles
    static constexpr float RADIUS = 0.35f;         // m, a pedestrian
    static constexpr float RADIUS_PROP = 0.55f;    // m, one pushing or leading something
    static constexpr float RADIUS_PLAYER = 0.4f;   // m
    static constexpr float PLAYER_LEVEL = 1.5f;    // m of height between the player and a pedestrian beyond which it is ignored
    static constexpr std::array<std::string_view, 4> PROP_BEHAVIOURS = {"poussette", "caddie", "chien", "velo"};
    static constexpr float SOCIAL = 0.15f;         // m around a talking or grouped pedestrian
    static constexpr float COMFORT = 0.2f;         // m added to the radii when passing
    static constexpr float LOOK = 6.0f;            // m, range of attention
    static constexpr double HORIZON = 3.0;         // s ahead within which a closing obstacle matters
    static constexpr double SIDE_SPEED = 0.8;      // m/s of the lateral offset
    static constexpr double PACE_RATE = 2.5;       // per s, doubled when slowing
    static constexpr double SEP_SPEED = 1.0;       // m/s, largest separation push
    static constexpr double KEEP_SIDE = 0.3;       // m right beyond which an oncoming person stays right
    static constexpr float STILL = 0.2f;           // m/s under which a person stands
    static constexpr double EDGE = 0.1;            // m kept from each band edge
    static constexpr double MIN_HALF = 0.5;        // m, smallest half band
    static constexpr std::array<double, 4> PROBE = {0.6, 0.9, 1.2, 1.5};  // m across a sidewalk
    static constexpr double FLAT = 0.035;          // m, a step that ends a sidewalk
    static constexpr double FLUSH_HALF = 1.0;      // m, half band of a flush sidewalk without width
    static constexpr double PLAZA_HALF = 1.0;      // m, half band on a square's loop
    static constexpr double CROSS_HALF = 1.2;      // m, half band on a road crossing
    static constexpr double CROSS_PACE = 0.6;      // lowest pace on a crossing
    static constexpr int DECIDE_EVERY = 4;         // ticks, near and busy
    static constexpr int FAR_EVERY = 6;            // ticks, far or quiet
    static constexpr double STUCK = 2.0;           // s blocked before a sidewalk walker turns back
    static constexpr double SLIDE_AFTER = 0.5;     // s blocked before a body held on every side slides round them
    static constexpr double IDLE_PACE = 0.08;      // pace under which the idle clip shows
    static constexpr size_t MAX_BANDS = 50000;     // band cache capacity
    static constexpr int FIXED_OWNER_TERRACES = -91;
    // The parked cars' owners: this one and every one below. A runner on its escape path (the
    // "Escape" state) goes by them as if they were not there.
    static constexpr int FIXED_OWNER_PARKED_FIRST = -1000;
    static constexpr float BOX_INSET = 0.3f;       // m from a box's sides and ends to its discs' centres
    static constexpr float BOX_MARGIN = 0.125f;    // m a box's discs reach beyond it: BOX_INSET × (√2 − 1)
    static constexpr int MAX_BOX_DISCS = 24;       // discs of one box, in two rows

    // Master switch (A/B measures); off, every step is taken as proposed.
    static inline bool enabled = true;
    // With `measure`, each steer adds its µs to `cost_usec` and counts in `calls`.
    static inline bool measure = false;
    static inline int64_t cost_usec = 0;
    static inline int64_t calls = 0;

    // --- the steps
    // The position to take this tick instead of `to`, walking from `from` (height of `to`).
    [[nodiscard]] static glm::vec3 steer(NPCBase& npc, glm::vec3 from, glm::vec3 to, double delta);
    // The velocity (m/s) to take instead of `velocity`, pace included.
    [[nodiscard]] static glm::vec3 steer_velocity(NPCBase& npc, glm::vec3 velocity, double delta);
    // The factor on its walking speed; 1 when disabled or without an agent.
    [[nodiscard]] static double pace(const NPCBase& npc);
    // m, how far the crowd shifts its walking line to the right of travel; 0 when disabled.
    [[nodiscard]] static double offset(const NPCBase& npc);

    // --- agents and obstacles
    // Gets or makes the agent and restarts it at the live position, standing.
    static void stand(NPCBase& npc);
    // Detaches and forgets the agent; nothing without one.
    static void remove(NPCBase& npc);
    // Replaces the owner's fixed circles (x, z; radii in m); empty lists withdraw it.
    static void set_fixed(int owner_id, std::span<const glm::vec2> points, std::span<const float> radii);
    // Replaces the owner's fixed circles by a body's box standing on the ground (a car): discs
    // that cover its whole outline, corners included, overhanging it by BOX_MARGIN at most.
    // `along` is its length's way (x, z).
    static void set_box(int owner_id, glm::vec2 centre, glm::vec2 along, float half_width, float half_length);
    // Whether a body of `radius` m at p (x, z) would overlap a fixed obstacle.
    [[nodiscard]] static bool in_fixed(glm::vec2 p, float radius);
    // Whether `npc` could stand at p (x, z) with `gap` m to spare from every other pedestrian
    // standing there (not walking by) and from every fixed obstacle.
    [[nodiscard]] static bool room_at(const NPCBase& npc, glm::vec2 p, float gap);
    [[nodiscard]] static int count();
    // Forgets every agent, fixed obstacle, cached band and the player.
    static void clear();
    // Radius for a behaviour.
    [[nodiscard]] static float radius_for(std::string_view behaviour);
};

}  // namespace game
