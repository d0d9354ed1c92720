#pragma once
// PlayerLadder: the node "PlayerLadder" under the player. Every quarter second it finds the
// quay ladder within reach (its foot for a swimmer, its top for a walker on the quay), gives
// the prompt, starts and finishes climbs and emits their signals, and runs the water-exit
// guide that points a swimmer held by a too-high wall at the nearest ladder or bank. It knows
// no ladders until a map ("Map") exists when it enters the scene.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/scene3d/node3d.h"
#include "src/player/water_exit_rule.h"
#include "src/systems/quay_ladders.h"

namespace game {

class Player;
struct QuayEdge;

struct LadderPlan {
    QuayAccess ladder;
    bool up = true;  // from the water up to the quay
};

struct LadderNear {
    QuayAccess ladder;
    std::string_view action;  // PlayerLadder::UP or DOWN
};

class PlayerLadder : public engine::Node3D {
public:
    static constexpr std::string_view NODE_NAME = "PlayerLadder";
    static constexpr std::string_view UP = "ladder_up";
    static constexpr std::string_view DOWN = "ladder_down";
    static constexpr std::string_view PROMPT_KIND = "echelle";
    static constexpr std::string_view HINT_UP = "E : monter à l'échelle";
    static constexpr std::string_view HINT_DOWN = "E : descendre à l'eau";
    static constexpr const char* HINT_GUIDE_LADDER = "Mur trop haut : échelle à %d m";
    static constexpr const char* HINT_GUIDE_BANK = "Mur trop haut : berge à %d m";
    static constexpr double REACH_WATER = 1.7;   // m from a swimmer to a ladder's foot
    static constexpr double REACH_TOP = 1.3;     // m from a walker to a ladder's top
    static constexpr double AUTO_REACH = 1.1;    // m from a too-high wall's contact to a ladder climbed at once
    static constexpr double GUIDE_TIME = 12.0;   // s of guide after a too-high wall
    static constexpr double SCAN_STEP = 0.25;    // s
    static constexpr double FOOT_OUT = 0.6;      // m, a ladder's foot out from the wall
    static constexpr double TOP_IN = 0.5;        // m, a ladder's top inland of the edge
    static constexpr double TOP_HEIGHT = 0.8;    // m, greatest height difference to the quay top

    PlayerLadder();

    // --- queries
    // The ladders then the banks once prepared; empty before.
    [[nodiscard]] const std::vector<QuayAccess>& accesses() const { return accesses_; }
    [[nodiscard]] const std::vector<QuayAccess>& ladders() const { return ladders_; }
    [[nodiscard]] bool prepared() const { return prepared_; }
    [[nodiscard]] std::optional<LadderNear> find_near() const;
    // The prompt text, "" for none.
    [[nodiscard]] std::string hint() const;
    [[nodiscard]] Player* player() const { return player_; }

    // --- commands
    bool try_interact();
    void start(const QuayAccess& ladder, bool up);
    // Called by the state "Ladder" as it exits.
    void finished();
    // A swimmer pushes into a wall too high to climb: climbs a ladder at once when one stands
    // within AUTO_REACH of the edge (true), or arms the guide.
    bool wall_too_high(const QuayEdge& edge);
    // Sets the known accesses directly (a world without a map, tests); marks the node prepared.
    void use_accesses(std::vector<QuayAccess> accesses);

    // --- fields the state "Ladder" and the swim scenario read
    std::optional<LadderPlan> plan;
    std::optional<LadderNear> near;
    std::optional<NearAccess> guide;

    // --- signals
    engine::Signal<const QuayAccess&, bool> climb_started;
    engine::Signal<const QuayAccess&, bool> climb_finished;
    engine::Signal<const QuayAccess&, bool> grabbed;
    engine::Signal<double> rung_stepped;                 // feet height over the water, m
    engine::Signal<glm::vec3, bool> surface_crossed;     // where, and whether leaving the water
    engine::Signal<const std::optional<NearAccess>&> guide_changed;

protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;

private:
    void prepare();
    void update_guide();
    void set_guide(std::optional<NearAccess> next);

    Player* player_ = nullptr;  // the parent, which owns this node
    std::vector<QuayAccess> accesses_;
    std::vector<QuayAccess> ladders_;
    double guide_left_ = 0.0;   // s
    double scan_timer_ = 0.0;   // s
    bool prepared_ = false;
};

}  // namespace game
