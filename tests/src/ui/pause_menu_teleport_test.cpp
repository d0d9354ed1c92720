/*
 * Teleports a player through the pause menu in a small flat world and follows the landing tick by
 * tick. A teleport closes the menu, tells the listening groups about the jump, puts the player at
 * the destination's height and holds the body there until the ground is ready or a time limit
 * passes. Destinations are given as longitude and latitude, so the fixture sets the static terrain
 * reference before it converts any point. The later tests cover the confirmation on the places
 * page, the home card and the black cover drawn over the landing.
 */
#include "src/ui/pause_menu.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "src/profiles/contracts/save_section.h"
#include "src/missions/contracts/mission_service.h"
#include "src/world/teleport_locations_data.h"
#include "src/systems/contracts/map_node.h"
#include "src/ui/contracts/pause_menu_calls.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/jump_landing.h"
#include "src/ui/teleport_fade.h"
#include "tests/support/log_lines.h"
#include "tests/src/player/player_fixture.h"
#include "tests/support/flat_surface.h"

namespace game {
namespace {

// Joins the group it is named after, since the menu reaches its jump listeners by group. The
// counter tells whether a teleport really happened or was only asked for.
class JumpCounter : public engine::Node, public WorldJumpListener {
public:
    explicit JumpCounter(const char* group) : Node(group) { add_to_group(group); }
    void on_world_jump() override { ++jumps; }
    int jumps = 0;
};

// Stands for a mission in progress as long as the title is not empty; its other answers are empty,
// so nothing but running() can influence the menu.
class RunningMission_ : public engine::Node, public MissionService {
public:
    RunningMission_() : Node("Missions") { add_to_group(MissionService::GROUP); }
    [[nodiscard]] std::optional<RunningMission> running() const override {
        return title.empty() ? std::nullopt : std::optional<RunningMission>(RunningMission{"m", title});
    }
    [[nodiscard]] std::vector<MissionTargetPlace> known_places() const override { return {}; }
    [[nodiscard]] std::optional<MissionPlace> place(std::string_view) const override { return std::nullopt; }
    bool try_talk(glm::dvec2) override { return false; }
    // The confirmation text quotes this title, so the expected warning below has to change with
    // it.
    std::string title = "Le colis";
};

// Owns the surface and the world; the menu belongs to the world's tree, and menu_ is a plain
// pointer that is no longer valid once world_ is reset.
class TeleportTest : public ::testing::Test {
protected:
    void SetUp() override {
        TerrainManager::clear();
        // Has to come before any conversion between world and GPS coordinates, which destination()
        // does for each point.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
        surface_ = std::make_unique<test_support::FlatSurfaceTiles>();
        world_ = std::make_unique<test_support::PlayerWorld>();
        menu_ = world_->tree().root()->emplace_child<PauseMenu>();
        world_->spawn();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the world goes before the surface it was built after, and the
        // static terrain state is cleared last so that the next test starts without it.
        world_.reset();
        surface_.reset();
        TerrainManager::clear();
    }
    // Builds the JSON a place row would hold from a point in world metres, x in the first
    // component and z in the second. The face keys are added only when a point is given, so a
    // destination without a direction lacks them altogether.
    [[nodiscard]] static engine::io::Json destination(glm::dvec2 xz, std::optional<glm::dvec2> face, double height) {
        const glm::dvec2 g = TerrainManager::world_to_gps(xz);
        engine::io::Json d{{"id", "essai"}, {"name", "Essai"}, {"lon", g.x}, {"lat", g.y}, {"height", height}};
        if (face) {
            const glm::dvec2 f = TerrainManager::world_to_gps(*face);
            d["face_lon"] = f.x;
            d["face_lat"] = f.y;
        }
        return d;
    }

