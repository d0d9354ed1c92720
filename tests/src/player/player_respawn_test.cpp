#include "src/player/player_respawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/map/map_coords.h"
#include "player_fixture.h"
#include "src/home/contracts/home_respawn.h"
#include "src/profiles/content_policy.h"
#include "src/scenes/contracts/start_respawn.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/death_screen.h"
#include "src/ui/pause_menu.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/flat_surface.h"

namespace game {
namespace {

constexpr double LON0 = -1.558;
constexpr double LAT0 = 47.213;

// A home that always has the player back.
class FakeHome : public engine::Node, public HomeRespawn {
public:
    // Joining the group in the constructor means a test only has to add the node to the tree; no
    // separate registration step is needed.
    explicit FakeHome(engine::io::Json dest) : Node("Logement"), dest_(std::move(dest)) { add_to_group(GROUP); }
    [[nodiscard]] engine::io::Json respawn_location() const override { return dest_; }

private:
    engine::io::Json dest_;
};

// The main scene's way back to the start: (0, 2, 0).
class FakeStart : public engine::Node, public StartRespawn {
public:
    FakeStart() : Node("Main") {}
    void respawn_at_start() override {
        if (auto* p = tree()->first_in_group<Player>(Player::GROUP)) {
            // Leave the vehicle before being placed, so that the position set next applies to a
            // player on foot.
            if (p->is_driving()) p->exit_vehicle();
            p->place_at({0.0, 2.0, 0.0}, 0.0);
        }
        // Counted even when no player is in the tree, so the tests measure the requests rather
        // than their effect.
        ++calls;
    }
    int calls = 0;
};

// The raw node pointers are borrowed: the nodes belong to the tree inside world_ and are valid
// only from SetUp until world_ is reset.
class PlayerRespawnTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        // Set before any place() call, because world positions are converted to longitude and
        // latitude through this reference.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(LON0, LAT0));
        // Flat ground at height 0 under the world's floor, built and loaded.
        surface_ = std::make_unique<test_support::FlatSurfaceTiles>();
        PublicPlaces::clear();
        world_ = std::make_unique<test_support::PlayerWorld>();
        engine::Node* root = world_->tree().root();
        start_ = root->emplace_child<FakeStart>();
        world_->tree().set_current_scene(start_);
        // Built with no arguments, so a test that depends on the audience picks it with
        // set_kind().
        policy_ = root->emplace_child<ContentPolicy>(engine::os::UserArgs(std::vector<std::string>{}));
        menu_ = root->emplace_child<PauseMenu>();
        screen_ = root->emplace_child<DeathScreen>();
        respawn_ = root->emplace_child<PlayerRespawn>();
        world_->spawn({0.0f, 0.0f, 0.0f});
    }
    // Takes things down in the reverse order of SetUp: the nodes go first, while the places, the
    // surface and the terrain reference still exist. The static state is cleared here as well as
    // in SetUp so that nothing carries over to the next test.
    void TearDown() override {
        world_.reset();
        PublicPlaces::clear();
        surface_.reset();
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }

    // A place record at world (x, z) with its facade facing north (toward -z).
    static std::string place(const char* id, const char* type, const char* nom, double x, double z) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        // Nine decimals of a degree are about 0.1 mm of latitude, far below the 0.3 arrival
        // tolerance. The normal has ny = 1 because latitude grows northward, while world z
        // shrinks. The strings go into the JSON unescaped, so they must not contain quotes.
        return engine::format(R"({"id": "%s", "type": "%s", "nom": "%s", "lon": %.9f, "lat": %.9f, "nx": 0, "ny": 1})", id,
                              type, nom, g.x, g.y);
    }
    void registry(const std::vector<std::string>& places) {
        std::string list;
        for (const std::string& p : places) list += (list.empty() ? "" : ",") + p;
        write(PublicPlaces::FILE, R"({"lieux": [)" + list + "]}");
        // Called after each write so that the places in memory follow the file; an empty vector
        // gives an empty "lieux" list.
        PublicPlaces::reload();
    }

    // Runs `task` on the respawn node and ticks until it ends (at most `seconds`), recording
    // whether the death screen was ever shown.
    void run(engine::Task<void> task, double seconds = 20.0) {
        bool done = false;
        // The lambda captures nothing and takes the task and the flag as parameters. Parameters
        // live in the coroutine frame, whereas captures would die with the temporary lambda while
        // the coroutine is still suspended.
        respawn_->start([](engine::Task<void> t, bool& flag) -> engine::Task<void> {
            co_await t;
            flag = true;
        }(std::move(task), done));
        // Counts 60 ticks to a second, so the default limit of 20 s is 1200 ticks.
        for (int i = 0; i < static_cast<int>(seconds * 60.0) && !done; ++i) {
            world_->ticks(1);
            // Latched on each tick, since the screen is hidden again by the time the task ends.
            screen_seen_ = screen_seen_ || screen_->is_visible();
        }
        // A failed ASSERT returns from this helper only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(done);
    }

    [[nodiscard]] glm::vec3 feet() const { return world_->player().global_position(); }
    [[nodiscard]] int warnings_with(std::string_view text) const {
        int n = 0;
        // Adds one per matching line, however often the text occurs within it.
        for (const std::string& l : logged) n += l.find(text) != std::string::npos;
        return n;
    }

    std::unique_ptr<test_support::FlatSurfaceTiles> surface_;
    std::unique_ptr<test_support::PlayerWorld> world_;
    FakeStart* start_ = nullptr;
    ContentPolicy* policy_ = nullptr;
    PauseMenu* menu_ = nullptr;
    DeathScreen* screen_ = nullptr;
    PlayerRespawn* respawn_ = nullptr;
    bool screen_seen_ = false;
};

