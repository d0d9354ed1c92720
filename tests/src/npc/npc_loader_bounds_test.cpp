// The pedestrian loaders against damaged files: numbers out of range are refused before any
// cast, squares past the play zone or larger than the caps are skipped with a warning naming the
// file and the square, and a long lane is filed along its path, not over its bounding box.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/jobs/main_thread.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/npc_population.h"
#include "src/npc/plaza_walks.h"
#include "src/npc/sidewalk_network.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/nantes_reference.h"
#include "tests/support/reproducers.h"

namespace game {
namespace {

class LoaderBoundsTest : public DataFolderTest {
protected:
    void TearDown() override {
        NpcPopulation::clear();
        PlazaWalks::clear();
        SidewalkNetwork::clear();
        NpcKeepClear::clear();
        DataFolderTest::TearDown();
    }
    [[nodiscard]] int warned(std::string_view part) const {
        int n = 0;
        for (const std::string& l : logged) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    const test_support::NantesReference nantes;
};

TEST_F(LoaderBoundsTest, NpcPopulationRefusesAHugeFactorAndATinyCell) {
    write(NpcPopulation::FILE, test_support::reproducer("support/reproducers/loaders/population_hour_factor.json"));
    write(NpcPopulation::AFFLUENCE_FILE, test_support::reproducer("support/reproducers/loaders/affluence_tiny_cell.json"));
    write(NpcPopulation::SHOPS_FILE, "[]");
    NpcPopulation::clear();
    for (const double hour : {0.0, 12.0, 23.5}) {
        const int n = NpcPopulation::target_count(1.0, hour, true, 80);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 80);
    }
    EXPECT_EQ(NpcPopulation::hour_factor(12.0), 1.0) << "both hour points refused: the flat default";
    EXPECT_EQ(NpcPopulation::affluence_gps(-1.5536, 47.2131), 0.0);
    EXPECT_GE(warned("npc/population.json : clé « heures » ignorée"), 1);
    EXPECT_EQ(warned("npc/population.json : clé « pluie/densite » ignorée"), 1);
    EXPECT_EQ(warned("npc/affluence.json : clé « cell » ignorée"), 1);
}

TEST_F(LoaderBoundsTest, PlazaWalksSkipsTheContinentAndTheTooLargeSquare) {
    write(PlazaWalks::FILE, test_support::reproducer("support/reproducers/loaders/places_continent.json"));
    PlazaWalks::clear();
    ASSERT_EQ(PlazaWalks::plazas().size(), 1U) << "the square of the old town is kept";
    EXPECT_EQ(warned("PlazaWalks : place 0 (continent) ignorée (point hors de la zone de jeu) dans npc/places.json"), 1);
    EXPECT_EQ(warned("PlazaWalks : place 1 (anneau) ignorée (plus grande que 10 ha) dans npc/places.json"), 1);
    PlazaSquare huge = PlazaWalks::plazas().front();
    huge.area = 1e30;  // a square given by hand: the loop count is clamped before the cast
    EXPECT_LE(PlazaWalks::loops_for(huge).size(), static_cast<size_t>(PlazaWalks::MAX_LOOPS));
}

TEST_F(LoaderBoundsTest, ALongLaneIsFiledAlongItsPathAndFarPointsAreNot) {
    // A 28 km diagonal once filled its 2500 × 2500 cells' bounding box.
    const std::vector<glm::vec3> diagonal = {{-10000.0f, 0.0f, -10000.0f}, {10000.0f, 0.0f, 10000.0f}};
    NpcKeepClear::set_lane(1, diagonal);
    EXPECT_TRUE(NpcKeepClear::on_lane({100.0f, 100.5f}, 1.0f));
    EXPECT_FALSE(NpcKeepClear::on_lane({100.0f, -100.0f}, 1.0f));
    const std::vector<glm::vec3> far = {{1e30f, 0.0f, 0.0f}, {1e30f, 0.0f, 5.0f}};
    NpcKeepClear::set_lane(2, far);
    EXPECT_EQ(NpcKeepClear::lane_count(), 1);

    engine::jobs::claim_main_thread_if_unset();
    // A 1,600 km ring, once filed sample by sample with a search per cell.
    std::vector<glm::vec3> ring;
    for (int k = 0; k <= 64; ++k) {
        const float a = static_cast<float>(k) / 64.0f * 6.2831853f;
        ring.emplace_back(40000.0f * std::cos(a), 0.0f, 40000.0f * std::sin(a));
    }
    SidewalkNetwork::register_lines(5, {ring});
    EXPECT_NE(SidewalkNetwork::nearest({40000.0f, 0.0f, 0.0f}, 5.0f).line, nullptr) << "the ring is filed where it runs";
}

}  // namespace
}  // namespace game
