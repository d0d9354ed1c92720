#pragma once
// TramCrossingScenario: the scenario "tram_croisement". On the real lines, a running tram and a
// road its line crosses ahead of it; the player stands at the kerb there and a traffic car is
// sent down that road as the tram comes (never on a spot by a track: a tram stops for a person
// standing on its way). Read from their motion tick by tick: the car stops
// before the rails and stays off them while the tram passes, then drives on; the tram runs
// faster on its way there than over the crossing, where it keeps to 35 km/h.

#include <memory>
#include <optional>
#include <span>

#include <glm/vec2.hpp>

#include "engine/core/task.h"

namespace game {

class PriorityNetwork;
class RoadGraph;
class ScenarioLauncher;
class TramLine;

class TramCrossingScenario {
public:
    static constexpr const char* NAME = "tram_croisement";
    static constexpr double ZONE_SPEED = 35.0 / 3.6;  // m/s, over a road crossing
    static constexpr double ZONE_HALF = 6.0;          // m either side of the crossing point
    static constexpr double SPEED_MARGIN = 0.3;       // m/s of measuring slack
    static constexpr double FAST_MARGIN = 2.5;        // m/s the tram can gain on the approach over the crossing's limit
    static constexpr double AHEAD_MIN = 260.0;        // m from the tram's front to the crossing
    static constexpr double AHEAD_MAX = 1500.0;       // m
    static constexpr double APPROACH_FROM = 60.0;     // m from the tram's front to the crossing, the approach measured
    static constexpr double APPROACH_TO = 12.0;       // m
    static constexpr double STOP_CLEAR = 150.0;       // m before the crossing without a stop
    static constexpr double TRAM_ACCEL = 1.1;         // m/s², a tram's, falling above TRAM_POWER_SPEED
    static constexpr double TRAM_POWER_SPEED = 10.0;  // m/s
    static constexpr double SEND_AT = 110.0;          // m from the tram's front when the car is sent
    static constexpr float CAR_BEFORE = 45.0F;        // m before the crossing point, where it starts
    static constexpr float CAR_ROOM = 20.0F;          // m at least (from the edge's start)
    static constexpr float CAR_SPEED = 8.0F;          // m/s
    static constexpr float CLEAR_PAST = 5.0F;         // m past the crossing point: driven on
    static constexpr float KERB_BACK = 25.0F;         // m up the road from the crossing where the player stands
    static constexpr float KERB_OUT = 3.0F;           // m beyond the road's edge
    static constexpr float OFF_TRACK = 4.0F;          // m at least from every tram line's middle
    static constexpr double WAIT_TRAM = 180.0;        // s at most for the tram to come
    static constexpr double WATCH = 60.0;             // s at most after the car is sent

    static engine::Task<void> run(ScenarioLauncher& r);

    // A tram and a road crossing of its line ahead of it.
    struct Pick {
        int vehicle = -1;    // in the network
        int edge = -1;       // the crossed road edge
        float at = 0.0F;     // m along the edge of the crossing point
        double s = 0.0;      // m along the tram's line of it
    };
    // The nearest crossing AHEAD_MIN to AHEAD_MAX ahead of a running tram with no stop over the
    // STOP_CLEAR m before it or just past it, where the line lets the tram run faster than over
    // the crossing on its approach (as fast as it can get there), on a road edge with room for
    // the car before it and a kerb
    // spot off the tracks; none when there is none.
    [[nodiscard]] static std::optional<Pick> pick(const PriorityNetwork& trams, int first_line, const RoadGraph& graph);
    // m/s, the fastest the tram can run on the approach (APPROACH_FROM to APPROACH_TO m before
    // the crossing at `s` along its line): the line's limit, where the tram has had the room to
    // gather speed from the slower stretches before (a limit lifted just before the approach
    // lets it gain little).
    [[nodiscard]] static double approach_top(const TramLine& line, double s);
    // Where the player watches from: on the kerb KERB_BACK m (then farther) up the road from the
    // crossing point `cross` (the road runs along `dir` toward it), right side first, and never
    // within OFF_TRACK m of a tram line, where a tram would stop for the player for good; none
    // when every spot tried lies by a track.
    [[nodiscard]] static std::optional<glm::vec2> kerb_spot(glm::vec2 cross, glm::vec2 dir, float half_width,
                                                            std::span<const std::shared_ptr<const TramLine>> lines);
};

}  // namespace game
