#pragma once
// NpcGait: how a pedestrian's visible body follows its physics body. The physics body is an
// invisible walking point (the guide) that the states move along sidewalks with sudden turns
// and stops; the follower walks after it like a person: turn rates capped, speed rising and
// falling at limited rates, height taken from the path the guide has already walked. Its speed
// also sets the walk cycle's playback rate (the cadence) so that feet neither slide nor stamp.
// One per pedestrian, owned and stepped by the body view. The gait tables come from
// data/npc/deplacements.json ("demarches"), laid over the defaults. Main thread.
//
// Ground plane: positions are (world x, world z); heading h points along (sin h, cos h).

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Rng;
}

namespace game {

// One gait, in the data file's units (angles in degrees).
struct GaitTable {
    double suivi = 2.6;           // 1/s, wanted speed per metre to the guide
    double acceleration = 1.6;    // m/s²
    double freinage = 3.2;        // m/s², toward a lower wanted speed and toward 0 standing
    double rotation = 150.0;      // °/s, largest turn rate at cruise speed
    double rotation_arret = 220.0;  // °/s, standing
    double virage_libre = 25.0;   // °, heading error up to which full speed is allowed
    double virage_arret = 100.0;  // °, from which the wanted speed is 0
    double rattrapage = 1.15;     // the wanted speed never exceeds cruise × this
    double cadence_min = 0.55;
    double cadence_max = 1.6;
    // Key → spread s, in the file's order: each held key is drawn in [1 − s, 1 + s] at `pick`.
    std::vector<std::pair<std::string, double>> variations;

    // The value of one of the ten keys, nullptr for any other name.
    [[nodiscard]] double* field(std::string_view key);
    [[nodiscard]] const double* field(std::string_view key) const { return const_cast<GaitTable*>(this)->field(key); }
    static constexpr std::array<std::string_view, 10> KEYS = {"suivi", "acceleration", "freinage", "rotation",
                                                              "rotation_arret", "virage_libre", "virage_arret",
                                                              "rattrapage", "cadence_min", "cadence_max"};
};

class NpcGait {
public:
    static constexpr std::string_view CLASS = "NpcGait";
    static constexpr std::string_view FILE = "npc/deplacements.json";
    static constexpr double TELEPORT = 3.0;         // m: farther guide resets the follower onto it
    static constexpr double ARRIVED = 0.04;         // m: a still guide this close is reached
    static constexpr double SIDESTEP = 0.35;        // m: reached by shuffling from a near stop
    static constexpr double SIDESTEP_SPEED = 0.7;   // m/s
    static constexpr double TURN_GAIN = 7.0;        // fraction of the heading error per second
    static constexpr double URGENT_SPEED = 5.0;     // m/s, straight catch-up while dodging
    static constexpr double LEASH_FREE = 0.9;       // m of lag with a slack leash
    static constexpr double LEASH_MAX = 1.5;        // m of lag that holds the guide still
    static constexpr double STOPPED = 0.12;         // m/s: a walking body stops at or below
    static constexpr double WALKING = 0.25;         // m/s: a standing body walks above
    static constexpr int TRAIL = 16;                // entries of the height trail
    static constexpr double TRAIL_STEP = 0.12;      // m of guide travel between two entries
    static constexpr double STILL2 = 1e-8;          // m²: a guide that moved less is still

    // Switches the whole follower off (the body view glues the body to its guide).
    static inline bool enabled = true;

    NpcGait() { set_params(GaitTable{}); }

    // Gait name → complete table; read once on first call.
    [[nodiscard]] static const std::map<std::string, GaitTable, std::less<>>& table();
    // The behaviour's gait (or "defaut") with its variations drawn from `rng`.
    [[nodiscard]] static GaitTable pick(engine::Rng& rng, std::string_view behaviour);
    // Forgets the table so that the next call reads the file again (tests).
    static void clear();

    // The gait in force; angles are kept in radians inside.
    [[nodiscard]] const GaitTable& params() const { return params_; }
    void set_params(const GaitTable& table);

    void reset(glm::vec3 guide, double heading);
    [[nodiscard]] bool is_set() const { return set_; }
    // Unplaced: the next step places it afresh (the body view, when it glues the body back).
    void unset() {
        set_ = false;
        speed = 0.0;
    }
    void step(glm::vec3 guide, double face, double cruise, double delta, bool urgent = false);

    // Factor by which the guide should scale its own advance (1 before placement).
    [[nodiscard]] double leash() const;
    // Ground distance from the body to the last guide position (0 before placement).
    [[nodiscard]] double lag() const;
    [[nodiscard]] double cadence(double stride_speed) const;
    // Walking, with hysteresis: `walking` is whether it was walking before.
    [[nodiscard]] bool is_walking(bool walking) const { return speed > (walking ? STOPPED : WALKING); }
    // The body's height from the trail.
    [[nodiscard]] double height() const;

    glm::dvec2 pos{0.0};
    double heading = 0.0;
    double speed = 0.0;
    double y = 0.0;

private:
    void record(glm::dvec2 g, double gy);
    // `from` turned toward `to` by at most `largest` rad this step.
    [[nodiscard]] static double turn(double from, double to, double largest, double delta);

    GaitTable params_;
    // Radians of the table in force.
    double rotation_ = 0.0, rotation_arret_ = 0.0, virage_libre_ = 0.0, virage_arret_ = 0.0;
    bool set_ = false;
    glm::dvec2 last_guide_{0.0};
    double last_guide_y_ = 0.0;
    double travel_ = 0.0;
    std::array<float, TRAIL> trail_len_{};
    std::array<float, TRAIL> trail_y_{};
    int trail_count_ = 0;
};

}  // namespace game
