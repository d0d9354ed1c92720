/*
 * Takes snapshots of a small scene, loads them into the same or a fresh one, and compares the
 * restored state and the order of the calls. Game builds the tree and puts its nodes in the groups
 * through which SaveGame finds them; fill gives them distinct values. The usual path is fill,
 * snapshot, write, read, then load into a second Game that still has its defaults, so a matching
 * value must have come from the save. Building and filling a Game may write to the shared journal,
 * so tests that look at it clear it just before loading.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "profiles_fixture.h"
#include "save_fakes.h"
#include "src/player/player.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/save_game.h"
#include "src/profiles/wallet.h"

namespace game {
namespace {

using engine::io::Json;
using Args = std::vector<std::string>;

// A game as the save sees it: the global services under the root, the main scene with the
// player, the clock, every section owner in its group, and the drivable cars under "Cars".
struct Game {
    // The journal has to outlive this Game: the fakes and the wallet's callback keep a reference
    // to it.
    explicit Game(Journal& journal) {
        engine::Node* root = tree.root();
        wallet = root->emplace_child<Wallet>();
        policy = root->emplace_child<ContentPolicy>(engine::os::UserArgs(Args{}));
        engine::Node* main = root->emplace_child<engine::Node>("Main");
        player = in_group(main->emplace_child<FakePlayer>(journal), "player");
        clock = in_group(main->emplace_child<FakeClock>(journal), "day_night");
        rides = in_group(main->emplace_child<FakeSection>("Rides", journal, Json::object()), "rides");
        missions = in_group(main->emplace_child<FakeSection>("Missions", journal, Json::object()), "missions");
        key_help = in_group(main->emplace_child<FakeSection>("KeyHelp", journal, Json::object()), "key_help");
        cab = in_group(main->emplace_child<FakeSection>("Cab", journal, Json::object()), "cab");
        home = in_group(main->emplace_child<FakeHome>(journal, Json::object()), "logement");
        cars = main->emplace_child<engine::Node>("Cars");
        clio = cars->emplace_child<FakeCar>("Clio", journal);
        outsider = main->emplace_child<FakeCar>("Outsider", journal);
        tram = main->emplace_child<engine::Node3D>("Tram");
        // Wallet is the real class and does not know the journal, so its change signal is logged
        // under the name of the restoring call. Any other change, such as add() in fill, writes
        // the same line.
        wallet->changed.connect([&journal](int64_t, int64_t, const std::string&) {
            journal.push_back("Wallet.from_save");
        });
    }

    // Returns the node with its own type, so that creating it, adding it to a group and storing it
    // fit in one expression.
    template <class T>
    static T* in_group(T* node, const char* group) {
        node->add_to_group(group);
        return node;
    }

    // The player and clock are passed in, while the other sections are looked up in the tree. An
    // empty place is left out of the save.
    [[nodiscard]] Json snapshot(std::string place = "") const {
        return SaveGame::snapshot(tree, {.player = player, .cycle = clock, .place = std::move(place)});
    }
    // Passes only the root of the cars; the player and clock must be found through their groups.
    void load(const Json& save) { SaveGame::load(tree, save, {.vehicles_root = cars}); }

    // Owns the nodes. The pointers below are plain references into it and are valid as long as
    // this Game.
    engine::SceneTree tree;
    Wallet* wallet = nullptr;
    ContentPolicy* policy = nullptr;
    FakePlayer* player = nullptr;
    FakeClock* clock = nullptr;
    FakeSection* rides = nullptr;
    FakeSection* missions = nullptr;
    FakeSection* key_help = nullptr;
    FakeSection* cab = nullptr;
    FakeHome* home = nullptr;
    engine::Node* cars = nullptr;
    FakeCar* clio = nullptr;
    FakeCar* outsider = nullptr;  // a car outside the cars' root
    engine::Node3D* tram = nullptr;
};

class SaveGameWorld : public ProfilesTest {
protected:
    void TearDown() override {
        // The height source is shared by the whole process; left in place, it would shift the
        // altitudes in the tests that follow.
        SaveGame::set_walkable_height_source(nullptr);
        ProfilesTest::TearDown();
    }

    // A game in the middle of play, every section holding something.
    static void fill(Game& g) {
        g.player->origin = {12.0, 3.5, -20.0};
        g.player->yaw = 1.25;
        g.clock->day = {2026, 9, 14};
        g.clock->hour = 21.5;
        g.clock->speed = 30.0;
        g.clock->sky = "rain";
        g.clock->weather_state = Json::parse(R"({"sequence": {"state": "shower"}, "rain": 0.8})");
        // Comes on top of the 20000 cents a new wallet holds, giving the 24321 expected in the
        // snapshot.
        g.wallet->add(4321, "mission");
        // "cree" is there to show that a snapshot does not copy the whole profile: only id, prenom
        // and type are expected back.
        g.policy->set_profile(Json{{"id", "lea"}, {"prenom", "Léa"}, {"type", "enfant"}, {"cree", "x"}});
        g.rides->state = Json::parse(R"({"courses": 4})");
        g.missions->state = Json::parse(R"({"done": ["m1"], "running": {"id": "m2", "step": 3}})");
        g.key_help->state = Json::parse(R"({"vus": {"saut": 2}})");
        g.cab->state = Json::parse(R"({"count": 2, "spent_cents": 1850, "history": []})");
        g.home->state = Json::parse(R"({"studio": "quai", "meubles": [1, 2]})");
    }

    // A member of the fixture, so it outlives the Game objects that tests create as locals.
    Journal journal_;
};

TEST_F(SaveGameWorld, SnapshotOnFootHoldsEverySection) {
    Game g(journal_);
    fill(g);
    const Json save = g.snapshot("Zazou");
    EXPECT_EQ(save["world"], Json::parse(R"({"date": "2026-09-14", "time": 21.5, "time_speed": 30.0,
        "weather": "rain", "weather_state": {"sequence": {"state": "shower"}, "rain": 0.8}})"));
    EXPECT_EQ(save["place"], "Zazou");
    EXPECT_EQ(save["wallet"], Json::parse(R"({"cents": 24321})"));
    EXPECT_EQ(save["profil"], Json::parse(R"({"id": "lea", "prenom": "Léa", "type": "enfant"})"));
    EXPECT_EQ(save["rides"], g.rides->state);
    EXPECT_EQ(save["missions"], g.missions->state);
    EXPECT_EQ(save["logement"], g.home->state);
    EXPECT_EQ(save["aide_touches"], g.key_help->state);
    EXPECT_EQ(save["cab"], g.cab->state);
    // On foot the key is left out altogether, not written as null.
    EXPECT_FALSE(save.contains("vehicle"));
    // No height source is set here, so the ground counts as 0 and the altitude equals the player's
    // y.
    EXPECT_DOUBLE_EQ(save["player"]["alt"].get<double>(), 3.5);
    EXPECT_DOUBLE_EQ(save["player"]["yaw"].get<double>(), 1.25);
    EXPECT_FALSE(g.snapshot("").contains("place"));
}

TEST_F(SaveGameWorld, SnapshotLeavesOutWhatNobodyProvides) {
    engine::SceneTree tree;
    FakePlayer player(journal_);
    // Being in the group is not enough: a node that does not implement the section interface is
    // passed over, and no "rides" entry appears.
    tree.root()->emplace_child<engine::Node>("NotASection")->add_to_group("rides");
    const Json bare = SaveGame::snapshot(tree, {.player = &player});
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_TRUE(bare.contains("player"));

    auto* policy = tree.root()->emplace_child<ContentPolicy>(engine::os::UserArgs(Args{}));
    // With a policy but no profile chosen the entry exists and is empty; without a policy, as
    // above, it is absent.
    EXPECT_EQ(SaveGame::snapshot(tree, {})["profil"], Json::object());
    // Has no prenom; the snapshot is expected to fill it in as an empty text.
    policy->set_profile(Json{{"id", "max"}, {"type", "adulte"}});
    EXPECT_EQ(SaveGame::snapshot(tree, {})["profil"],
              Json::parse(R"({"id": "max", "prenom": "", "type": "adulte"})"));

    // Sections given by the caller win over the tree's.
    FakeSection rides("Given", journal_, Json{{"given", true}});
    EXPECT_EQ(SaveGame::snapshot(tree, {.rides = &rides})["rides"], rides.state);
}

TEST_F(SaveGameWorld, SnapshotWhileDrivingOrAtHome) {
    Game g(journal_);
    // Uses put, so the car is in place without a journal line.
    g.clio->put({30.0, 0.25, 40.0}, 0.5);
    g.player->enter_vehicle(*g.clio);
    const Json driving = g.snapshot();
    ASSERT_TRUE(driving.contains("vehicle"));
    EXPECT_EQ(driving["vehicle"]["name"], "Clio");
    // While driving, the "player" entry is the car's position and yaw. The expected yaw is read
    // from the car because 0.5 has been through a float transform.
    EXPECT_EQ(driving["player"], SaveGame::position_entry({30.0, 0.25, 40.0}, g.clio->yaw()));
    EXPECT_NEAR(driving["player"]["yaw"].get<double>(), 0.5, 1e-6);
    // Without its name the car's entry must equal the player's, so a load that cannot use the car
    // still knows where to put the player.
    Json car_entry = driving["vehicle"];
    car_entry.erase("name");
    EXPECT_EQ(car_entry, driving["player"]);

    g.player->exit_vehicle();
    g.player->yaw = 2.0;
    // At home the saved position is the door, but the yaw is still the player's own, here 2.0.
    g.home->door = glm::dvec3{5.0, 0.3, 6.0};
    EXPECT_EQ(g.snapshot()["player"], SaveGame::position_entry({5.0, 0.3, 6.0}, 2.0));
}

TEST_F(SaveGameWorld, LoadRestoresInItsFixedOrder) {
    Game g(journal_);
    fill(g);
    Json save = g.snapshot();
    // Differs from the 24321 cents in the wallet, so the load has a real change to signal and the
    // wallet shows up in the journal.
    save["wallet"]["cents"] = 777;
    // Puts the player on the tram, so that leaving it has to appear in the order.
    g.player->tram = g.tram;
    // Drops the line that add() in fill caused; the comparison below covers the load alone.
    journal_.clear();
    g.load(save);
    // The hour is set last of the clock's values. The player leaves the tram and any car before
    // being placed, and exit_vehicle is called even on foot. The jump is announced after the move
    // and before the sections get their data. KeyHelp and Cab could log a jump too, so their
    // absence there is part of what is checked.
    const Journal expected = {
        "clock.set_date", "clock.set_time_speed", "clock.set_weather", "clock.weather_restore", "clock.set_time",
        "player.leave_tram", "player.exit_vehicle", "player.place_at",
        "Rides.on_world_jump", "Missions.on_world_jump",
        "Wallet.from_save", "Rides.from_save", "Cab.from_save",
        "Missions.from_save", "Home.from_save",
    };
    EXPECT_EQ(journal_, expected);
}

TEST_F(SaveGameWorld, EverySectionSurvivesAWriteAndARead) {
    Game a(journal_);
    fill(a);
    // The path comes from the policy of the filled game, and the read below has to use the same
    // one to find this save.
    ASSERT_TRUE(SaveGame::write(a.snapshot("Zazou"), a.policy->save_path()));
    const Json save = SaveGame::read(a.policy->save_path());
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(SaveGame::summary(save), "Zazou · 14 septembre 2026, 21 h 30");

    Game b(journal_);
    b.load(save);
    EXPECT_EQ(b.clock->day.year, 2026);
    EXPECT_EQ(b.clock->day.month, 9);
    EXPECT_EQ(b.clock->day.day, 14);
    EXPECT_DOUBLE_EQ(b.clock->hour, 21.5);
    EXPECT_DOUBLE_EQ(b.clock->speed, 30.0);
    EXPECT_EQ(b.clock->sky, "rain");
    EXPECT_EQ(b.clock->weather_state, a.clock->weather_state);
    // x and z travel as longitude and latitude and are converted back, hence a wider tolerance
    // than for y, which is only the altitude plus the lift.
    EXPECT_NEAR(b.player->origin.x, 12.0, 1e-4);
    EXPECT_NEAR(b.player->origin.y, 3.5 + SaveGame::PLAYER_LIFT, 1e-9);
    EXPECT_NEAR(b.player->origin.z, -20.0, 1e-4);
    EXPECT_DOUBLE_EQ(b.player->yaw, 1.25);
    EXPECT_EQ(b.wallet->cents(), a.wallet->cents());
    EXPECT_EQ(b.rides->state, a.rides->state);
    EXPECT_EQ(b.missions->state, a.missions->state);
    EXPECT_EQ(b.cab->state, a.cab->state);
    EXPECT_EQ(b.home->state, a.home->state);
    // The key help takes its section back by itself, from the file.
    EXPECT_EQ(b.key_help->state, Json::object());
    EXPECT_EQ(save["aide_touches"], a.key_help->state);
    EXPECT_EQ(save["profil"]["id"], "lea");
}

TEST_F(SaveGameWorld, PlayerComesBackInTheSavedCarWhenItIsFree) {
    Game a(journal_);
    a.clio->put({30.0, 0.25, 40.0}, 0.5);
    a.player->enter_vehicle(*a.clio);
    ASSERT_TRUE(SaveGame::write(a.snapshot()));
    const Json save = SaveGame::read();
    ASSERT_FALSE(save.empty());

    Game b(journal_);
    b.load(save);
    // The car is a different object from the one saved: it was found by its name under the cars'
    // root.
    EXPECT_EQ(b.player->car, b.clio);
    EXPECT_TRUE(b.clio->occupied);
    EXPECT_NEAR(b.clio->origin().y, 0.25 + SaveGame::CAR_LIFT, 1e-5);
    EXPECT_NEAR(b.clio->yaw(), 0.5, 1e-6);

    Game busy(journal_);
    // An occupied car is not taken over. The player is then put on foot at the saved spot, raised
    // by PLAYER_LIFT instead of CAR_LIFT.
    busy.clio->occupied = true;
    busy.load(save);
    EXPECT_EQ(busy.player->car, nullptr);
    EXPECT_NEAR(busy.player->origin.y, 0.25 + SaveGame::PLAYER_LIFT, 1e-9);
    EXPECT_NEAR(busy.player->origin.x, 30.0, 1e-4);

    // A car name from the file leads only to cars under the cars' root.
    Game outside(journal_);
    Json forged = save;
    // Read as a node path from "Cars", this would lead up to the main node and down to the other
    // car.
    forged["vehicle"]["name"] = "../Outsider";
    outside.load(forged);
    EXPECT_EQ(outside.player->car, nullptr);
    // Still at its starting point, so the car was not moved either, besides not being entered.
    EXPECT_EQ(outside.outsider->origin(), glm::dvec3(0.0));
}

// The game's own player node, written and read back through the file, found by its group.
TEST_F(SaveGameWorld, TheRealPlayerComesBackWhereTheSaveLeftIt) {
    // Nothing here adds the player to a group, so Player has to join it by itself for the load to
    // find it. There is also no clock, wallet or section, which the load must accept.
    struct RealGame {
        RealGame() {
            engine::Node* main = tree.root()->emplace_child<engine::Node>("Main");
            player = main->emplace_child<Player>();
            cars = main->emplace_child<engine::Node>("Cars");
        }
        engine::SceneTree tree;
        Player* player = nullptr;
        engine::Node* cars = nullptr;
    };
    Journal journal;
    RealGame a;
    a.player->place_at({12.0, 3.5, -20.0}, 1.25);
    ASSERT_TRUE(SaveGame::write(SaveGame::snapshot(a.tree, {.player = a.player})));
    const Json on_foot = SaveGame::read();
    ASSERT_FALSE(on_foot.empty());

    RealGame b;
    // Called without a cars' root, which is enough for a save made on foot.
    SaveGame::load(b.tree, on_foot);
    const glm::vec3 at = b.player->global_position();
    EXPECT_NEAR(at.x, 12.0, 1e-3);
    EXPECT_NEAR(at.y, 3.5 + SaveGame::PLAYER_LIFT, 1e-4);
    EXPECT_NEAR(at.z, -20.0, 1e-3);
    EXPECT_NEAR(b.player->world_yaw(), 1.25, 1e-5);

    // At the wheel: the car comes back with the player driving it.
    auto* clio = a.cars->emplace_child<FakeCar>("Clio", journal);
    clio->put({30.0, 0.25, 40.0}, 0.5);
    a.player->enter_vehicle(*clio);
    ASSERT_TRUE(clio->occupied);
    ASSERT_TRUE(SaveGame::write(SaveGame::snapshot(a.tree, {.player = a.player})));
    RealGame c;
    auto* clio_c = c.cars->emplace_child<FakeCar>("Clio", journal);
    SaveGame::load(c.tree, SaveGame::read(), {.vehicles_root = c.cars});
    // The pointer must be the car of this tree, not the one in the game that was saved.
    EXPECT_EQ(c.player->current_vehicle(), clio_c);
    EXPECT_TRUE(clio_c->occupied);
    EXPECT_NEAR(clio_c->origin().x, 30.0, 1e-3);
    EXPECT_NEAR(clio_c->origin().y, 0.25 + SaveGame::CAR_LIFT, 1e-4);

    // A later load on foot takes the player out of the car first.
    SaveGame::load(c.tree, on_foot, {.vehicles_root = c.cars});
    EXPECT_FALSE(c.player->is_driving());
    EXPECT_FALSE(clio_c->occupied);
    EXPECT_NEAR(c.player->global_position().x, 12.0, 1e-3);
}

TEST_F(SaveGameWorld, RestoredHeightsAndClockAreClamped) {
    Game g(journal_);
    // Goes straight to load without validation, so the limits seen here are its own: altitude 500
    // is cut to MAX_ALTITUDE and speed 5000 to 3600. A weather state that is not an object is
    // skipped, so weather_restore is not called.
    const Json save = Json::parse(R"({"player": {"lon": -1.5536, "lat": 47.2131, "alt": 500, "yaw": 0.3},
        "world": {"time_speed": 5000, "weather_state": 4}})");
    journal_.clear();
    g.load(save);
    EXPECT_NEAR(g.player->origin.y, SaveGame::MAX_ALTITUDE + SaveGame::PLAYER_LIFT, 1e-9);
    EXPECT_DOUBLE_EQ(g.clock->speed, 3600.0);
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "clock.weather_restore"), 0);

    // The lower limits: altitude -8 and speed -2 both become 0. The yaw is left out as well, and
    // the load still goes through.
    g.load(Json::parse(R"({"player": {"lon": -1.5536, "lat": 47.2131, "alt": -8}, "world": {"time_speed": -2}})"));
    EXPECT_NEAR(g.player->origin.y, SaveGame::PLAYER_LIFT, 1e-9);
    EXPECT_DOUBLE_EQ(g.clock->speed, 0.0);
    // Without a "player" the player stays where it is.
    g.player->origin = {1.0, 2.0, 3.0};
    g.load(Json::object());
    EXPECT_EQ(g.player->origin, glm::dvec3(1.0, 2.0, 3.0));
}

TEST_F(SaveGameWorld, PositionsMeasureHeightAboveTheWalkableSurface) {
    // A flat surface at height 10 makes the expected altitudes easy to work out.
    SaveGame::set_walkable_height_source([](glm::dvec2) { return 10.0; });
    const Json entry = SaveGame::position_entry({250.0, 12.3456, -400.0}, 0.7);
    // 12.3456 less the surface at 10 is 2.3456, stored rounded to two decimals as 2.35.
    EXPECT_DOUBLE_EQ(entry["alt"].get<double>(), 2.35);
    // A point at 4 lies 6 below the surface, and the stored altitude stops at 0 instead of going
    // negative.
    EXPECT_DOUBLE_EQ(SaveGame::position_entry({0.0, 4.0, 0.0}, 0.0)["alt"].get<double>(), 0.0);

    const glm::dvec3 back = SaveGame::world_position(entry);
    EXPECT_NEAR(back.x, 250.0, 1e-6);
    EXPECT_NEAR(back.z, -400.0, 1e-6);
    // The surface height is added back along with a lift of 0.5, giving 12.85. The original
    // 12.3456 is not restored exactly, because of the rounding and the lift.
    EXPECT_NEAR(back.y, 10.0 + 2.35 + 0.5, 1e-9);

    // The world's origin is the start point, so its longitude and latitude must be the start's.
    const glm::dvec2 origin = SaveGame::world_to_lonlat(0.0, 0.0);
    EXPECT_NEAR(origin.x, START_LON, 1e-9);
    EXPECT_NEAR(origin.y, START_LAT, 1e-9);
    // North is -z.
    EXPECT_GT(SaveGame::world_to_lonlat(0.0, -1000.0).y, START_LAT);
}

}  // namespace
}  // namespace game
