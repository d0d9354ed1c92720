// What the street population node makes and lends for the rest of the game: ride and mission
// clients and their return to the crowd, seated terrace customers, a view filled at once, and
// the counts it reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_spawner.h"
#include "src/rides/contracts/ride_passenger.h"
#include "src/systems/water_map.h"
#include "src/systems/water_zones.h"
#include "tests/src/npc/npc_spawner_fixture.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

// Two day profiles (one with a dog, which a companion leaves at home) and nobody at night.
constexpr const char* DAY_ONLY = R"({"profils": [
    {"id": "cadre", "scene": "scenes/npcs/pnj_cadre", "heures": [7, 21]},
    {"id": "mere", "scene": "scenes/npcs/pnj_mere", "heures": [7, 21], "comportements": {"chien": 1.0}}]})";

// A chair at (x, 0, z) whose sitter faces −z turned by `yaw`.
engine::Transform3D chair_at(float x, float z, float yaw = 0.0f) { return {engine::Transform3D::yaw_basis(yaw), {x, 0.0f, z}}; }

// Stands in for the game's clock at one fixed hour: hour_ is set by the constructor and never
// changes, so frames run by the tree do not move it. Once it is added under the root, the
// spawner's _hour() reports its value.
class HourClock : public test_support::StillClock {
public:
    explicit HourClock(double hour) : hour_(hour) {}
    [[nodiscard]] double current_time() const override { return hour_; }

private:
    double hour_;
};

// The same person: profile, props and look.
void expect_same_person(const NPCBase& a, const NPCBase& b) {
    EXPECT_EQ(a.profile.id, b.profile.id);
    EXPECT_EQ(a.profile.scene, b.profile.scene);
    EXPECT_EQ(a.behaviour, b.behaviour);
    EXPECT_EQ(a.profile.props, b.profile.props);
    // Both looks are checked before they are dereferenced below. A failed ASSERT leaves only this
    // helper, so the calling test goes on with its own checks.
    ASSERT_TRUE(a.profile.look && b.profile.look);
    EXPECT_EQ(a.profile.look->seed, b.profile.look->seed);
    EXPECT_EQ(a.profile.look->tints, b.profile.look->tints);
}

// Whether the pedestrian was dressed with the prop (a bare test body attaches no prop nodes).
bool dressed_with(const NPCBase& npc, std::string_view prop) {
    // Props are pairs and only the first member is compared, so whatever value goes with the prop
    // plays no part.
    return std::any_of(npc.profile.props.begin(), npc.profile.props.end(), [&](const auto& e) { return e.first == prop; });
}

// Keeps the order of the list it is given, so comparing two results checks who was placed first as
// well as where.
std::vector<glm::vec3> positions(const std::vector<NPCBase*>& people) {
    std::vector<glm::vec3> out;
    for (const NPCBase* n : people) out.push_back(n->global_position());
    return out;
}

TEST_F(SpawnerTest, AClientIsTheSamePersonForOneSeedAndLeavesTheAmbientSequenceAlone) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}, {{-100, 0, -20}, {100, 0, -20}}});
    NPCSpawner& s = make(DAY_ONLY);
    // With the population loop off, the crowd holds just what the test places, and the frame run
    // between the two fillings adds nobody.
    s.auto_spawn = false;
    // The crowd placed from seed 5 with no client lent...
    s.rng.seed(5);
    ASSERT_GT(s.populate({0, 0, 0}, 6, 4.0f, 70.0f, false), 0);
    const std::vector<glm::vec3> alone = positions(owned());
    s.despawn_all();
    frames(1);
    // ...is the crowd placed from seed 5 after lending two clients.
    s.rng.seed(5);
    // The clients are made between the reseeding and the second filling. If spawn_client took even
    // one number from the spawner's generator without putting it back, every later draw would
    // shift and the second crowd would stand elsewhere.
    NPCBase* a = s.spawn_client({3.0f, 0.0f, 4.0f}, 1.0, 77);
    NPCBase* b = s.spawn_client({3.0f, 0.0f, 4.0f}, 1.0, 77);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_GT(s.populate({0, 0, 0}, 6, 4.0f, 70.0f, false), 0);
    // Exact equality is meant: the same draws through the same arithmetic give the same floats, so
    // no tolerance is needed.
    EXPECT_EQ(positions(owned()), alone);

    expect_same_person(*a, *b);
    EXPECT_TRUE(dressed_with(*a, "telephone")) << "phone in hand";
    EXPECT_FALSE(dressed_with(*a, "chien"));
    EXPECT_TRUE(a->has_meta(RidePassengerMarks::META_CLIENT));
    EXPECT_TRUE(a->is_in_state("Wait"));
    EXPECT_EQ(a->wait_reason(), "ride");
    EXPECT_NEAR(glm::distance(a->global_position(), glm::vec3(3.0f, 0.0f, 4.0f)), 0.0f, 1e-4f);
    // Facing yaw 1 rad: its forward (−z) along (−sin 1, 0, −cos 1).
    const glm::vec3 fwd = -glm::vec3(a->global_transform().basis[2]);
    // For yaw 1 the expected direction is about (-0.841, 0, -0.540). Checking both components
    // tells this yaw from its mirror image -1, which has the same z but the opposite x.
    EXPECT_NEAR(fwd.x, -std::sin(1.0f), 1e-3f);
    EXPECT_NEAR(fwd.z, -std::cos(1.0f), 1e-3f);
    const std::vector<engine::Node3D*> crowd = s.spawned_npcs();
    EXPECT_EQ(std::count(crowd.begin(), crowd.end(), a), 0) << "a lent client is not counted";
    s.despawn_all();
    EXPECT_FALSE(a->is_queued_for_deletion()) << "clearing the crowd leaves lent clients";

    NPCBase* other = s.spawn_client({3.0f, 0.0f, 4.0f}, 1.0, 78);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->profile.look->seed, a->profile.look->seed) << "another seed, another person";
}

