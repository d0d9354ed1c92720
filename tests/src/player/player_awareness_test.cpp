// What the player senses (vehicles about to hit it) and the camera's closeness hiding it.

#include <gtest/gtest.h>

#include "src/player/camera_proximity.h"
#include "src/player/player_awareness.h"

namespace {

using game::CameraProximity;
using game::PlayerAwareness;

TEST(PlayerAwareness, VehiclesThatThreaten) {
    const glm::vec3 me(0.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::vec3 velocity;
        bool threat;
    };
    // The row at 10.5 m would arrive in 0.525 s, so distance alone rules it out, and the one at
    // 2.9 m/s is 0.17 s away, so speed alone does. The last row is 30 m up but only 5 m off on the
    // ground plane, 0.5 s at 10 m/s.
    const Case cases[] = {
        {"straight at the player at 10 m/s from 9 m (0.9 s)", {0, 0, -9}, {0, 0, 10}, true},
        {"straight at it at 8 m/s from 9 m (1.125 s)", {0, 0, -9}, {0, 0, 8}, false},
        {"passing 2 m to the side", {2, 0, -5}, {0, 0, 10}, false},
        {"passing 1.5 m to the side", {1.5f, 0, -5}, {0, 0, 10}, true},
        {"driving away", {0, 0, 5}, {0, 0, 10}, false},
        {"at 2.9 m/s, touching", {0, 0, -0.5f}, {0, 0, 2.9f}, false},
        {"farther than 10 m", {0, 0, -10.5f}, {0, 0, 20}, false},
        {"on top of the player", {0, 0, -0.005f}, {0, 0, 10}, false},
        {"only the ground plane counts", {0, 30, -5}, {0, -3, 10}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PlayerAwareness::is_threat(me, c.position, c.velocity), c.threat) << c.name;
}

TEST(CameraProximity, HidesUnder0_9AndShowsAgainOver1_15) {
    struct Case {
        float distance;
        bool shown_before;
        bool shown_after;
    };
    // Between the two limits the earlier state is kept: 1.0 m gives back whichever state went in,
    // so a camera hovering there does not make the model flicker. At the edges, 0.9 does not yet
    // hide a shown model and 1.15 already shows a hidden one.
    const Case cases[] = {
        {1.0f, true, true},  {1.0f, false, false}, {0.89f, true, false},
        {0.9f, true, true},  {1.15f, false, true}, {1.14f, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CameraProximity::model_shown(c.distance, c.shown_before), c.shown_after)
            << c.distance << " m, shown before: " << c.shown_before;
    }
}

}  // namespace
