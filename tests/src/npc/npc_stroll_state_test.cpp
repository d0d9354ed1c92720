// The stroll at a street crossing among other people: where walkers wait for it along the kerb,
// and what they do with the kerb full.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_stroll_state.h"
#include "src/npc/sidewalk_network.h"
#include "tests/src/npc/npc_fixture.h"
#include "tests/support/flat_surface.h"

namespace game {
namespace {

using Polyline = std::vector<glm::vec3>;

float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

class NpcStrollStateTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        NpcAvoidance::clear();
        SidewalkNetwork::clear();
        surface_.emplace();
        // Two 3 m sidewalks along x either side of an 8 m street; the near one ends where the
        // crossing to the far one's start goes over.
        const std::vector<float> widths = {3.0f, 3.0f};
        SidewalkNetwork::register_lines(1, {NEAR_SIDE, FAR_SIDE}, std::span<const float>(widths));
    }
    void TearDown() override {
        NpcFixture::TearDown();
        NpcAvoidance::clear();
        SidewalkNetwork::clear();
        surface_.reset();
    }
    inline static const Polyline NEAR_SIDE = {{-60, 0, 0}, {10, 0, 0}};
    inline static const Polyline FAR_SIDE = {{10, 0, 8}, {90, 0, 8}};
    static constexpr glm::vec3 KERB_END{10, 0, 0};  // the near side's end, where the crossing starts and arrives

    // A walker at x on the near side heading for its end, on lane `lane`.
    NPCBase& coming(float x, double lane, uint64_t seed) {
        NPCBase& n = stand(x, static_cast<float>(-lane));
        n.rng.seed(seed);
        n.start_route(NEAR_SIDE, 0, 1);
        n.lane = lane;
        return n;
    }
    // A walker on the far kerb already crossing over to the near side's end, to walk on along it.
    NPCBase& crossing_over(uint64_t seed) {
        NPCBase& n = stand(FAR_SIDE[0].x, FAR_SIDE[0].z);
        n.rng.seed(seed);
        n.start_route(NEAR_SIDE, 0, -1);
        n.route.i = 1;
        n.route.cross_from = FAR_SIDE[0];
        n.route.cross_to = KERB_END;
        return n;
    }
    void tick() { tree.iteration(TICK); }

    std::optional<test_support::FlatSurfaceTiles> surface_;
};

// Two walkers come along the near side one behind the other to wait for the crossing, while a
// third comes over it the other way and steps up onto the near side's end. Nobody walks into
// anyone, the waiting ones stand off the end the third steps up onto, and all get where they go.
TEST_F(NpcStrollStateTest, WalkersComingToOneCrossingEndWaitApartAndNoneWalksIntoAnother) {
    NPCBase& first = coming(4.0f, 0.0, 3);
    NPCBase& second = coming(1.0f, 0.1, 5);
    NPCBase& over = crossing_over(11);
    const std::vector<NPCBase*> people = {&first, &second, &over};
    float closest = 1e9f, waited_nearest_end = 1e9f;
    int waits = 0;
    bool was_waiting[2] = {false, false};
    for (double t = 0.0; t < 40.0; t += TICK) {
        tick();
        for (size_t i = 0; i < people.size(); ++i) {
            for (size_t j = i + 1; j < people.size(); ++j) {
                closest = std::min(closest, ground_distance(people[i]->global_position(), people[j]->global_position()));
            }
        }
        for (int k = 0; k < 2; ++k) {
            const bool waiting = people[static_cast<size_t>(k)]->is_in_state("Wait");
            if (waiting) waited_nearest_end = std::min(waited_nearest_end, ground_distance(people[static_cast<size_t>(k)]->global_position(), KERB_END));
            if (waiting && !was_waiting[k]) ++waits;
            was_waiting[k] = waiting;
        }
    }
    EXPECT_GE(closest, 2.0f * NpcAvoidance::RADIUS - 0.05f) << "two bodies in each other";
    EXPECT_EQ(waits, 2) << "each of the two waits once for the crossing";
    const float room = NpcAvoidance::RADIUS + NpcAvoidance::RADIUS_PROP + NpcStrollState::KERB_GAP;
    EXPECT_GE(waited_nearest_end, room - static_cast<float>(NpcStrollState::REACH)) << "waiting on the end people step up onto";
    for (NPCBase* n : {&first, &second}) {
        EXPECT_EQ(n->route.pts, FAR_SIDE) << "still on the near side at x = " << n->global_position().x;
        EXPECT_FALSE(n->route.cross_to);
    }
    EXPECT_EQ(over.route.pts, NEAR_SIDE);
    EXPECT_LT(over.global_position().x, 0.0f) << "the one who came over does not walk on along the near side";
}

// With both spots beside the end taken by people standing there (the rest of the kerb is
// roadway or past the sidewalk's end), a walker that comes to it does not wait on the end
// itself: it walks back the way it came.
TEST_F(NpcStrollStateTest, WithTheKerbFullAWalkerTurnsBackRatherThanWaitOnTheEnd) {
    const float room = NpcAvoidance::RADIUS + NpcAvoidance::RADIUS_PROP + NpcStrollState::KERB_GAP;
    NPCBase& on_line = stand(KERB_END.x - room, 0.0f);
    NPCBase& behind = stand(KERB_END.x - room, -room);
    for (NPCBase* n : {&on_line, &behind}) {
        n->set_wait_reason("ride");
        n->change_state("Wait");
    }
    NPCBase& walker = coming(6.0f, 0.0, 3);
    bool waited = false;
    for (double t = 0.0; t < 6.0; t += TICK) {
        tick();
        waited = waited || walker.is_in_state("Wait");
    }
    EXPECT_FALSE(waited);
    EXPECT_EQ(walker.route.pts, NEAR_SIDE);
    EXPECT_EQ(walker.route.dir, -1);
    EXPECT_FALSE(walker.route.cross_to);
}

}  // namespace
}  // namespace game
