#pragma once
// The scenario "navibus": the player boards the first ferry at its pontoon at 14:00, crosses
// the Loire at four times the game speed, walks the deck half way, alights dry on the far
// pontoon, then makes the return crossing at 20:12 with the lights on (on a winter day, so that
// 20:12 is after dark). At each end it checks where the player stands and what the prompt says;
// during each crossing, that the hull stays on the water and follows it, never jumps, and that
// the player stays on deck.

#include <string>

#include "engine/core/task.h"
#include "src/socle/contracts/game_date.h"

namespace game {

class ScenarioLauncher;

class NavibusScenario {
public:
    static constexpr const char* NAME = "navibus";
    static constexpr double TIME_SCALE = 4.0;        // game speed during the crossings
    // A winter Sunday: the sun is up at 14:00 and well down by 20:12. On the game's own start
    // date (21 June, a Sunday too, so the timetable's day is the same) it still stands 16° high
    // at 20:12 and the boats rightly keep their lights off.
    static constexpr GameDate DATE{2026, 12, 20};
    static constexpr double DAY_HOUR = 14.0;
    static constexpr double NIGHT_HOUR = 20.2;
    static constexpr double BOARDING_WAIT = 14.0;    // s given to the boat at each start
    static constexpr double CROSSING_LIMIT = 1200.0; // s sailed at most
    static constexpr double READY_WAIT = 30.0;       // s for the network
    static constexpr double AREA = 120.0;            // m around the first stop built first
    static constexpr double ON_DECK = 0.3;           // m from the pontoon's deck that counts as on it
    static constexpr double LEAVE_SPEED = 1.0;       // m/s: the boat has left
    static constexpr double LEAVE_WAIT = 30.0;       // s past the boarding wait
    static constexpr double DECK_WALK = 2.0;         // s walking aft
    static constexpr double WALKED = 0.8;            // m at least
    static constexpr double OFF_HULL = 0.05;         // m beyond the hull that counts as off deck
    static constexpr double JUMP_FACTOR = 1.2;       // of the cruise speed
    static constexpr double LEVEL_MARGIN = 0.05;     // m beyond the float's greatest heave
    static constexpr double OTHER_WAIT_SCALE = 0.02; // of the timetable's waits, for the boats not ridden

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
