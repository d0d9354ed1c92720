/*
 * Checks how GameMissionWorld reaches the city's other services: police, fights, health, home,
 * rides and saves. Each fake is a node that announces itself by a registered name or by a group,
 * then gives fixed answers or records what it is asked. Every test first asks with no such service
 * in the scene, to see the neutral answer, and then adds the fake. The world, built before the
 * fakes, must therefore look a service up when it is called.
 */
#include "src/missions/jeu/game_mission_world.h"

#include <map>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "src/home/contracts/home_service.h"
#include "src/police/contracts/adult_systems.h"
#include "src/police/contracts/wanted_system.h"
#include "src/rides/contracts/driver_mode.h"
#include "src/ui/contracts/autosave_requests.h"
#include "tests/src/missions/jeu/jeu_fakes.h"

namespace game::missions {
namespace {

// Found by its registered name and not by a group. The level is stored as given, so that a set
// followed by a read goes through the fake; sight and arrests are constants.
class FakeWanted : public engine::Node, public WantedSystem {
public:
    FakeWanted() : engine::Node(NODE_NAME) { register_as(NODE_NAME); }
    [[nodiscard]] int level() const override { return stars; }
    void set_level(int l) override { stars = l; }
    [[nodiscard]] bool player_in_sight() const override { return true; }
    [[nodiscard]] int arrests() const override { return 2; }
    void report_crime(std::string_view c) override { crimes.emplace_back(c); }
    int stars = 0;
    std::vector<std::string> crimes;
};

// The adult audience's systems in one node.
class FakeAdultSystems : public engine::Node, public CrimeWatch, public PlayerHealth, public Hostiles {
public:
    // A single group serves the three contracts, so one node can answer for witnesses, health and
    // hostiles together.
    FakeAdultSystems() : engine::Node("AdultSystems") { add_to_group(ADULT_SYSTEMS_GROUP); }
    // Keeps the point it was asked about, so the test can see which height the world filled in.
    // The radius decides the answer: 25 m gives 3 witnesses, 10 m or less none.
    [[nodiscard]] int witnesses(glm::dvec3 at, double radius) const override {
        asked_at = at;
        return radius > 10.0 ? 3 : 0;
    }
    [[nodiscard]] double ratio() const override { return 0.4; }
    [[nodiscard]] int crash_count() const override { return 1; }
    // People are known by their node name: adding one starts it at "calme" and keeps the options
    // for the test to read.
    bool add(engine::Node& person, const engine::io::Json& opts) override {
        states[person.name()] = "calme";
        options = opts;
        return true;
    }
    // An empty state means the person is not known here, and hits relies on that to answer 0.
    [[nodiscard]] std::string state(const engine::Node& person) const override {
        const auto it = states.find(person.name());
        return it == states.end() ? "" : it->second;
    }
    [[nodiscard]] int hits(const engine::Node& person) const override { return state(person).empty() ? 0 : 4; }
    void remove(engine::Node& person) override { states.erase(person.name()); }
    mutable glm::dvec3 asked_at{0.0};
    std::map<std::string, std::string> states;
    engine::io::Json options;
};

class FakeHome : public engine::Node, public HomeService {
public:
    FakeHome() : engine::Node("Logement") { add_to_group(GROUP); }
    // A count that is not whole, to show that the world cuts 2.7 down to 2 and does not round it
    // to 3.
    [[nodiscard]] double count(std::string_view key, std::string_view) const override { return key == "pose" ? 2.7 : 0.0; }
    [[nodiscard]] std::optional<glm::dvec3> place(std::string_view which) const override {
        // A coordinate that is not a number stands for a place with no position yet; the world
        // must turn it into an empty place.
        if (which == "retrait") return glm::dvec3(NAN, 0.0, 0.0);
        return glm::dvec3(5.0, 1.0, 6.0);
    }
    [[nodiscard]] std::string shop_name() const override { return "Meubles Erdre"; }
    [[nodiscard]] bool inside() const override { return false; }
};

// One node in two groups, with a single list of calls, so that the order can be checked across the
// driver mode and the saves.
class FakeRides : public engine::Node, public DriverMode, public AutosaveRequests {
public:
    FakeRides() : engine::Node("Rides") {
        add_to_group(DriverMode::GROUP);
        add_to_group(AutosaveRequests::GROUP);
    }
    [[nodiscard]] bool has_current_ride() const override { return ride; }
    void go_offline() override { calls.emplace_back("offline"); }
    void set_locked(bool on) override { calls.emplace_back(on ? "locked" : "unlocked"); }
    void autosave(std::string_view reason) override { calls.emplace_back(reason); }
    bool ride = false;
    std::vector<std::string> calls;
};

class GameMissionWorldServices : public ::testing::Test {
protected:
    GameMissionWorldServices() {
        host = tree.root()->add(std::make_unique<engine::Node>("Missions"));
        player = tree.root()->add(std::make_unique<testing::FakePlayer>());
        // The height of 7.5 is unlike the other values, so it can be recognised when it comes back
        // in a witness query.
        player->at = {1.0, 7.5, 2.0};
        world = std::make_unique<GameMissionWorld>(host);
    }
    engine::SceneTree tree;
    engine::Node* host = nullptr;
    testing::FakePlayer* player = nullptr;
    std::unique_ptr<GameMissionWorld> world;
};

TEST_F(GameMissionWorldServices, PoliceAndFightsGoToTheirSystemsWhenTheAudienceHasThem) {
    engine::Node* passer = tree.root()->add(std::make_unique<engine::Node>("Passant"));
    // With no system to run it the fight is refused, yet it counts as won, so whoever waits for
    // the win is not held up.
    EXPECT_FALSE(world->fight(NodeRef(passer)));  // "enfant": none of the systems
    EXPECT_TRUE(world->fight_won(NodeRef(passer)));
    auto* wanted = tree.root()->add(std::make_unique<FakeWanted>());
    auto* adult = tree.root()->add(std::make_unique<FakeAdultSystems>());
    world->set_wanted(3);
    world->report_crime("vol_voiture");
    EXPECT_EQ(world->wanted_level(), 3);
    EXPECT_TRUE(world->police_sees_player());
    EXPECT_EQ(world->arrests(), 2);
    EXPECT_EQ(wanted->crimes, std::vector<std::string>{"vol_voiture"});
    EXPECT_EQ(world->witnesses({10.0, 20.0}, 25.0), 3);
    EXPECT_EQ(adult->asked_at, glm::dvec3(10.0, 7.5, 20.0));  // at the player's height
    EXPECT_EQ(world->crashes(), 1);
    EXPECT_DOUBLE_EQ(world->player_health(), 0.4);

    EXPECT_TRUE(world->fight(NodeRef(passer)));
    // A fight is a hostile added with these two options, which the caller does not give.
    EXPECT_EQ(adult->options, (Json{{"provoque", true}, {"resistance", 1}}));
    EXPECT_EQ(world->hostile_state(NodeRef(passer)), "calme");
    // Being known and calm is not a win; only the state "hors_combat", written straight into the
    // fake below, makes it one.
    EXPECT_FALSE(world->fight_won(NodeRef(passer)));
    EXPECT_EQ(world->actor_hits(NodeRef(passer)), 4);
    adult->states["Passant"] = "hors_combat";
    EXPECT_TRUE(world->fight_won(NodeRef(passer)));
    // Calming removes the person from the system, so its state is empty again.
    world->calm_actor(NodeRef(passer));
    EXPECT_EQ(world->hostile_state(NodeRef(passer)), "");
    // An empty ref is refused even though the system is there.
    EXPECT_FALSE(world->make_hostile({}));
}

TEST_F(GameMissionWorldServices, TheHomesCountsAndPlacesAreNamedAndAnUnplacedOneIsNone) {
    EXPECT_TRUE(world->home_place("porte").empty());
    tree.root()->add(std::make_unique<FakeHome>());
    // An unknown key gives 0, while "pose" is cut to 2; home_facts gives that same number under
    // "meubles_poses".
    EXPECT_EQ(world->home_count("pose"), 2);
    EXPECT_EQ(world->home_count("inconnu"), 0);
    EXPECT_EQ(world->home_facts()["meubles_poses"], 2);
    const Json porte = world->home_place("porte");
    // The ref is "logement:" followed by the place's name. The height is dropped from "xz": (5, 1,
    // 6) gives [5, 6].
    EXPECT_EQ(porte["ref"], "logement:porte");
    EXPECT_EQ(porte["nom"], "Chez moi");
    EXPECT_EQ(porte["xz"], Json::array({5.0, 6.0}));
    // The shop takes its name from the service, the door has a fixed one, and a place without a
    // name still gives a position.
    EXPECT_EQ(world->home_place("magasin")["nom"], "Meubles Erdre");
    EXPECT_EQ(world->home_place("cave")["nom"], "");
    EXPECT_TRUE(world->home_place("retrait").empty());
}

TEST_F(GameMissionWorldServices, ARideUnderWayBusiesTheMissionsAndALockTakesTheDriverOffline) {
    EXPECT_EQ(world->busy(), "");
    // With no rides in the scene this does nothing, and the fake added next does not hear of it.
    world->lock_activities(true);  // nothing to lock
    auto* rides = tree.root()->add(std::make_unique<FakeRides>());
    rides->ride = true;
    EXPECT_EQ(world->busy(), "course");
    world->lock_activities(true);
    world->lock_activities(false);
    world->request_save("mission_lancee");
    // Going offline comes before the lock. Unlocking makes one call only: it does not put the
    // driver back online. The reason for the save is passed on unchanged.
    EXPECT_EQ(rides->calls, (std::vector<std::string>{"offline", "locked", "unlocked", "mission_lancee"}));
}

}  // namespace
}  // namespace game::missions