TEST_F(PlayerRespawnTest, ADeathShowsTheScreenThenStandsThePlayerAtTheNearestEntranceFacingOut) {
    // The farther place is listed first: 40 away against about 22.4 for (20, 10). Taking the first
    // entry instead of the nearest would fail here.
    registry({place("loin", "urgences", "Loin", -40.0, 0.0), place("u", "urgences", "Urgences Est", 20.0, 10.0)});
    policy_->set_kind("tout_public");
    std::vector<std::string> causes;
    std::vector<std::string> arrivals;
    respawn_->died.connect([&](const std::string& c) { causes.push_back(c); });
    respawn_->respawned.connect([&](const std::string& p) { arrivals.push_back(p); });

    // Started directly rather than through run(), because the checks below look at the state in
    // the middle of the transfer.
    respawn_->start(respawn_->player_died("noyade", "Tu t'es noyé…"));
    world_->ticks(60);
    EXPECT_TRUE(respawn_->busy());
    EXPECT_TRUE(screen_->is_visible());
    EXPECT_EQ(screen_->title(), "Hors jeu");
    EXPECT_EQ(screen_->message(), "Tu t'es noyé…");
    EXPECT_FLOAT_EQ(respawn_->overlay_alpha(), 0.0f);  // the screen alone for 2.5 s
    for (int i = 0; i < 1200 && respawn_->busy(); ++i) world_->ticks(1);

    ASSERT_FALSE(respawn_->busy());
    EXPECT_FALSE(screen_->is_visible());
    EXPECT_FLOAT_EQ(respawn_->overlay_alpha(), 0.0f);
    EXPECT_EQ(causes, std::vector<std::string>{"noyade"});
    EXPECT_EQ(arrivals, std::vector<std::string>{"Urgences Est"});
    EXPECT_EQ(respawn_->last().cause, "noyade");
    EXPECT_EQ(respawn_->last().place, "Urgences Est");
    EXPECT_EQ(respawn_->message_text(), "Réapparition : Urgences Est");
    EXPECT_TRUE(respawn_->message_shown());
    world_->ticks(60);
    EXPECT_LT(glm::length(glm::vec2(feet().x - 20.0f, feet().z - 10.0f)), 0.3f);
    EXPECT_NEAR(feet().y, 0.0f, 0.1f);
    EXPECT_TRUE(world_->player().is_on_floor());
    // Facing the street: the facade normal points north, toward -z.
    EXPECT_LT(world_->player().forward().z, -0.95f);
    // The closing message stays 4 s, then fades out in 0.6 s.
    world_->ticks(static_cast<int>((PlayerRespawn::MESSAGE_TIME + PlayerRespawn::MESSAGE_FADE) * 60.0) + 5);
    EXPECT_FALSE(respawn_->message_shown());
}

