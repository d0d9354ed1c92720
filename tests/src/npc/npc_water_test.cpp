// A pedestrian pushed into water: it sinks, drowns when its head goes under the water's own
// level or after a while in water, and the drowned body is freed like any dead body.

#include <gtest/gtest.h>

#include <memory>

#include "engine/map/map_coords.h"
#include "src/npc/npc_base.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

constexpr glm::dvec2 REPERE{-1.5536, 47.2184};

class WaterTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        TerrainManager::clear();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
    }
    void TearDown() override {
        NpcFixture::TearDown();
        TerrainManager::clear();
    }
    // One mask pixel of 20 km of water `level` m high and deep over the floor at y = 0.
    void flood(double level) {
        auto map = std::make_shared<WaterMap>();
        const engine::io::Json doc = {{"bbox", {REPERE.x - 0.05, REPERE.y - 0.05, REPERE.x + 0.05, REPERE.y + 0.05}},
                                      {"mask_step_m", 20000.0},
                                      {"bodies", {{{"id", "bassin"}, {"kind", "canal"}, {"level", level}, {"depth", level}}}}};
        map->load_from(doc, 1, 1, {1, 0});
        tree.root()->add_child(std::make_unique<WaterZones>(map));
    }
};

TEST_F(WaterTest, ABodyInWaterOverItsHeadDrownsAtOnceAndIsFreedTenSecondsLater) {
    flood(2.0);
    NPCBase& npc = stand(0.0f, 0.0f);
    run(NpcFixture::TICK);
    EXPECT_TRUE(npc.in_water());
    EXPECT_TRUE(npc.is_in_state("Dead"));
    const glm::vec3 sunk = npc.global_position();
    run(9.9);
    EXPECT_FALSE(npc.is_queued_for_deletion());
    EXPECT_NEAR(npc.global_position().y, sunk.y, 1e-4);  // it lies where it sank
    run(0.2);
    EXPECT_TRUE(npc.is_queued_for_deletion());
}

TEST_F(WaterTest, ABodyStandingInWaterBelowItsHeadDrownsAfterFiveSeconds) {
    flood(1.5);
    NPCBase& npc = stand(0.0f, 0.0f);
    run(4.9);
    EXPECT_TRUE(npc.in_water());
    EXPECT_TRUE(npc.is_in_state("Idle"));
    // The state does not run in water: the body does not wander off.
    EXPECT_NEAR(npc.global_position().x, 0.0f, 1e-4);
    run(0.2);
    EXPECT_TRUE(npc.is_in_state("Dead"));
}

}  // namespace
}  // namespace game
