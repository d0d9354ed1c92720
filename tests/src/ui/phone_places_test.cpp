#include "src/ui/phone_places.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/keys.h"
#include "engine/map/map_coords.h"
#include "src/home/contracts/home_service.h"
#include "src/missions/contracts/mission_service.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/gps_places.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_home.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

namespace in = engine::input;
using engine::input::InputEvent;

// Records what the screen asks of the guide. The counter goes up for stop() as well as
// set_destination(), so a count of 0 proves that neither was called. stop() leaves the last
// destination in place, so is_active() is what tells whether guidance is running.
class GuideStandIn : public GpsGuideControl {
public:
    void set_destination(const GpsDestination& dest) override {
        chosen = dest;
        active = true;
        ++calls;
    }
    void stop() override {
        active = false;
        ++calls;
    }
    [[nodiscard]] bool is_active() const override { return active; }
    [[nodiscard]] const GpsDestination& destination() const override { return chosen; }

    GpsDestination chosen;
    bool active = false;
    int calls = 0;
};

// Offers two fixed mission places at easy distances from a player at the origin: 1500 m along z
// shows as "1,5 km" and 300 m along x as "300 m". The running mission's title supplies the
// "Livraison" part of the detail rows. The constructor joins the group, and no test hands the node
// to the screen.
class TwoTargets : public engine::Node, public MissionService {
public:
    TwoTargets() : engine::Node("Missions") { add_to_group(GROUP); }
    [[nodiscard]] std::vector<MissionTargetPlace> known_places() const override {
        return {{"Quai", {0.0, -1500.0}}, {"Pont", {300.0, 0.0}}};
    }
    [[nodiscard]] std::optional<RunningMission> running() const override { return RunningMission{"m1", "Livraison"}; }
    [[nodiscard]] std::optional<MissionPlace> place(std::string_view) const override { return std::nullopt; }
    bool try_talk(glm::dvec2) override { return false; }
};

// A home whose ownership can be switched during a test. It answers 1 for the "possede" count while
// owned is true and 0 for other keys, and it knows a position for "porte" alone, 40 m from the
// origin.
class Studio : public engine::Node, public HomeService {
public:
    Studio() : engine::Node("Studio") { add_to_group(GROUP); }
    [[nodiscard]] double count(std::string_view key, std::string_view) const override { return key == "possede" && owned ? 1 : 0; }
    [[nodiscard]] std::optional<glm::dvec3> place(std::string_view which) const override {
        if (which == "porte") return glm::dvec3(0.0, 0.0, 40.0);
        return std::nullopt;
    }
    [[nodiscard]] std::string shop_name() const override { return ""; }
    [[nodiscard]] bool inside() const override { return false; }
    bool owned = true;
};

TEST(PhoneAppTest, DistancesAreInTensOfMetresThenKilometresFrom995) {
    struct Case {
        double m;
        const char* text;
    };
    // The unit is picked on the rounded value: 994 / 10 = 99.4 gives 99 tens, "990 m", while 995
    // would round up to 1000 and so becomes "1,0 km". 1250 m is exactly 1.25 km and must round up
    // to 1,3, which a plain one-decimal printf would not do on platforms that round halves to
    // even. A negative distance is held at 0.
    const std::vector<Case> cases = {{-5, "0 m"}, {0, "0 m"}, {994, "990 m"}, {995, "1,0 km"}, {1250, "1,3 km"}};
    for (const Case& c : cases) EXPECT_EQ(PhoneApp::format_distance(c.m), c.text) << c.m;
}

