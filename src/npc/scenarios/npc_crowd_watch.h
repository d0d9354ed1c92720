#pragma once
// NpcCrowdWatch: the measuring half of the motion scenario "pnj_deplacements". From a fixed camera
// it looks at every pedestrian near the camera once per physics tick and fills one `Watch`: a
// motion probe per pedestrian and kind of ground (sidewalk or crossing), bodies passing through
// each other, through obstacles and vehicles, pedestrians popping into or out of view, steps in
// phase, the supporting ankle's height above the walkable surface, waits, pedestrians stopped on
// bus or tram lanes, what the visible bodies cost and the frame timings. `_report` prints a watch,
// `_save_journal` writes the sampled positions of a run as
// "captures/pnj_deplacements_journal_<tag>.csv". Main thread.
//
// The costly tests are spread: a pedestrian's obstacle test and ground-gap lookup run on one tick
// in OBSTACLE_EVERY chosen by its id, the phase share on one tick in PHASE_EVERY, and only
// pedestrians within RANGE are examined beyond the appearance test.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/physics/physics_types.h"
#include "src/npc/npc_motion_probe.h"

namespace engine {
class Camera3D;
class Node;
class Node3D;
class SceneTree;
namespace physics {
class PhysicsWorld;
}
}  // namespace engine

namespace game {

class NPCBase;
class ScenarioLauncher;

class NpcCrowdWatch {
public:
    static constexpr double RANGE = 45.0;      // m from the camera beyond which nobody is observed
    static constexpr float LANE_AUDIT = 1.5f;  // m, margin of the bus and tram lane test
    static constexpr float CHEST = 0.15f;      // m, radius of the obstacle test sphere
    static constexpr float CHEST_Y = 0.9f;     // m above the visible body's origin
    static constexpr int OBSTACLE_EVERY = 6;   // ticks between two obstacle tests of one pedestrian
    static constexpr std::array<std::string_view, 2> FEET = {"mixamorig_LeftFoot", "mixamorig_RightFoot"};
    static constexpr std::array<std::string_view, 4> MOVING_STATES = {"Stroll", "Walking", "Escape", "Fleeing"};
    static constexpr float VIEW_RISE = 1.0f;      // m above a body that must be in view
    static constexpr double APPEAR_RANGE = 75.0;  // m, reach of the appearance test
    static constexpr float SIGHT_RISE = 1.5f;     // m, line-of-sight target above a body
    static constexpr double FADING = 0.3;         // transparency above which a body is fading in
    static constexpr float ANKLE_RISE = 0.6f;     // m above the ankle from which the surface is sought
    static constexpr int MOST_COLLIDERS = 4;      // taken from one obstacle test
    static constexpr int KIND_DEPTH = 4;          // the collider and its three nearest ancestors
    static constexpr int PHASE_EVERY = 30;        // ticks
    static constexpr int PHASE_LEAST = 4;         // phases of a sample
    static constexpr int PROGRESS_EVERY = 120;    // ticks
    static constexpr double JOURNAL_STEP = 0.1;   // s
    static constexpr double OVERLAP_SHARE = 0.6;
    static constexpr int64_t PLAYER_ID = -1;                           // the player in pair keys
    static constexpr const char* JOURNAL_CLASS = "NpcMotionScenario";  // the journal's warnings
    static constexpr const char* JOURNAL_HEADER = "lieu,t,id,x,z,cap,etat,animation,palier";

    // Two bodies, smaller id first; a pedestrian and a collider.
    using PairKey = std::pair<int64_t, int64_t>;

    struct Seen {
        glm::vec3 p{0.0f};
        bool in_view = false;
        double d = 0.0;
    };

    // One journal line before formatting.
    struct JournalRow {
        double t = 0.0;
        int64_t id = 0;  // modulo 100000
        float x = 0.0f, z = 0.0f;
        double cap = 0.0;  // °
        std::string etat, animation;
        int palier = 0;
    };