TEST_F(SpawnerTest, AClientAtAnHourNobodyWalksIsDrawnAsAtThreeInTheAfternoon) {
    NPCSpawner& s = make(DAY_ONLY);
    s.auto_spawn = false;
    // Hour 3 lies outside the 7 to 21 range of both profiles in DAY_ONLY, so a draw made at the
    // real hour finds nobody.
    auto* clock = tree.root()->add(std::make_unique<HourClock>(3.0));
    ASSERT_DOUBLE_EQ(s._hour(), 3.0);
    EXPECT_TRUE(s._companion("", 3.0, false).empty()) << "nobody walks at 3 h";
    NPCBase* night = s.spawn_client({0, 0, 0}, 0.0, 9);
    ASSERT_NE(night, nullptr);
    // The profile a day client of seed 9 would get.
    s.rng.seed(9);
    const PedestrianProfile day = s._companion("", 15.0, false);
    EXPECT_EQ(night->profile.id, day.id);
    // The fixture's TearDown names only the spawner and the player for removal, so the test takes
    // its own clock out of the tree.
    tree.root()->remove_child(clock);
}

TEST_F(SpawnerTest, NoClientOverWaterNorWithoutItsSceneAndTheGeneratorIsKeptEitherWay) {
    NPCSpawner& s = make(R"({"profils": [{"id": "p", "scene": "scenes/npcs/pnj_absent"}]})");
    s.auto_spawn = false;
    // A copy of the generator's state. Drawing one number from the copy and one from the spawner
    // afterwards shows whether the call left the sequence where it was.
    engine::Rng before = s.rng;
    EXPECT_EQ(s.spawn_client({0, 0, 0}, 0.0, 3), nullptr);
    EXPECT_EQ(s.rng.next_u32(), before.next_u32()) << "restored after a missing scene";

    // From here the population names a scene that SetUp registers, which leaves the water as the
    // reason to place nobody.
    data->write("population.json", ONE_PROFILE);
    auto map = std::make_shared<WaterMap>();
    // The box is centred on the GPS position of the world origin, where all three spawns below are
    // tried. It spans 0.1 degree, about 11 km at most, so a single mask step of 20,000 m covers
    // it.
    const glm::dvec2 here = TerrainManager::world_to_gps({0.0, 0.0});
    const engine::io::Json doc = {{"bbox", {here.x - 0.05, here.y - 0.05, here.x + 0.05, here.y + 0.05}},
                                  {"mask_step_m", 20000.0},
                                  {"bodies", {{{"id", "loire"}, {"kind", "fleuve"}, {"level", 2.0}, {"depth", 2.0}}}}};
    map->load_from(doc, 1, 1, {1, 0});
    auto* water = tree.root()->add(std::make_unique<WaterZones>(map));
    // One copy serves the three calls that follow, so the final comparison fails if a client, a
    // driver or an ordinary pedestrian refused over water leaves the sequence moved.
    before = s.rng;
    EXPECT_EQ(s.spawn_client({0, 0, 0}, 0.0, 3), nullptr);
    EXPECT_EQ(s.spawn_driver({0, 0, 0}), nullptr);
    s._spawn_npc_at({0, 0, 0});
    EXPECT_EQ(s.get_npc_count(), 0);
    EXPECT_EQ(s.rng.next_u32(), before.next_u32());
    tree.root()->remove_child(water);
}

