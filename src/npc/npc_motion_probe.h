#pragma once
// NpcMotionProbe: how naturally one pedestrian moves. Fed one sample per physics tick (the visible
// body's position and heading, both feet, whether it is meant to walk), it sums how far the planted
// foot slides while the body passes over it, how fast and how nervously the heading turns, jolts of
// velocity, about-turns on the spot, walking backwards, standing stuck while meant to walk, and the
// walking speed. The class-level operations judge a whole crowd: the pooled totals of many probes,
// the share of walkers in step, the pairs of bodies that overlap. A yaw θ faces the ground
// direction (−sin θ, −cos θ). Plain object, main thread.

#include <array>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"

namespace game {

class NpcMotionProbe;

// The pooled measures of many probes (`NpcMotionProbe::total`), under the report's names.
struct NpcMotionTotals {
    int passants = 0;               // probes pooled
    double temps = 0.0;             // s observed
    double distance = 0.0;          // m walked
    double glissement = 0.0;        // foot slide over body path, over every stance
    double glissement_avant = 0.0;  // the same projected on the way of travel, signed
    double rotation_max = 0.0;      // °/s
    double rotation_exces_s = 0.0;  // s turning faster than TURN_MAX
    int tremblements = 0;           // heading flips
    double a_coup_max = 0.0;        // m/s²
    int a_coups = 0;
    int demi_tours = 0;
    double reculons_s = 0.0;     // s
    double blocage_max = 0.0;    // s
    double vitesse = 0.0;        // m/s, mean of the walkers' mean speeds
    double vitesse_ecart = 0.0;  // m/s, their standard deviation
};

class NpcMotionProbe {
public:
    static constexpr double WINDOW = 0.1;            // s, shortest velocity window
    static constexpr double MOVING = 0.4;            // m/s, a faster window is moving
    static constexpr double STILL = 0.1;             // m/s, a slower window is standing
    static constexpr double SUPPORT_MARGIN = 0.01;   // m lower than the other foot to bear the weight
    static constexpr double STANCE_MAX = 1.5;        // s, a stance closes after this long
    static constexpr double REVERSAL = 120.0;        // °, turn between windows that is an about-turn
    static constexpr double BACKWARDS = 100.0;       // °, facing to velocity beyond which it walks backwards
    static constexpr double TURN_MAX = 360.0;        // °/s, excessive turning above
    static constexpr double JOLT = 5.0;              // m/s², window-to-window acceleration of a jolt
    static constexpr double FLIP_RATE = 30.0;        // °/s, least turn whose direction counts for shake
    static constexpr int STANCE_LEAST = 4;           // foot samples of a counted stance
    static constexpr double STANCE_TRAVEL = 0.02;    // m, least body travel of a counted stance
    static constexpr double STANCE_BASE = 0.005;     // m, least body path over its middle half
    static constexpr double DIRECTION_LEAST = 1e-8;  // m², least displacement that gives a direction

    NpcMotionProbe();

    // One observation at `t` s of the observer's clock; `yaw` in radians.
    void sample(double t, glm::vec3 pos, double yaw, glm::vec3 left, glm::vec3 right, bool wants_move);
    // Closes the open stance so that it counts; a second call adds nothing.
    void finish();
    // Ends the track, keeping every measure: the next sample starts afresh.
    void pause();

    [[nodiscard]] bool tracking() const { return last_t_ >= 0.0; }
    [[nodiscard]] double slide_ratio() const { return slide_base > 0.0 ? slide / slide_base : 0.0; }
    [[nodiscard]] double slide_forward_ratio() const { return slide_base > 0.0 ? slide_forward / slide_base : 0.0; }
    [[nodiscard]] double mean_speed() const { return speed_n > 0 ? speed_sum / speed_n : 0.0; }
    // The probe's own record under the report's names.
    [[nodiscard]] engine::io::Json summary() const;

    // --- class level
    [[nodiscard]] static NpcMotionTotals total(std::span<const NpcMotionProbe* const> probes);
    // Share of the pairs of walk phases (fractions of a cycle) within `tolerance` of each other
    // around the cycle; 0 with fewer than two.
    [[nodiscard]] static double phase_sync(std::span<const double> phases, double tolerance = 0.05);
    // Pairs i < j of bodies nearer than (rᵢ + rⱼ) × share, ordered by i then j, written into `out`
    // (cleared first; its room is kept).
    static void overlaps(std::span<const glm::vec2> points, std::span<const float> radii, double share,
                         std::vector<std::array<int, 2>>& out);
    [[nodiscard]] static std::vector<std::array<int, 2>> overlaps(std::span<const glm::vec2> points, std::span<const float> radii,
                                                                  double share = 0.6);

    // --- accumulated measures
    std::string label;           // set by the owner
    double time = 0.0;           // s between accepted samples
    double distance = 0.0;       // m, flat body path
    double slide = 0.0;          // m, planted-foot drift over the counted stances' middle halves
    double slide_forward = 0.0;  // m, signed, the same along the way of travel
    double slide_base = 0.0;     // m, body path over the same middle halves
    int stances = 0;
    double turn_max = 0.0;   // °/s
    double turn_over = 0.0;  // s above TURN_MAX
    int turn_flips = 0;
    double jolt_max = 0.0;  // m/s²
    int jolts = 0;
    int reversals = 0;
    double backwards_time = 0.0;  // s
    double stuck_max = 0.0;       // s
    double speed_sum = 0.0;       // m/s, over the moving windows
    int speed_n = 0;

private:
    void open_stance(glm::vec3 left, glm::vec3 right, glm::vec3 pos);
    void close_stance();
    void evaluate_window(glm::dvec2 v, double yaw, double duration, bool wants_move);

    double last_t_ = -1.0;  // s; negative: no track
    glm::vec3 last_pos_{0.0f};
    double last_yaw_ = 0.0;
    int turn_dir_ = 0;
    int support_ = -1;  // −1 undecided, 0 left, 1 right
    int stance_support_ = -1;
    double stance_time_ = 0.0;
    double stance_travel_ = 0.0;
    std::vector<glm::dvec2> stance_foot_;
    std::vector<glm::dvec2> stance_body_;
    double window_time_ = 0.0;
    glm::dvec2 window_start_{0.0};
    bool has_last_v_ = false;
    bool has_before_v_ = false;
    glm::dvec2 last_v_{0.0};
    glm::dvec2 before_v_{0.0};
    double stuck_ = 0.0;
};

}  // namespace game
