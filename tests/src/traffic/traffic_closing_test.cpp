// Cars never close up into one another, whatever their update rate: near the camera a car moves
// in 1/30 s steps, far from it in steps of a quarter second, several metres at town speed. The
// footprints are judged as the traffic scenario judges them.
#include <cmath>
#include <cstdio>
#include <string>

#include "src/traffic/scenarios/traffic_scenario.h"
#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

class TrafficClosingTest : public TrafficTest {
protected:
    // The first pair of posed cars whose footprints meet, as "id u … / id u … à t s"; "" when none.
    [[nodiscard]] std::string first_overlap() const {
        for (const int sa : sim->cars()) {
            for (const int sb : sim->cars()) {
                const TrafficSim::Car& a = sim->slot(sa);
                const TrafficSim::Car& b = sim->slot(sb);
                if (a.id >= b.id || !a.pose_valid || !b.pose_valid) continue;
                if (TrafficScenario::overlap(a, b, TrafficScenario::SHRINK)) return sim->describe(a) + " | " + sim->describe(b);
            }
        }
        return {};
    }
    // Where each camera distance puts the cars: updated 30, 10 and 4 times a second.
    struct Rate {
        const char* what;
        glm::vec3 cam;
    };
    static constexpr Rate RATES[] = {
        {"près", {0.0F, 0.0F, 0.0F}},
        {"à mi-distance", {100.0F, 0.0F, 0.0F}},
        {"loin", {2000.0F, 0.0F, 2000.0F}},
    };
};

// Two junctions joined by a link a metre long, with a STOP at its end: a car coming through the
// first junction at town speed must stand on the link's stop line, not past it with its nose in
// the second junction (a far car moves 2.5 m a step, more than the link), and then go on.
TEST_F(TrafficClosingTest, ACarOutOfAJunctionOntoALinkShorterThanItsStepStopsOnTheLinksLine) {
    constexpr float LINK = 5.0F;  // m between the junctions, a metre of it usable
    constexpr int STOP = 2;
    for (const Rate& rate : RATES) {
        RoadFile file;
        const int j1 = file.node(0, 0), j2 = file.node(LINK, 0);
        file.row({.a = file.node(-100, 0), .b = j1, .bwd = 0});
        file.row({.a = j1, .b = j2, .bwd = 0, .ctl_b = STOP});
        file.row({.a = j2, .b = file.node(100, 0), .bwd = 0});
        file.row({.a = file.node(0, -100), .b = j1});
        file.row({.a = file.node(LINK, 100), .b = j2, .bwd = 0});
        file.row({.a = j2, .b = file.node(LINK, -100), .bwd = 0});
        start(file);
        cam = rate.cam;
        const int link = edge({0, 0}, {LINK, 0}), beyond = edge({LINK, 0}, {100, 0});
        ASSERT_LT(graph->e_stop_at(link) - graph->e_start_at(link), 1.5F) << "the link is shorter than a far car's step";
        const int slot = car_on({-100, 0}, {0, 0}, 20.0F, 10.0F, {LINK, 0}).slot;
        float past = -INFINITY;
        bool through = false;
        run(15.0, [&] {
            const TrafficSim::Car& c = sim->slot(slot);
            if (c.edge == link && !c.on_move && !c.committed) past = std::max(past, c.s - graph->e_stop_at(link));
            through = through || c.edge == beyond;
        });
        EXPECT_LE(past, 1e-3F) << rate.what << " : l'avant de la voiture dépasse la ligne du lien de " << past << " m";
        EXPECT_TRUE(through) << rate.what << " : elle marque le STOP puis passe le second carrefour";
    }
}

}  // namespace
}  // namespace game