TEST_F(SpawnerTest, AReleasedClientJoinsTheCrowdOnceOnTheNearestSidewalkOrIdleWithoutOne) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}});
    NPCSpawner& s = make();
    s.auto_spawn = false;
    // Waiting 10 m from the sidewalk: it walks that sidewalk.
    NPCBase* near = s.spawn_client({0.0f, 0.0f, 10.0f}, 0.0, 1);
    ASSERT_NE(near, nullptr);
    // Gives the client a seat mark and takes away its collision, so that the release has something
    // to undo: the checks below want both marks gone and the layer back to NPCBase::LAYER.
    near->set_meta(RidePassengerMarks::META_SEAT, engine::io::Json::array({1.0, 0.0, 12.0}));
    near->set_collision(0, 0);
    s.release_client(near);
    s.release_client(near);
    EXPECT_EQ(s.get_npc_count(), 1) << "released twice, owned once";
    EXPECT_FALSE(near->has_meta(RidePassengerMarks::META_CLIENT));
    EXPECT_FALSE(near->has_meta(RidePassengerMarks::META_SEAT));
    EXPECT_EQ(near->collision_layer(), NPCBase::LAYER);
    EXPECT_TRUE(near->is_in_state("Stroll"));
    // The line is looked up again from a point lying on it, so the test compares identifiers
    // without knowing how register_lines numbers its lines.
    EXPECT_EQ(near->route.line_id, SidewalkNetwork::nearest({0, 0, 20}, 1.0f).id());
    EXPECT_NEAR(near->global_position().z, 20.0f, 1.0f) << "put on the sidewalk, from the car's door";

    // Waiting 30 m from any sidewalk: idle, off route.
    NPCBase* far = s.spawn_client({0.0f, 0.0f, -10.0f}, 0.0, 2);
    ASSERT_NE(far, nullptr);
    s.release_client(far);
    EXPECT_TRUE(far->is_in_state("Idle"));
    EXPECT_FALSE(far->on_route);

    // Already leaving (strolling, dead): it keeps going its own way.
    NPCBase* stroller = s.spawn_client({0.0f, 0.0f, 19.0f}, 0.0, 3);
    NPCBase* dead = s.spawn_client({0.0f, 0.0f, -10.0f}, 0.0, 4);
    ASSERT_TRUE(stroller && dead);
    stroller->start_route(SidewalkNetwork::nearest({0, 0, 20}, 1.0f).pts(), 0, 1);
    // The route and its direction are copied before the release. Being in Stroll afterwards would
    // not be enough, since a client put on a fresh route would be in that state too.
    const std::vector<glm::vec3> route = stroller->route.pts;
    const int dir = stroller->route.dir;
    dead->kill();
    s.release_client(stroller);
    s.release_client(dead);
    EXPECT_TRUE(stroller->is_in_state("Stroll"));
    EXPECT_EQ(stroller->route.pts, route);
    EXPECT_EQ(stroller->route.dir, dir);
    EXPECT_TRUE(dead->is_in_state("Dead"));
    // The four are near, far, stroller and dead: a released client joins the count even when it is
    // dead.
    EXPECT_EQ(s.get_npc_count(), 4);

    // A freed client and one already in the crowd are ignored.
    NPCBase* gone = s.spawn_client({0.0f, 0.0f, 10.0f}, 0.0, 5);
    // No frame runs between queue_free and the release, so the pointer is still valid and
    // release_client meets a node that is only waiting for deletion.
    gone->queue_free();
    s.release_client(gone);
    s.release_client(nullptr);
    EXPECT_EQ(s.get_npc_count(), 4);
}