// Holds the tree and raw pointers to nodes that the tree owns. A test that frees one of them
// through queue_free() must not use its pointer after the next frame.
class PhonePlacesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        // The terrain reference is static and shared by the whole program. It is cleared before
        // being set, and again in TearDown, so that neither an earlier test nor a later one sees
        // this position.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
        // The file is written before PhonePlaces exists, so the screen can find it whenever it
        // loads. The first entry points at a place nobody provides; the second depends on a home
        // service, which is absent until a test adds Studio.
        write(GpsPlaces::DATA_PATH, R"({"lieux": [{"id": "nulle_part", "nom": "Nulle part", "lieu": "tp:inconnu"},
            {"id": "maison", "nom": "Mon logement", "logement": true}]})");
        hud = tree.root()->emplace_child<engine::Node>("HUD");
        places = hud->emplace_child<PhonePlaces>();
        home = hud->emplace_child<PhoneHome>();
        app = hud->emplace_child<PhoneApp>();
        player = tree.root()->emplace_child<PlayerStandIn>();
        // The guide is a fixture member and not a node, so the tree does not own it and the tests
        // can read its fields directly.
        places->guide = &guide;
    }
    void TearDown() override {
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }
    // Steps the whole tree n times, so the simulated time that passes is n * dt seconds.
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) tree.iteration(dt);
    }
    [[nodiscard]] std::vector<std::string> texts() {
        std::vector<std::string> out;
        // Flattens a row to "kind:text", with a star after the kind when the row is the chosen
        // one, as in "item*:Mission : Quai". One vector comparison then covers order, kind,
        // selection and wording together.
        for (const PhoneListRow& r : places->content()) out.push_back(r.kind + (r.chosen ? "*" : "") + ":" + r.text);
        return out;
    }

    engine::SceneTree tree;
    engine::Node* hud = nullptr;
    PhonePlaces* places = nullptr;
    PhoneHome* home = nullptr;
    PhoneApp* app = nullptr;
    PlayerStandIn* player = nullptr;
    GuideStandIn guide;
};

TEST_F(PhonePlacesTest, TheRowsListTheHomeThenTheMissionsPlacesWithTheirDistances) {
    tree.root()->emplace_child<TwoTargets>();
    // An entry that does not resolve is left out; without a home its row is too.
    EXPECT_EQ(texts(), (std::vector<std::string>{"title:Lieux", "section:DESTINATIONS", "item*:Mission : Quai",
                                                 "muted:Livraison · 1,5 km", "item:Mission : Pont", "muted:Livraison · 300 m"}));
    auto* studio = tree.root()->emplace_child<Studio>();
    // An ASSERT, because the next line indexes the list. No frame runs between adding the home and
    // this call, nor after owned changes below, so the list has to follow the services at the
    // moment it is asked for.
    ASSERT_EQ(places->destinations().size(), 3u);
    EXPECT_EQ(places->destinations()[0].nom, "Mon logement");
    studio->owned = false;
    EXPECT_EQ(places->destinations().size(), 2u);
    // No player: the rows keep their details but say no distance.
    player->queue_free();
    // queue_free() defers the removal, so one frame must pass before the rows are read without a
    // player.
    frames(1, 0.1);
    // Index 3 is the detail row of the first mission: title, section, item, then detail. The home
    // is no longer owned, so it adds no row in front and the index still holds.
    EXPECT_EQ(texts()[3], "muted:Livraison");
}

TEST_F(PhonePlacesTest, ChoosingADestinationGuidesThereAndTheStopRowComesFirst) {
    tree.root()->emplace_child<TwoTargets>();
    places->open();
    // Without guidance the selection counts destinations alone, titles and detail rows excluded: 0
    // is Quai and 1 is Pont.
    places->selected = 1;
    places->activate();
    EXPECT_EQ(guide.chosen.nom, "Mission : Pont");
    // Starting guidance inserts the stop row as the first selectable item and moves the selection
    // onto it. The guided destination stays in the list, marked with an arrow, and the notice is
    // the last row.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "title:Lieux", "section:GUIDAGE EN COURS", "muted:Vers Mission : Pont · 300 m",
                           "item*:Arrêter le guidage", "section:DESTINATIONS", "item:Mission : Quai",
                           "muted:Livraison · 1,5 km", "item:▶ Mission : Pont", "muted:Livraison · 300 m",
                           "notice:Itinéraire posé sur la minicarte : Mission : Pont."}));
    EXPECT_EQ(places->home_badge(), "GPS");
    EXPECT_FALSE(places->home_active());
    // What the panel shows is the same list.
    ASSERT_NE(places->_list(), nullptr);
    EXPECT_EQ(places->panel()->shown_rows().back().text, "Itinéraire posé sur la minicarte : Mission : Pont.");

    // Works without touching selected, because the first activation left the selection on the stop
    // row.
    places->activate();  // on "Arrêter le guidage"
    EXPECT_FALSE(guide.active);
    EXPECT_EQ(places->notice, "Guidage arrêté.");
    EXPECT_EQ(places->home_badge(), "");
    // The guidance section is gone, so the destinations section is back right after the title.
    EXPECT_EQ(texts()[1], "section:DESTINATIONS");
}

