#pragma once
// JumpLanding: what a landing hold shares with its cover (class-level, no instances): the
// ground point of the current hold, the title of its arrival card, whether the card is wanted
// (the area around the point was not built yet and "--no-jump-screen" is not given), and the
// map streaming component's area request, progress and faster building around the point.

#include <optional>
#include <string>

#include <glm/vec2.hpp>

namespace engine {
class Node3D;
namespace map {
class MapStreamer;
}
}  // namespace engine

namespace game {

class PauseMenu;
class PlayerCharacter;

class JumpLanding {
public:
    static constexpr const char* NO_SCREEN_OPTION = "--no-jump-screen";
    static constexpr double AREA_RADIUS = 150.0;  // m around the point built before the card goes
    static constexpr const char* LOAD_TITLE = "Reprise de la partie";

    // Starts a hold at `xz`: its card's title, the area asked for; true when the map was asked
    // to build faster (the area was not built).
    static bool begin(engine::map::MapStreamer* map, glm::dvec2 xz);
    // Ends what begin() started: the card is no longer wanted when `last` (the newest hold),
    // and the faster building ends when it was begun.
    static void finish(engine::map::MapStreamer* map, bool boosted, bool last = true);
    // 0..1: how much of the area around the point is built; 1 without a point or a map.
    [[nodiscard]] static double progress(const engine::map::MapStreamer* map);
    // After a load: holds the player (or the car it drives) where it was put back, under the
    // title "Reprise de la partie".
    static void hold_after_load(PauseMenu& menu, PlayerCharacter* player);
    // A physics ray from 3 m above `ground` to 3 m below at `xz`, the body itself ignored.
    [[nodiscard]] static bool has_ground_collision(engine::Node3D* body, glm::dvec2 xz, double ground);

    // The title of the next hold's card ("" for the nearest named place).
    static void set_next_title(std::string title) { next_title_ = std::move(title); }
    [[nodiscard]] static bool building() { return building_; }
    [[nodiscard]] static const std::optional<glm::dvec2>& point() { return point_; }
    [[nodiscard]] static const std::string& place() { return place_; }
    // "--no-jump-screen" was given: the cover stays black, without a card.
    [[nodiscard]] static bool screen_off();
    // Back to the state of a fresh start (tests).
    static void reset();

private:
    static inline bool building_ = false;
    static inline std::optional<glm::dvec2> point_;
    static inline std::string place_;
    static inline std::string next_title_;
    static inline std::optional<bool> screen_off_;  // read from the command line once
};

}  // namespace game