TEST_F(SpawnerTest, TheFillRatioIsTheOwnedShareOfTheTarget) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}, {{-100, 0, -20}, {100, 0, -20}}});
    NPCSpawner& s = make();
    s.max_npcs = 20;
    s.warmup_enabled = false;
    // With no warm-up and nobody placed per tick, the next frame sets the target without adding
    // anyone, so the ratio can be read at exactly 0 out of 20.
    s.spawn_per_tick = 0;
    // Before the first frame there is no target to divide by, and -1 tells that apart from an
    // empty street, which gives 0.
    EXPECT_DOUBLE_EQ(s.fill_ratio(), -1.0);
    frames(1);
    ASSERT_EQ(s.target(), 20);
    EXPECT_DOUBLE_EQ(s.fill_ratio(), 0.0);
    PedestrianProfile p;
    p.id = "cadre";
    p.scene = "scenes/npcs/pnj_cadre";
    for (int k = 0; k < 10; ++k) {
        // The ten stand 18 m apart, from x = -90 to x = 72, all on the same sidewalk. Ten owned
        // out of a target of 20 gives the 0.5 below.
        ASSERT_NE(s._spawn_profile(p, SidewalkNetwork::nearest({-90.0f + 18.0f * static_cast<float>(k), 0, 20}, 1.0f)), nullptr);
    }
    EXPECT_DOUBLE_EQ(s.fill_ratio(), 0.5);
    s.max_npcs = 0;
    // A changed maximum is not read at once: 61 frames are a little over one second. The target is
    // then 0, and the ratio is given as 1 instead of being divided by it.
    frames(61);
    EXPECT_DOUBLE_EQ(s.fill_ratio(), 1.0) << "nobody wanted";
    s.auto_spawn = false;
    EXPECT_DOUBLE_EQ(s.fill_ratio(), 1.0);
}

TEST_F(SpawnerTest, PopulateCountsTheCompanyItBrings) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}});
    NPCSpawner& s = make(R"({"profils": [{"id": "p", "scene": "scenes/npcs/pnj_cadre", "comportements": {"discussion": 1.0}}]})");
    s.auto_spawn = false;
    // A talker always brings its partner: one wanted, two placed.
    EXPECT_EQ(s.populate({0, 0, 0}, 1, 4.0f, 70.0f, false), 2);
    EXPECT_EQ(s.get_npc_count(), 2);
    // In view, with the camera looking away from the only sidewalk: the second pass places
    // them anywhere.
    s.despawn_all();
    camera_at({0.0f, 1.7f, 0.0f}, 3.14159f);
    // A lower bound, because the partner a talker brings can take the total past the four asked
    // for.
    EXPECT_GE(s.populate({0, 0, 0}, 4), 4);
}

TEST_F(SpawnerTest, DenseFillingTriplesWhatALineCarries) {
    SidewalkNetwork::register_lines(1, {{{0, 0, 20}, {60, 0, 20}}});   // 60 m: 4 a line
    NPCSpawner& s = make();
    s.auto_spawn = false;
    // Centred on the middle of the line, the 70 m radius reaches well past both ends, 30 m away.
    // What stops the filling at 4 of the 20 wanted is therefore the line's capacity, not the
    // range.
    EXPECT_EQ(s.populate({30, 0, 20}, 20, 0.0f, 70.0f, false), 4);
    s.despawn_all();
    frames(1);
    EXPECT_GT(s.populate({30, 0, 20}, 20, 0.0f, 70.0f, false, true), 4);
    // Three times the ordinary 4 is 12, still below the 20 wanted, so the tripled capacity remains
    // the limit.
    EXPECT_LE(s.get_npc_count(), 12);
}