    // One observed stretch: a site or the player run.
    struct Watch {
        std::string site;
        std::map<int64_t, NpcMotionProbe> probes;           // on sidewalks
        std::map<int64_t, NpcMotionProbe> crossing_probes;  // while crossing a street
        std::vector<std::pair<int64_t, Seen>> seen;         // within RANGE at the last tick, by id
        double time = 0.0;                                  // s
        std::map<PairKey, int> pair_hits;                   // times each pair began to overlap
        std::vector<PairKey> pairs_now;                     // sorted
        std::map<PairKey, std::string> obstacle_hits;       // contact to its kind, one per contact begun
        std::vector<PairKey> obstacles_now;
        std::vector<std::pair<std::string, int>> obstacle_kinds;  // in the order first met
        int appear_sharp = 0, appear_fade = 0, vanish = 0;
        std::vector<std::string> appeared;
        double phase_sync = 0.0;
        int phase_n = 0;
        std::vector<double> ground_gaps;  // m
        int crossing_near_car = 0;
        std::vector<std::pair<std::string, double>> waits;  // reason to s, in the order first met
        std::vector<JournalRow> journal;
        double follow_usec = 0.0;
        double turn_worst = 0.0;  // °/s
        std::string turn_state;
        std::map<int64_t, std::string> on_lane;
        double physics_ms = 0.0;
        double fps = 0.0;
    };

    // --- the observer, one tick at a time (what `_watch` runs; public for benchmarks)
    NpcCrowdWatch(engine::SceneTree& tree, const engine::Camera3D& cam, Watch& w, const engine::Node3D* player = nullptr);
    void begin();
    void tick();
    void end();

    // Observes from `cam` until the watch's time reaches `seconds` of game time.
    [[nodiscard]] static engine::Task<void> _watch(ScenarioLauncher& r, engine::ObjectRef<engine::Camera3D> cam, Watch& w, double seconds,
                                                   engine::ObjectRef<engine::Node3D> player = {});
    // The watch's report lines under the display name `nom`, without their prefix.
    [[nodiscard]] static std::vector<std::string> report_lines(const Watch& w, std::string_view nom, std::string_view driver,
                                                               std::string_view quality);
    // Prints them behind "  ok: ".
    static void _report(const Watch& w, std::string_view nom);
    // Writes the journal of `watches`, in order, under `tag` into `folder` (atomically); warns and
    // answers false when it cannot.
    static bool _save_journal(std::span<const Watch* const> watches, std::string_view tag, const std::filesystem::path& folder);
    static bool _save_journal(std::span<const Watch* const> watches, std::string_view tag);
    [[nodiscard]] static std::string journal_text(std::span<const Watch* const> watches);
    // "tram" (a tram or bus section), "voiture", else "décor <parent>/<name>".
    [[nodiscard]] static std::string kind_of(const engine::Node* collider);
    [[nodiscard]] static bool has_seen(const Watch& w, int64_t id);

private:
    void observe(NPCBase& npc);
    void appearance_test(const NPCBase& npc, bool in_view, double d);
    void obstacle_test(const NPCBase& npc, int64_t id, glm::vec3 p, bool crossing);
    [[nodiscard]] bool clear_sight(glm::vec3 point) const;
    [[nodiscard]] bool present_before(int64_t id) const;

    engine::SceneTree& tree_;
    const engine::Camera3D& cam_;
    Watch& w_;
    engine::ObjectRef<engine::Node3D> player_;
    const engine::physics::PhysicsWorld* space_ = nullptr;
    glm::vec3 eye_{0.0f};
    double dt_ = 1.0 / 60.0;
    int64_t ticks_ = 0;
    double next_journal_ = 0.0;
    bool first_ = true;
    uint64_t start_ticks_ = 0;
    double physics_sum_ = 0.0, fps_sum_ = 0.0;
    bool journal_now_ = false;
    // This tick's and the last tick's pedestrians, sorted ids; this tick's records.
    std::vector<int64_t> present_, present_before_;
    std::vector<std::pair<int64_t, Seen>> seen_now_;
    // The overlap lists of this tick.
    std::vector<glm::vec2> points_;
    std::vector<float> radii_;
    std::vector<int64_t> ids_;
    std::vector<char> seen_in_view_;   // per overlap entry: the body is in the camera's view
    std::vector<std::array<int, 2>> pairs_;
    std::vector<PairKey> keys_now_;
    std::vector<double> phases_;
    std::array<engine::physics::OverlapHit, MOST_COLLIDERS> hits_{};
    std::vector<PairKey> touched_;
};

}  // namespace game