TEST_F(PlayerRespawnTest, TwoDeathsInOneFrameGiveOneTransferAndTheSecondCallerReturnsAtOnce) {
    registry({place("u", "urgences", "U", 10.0, 0.0)});
    int died = 0;
    respawn_->died.connect([&](const std::string&) { ++died; });
    respawn_->start(respawn_->player_died("test", "Essai de réapparition"));
    bool second_done = false;
    // The node and the flag are passed as parameters for the same lifetime reason as in run().
    respawn_->start([](PlayerRespawn& r, bool& done) -> engine::Task<void> {
        co_await r.player_died("test");
        done = true;
    }(*respawn_, second_done));
    // No tick has run yet, so this holds only if the second call finishes without waiting for the
    // first transfer.
    EXPECT_TRUE(second_done);
    EXPECT_EQ(died, 1);
    for (int i = 0; i < 900 && respawn_->busy(); ++i) world_->ticks(1);
    EXPECT_FALSE(respawn_->busy());
    EXPECT_EQ(died, 1);
}

TEST_F(PlayerRespawnTest, TheAudienceAndTheKindOfTransferPickTheScreenThePlaceAndTheMessage) {
    struct Case {
        const char* kind;
        bool arrest;
        bool home;
        const char* note;
        bool screen;          // the death screen shown at some point
        glm::vec2 arrival;    // world x, z
        const char* message;
    };
    // A child audience gets the soft text and no death screen, and a note is joined to a death
    // message with ". ". On arrest the note replaces the message entirely, and the police station
    // is used even when a home exists.
    const std::vector<Case> cases = {
        {"enfant", false, false, "", false, {12, 0}, PlayerRespawn::SOFT_TEXT},
        {"enfant", false, false, "Soins", false, {12, 0}, "Les secours t'ont accompagné aux urgences. Tout va bien !. Soins"},
        {"adulte", false, false, "Soins aux urgences : 50,00 €", true, {12, 0},
         "Réapparition : Urgences. Soins aux urgences : 50,00 €"},
        {"tout_public", false, true, "", true, {-6, 15}, "Réapparition : Chez moi"},
        {"tout_public", true, false, "Interpellation. Amende : 90,00 €", false, {-12, 0}, "Interpellation. Amende : 90,00 €"},
        {"adulte", true, true, "", false, {-12, 0}, "Relâché : Commissariat"},
    };
    // About 16.2 from the origin, farther than the emergency entrance at 12, so arriving here
    // shows that a home wins by priority and not by distance.
    const glm::dvec2 home = TerrainManager::world_to_gps({-6.0, 15.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.arrest ? " arrestation" : " mort") + (c.home ? " logement" : ""));
        registry({place("u", "urgences", "Urgences", 12.0, 0.0), place("p", "police", "Commissariat", -12.0, 0.0)});
        policy_->set_kind(c.kind);
        FakeHome* h = c.home ? world_->tree().root()->emplace_child<FakeHome>(engine::io::Json{
                                   {"id", "logement"}, {"name", "Chez moi"}, {"lon", home.x}, {"lat", home.y}, {"height", 1.0}})
                             : nullptr;
        // Brings the player back from the previous arrival, so each case starts midway between the
        // two places.
        world_->player().place_at({0.0, 0.05, 0.0}, 0.0);
        // run() only ever raises this flag, so it is lowered before each case.
        screen_seen_ = false;
        run(c.arrest ? respawn_->player_arrested(c.note) : respawn_->player_died("essai", "", c.note));
        EXPECT_EQ(screen_seen_, c.screen);
        EXPECT_EQ(respawn_->message_text(), c.message);
        world_->ticks(30);
        EXPECT_LT(glm::length(glm::vec2(feet().x, feet().z) - c.arrival), 0.3f);
        // Removed so that a later case without a home does not find this one.
        if (h) {
            world_->tree().root()->remove_child(h);
        }
    }
}

TEST_F(PlayerRespawnTest, AnArrivalInsideAWallMovesThePlayerToTheFirstClearPointOfTheRings) {
    registry({place("u", "urgences", "U", 20.0, 0.0)});
    world_->add_box({20.0f, 2.0f, 0.0f}, {1.2f, 2.0f, 1.2f});
    world_->ticks(2);
    run(respawn_->player_died("test"));
    world_->ticks(30);
    // Out of the wall, standing, within the farthest ring of the entrance.
    const glm::vec2 off(feet().x - 20.0f, feet().z);
    // One axis beyond 1.5 is enough to be outside the square box: an offset of (2, 0) passes, (1,
    // 1) does not.
    EXPECT_TRUE(std::abs(off.x) > 1.2f + 0.3f || std::abs(off.y) > 1.2f + 0.3f) << off.x << ", " << off.y;
    EXPECT_LT(glm::length(off), 8.5f);
    EXPECT_NEAR(feet().y, 0.0f, 0.1f);
    EXPECT_TRUE(world_->player().is_on_floor());
}