TEST_F(PhonePlacesTest, WithoutAnyPlaceTheListSaysSoAndEnterDoesNothing) {
    places->open();
    // With neither missions nor home in the tree, both entries of the data file drop out and a
    // single muted line takes their place.
    EXPECT_EQ(texts(), (std::vector<std::string>{"title:Lieux", "section:DESTINATIONS", "muted:Aucun lieu pour l'instant."}));
    // Enter and Down still report the event as handled on an empty list, so they do not fall
    // through to whatever else listens for keys. Down also has to cope with wrapping over zero
    // items.
    EXPECT_TRUE(places->handle_input(InputEvent::key(in::KEY_ENTER, in::SCANCODE_ENTER, true)));
    EXPECT_TRUE(places->handle_input(InputEvent::key(in::KEY_DOWN, in::SCANCODE_DOWN, true)));
    EXPECT_EQ(guide.calls, 0);
    EXPECT_EQ(places->notice, "");
}

TEST_F(PhonePlacesTest, KeysWrapBothWaysAndBackspaceGoesBackToTheHomeScreen) {
    tree.root()->emplace_child<TwoTargets>();
    places->open();
    const InputEvent up = InputEvent::key(in::KEY_UP, in::SCANCODE_UP, true);
    const InputEvent down = InputEvent::key(in::KEY_DOWN, in::SCANCODE_DOWN, true);
    // Up from index 0 wraps to the last of the two items, and Down from there wraps back to 0.
    EXPECT_TRUE(places->handle_input(up));
    EXPECT_EQ(places->selected, 1u);
    EXPECT_TRUE(places->handle_input(down));
    EXPECT_EQ(places->selected, 0u);
    // A copy of the same key press flagged as auto-repeat. It is refused and the selection stays
    // put, so holding the key does not run through the list.
    InputEvent echo = down;
    echo.echo = true;
    EXPECT_FALSE(places->handle_input(echo));
    EXPECT_EQ(places->selected, 0u);
    // Left and Right belong to no command here.
    EXPECT_FALSE(places->handle_input(InputEvent::key(in::KEY_LEFT, in::SCANCODE_LEFT, true)));
    EXPECT_FALSE(places->handle_input(InputEvent::key(in::KEY_RIGHT, in::SCANCODE_RIGHT, true)));
    EXPECT_TRUE(places->is_open);
    EXPECT_TRUE(places->handle_input(InputEvent::key(in::KEY_BACKSPACE, in::SCANCODE_BACKSPACE, true)));
    EXPECT_FALSE(places->is_open);
    EXPECT_TRUE(home->is_open);
    // Without a home screen Backspace only closes.
    home->close();
    home->queue_free();
    // The queued removal needs a frame; until then the home screen would still be there for back()
    // to open.
    frames(1, 0.1);
    places->open();
    places->back();
    EXPECT_FALSE(places->is_open);
}

TEST_F(PhonePlacesTest, TheOpenListFollowsThePlayerEvery500MsAndHidesWhilePaused) {
    tree.root()->emplace_child<TwoTargets>();
    places->open();
    // The baseline is taken after open(), so the build made by opening does not count.
    const int built = places->panel()->rebuilds();
    frames(6, 0.1);  // a refresh at 0.5 s, nothing moved: the labels stay
    EXPECT_EQ(places->panel()->rebuilds(), built);
    // Quai lies at z = -1500, so from z = -700 the remaining distance is 800 m.
    player->set_position({0.0f, 0.0f, -700.0f});
    // These frames bring the clock to about 0.9 s, short of the next refresh. The count must not
    // move although the player has, which shows that the panel does not follow on every frame.
    frames(3, 0.1);  // the next refresh is at 1 s
    EXPECT_EQ(places->panel()->rebuilds(), built);
    // About 1.1 s now, past the second refresh. Both distances changed, yet the panel is rebuilt
    // once.
    frames(2, 0.1);
    EXPECT_EQ(places->panel()->rebuilds(), built + 1);
    EXPECT_EQ(places->panel()->shown_rows()[3].text, "Livraison · 800 m");
    // Pausing hides the list and makes it refuse keys, but does not close it: it shows again after
    // the pause with no new open().
    tree.set_pause(true);
    frames(1, 0.1);
    EXPECT_FALSE(places->is_visible());
    EXPECT_FALSE(places->handle_input(InputEvent::key(in::KEY_DOWN, in::SCANCODE_DOWN, true)));
    tree.set_pause(false);
    frames(1, 0.1);
    EXPECT_TRUE(places->is_visible());
    places->close();
    EXPECT_FALSE(places->panel()->is_visible());
}

}  // namespace
}  // namespace game
