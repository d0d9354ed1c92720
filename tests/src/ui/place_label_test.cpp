/*
 * Checks the label that names a nearby place, first its static rules for command-line switches and
 * panel geometry, then the live node. The live tests place a player on flat ground, run enough
 * frames for a periodic refresh and read the label's visibility and text. Places are given in
 * lon/lat, so the terrain's conversion must be ready before they are built.
 */
#include "src/ui/place_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/ground_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using engine::io::Json;

TEST(PlaceLabel, NoSignsOrAMinimapForcedOffMeansNoLabel) {
    struct Case {
        std::vector<std::string> args;
        bool enabled;
    };
    // A capture turns the label off unless --minimap asks for it, but --minimap does not outweigh
    // --sans-enseignes. The last case starts like a disabling switch and must not be taken for
    // one.
    for (const Case& c : {Case{{}, true}, Case{{"--no-minimap"}, false}, Case{{"--sans-enseignes"}, false},
                          Case{{"--capture=bouffay"}, false}, Case{{"--capture=bouffay", "--minimap"}, true},
                          Case{{"--minimap", "--sans-enseignes"}, false}, Case{{"--sans-ombres-contact"}, true}}) {
        EXPECT_EQ(PlaceLabel::enabled(c.args), c.enabled) << (c.args.empty() ? "" : c.args.front());
    }
}

TEST(PlaceLabel, ThePanelHangsCentredFiftyFourPixelsDownAndScalesWithTheScreenHeight) {
    struct Case {
        glm::vec2 screen;
        engine::ui::Rect rect;
    };
    // At 1080 lines the 200 x 20 text gains 28 x 10 of margin, and x = (1920 - 228) / 2 = 846. At
    // 720 the factor is 2/3: the drop becomes 36 and the margins 18.667 and 6.667, while the text
    // size is taken as given. Centring gives 530.667, which is rounded to 531.
    for (const Case& c : {Case{{1920, 1080}, {846, 54, 228, 30}}, Case{{1280, 720}, {531, 36, 218.667f, 26.667f}}}) {
        const engine::ui::Rect r = PlaceLabel::panel_rect(c.screen, {200, 20});
        EXPECT_NEAR(r.x, c.rect.x, 1e-3) << c.screen.y;
        EXPECT_NEAR(r.y, c.rect.y, 1e-3) << c.screen.y;
        EXPECT_NEAR(r.width, c.rect.width, 1e-3) << c.screen.y;
        EXPECT_NEAR(r.height, c.rect.height, 1e-3) << c.screen.y;
    }
}

// Two town halls 10 m apart on the x axis and a church between them, a player standing in.
class PlaceLabelTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        // Loaded before the places are made, because place() converts through TerrainManager. The
        // height of 8 matches the y that stand_at() uses.
        load_flat_terrain(8.0);
        tree_ = std::make_unique<engine::SceneTree>();
        label_ = tree_->root()->emplace_child<PlaceLabel>();
        player_ = tree_->root()->emplace_child<PlayerStandIn>();
        // The church is closer than either town hall at x = 4, yet no test expects its name: its
        // type keeps it out.
        label_->use_places(Json::array({place("a", 0, 0, "mairie"), place("b", 10, 0, "mairie"), place("eglise", 4.5, 0, "culte")}));
    }
    void TearDown() override {
        // The nodes go first, while the terrain they were built on is still loaded.
        tree_.reset();
        GroundFixture::TearDown();
    }
    static Json place(const std::string& id, double x, double z, const char* type) {
        // Goes from world metres back to lon/lat, so tests can think in metres while the label
        // receives coordinates in its own format.
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return {{"id", id}, {"type", type}, {"nom", "Lieu " + id}, {"lon", g.x}, {"lat", g.y}};
    }
    // Runs frames of 1/60 s for `seconds`.
    void run(double seconds) {
        // The 1e-9 slack keeps rounding in the summed time from adding one frame too many.
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) tree_->iteration(1.0 / 60.0);
    }
    void stand_at(double x) { player_->set_global_position({static_cast<float>(x), 8.0f, 0.0f}); }

    std::unique_ptr<engine::SceneTree> tree_;
    PlaceLabel* label_ = nullptr;
    PlayerStandIn* player_ = nullptr;
};

TEST_F(PlaceLabelTest, TheNearerPlaceIsNamedAndNothingFromTwelveMetresOn) {
    ASSERT_TRUE(label_->is_enabled());
    EXPECT_FALSE(label_->is_visible());  // hidden until a place is near
    struct Case {
        double x;
        const char* shown;  // "" for hidden
    };
    // The town halls stand at 0 and 10, so x = 4 is nearer a and x = 6 nearer b. The limit is
    // exclusive: 21.9 is 11.9 m from b and shows it, 22.0 is exactly 12 m away and shows nothing.
    // The negative values check the same edge on the other side.
    for (const Case& c : {Case{4.0, "Lieu a"}, Case{6.0, "Lieu b"}, Case{21.9, "Lieu b"}, Case{22.0, ""}, Case{-11.9, "Lieu a"},
                          Case{-12.0, ""}}) {
        stand_at(c.x);
        // The extra 0.02 s is more than one frame of 1/60 s, so a refresh falls within the run
        // after the player has moved.
        run(PlaceLabel::PERIOD + 0.02);
        EXPECT_EQ(label_->is_visible(), *c.shown != '\0') << c.x;
        if (*c.shown) {
            EXPECT_EQ(label_->text(), c.shown) << c.x;
        }
    }
}

TEST_F(PlaceLabelTest, PausingHidesTheLabelWithinAQuarterSecondAndResumingShowsItAgain) {
    stand_at(1.0);
    run(0.3);
    ASSERT_TRUE(label_->is_visible());
    tree_->set_pause(true);
    // The label has to keep refreshing during the pause, otherwise it could not hide itself here.
    run(PlaceLabel::PERIOD);
    EXPECT_FALSE(label_->is_visible());
    tree_->set_pause(false);
    run(PlaceLabel::PERIOD);
    EXPECT_TRUE(label_->is_visible());
    EXPECT_EQ(label_->text(), "Lieu a");
    // Without a player nothing is named.
    player_->queue_free();
    run(PlaceLabel::PERIOD);
    EXPECT_FALSE(label_->is_visible());
}

}  // namespace
}  // namespace game