    std::unique_ptr<test_support::FlatSurfaceTiles> surface_;
    std::unique_ptr<test_support::PlayerWorld> world_;
    PauseMenu* menu_ = nullptr;
};

TEST_F(TeleportTest, ThePlayerIsHeldAboveTheDestinationFacingItsPointUntilTheGroundIsSolidThenLands) {
    auto* rides = world_->tree().root()->emplace_child<JumpCounter>("rides");
    auto* missions = world_->tree().root()->emplace_child<JumpCounter>("missions");
    auto* home = world_->tree().root()->emplace_child<JumpCounter>("logement");
    menu_->open("jeu");
    menu_->teleport_to(destination({15.0, -8.0}, glm::dvec2(15.0, 2.0), 1.2));
    EXPECT_FALSE(menu_->is_open());
    // Three counters with one jump each; the teleport tells the groups at once, before any tick
    // has run.
    EXPECT_EQ(rides->jumps + missions->jumps + home->jumps, 3);
    EXPECT_TRUE(menu_->landing());
    const glm::vec3 held = world_->player().global_position();
    EXPECT_NEAR(held.x, 15.0f, 1e-3f);
    EXPECT_NEAR(held.z, -8.0f, 1e-3f);
    EXPECT_NEAR(held.y, 1.2f, 1e-3f);
    // The face point lies south (+z): the body's forward turns there.
    EXPECT_GT(world_->player().forward().z, 0.99f);
    // Two ticks more than the hold needs, so the check does not depend on which tick counts as the
    // first.
    world_->ticks(PauseMenu::READY_TICKS + 2);
    EXPECT_FALSE(menu_->landing());
    // At 60 ticks a second this leaves 1.5 s for the fall from 1.2 m, which takes about half a
    // second.
    world_->ticks(90);
    EXPECT_NEAR(world_->player().global_position().y, 0.0f, 0.05f);
    EXPECT_TRUE(world_->player().is_on_floor());
}

TEST_F(TeleportTest, AMapThatNeverBuildsTheTileEndsTheHoldAfterThirtySecondsWithAWarning) {
    test_support::LogLines log;
    // A map that never gets its tiles: the ground under the point is never ready.
    auto* map = world_->tree().root()->add(std::make_unique<engine::map::MapStreamer>());
    // Registered under the name the menu looks for; without this the landing would count as having
    // no map and end after a few ticks.
    map->register_as(MapNode::NAME);
    menu_->teleport_to(destination({120.0, 0.0}, std::nullopt, 2.0));
    // Turns the limit into ticks at 60 a second. Thirty seconds are 1800 ticks, so the body is
    // still held at 1790 and released by 1810, with ten ticks of margin on each side.
    world_->ticks(static_cast<int>(PauseMenu::LANDING_TIMEOUT_MS * 60 / 1000) - 10);
    EXPECT_TRUE(menu_->landing());
    EXPECT_NEAR(world_->player().global_position().y, 2.0f, 1e-3f);
    world_->ticks(20);
    EXPECT_FALSE(menu_->landing());
    // Tells a hold that ran out of time from one that ended on ready ground, since landing() is
    // false after both.
    EXPECT_FALSE(menu_->last_landing_ok());
    EXPECT_EQ(log.count("PauseMenu : sol pas prêt sous"), 1);
}

TEST_F(TeleportTest, ADestinationWithoutAPositionIsRefusedAndANewerHoldKeepsTheLanding) {
    test_support::LogLines log;
    world_->player().place_at({0.0, 0.05, 0.0}, 0.0);
    // Without a longitude and latitude the request ends in a warning: no hold begins and the
    // player stays where it was.
    menu_->teleport_to(engine::io::Json{{"name", "nulle part"}});
    EXPECT_FALSE(menu_->landing());
    EXPECT_NEAR(world_->player().global_position().x, 0.0f, 1e-3f);
    EXPECT_EQ(log.count("PauseMenu : destination de téléportation sans position"), 1);

    // Without a map a hold ends on its third ready tick (the first is the teleport's own); a
    // second one begun on the way makes the first stop without ending the landing.
    menu_->teleport_to(destination({10.0, 0.0}, std::nullopt, 1.0));
    world_->ticks(1);
    // This hold has its own first ready tick here and needs two more, whatever the earlier one had
    // already counted.
    menu_->teleport_to(destination({-10.0, 0.0}, std::nullopt, 1.0));
    world_->ticks(1);  // the first hold would have had its third tick here
    EXPECT_TRUE(menu_->landing());
    world_->ticks(1);
    EXPECT_FALSE(menu_->landing());
    EXPECT_TRUE(menu_->last_landing_ok());
    EXPECT_NEAR(world_->player().global_position().x, -10.0f, 0.2f);
}

TEST_F(TeleportTest, WhileAMissionRunsAPlaceCardWantsASecondClickOnTheSameCardWithinSixSeconds) {
    int64_t now = 500000;
    // The clock reads the local variable, so the test passes six seconds by adding to it instead
    // of waiting.
    menu_->set_clock([&now] { return now; });
    auto* rides = world_->tree().root()->emplace_child<JumpCounter>("rides");
    world_->tree().root()->emplace_child<RunningMission_>();
    menu_->open("lieux");
    PausePlacesPage& page = menu_->places_page();
    ASSERT_NE(page.card("gare"), nullptr);
    // Two different rows are all that matters here: bouffay holds the row "gare" and commerce the
    // row "chateau_ducs".
    const engine::io::Json bouffay = TeleportLocationsData::get_location("gare");
    const engine::io::Json commerce = TeleportLocationsData::get_location("chateau_ducs");
    const std::string warning = "« Le colis » est en cours : elle s'arrêtera. Choisis encore ce lieu pour y aller.";
    page.choose(bouffay);
    EXPECT_EQ(menu_->status(), warning);
    EXPECT_EQ(rides->jumps, 0);
    // Another card asks again, for itself; past six seconds the same card asks again too.
    now += 1000;
    page.choose(commerce);
    EXPECT_EQ(rides->jumps, 0);
    // The second card was asked for at 501000, and exactly CONFIRM_MS later is already too late.
    // That late click counts as a new first click and opens a new window.
    now += PausePlacesPage::CONFIRM_MS;
    page.choose(commerce);
    EXPECT_EQ(rides->jumps, 0);
    // One millisecond inside the new window, the last moment at which the second click is
    // accepted.
    now += PausePlacesPage::CONFIRM_MS - 1;
    page.choose(commerce);
    EXPECT_EQ(rides->jumps, 1);
    EXPECT_FALSE(menu_->is_open());
}

TEST_F(TeleportTest, TheHomeCardShowsOnlyWithAHomeAndATeleportCallsTheGroupsInOrder) {
    std::vector<std::string> order;
    // Writes its group's name to a list shared by the three nodes, which makes the order of the
    // calls visible. An empty object as home means that there is no home to go to.
    struct Listener : engine::Node, WorldJumpListener, HomeDestination {
        Listener(const char* group, std::vector<std::string>& log) : Node(group), group_(group), log_(log) { add_to_group(group); }
        void on_world_jump() override { log_.push_back(group_); }
        [[nodiscard]] engine::io::Json teleport_location() const override { return home; }
        std::string group_;
        std::vector<std::string>& log_;
        engine::io::Json home = engine::io::Json::object();
    };
    // Added in the reverse of the order expected below, so the order of the nodes in the tree
    // cannot produce the right result by chance.
    auto* home = world_->tree().root()->emplace_child<Listener>("logement", order);
    world_->tree().root()->emplace_child<Listener>("missions", order);
    world_->tree().root()->emplace_child<Listener>("rides", order);
    menu_->open("lieux");
    EXPECT_FALSE(menu_->places_page().card("chez_moi")->is_visible());
    menu_->close();
    // Set while the menu is closed: the card's visibility is worked out again at the next opening.
    home->home = destination({5.0, 5.0}, std::nullopt, 1.0);
    menu_->open("lieux");
    EXPECT_TRUE(menu_->places_page().card("chez_moi")->is_visible());
    menu_->places_page().card("chez_moi")->press();
    EXPECT_EQ(order, (std::vector<std::string>{"rides", "missions", "logement"}));
    // No tick has run since the press, so the player is moved by the teleport call itself.
    EXPECT_NEAR(world_->player().global_position().x, 5.0f, 1e-3f);
    // The card's title is the nearest named destination, never the home's own name.
    EXPECT_EQ(JumpLanding::place(), PauseMenu::nearest_place({5.0, 0.0, 5.0}));
}

TEST(TeleportFade, CoverAlphaHoldsThenFadesInHalfASecond) {
    struct Case {
        bool landing;
        double since;
        int pending;
        double alpha;
    };
    // During the landing the cover is full whatever the time. After it the black lasts 0.2 s, so
    // 0.45 s is 0.25 s into a fade of 0.5 s and gives 0.5. With work pending the black lasts until
    // 2.5 s, so 2.75 s gives 0.5, and at 3.0 s the cover is gone even with one item left.
    const Case cases[] = {
        {true, 5.0, 0, 1.0},  {false, 0.0, 0, 1.0},  {false, 0.2, 0, 1.0}, {false, 0.45, 0, 0.5},
        {false, 0.7, 0, 0.0}, {false, 2.0, 0, 0.0},  {false, 0.7, 3, 1.0}, {false, 2.5, 3, 1.0},
        {false, 2.75, 3, 0.5}, {false, 3.0, 1, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(TeleportFade::cover_alpha(c.landing, c.since, c.pending), c.alpha, 1e-9)
            << c.landing << " " << c.since << " " << c.pending;
    }
}

TEST_F(TeleportTest, TheCoverIsBlackDuringTheHoldThenClearsWithoutACardOverBuiltGround) {
    menu_->teleport_to(destination({15.0, -8.0}, std::nullopt, 1.2));
    TeleportFade& fade = menu_->fade();
    // The cover follows the landing when a frame is processed, so one frame runs before it is
    // read.
    world_->tree().iteration(1.0 / 60.0);
    EXPECT_TRUE(fade.covering());
    EXPECT_DOUBLE_EQ(fade.alpha(), 1.0);
    EXPECT_EQ(fade.card(), nullptr);  // no map: nothing to build, no card
    world_->ticks(PauseMenu::READY_TICKS + 1);
    EXPECT_FALSE(menu_->landing());
    // 0.2 s of black, then half a second of fading.
    int frames = 0;
    // The limit of 600 frames is ten seconds; a cover that never clears fails the check below
    // instead of hanging the test.
    while (fade.covering() && frames < 600) {
        world_->tree().iteration(1.0 / 60.0);
        ++frames;
    }
    EXPECT_FALSE(fade.covering());
    // 0.7 s is 42 frames. The tolerance of 0.1 s, six frames, absorbs the ticks that passed
    // between the end of the hold and the first counted frame.
    EXPECT_NEAR(frames / 60.0, TeleportFade::HOLD_MIN_S + TeleportFade::FADE_S, 0.1);
}

}  // namespace
}  // namespace game