TEST_F(SpawnerTest, ACaptureShowsPedestriansOnlyWhenAskedAndSaysHowManyItPlaced) {
    SidewalkNetwork::register_lines(1, {{{-40, 0, -20}, {40, 0, -20}}, {{-40, 0, -35}, {40, 0, -35}}});
    for (const bool fill : {false, true}) {
        // The second pass makes a new spawner, so the first one has to leave the tree beforehand;
        // TearDown removes only the one the pointer last names.
        if (spawner) tree.root()->remove_child(spawner);
        std::vector<std::string> args{"--capture=bouffay"};
        if (fill) args.emplace_back("--pnj");
        NPCSpawner& s = make(ONE_PROFILE, args);
        camera_at({0.0f, 1.7f, 0.0f});
        EXPECT_TRUE(s.is_in_group(CaptureViewpointListener::GROUP));
        PedestrianProfile p;
        p.id = "cadre";
        p.scene = "scenes/npcs/pnj_cadre";
        // One pedestrian stands in view beforehand, so a count of 0 without --pnj shows that it
        // was taken away, not merely that nobody was added.
        s._spawn_profile(p, SidewalkNetwork::nearest({0, 0, -20}, 1.0f));
        std::vector<std::string> lines;
        // The sink holds a reference to lines, so it must be cleared before that vector goes out
        // of scope at the end of the pass.
        engine::log::set_sink([&](engine::log::Level, bool out, std::string_view line) {
            if (out) lines.emplace_back(line);
        });
        s.apply_viewpoint(engine::io::Json::object());
        engine::log::clear_sink();
        // Half a second of frames gives the population loop a chance to add people; the count must
        // still be 0, or still the number announced in the log line.
        frames(30);
        if (!fill) {
            EXPECT_EQ(s.get_npc_count(), 0) << "no pedestrian in a capture without --pnj";
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_GT(s.get_npc_count(), 0);
        ASSERT_EQ(lines.size(), 1u);
        // rfind with position 0 can match only at the start of the line, so this is a prefix test:
        // the figure after the name must equal the present count.
        EXPECT_EQ(lines[0].rfind(engine::format("NPCSpawner: %d passants posés (voulus ", s.get_npc_count()), 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(engine::format("%d dans le champ", s.count_in_view(engine::Camera3D::current()))), std::string::npos);
    }
}

TEST_F(SpawnerTest, ASeatedCustomerSitsOnItsChairOutsideTheCrowd) {
    NPCSpawner& s = make(R"({"profils": [{"id": "p", "scene": "scenes/npcs/pnj_cadre", "comportements": {"chien": 1.0}}]})");
    s.auto_spawn = false;
    camera_at({0.0f, 1.7f, 10.0f});   // looking north at the chairs
    NPCBase* a = s.spawn_seated(chair_at(2.0f, 0.0f, 0.5f));
    // The camera is at z = 10, so this chair is about 90 m away and the first about 10 m. Only the
    // first falls within the 60 m used for counting.
    NPCBase* b = s.spawn_seated(chair_at(-2.0f, -80.0f));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->parent(), &s);
    EXPECT_NEAR(glm::distance(a->global_position(), glm::vec3(2.0f, 0.0f, 0.0f)), 0.0f, 1e-4f);
    EXPECT_TRUE(a->seated);
    EXPECT_EQ(a->wait_reason(), "seat");
    EXPECT_TRUE(a->is_in_state("Wait"));
    // A companion: the dog and its leash stay at home.
    EXPECT_EQ(a->behaviour, "discussion");
    EXPECT_FALSE(dressed_with(*a, "chien"));
    EXPECT_EQ(s.get_npc_count(), 0) << "the terrace owns its customers";
    EXPECT_EQ(s.seated_count(), 2);
    EXPECT_EQ(s.count_seated_in_view(engine::Camera3D::current()), 1) << "the far one is beyond 60 m";
    s.despawn_all();
    EXPECT_FALSE(a->is_queued_for_deletion()) << "clearing the crowd leaves the terraces";
    // The customer is only queued for deletion and no frame follows, so seated_count has to leave
    // out nodes in that state to give 1.
    b->queue_free();
    EXPECT_EQ(s.seated_count(), 1);
}

TEST_F(SpawnerTest, NoCustomerIsSeatedWhenItsSceneIsMissing) {
    // This scene is not among those SetUp registers, so the profile can be drawn but its body
    // cannot be made.
    NPCSpawner& s = make(R"({"profils": [{"id": "p", "scene": "scenes/npcs/pnj_absent"}]})");
    EXPECT_EQ(s.spawn_seated(chair_at(0.0f, 0.0f)), nullptr);
    EXPECT_EQ(s.seated_count(), 0);
}

TEST_F(SpawnerTest, TerracesSeatCustomersOutsideCapturesOrWhenTheCaptureShowsPedestrians) {
    // The last two rows show that either --pnj or --pnj-jeu with a value lets customers sit during
    // a capture, whether or not the capture names a place.
    const struct {
        std::vector<std::string> args;
        bool allowed;
    } cases[] = {
        {{}, true},
        {{"--capture"}, false},
        {{"--capture=place_royale"}, false},
        {{"--capture", "--pnj"}, true},
        {{"--capture=place_royale", "--pnj-jeu=4"}, true},
    };
    for (const auto& c : cases) {
        if (spawner) tree.root()->remove_child(spawner);
        // Each case needs its own spawner, because make sets the arguments up in the data folder
        // before it creates the node.
        NPCSpawner& s = make(ONE_PROFILE, c.args);
        EXPECT_EQ(s.customers_allowed(), c.allowed) << (c.args.empty() ? "" : c.args.front());
    }
}

}  // namespace
}  // namespace game
