#include "src/ui/phone_places.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_home.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

class GuideStandIn : public GpsGuideControl {
public:
    void set_destination(const GpsDestination& dest) override {
        chosen = dest;
        active = true;
    }
    void stop() override { active = false; }
    [[nodiscard]] bool is_active() const override { return active; }

    GpsDestination chosen;
    bool active = false;
};

class OneMission : public engine::Node, public MissionService {
public:
    OneMission() : engine::Node("Missions") { add_to_group(GROUP); }
    [[nodiscard]] std::vector<MissionTargetPlace> known_places() const override { return {{"Quai", {0.0, -1500.0}}}; }
    [[nodiscard]] std::optional<RunningMission> running() const override { return RunningMission{"m1", "Livraison"}; }
    [[nodiscard]] std::optional<MissionPlace> place(std::string_view) const override { return std::nullopt; }
    bool try_talk(glm::dvec2) override { return false; }
};

TEST(PhoneAppTest, DistancesAreInTensOfMetresThenKilometresFrom995) {
    struct Case {
        double m;
        const char* text;
    };
    const std::vector<Case> cases = {{-5, "0 m"}, {0, "0 m"}, {994, "990 m"}, {995, "1,0 km"}, {1250, "1,3 km"}};
    for (const Case& c : cases) EXPECT_EQ(PhoneApp::format_distance(c.m), c.text) << c.m;
}

class PhonePlacesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
        write(GpsPlaces::DATA_PATH, R"({"lieux": [{"id": "gare", "nom": "Gare de Nantes", "detail": "Gare SNCF", "lieu": "tp:gare"},
            {"id": "maison", "nom": "Mon logement", "logement": true}]})");
        hud = tree.root()->emplace_child<engine::Node>("HUD");
        places = hud->emplace_child<PhonePlaces>();
        home = hud->emplace_child<PhoneHome>();
        app = hud->emplace_child<PhoneApp>();
        player = tree.root()->emplace_child<PlayerStandIn>();
    }
    void TearDown() override {
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }

    engine::SceneTree tree;
    engine::Node* hud = nullptr;
    PhonePlaces* places = nullptr;
    PhoneHome* home = nullptr;
    PhoneApp* app = nullptr;
    PlayerStandIn* player = nullptr;
};

TEST_F(PhonePlacesTest, TheHomeOpensThePlacesWhoseRowsGuideAndStop) {
    tree.root()->emplace_child<OneMission>();
    home->open();
    ASSERT_EQ(home->shown.size(), 1u);
    EXPECT_EQ(home->shown[0].id, "lieux");
    EXPECT_EQ(home->shown[0].badge, "");
    ASSERT_TRUE(home->activate());
    ASSERT_TRUE(places->is_open());

    // No home yet: the station, then the mission's target 1.5 km north of the player.
    ASSERT_EQ(places->rows().size(), 2u);
    EXPECT_EQ(places->rows()[0].title, "Gare de Nantes");
    EXPECT_EQ(places->rows()[1].title, "Mission : Quai");
    EXPECT_EQ(places->rows()[1].detail, "Livraison");
    EXPECT_EQ(places->rows()[1].distance, "1,5 km");

    // Without a guide nothing is guided.
    places->guide = nullptr;
    places->activate();
    EXPECT_EQ(app->notice(), "");

    GuideStandIn guide;
    places->guide = &guide;
    places->selected = 1;
    places->activate();
    EXPECT_EQ(guide.chosen.id, "mission_0");
    EXPECT_EQ(app->notice(), "Itinéraire posé sur la minicarte : Mission : Quai.");
    // The guide runs: a stop row at the end, and the home's badge.
    ASSERT_EQ(places->items().size(), 3u);
    EXPECT_EQ(places->items()[2].kind, PhonePlaces::Item::Kind::stop);
    EXPECT_EQ(places->rows()[2].title, "Arrêter le guidage");
    home->open();
    EXPECT_EQ(home->shown[0].badge, "GPS");

    places->selected = 2;
    places->activate();
    EXPECT_FALSE(guide.active);
    EXPECT_EQ(app->notice(), "Guidage arrêté.");
    EXPECT_EQ(places->items().size(), 2u);
    EXPECT_EQ(places->selected, 1u);  // held within the rows
    // The notice goes after its two seconds.
    for (int i = 0; i < 19; ++i) tree.iteration(0.1);
    EXPECT_EQ(app->notice(), "Guidage arrêté.");
    for (int i = 0; i < 2; ++i) tree.iteration(0.1);
    EXPECT_EQ(app->notice(), "");
    places->close();
    EXPECT_FALSE(places->is_open());
}

}  // namespace
}  // namespace game
