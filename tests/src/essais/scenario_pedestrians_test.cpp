// Whether a walker has left its walk: off its crossing, away from every sidewalk, above or below
// it; a waiting group member judged where its group stands.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "src/essais/scenario_launcher.h"
#include "src/npc/sidewalk_network.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

class OffWalk : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        SidewalkNetwork::clear();
        // A sidewalk along x at z = 0, on the ground.
        SidewalkNetwork::register_lines(-7, {{{-50.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}}});
    }
    void TearDown() override {
        SidewalkNetwork::clear();
        NpcFixture::TearDown();
    }
    NPCBase& walker(glm::vec3 at) {
        NPCBase& npc = stand(at.x, at.z);
        npc.set_global_position(at);
        npc.route.pts = {{-50.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}};
        return npc;
    }
};

TEST_F(OffWalk, AWalkerIsOffItsWalkAwayFromItOrAboveIt) {
    struct Case {
        glm::vec3 at;
        bool off;
    };
    for (const Case& c : std::vector<Case>{{{3.0f, 0.0f, 1.0f}, false},
                                           {{3.0f, 0.0f, -1.4f}, false},
                                           {{3.0f, 0.0f, 1.6f}, true},
                                           {{3.0f, 0.3f, 0.5f}, true},
                                           {{3.0f, -0.2f, 0.5f}, true},
                                           {{60.0f, 0.0f, 0.0f}, true}}) {
        NPCBase& npc = walker(c.at);
        EXPECT_EQ(ScenarioLauncher::npc_off_walk(npc), c.off) << c.at.x << " " << c.at.y << " " << c.at.z;
        npc.route.clear();
        EXPECT_FALSE(ScenarioLauncher::npc_off_walk(npc)) << "not routed";
    }
}

TEST_F(OffWalk, ACrossingWalkerIsJudgedOnItsCrossingAndAGroupAtItsCentre) {
    NPCBase& crossing = walker({10.0f, 0.0f, 8.0f});
    crossing.route.cross_from = glm::vec3(10.0f, 0.1f, 1.0f);
    crossing.route.cross_to = glm::vec3(10.0f, 0.2f, 15.0f);
    EXPECT_FALSE(ScenarioLauncher::npc_off_walk(crossing));  // 8 m from the sidewalk, on its crossing
    crossing.set_global_position({11.4f, 0.0f, 8.0f});
    EXPECT_FALSE(ScenarioLauncher::npc_off_walk(crossing));
    crossing.set_global_position({11.6f, 0.0f, 8.0f});
    EXPECT_TRUE(ScenarioLauncher::npc_off_walk(crossing));
    crossing.set_global_position({10.0f, 0.36f, 8.0f});  // above the higher end
    EXPECT_TRUE(ScenarioLauncher::npc_off_walk(crossing));

    NPCBase& member = walker({5.0f, 0.0f, 3.0f});
    EXPECT_TRUE(ScenarioLauncher::npc_off_walk(member));
    member.group_center = glm::vec3(5.0f, 0.0f, 0.8f);
    EXPECT_TRUE(ScenarioLauncher::npc_off_walk(member));  // not waiting with its group
    member.set_wait_reason("group");
    EXPECT_FALSE(ScenarioLauncher::npc_off_walk(member));
}

}  // namespace
}  // namespace game