TEST_F(PlayerRespawnTest, ThreeLandingsUnderTheGroundFallBackToTheStartPointAndSaySo) {
    // The entrance lies off the world's floor: the player falls through each time.
    registry({place("u", "urgences", "Urgences du vide", 90.0, 0.0)});
    // Repeated falls and landings take far longer than an ordinary transfer, hence a limit of
    // 12000 ticks.
    run(respawn_->player_died("test"), 200.0);
    EXPECT_EQ(warnings_with("PlayerRespawn : sous le sol à l'arrivée (Urgences du vide), reposé"), PlayerRespawn::LANDING_TRIES);
    EXPECT_EQ(warnings_with("retour au point de départ"), 1);
    EXPECT_EQ(start_->calls, 1);
    EXPECT_EQ(respawn_->message_text(), "Réapparition : point de départ");
    // The entrance that was tried and given up must not remain recorded as the arrival.
    EXPECT_EQ(respawn_->last().place, "");
    // The start point is 2 above the floor, so the player needs time to drop and settle before his
    // height is checked.
    world_->ticks(90);
    EXPECT_LT(glm::length(glm::vec2(feet().x, feet().z)), 0.3f);
    EXPECT_NEAR(feet().y, 0.0f, 0.1f);
}

TEST_F(PlayerRespawnTest, WithoutAnyPlaceThePlayerGoesBackToTheStart) {
    registry({});
    world_->player().place_at({30.0, 0.05, 30.0}, 0.0);
    run(respawn_->player_died("test"));
    EXPECT_EQ(start_->calls, 1);
    EXPECT_EQ(respawn_->message_text(), "Réapparition : point de départ");
}

TEST(PlayerRespawnRules, TheRingsAreSearchedRadiusFirstFromEastTowardSouth) {
    struct Case {
        const char* what;
        std::function<bool(glm::dvec2)> clear;
        std::optional<glm::dvec2> expect;
    };
    const glm::dvec2 here(5.0, -3.0);
    const auto from_here = [here](glm::dvec2 p) { return p - here; };
    // An empty result covers both a point that is already clear and a search that finds nothing.
    // In the south case, (0, 1) must come before any point at a larger radius: on a ring of radius
    // 2, the diagonal (1.41, 1.41) would also satisfy y > 0.95. The second component is world z,
    // so positive means south.
    const std::vector<Case> cases = {
        {"déjà dégagé", [](glm::dvec2) { return true; }, std::nullopt},
        {"rien de dégagé", [](glm::dvec2) { return false; }, std::nullopt},
        {"dégagé à 3 m", [&](glm::dvec2 p) { return glm::length(from_here(p)) > 2.5; }, here + glm::dvec2(3.0, 0.0)},
        {"dégagé au sud seulement", [&](glm::dvec2 p) { return from_here(p).y > 0.95; }, here + glm::dvec2(0.0, 1.0)},
        {"au-delà de 8 m seulement", [&](glm::dvec2 p) { return glm::length(from_here(p)) > 8.5; }, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<glm::dvec2> got = PlayerRespawn::free_spot(here, c.clear);
        // Stops the test on a mismatch, so the expected value is dereferenced below only when it
        // exists.
        ASSERT_EQ(got.has_value(), c.expect.has_value()) << c.what;
        if (got) {
            EXPECT_LT(glm::length(*got - *c.expect), 1e-9) << c.what;
        }
    }
}

TEST(PlayerRespawnRules, TheTeleportGoesToTheEntranceFacingAPointInFrontAndThePlaceNameFallsBack) {
    PublicPlace p;
    p.id = "chu";
    p.nom = "CHU";
    p.lon_acces = -1.55;
    p.lat_acces = 47.21;
    p.face_lon = -1.5501;
    p.face_lat = 47.2101;
    const engine::io::Json t = PlayerRespawn::teleport_location(p);
    EXPECT_EQ(t, (engine::io::Json{{"id", "chu"}, {"name", "CHU"}, {"lon", -1.55}, {"lat", 47.21}, {"face_lon", -1.5501},
                                   {"face_lat", 47.2101}, {"height", 1.2}}));
    EXPECT_EQ(PlayerRespawn::closing_message(false, false, "", ""), "Réapparition : point de départ");
    // With neither a place name nor a note, an arrest falls back to a generic station name, and a
    // death to the start point.
    EXPECT_EQ(PlayerRespawn::closing_message(true, false, "", ""), "Relâché : commissariat");
    EXPECT_EQ(PlayerRespawn::closing_message(true, true, "Poste", "Note"), "Note");
}

}  // namespace
}  // namespace game
