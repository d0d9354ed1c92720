// The street population node in a small world: a player on foot, sidewalk lines, a camera, bare
// pedestrian scenes and population files of the test's own, run frame by frame by the tree.

#include "src/npc/npc_spawner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_fade.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/scenarios/npc_crowd_watch.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"
#include "src/socle/startup_profile.h"
#include "tests/src/npc/npc_data_folder.h"
#include "tests/src/npc/npc_fixture.h"
#include "tests/src/npc/npc_spawner_fixture.h"
#include "tests/support/hiding_loading_screen.h"
#include "tests/support/player_stand_in.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

TEST_F(SpawnerTest, TheFillRatioIsUndecidedUntilTheFirstCheckAndFullWhenTheLoopIsOff) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}, {{-100, 0, -20}, {100, 0, -20}}});
    NPCSpawner& s = make();
    s.max_npcs = 20;
    EXPECT_DOUBLE_EQ(s.fill_ratio(), -1.0);
    frames(1);
    ASSERT_TRUE(s.target_known());
    EXPECT_EQ(s.target(), 20);
    EXPECT_NEAR(s.fill_ratio(), s.get_npc_count() / 20.0, 1e-12);
    s.set_auto_spawn(false);
    EXPECT_DOUBLE_EQ(s.fill_ratio(), 1.0);
    s.set_auto_spawn(true);
    // The warm-up places two a frame: the streets are full within the three seconds.
    frames(60);
    EXPECT_EQ(s.get_npc_count(), 20);
    EXPECT_DOUBLE_EQ(s.fill_ratio(), 1.0);
    for (NPCBase* npc : owned()) {
        EXPECT_EQ(npc->parent(), &s);
        EXPECT_TRUE(npc->is_in_state("Stroll"));
        EXPECT_EQ(npc->profile.id, "cadre");
    }
}

TEST_F(SpawnerTest, AJumpStartsAWarmUpAndDrivingCancelsIt) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}});
    NPCSpawner& s = make();
    frames(1);
    EXPECT_GT(s._warmup, 2.9);   // the first frame on foot counts as a jump
    frames(200);
    EXPECT_DOUBLE_EQ(s._warmup, 0.0);
    player->set_global_position({151.0f, 0.0f, 0.0f});
    frames(1);
    EXPECT_GT(s._warmup, 2.9);
    player->driving = true;
    frames(1);
    EXPECT_DOUBLE_EQ(s._warmup, 0.0);
    player->set_global_position({0.0f, 0.0f, 0.0f});
    frames(1);
    EXPECT_DOUBLE_EQ(s._warmup, 0.0);
}

TEST_F(SpawnerTest, AWarmUpWhoseViewHasNoFreeSpotLeftFillsTheStreetsAround) {
    // In view (north) a short line, which carries three walkers; behind, a long one.
    SidewalkNetwork::register_lines(1, {{{-10, 0, -30}, {10, 0, -30}}, {{-60, 0, 40}, {60, 0, 40}}});
    NPCSpawner& s = make();
    s.looks_enabled = false;
    camera_at({0.0f, 1.7f, 0.0f});
    s.max_npcs = 10;
    frames(60);
    ASSERT_GT(s._warmup, 0.0);
    int in_view = 0;
    for (NPCBase* npc : owned()) in_view += npc->global_position().z < 0.0f;
    // The view first, as full as its line allows; then, in the same second of the warm-up,
    // the streets behind rather than three seconds spent waiting on a full view.
    EXPECT_EQ(in_view, 3);
    EXPECT_EQ(s.get_npc_count(), 10);
}

// Each reading of this clock comes 100 µs after the last.
int64_t ticking_usec = 0;
int64_t ticking_clock() { return ticking_usec += 100; }

TEST_F(SpawnerTest, WhileTheLoadingScreenHidesTheStandingWorldTheWarmUpFillsTheStreetsInAFrame) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}, {{-100, 0, -20}, {100, 0, -20}}});
    tree.root()->add(std::make_unique<test_support::HidingLoadingScreen>());
    NPCSpawner& s = make();
    s.looks_enabled = false;
    s.max_npcs = 20;
    s.warm_clock = &ticking_clock;
    StartupProfile::reset();
    // Until the world stands the player waits away from its start point: two tries a frame.
    frames(1);
    EXPECT_LE(s.get_npc_count(), NPCSpawner::WARMUP_PER_FRAME);
    StartupProfile::mark("monde posé");
    frames(1);
    EXPECT_EQ(s.get_npc_count(), 20);
    StartupProfile::reset();
}

TEST_F(SpawnerTest, ALineCarriesItsLimitAndNoMore) {
    // One 100 m line: six walkers at most, whatever the target.
    SidewalkNetwork::register_lines(1, {{{-50, 0, 30}, {50, 0, 30}}});
    NPCSpawner& s = make();
    s.max_npcs = 20;
    frames(600);
    EXPECT_EQ(s.get_npc_count(), 6);
    std::set<int> lines;
    for (NPCBase* npc : owned()) lines.insert(npc->route.line_id.value_or(-2));
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(SpawnerTest, FarWalkersGoAndAFallingTargetTakesThoseOutOfViewFirst) {
    // Camera at the player looking north (−z): the line at z = −40 is in view, z = +40 behind.
    SidewalkNetwork::register_lines(1, {{{-60, 0, -40}, {60, 0, -40}}, {{-60, 0, 40}, {60, 0, 40}}});
    NPCSpawner& s = make();
    engine::Camera3D& cam = camera_at({0.0f, 1.7f, 0.0f});
    s.max_npcs = 14;
    frames(400);
    ASSERT_GE(s.get_npc_count(), 12);
    // The warm-up filled the view first: turned round, the camera sees the newer ones.
    cam.set_global_transform({engine::Transform3D::yaw_basis(3.14159265f), {0.0f, 1.7f, 0.0f}});
    int ahead = 0;
    for (NPCBase* npc : owned()) ahead += npc->global_position().z > 0.0f;
    ASSERT_GE(ahead, 3);
    s.max_npcs = 3;
    frames(70);
    for (NPCBase* npc : owned()) EXPECT_GT(npc->global_position().z, 0.0f) << "a walker in view went first";
    // Everyone beyond 110 m goes whatever the target.
    s.max_npcs = 14;
    player->set_global_position({0.0f, 0.0f, 400.0f});
    frames(2);
    EXPECT_EQ(s.get_npc_count(), 0);
}

// A square's loop: placements there bring chat groups of three or four round a centre, never
// beyond the target plus one; with "--sans-groupes" none.
std::vector<glm::vec3> square_loop() {
    std::vector<glm::vec3> loop;
    for (int k = 0; k <= 24; ++k) {
        const float a = 6.2831853f * static_cast<float>(k % 24) / 24.0f;
        loop.emplace_back(40.0f + 25.0f * std::cos(a), 0.0f, 25.0f * std::sin(a));
    }
    return loop;
}

TEST_F(SpawnerTest, ASquaresLoopGathersChatGroupsWithinTheTarget) {
    for (const bool groups : {true, false}) {
        SidewalkNetwork::clear();
        SidewalkNetwork::register_lines(1, {square_loop()});
        std::vector<std::string> args;
        if (!groups) args.emplace_back("--sans-groupes");
        if (spawner) {
            tree.root()->remove_child(spawner);
            spawner = nullptr;
        }
        NPCSpawner& s = make(ONE_PROFILE, args);
        s.max_npcs = 40;
        frames(1);   // the target is known
        s.auto_spawn = false;
        int grouped_placements = 0, placements = 0;
        for (int k = 0; k < 60; ++k) {
            s.despawn_all();
            frames(1);
            NPCBase* npc = s._try_spawn_npc({40, 0, 0}, 1, 0.0f, 60.0f);
            if (!npc) continue;
            ++placements;
            if (npc->wait_reason() != "group") continue;
            ++grouped_placements;
            int members = 0;
            for (NPCBase* m : owned()) {
                if (m->wait_reason() != "group") continue;
                ++members;
                EXPECT_EQ(m->group_center, npc->group_center);
                EXPECT_NEAR(glm::distance(glm::vec2(m->global_position().x, m->global_position().z),
                                          glm::vec2(npc->group_center.x, npc->group_center.z)),
                            0.9f, 0.2f);
            }
            EXPECT_TRUE(members == 3 || members == 4) << members;
        }
        ASSERT_GT(placements, 40);
        if (groups) {
            EXPECT_GT(grouped_placements, 3) << "about 22 % of placements at a social spot";
            EXPECT_LT(grouped_placements, 25);
        } else {
            EXPECT_EQ(grouped_placements, 0);
        }
    }
}

// The foreground keeper: with the camera south of the square looking across it and no other
// placement, chat groups appear in view and in sight 8 to 35 m from the camera, one a check, two
// at most, faded in; none while the player drives or with "--sans-groupes".
TEST_F(SpawnerTest, ChatGroupsAreKeptInTheForegroundOneACheckTwoAtMost) {
    struct Case {
        const char* name;
        bool driving;
        std::vector<std::string> args;
        size_t after_one_check, after_five;
    };
    const Case cases[] = {
        {"à pied", false, {}, 1, 2},
        {"au volant", true, {}, 0, 0},
        {"--sans-groupes", false, {"--sans-groupes"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SidewalkNetwork::clear();
        SidewalkNetwork::register_lines(1, {square_loop()});
        if (spawner) {
            tree.root()->remove_child(spawner);
            spawner = nullptr;
        }
        NPCSpawner& s = make(ONE_PROFILE, c.args);
        s.looks_enabled = false;
        s.warmup_enabled = false;
        s.spawn_per_tick = 0;
        s.max_npcs = 30;
        player->driving = c.driving;
        engine::Camera3D& cam = camera_at({40.0f, 1.7f, 45.0f});
        const SpawnerView view = SpawnerView::of(&cam, 16.0f / 9.0f);
        const auto centres = [&] {
            std::vector<glm::vec3> out;
            for (NPCBase* npc : owned()) {
                EXPECT_EQ(npc->wait_reason(), "group");
                const glm::vec3 g = npc->group_center;
                if (std::none_of(out.begin(), out.end(), [&](glm::vec3 o) { return glm::distance(o, g) < 0.01f; })) out.push_back(g);
            }
            return out;
        };
        frames(1);
        EXPECT_EQ(centres().size(), c.after_one_check);
        for (NPCBase* npc : owned()) EXPECT_NE(npc->find_child("Fondu"), nullptr) << "a group arriving in view fades in";
        frames(5 * 60);
        const std::vector<glm::vec3> groups = centres();
        EXPECT_EQ(groups.size(), c.after_five);
        for (const glm::vec3 g : groups) {
            // The centre stands 1.1 or 1.25 m beside a spot 8 to 35 m from the camera.
            const float d = glm::distance(glm::vec2(g.x, g.z), glm::vec2(40.0f, 45.0f));
            EXPECT_GT(d, 8.0f - 1.3f);
            EXPECT_LT(d, 35.0f + 1.3f);
            EXPECT_TRUE(view.seen(g + glm::vec3(0.0f, 1.0f, 0.0f)));
        }
        player->driving = false;
        (void)tree.root()->remove_child(&cam);
    }
}

TEST_F(SpawnerTest, ADiscussionProfileGetsAPartnerUnlessALaneIsNear) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}});
    NPCSpawner& s = make(R"({"profils": [{"id": "cadre", "scene": "scenes/npcs/pnj_cadre", "comportements": {"discussion": 1.0}}]})");
    s.max_npcs = 0;
    frames(1);
    s.max_npcs = 30;
    NPCBase* npc = s._try_spawn_npc({0, 0, 0}, 1, 10.0f, 60.0f);
    ASSERT_NE(npc, nullptr);
    NPCBase* partner = npc->partner.get();
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->partner.get(), npc);
    EXPECT_EQ(npc->wait_reason(), "talk");
    EXPECT_TRUE(npc->is_in_state("Wait") && partner->is_in_state("Wait"));
    EXPECT_NEAR(glm::distance(npc->global_position(), partner->global_position()), 1.3f, 0.05f);
    EXPECT_EQ(partner->profile.behaviour, "discussion");

    // A lane along the sidewalk: no partner.
    const std::vector<glm::vec3> lane = {{-100, 0, 21}, {100, 0, 21}};
    NpcKeepClear::set_lane(1, lane);
    for (int k = 0; k < 5; ++k) {
        NPCBase* alone = s._try_spawn_npc({0, 0, 0}, 1, 10.0f, 60.0f);
        if (alone) {
            EXPECT_FALSE(alone->partner.get());
        }
    }
}

TEST_F(SpawnerTest, AChildWalksWithAnAdultOnlyByDayDryAndWhenTheShareAllows) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}});
    NPCSpawner& s = make();
    data->write("diversite.json", R"({"famille": {"heures": [8, 20], "adultes": ["cadre"], "part": 1.0}})");
    const SidewalkSpot spot = SidewalkNetwork::random_point(s.rng, {0, 0, 0}, 5.0f, 50.0f);
    ASSERT_FALSE(spot.empty());
    PedestrianProfile adult_profile;
    adult_profile.id = "cadre";
    adult_profile.scene = "scenes/npcs/pnj_cadre";
    NPCBase* adult = s._spawn_profile(adult_profile, spot);
    ASSERT_NE(adult, nullptr);
    EXPECT_EQ(s._spawn_child(*adult, spot, 20.0), nullptr);
    EXPECT_EQ(s._spawn_child(*adult, spot, 7.9), nullptr);
    NPCBase* child = s._spawn_child(*adult, spot, 12.0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->profile.id, "enfant");
    EXPECT_EQ(adult->partner.get(), child);
    EXPECT_EQ(child->route.pts, adult->route.pts);
    adult->behaviour = "chien";
    EXPECT_EQ(s._spawn_child(*adult, spot, 12.0), nullptr);
    data->write("diversite.json", R"({"famille": {"heures": [8, 20], "adultes": ["cadre"], "part": 0.0}})");
    adult->behaviour = "marche";
    for (int k = 0; k < 20; ++k) EXPECT_EQ(s._spawn_child(*adult, spot, 12.0), nullptr);
}

TEST_F(SpawnerTest, TheCapComesFromTheSettingOrTheQualityAndTheOptionsSwitchGroups) {
    NPCSpawner& s = make(ONE_PROFILE, {"--sans-groupes"});
    EXPECT_EQ(s.cap(), 45);   // no settings: the default preset
    s.max_npcs = 5;
    EXPECT_EQ(s.cap(), 5);
    EXPECT_FALSE(s.groups_enabled);
    EXPECT_TRUE(s.looks_enabled);
    EXPECT_FALSE(s.capture_mode());
}

TEST_F(SpawnerTest, WithoutAnySceneNobodyIsPlacedAndItSaysSo) {
    for (const char* scene : {"scenes/npcs/pnj_cadre", "scenes/npcs/pnj_mere", "scenes/npcs/pnj_enfant"}) {
        engine::SceneRegistry::remove(scene);
    }
    for (const std::string_view scene : NPCSpawner::SCENES) {
        if (engine::SceneRegistry::has(scene)) GTEST_SKIP() << "another test of this program registered the demo scenes";
    }
    std::vector<std::string> lines;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}});
    NPCSpawner& s = make();
    frames(60);
    engine::log::clear_sink();
    EXPECT_EQ(s.get_npc_count(), 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "NPCSpawner: Aucune scène NPC trouvée"), lines.end());
}

TEST_F(SpawnerTest, TheDriverOfATakenCarIsADressedCompanionWithoutABike) {
    NPCSpawner& s = make(R"({"profils": [{"id": "p", "scene": "scenes/npcs/pnj_cadre", "comportements": {"chien": 1.0}}]})");
    data->write("diversite.json", R"({"velo_main": {"part": 1.0}})");
    FleeingPedestrian* driver = s.spawn_driver({3.0f, 0.0f, 4.0f});
    auto* npc = dynamic_cast<NPCBase*>(driver);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->behaviour, "discussion");
    EXPECT_FALSE(npc->prop("chien"));
    EXPECT_TRUE(std::none_of(npc->profile.props.begin(), npc->profile.props.end(),
                             [](const auto& e) { return e.first == "chien" || e.first == "velo" || e.first == "laisse"; }));
    EXPECT_EQ(s.get_npc_count(), 1);
    EXPECT_NEAR(glm::distance(npc->global_position(), glm::vec3(3.0f, 0.0f, 4.0f)), 0.0f, 1e-4f);
}

TEST_F(SpawnerTest, InTheRainTheTargetFallsAndNoChildWalksAlong) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}});
    NPCSpawner& s = make(ONE_PROFILE, {}, false);
    data->write("diversite.json", R"({"famille": {"heures": [8, 20], "adultes": ["cadre"], "part": 1.0}})");
    s.max_npcs = 45;
    frames(1);
    EXPECT_EQ(s.target(), 7);   // quiet street, flat hours, dry: 45 × 0.15
    auto* clock = tree.root()->add(std::make_unique<test_support::StillClock>("rain"));
    EXPECT_TRUE(s._raining());
    EXPECT_DOUBLE_EQ(s._hour(), 12.0);
    frames(61);
    EXPECT_EQ(s.target(), 4);   // × 0.6 in the rain
    const SidewalkSpot spot = SidewalkNetwork::random_point(s.rng, {0, 0, 0}, 5.0f, 50.0f);
    ASSERT_FALSE(spot.empty());
    PedestrianProfile adult;
    adult.id = "cadre";
    adult.scene = "scenes/npcs/pnj_cadre";
    NPCBase* parent = s._spawn_profile(adult, spot);
    ASSERT_NE(parent, nullptr);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(s._spawn_child(*parent, spot, 12.0), nullptr);
    tree.root()->remove_child(clock);
    EXPECT_NE(s._spawn_child(*parent, spot, 12.0), nullptr);
}

TEST_F(SpawnerTest, BehindTheCameraTwoAreRecycledEachSecondButNotPartnersNorTheNear) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 40}, {100, 0, 40}}, {{-100, 0, 10}, {100, 0, 10}}});
    NPCSpawner& s = make();
    camera_at({0.0f, 1.7f, 0.0f});   // looking north: both lines behind it
    s.max_npcs = 12;
    s.warmup_enabled = false;
    s.spawn_per_tick = 0;
    PedestrianProfile p;
    p.id = "cadre";
    p.scene = "scenes/npcs/pnj_cadre";
    const auto at = [](float x, float z) {
        SidewalkSpot spot = SidewalkNetwork::nearest({x, 0.0f, z}, 1.0f);
        EXPECT_FALSE(spot.empty());
        return spot;
    };
    std::vector<NPCBase*> far;
    for (int k = 0; k < 8; ++k) far.push_back(s._spawn_profile(p, at(-70.0f + 20.0f * static_cast<float>(k), 40.0f)));
    NPCBase* a = s._spawn_profile(p, at(5.0f, 40.0f));
    NPCBase* b = s._spawn_profile(p, at(7.0f, 40.0f));
    a->partner = engine::ObjectRef<NPCBase>(b);
    b->partner = engine::ObjectRef<NPCBase>(a);
    NPCBase* near = s._spawn_profile(p, at(0.0f, 10.0f));
    for (NPCBase* n : owned()) n->hold("ride");   // they stand where they were put
    ASSERT_EQ(s.get_npc_count(), 11);
    frames(1);   // the first check
    EXPECT_EQ(s.get_npc_count(), 9);
    frames(60 * 6);
    EXPECT_EQ(s.get_npc_count(), 3);
    const std::vector<NPCBase*> left = owned();
    for (NPCBase* n : {a, b, near}) EXPECT_NE(std::find(left.begin(), left.end(), n), left.end());
}

TEST_F(SpawnerTest, APedestrianLentToABusIsLeftAloneThenGivenBackOrRemovedByTheSpawnerItself) {
    SidewalkNetwork::register_lines(1, {{{-100, 0, 20}, {100, 0, 20}}});
    NPCSpawner& s = make();
    s.auto_spawn = false;
    engine::Node3D* made = s.spawn_npc_at({0.0f, 0.0f, 20.0f});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, s.spawned.back().get()) << "the newest owned pedestrian";
    ASSERT_EQ(s.get_npc_count(), 1);
    auto* npc = static_cast<NPCBase*>(made);

    ASSERT_TRUE(s.lend(*npc));
    EXPECT_FALSE(s.lend(*npc)) << "lent once";
    EXPECT_EQ(s.get_npc_count(), 0);
    EXPECT_EQ(s.lent_count(), 1);
    // Far away and lent: the checks keep it.
    s.auto_spawn = true;
    s.max_npcs = 0;
    npc->set_global_position({0.0f, 0.0f, 500.0f});
    frames(70);
    EXPECT_FALSE(npc->is_queued_for_deletion());
    s.despawn_all();
    EXPECT_FALSE(npc->is_queued_for_deletion()) << "despawning the crowd leaves the lent alone";
    s.auto_spawn = false;

    s.give_back(*npc);
    EXPECT_EQ(s.get_npc_count(), 1);
    EXPECT_EQ(s.lent_count(), 0);
    s.give_back(*npc);
    EXPECT_EQ(s.get_npc_count(), 1) << "given back once";

    ASSERT_TRUE(s.lend(*npc));
    s.remove(*npc);
    EXPECT_TRUE(npc->is_queued_for_deletion());
    EXPECT_EQ(s.get_npc_count(), 0);
    EXPECT_EQ(s.lent_count(), 0);

    auto* stranger = tree.root()->emplace_child<NPCBase>();
    EXPECT_FALSE(s.lend(*stranger));
    s.remove(*stranger);
    EXPECT_FALSE(stranger->is_queued_for_deletion()) << "never freed behind its owner's back";
    (void)tree.root()->remove_child(stranger);
}

// What hides a spot from the camera: a wall does, and the spot is used at once, unfaded; a
// passer-by crossing the line of sight does not, for it walks on within a second and leaves the
// newcomer standing in plain view: that one fades in like anybody placed in sight. The crowd
// watch, which judges the appearance by the world's layer alone, agrees in both cases.
TEST_F(SpawnerTest, APasserByInTheLineOfSightHidesNoSpotButAWallDoes) {
    // One short line 40 m ahead of the camera: what stands 10 m out cuts every line of sight to it.
    SidewalkNetwork::register_lines(1, {{{-0.5f, 0.0f, -40.0f}, {0.5f, 0.0f, -40.0f}}});
    NPCSpawner& s = make();
    s.looks_enabled = false;
    s.warmup_enabled = false;
    s.center_on_camera = true;
    const glm::vec3 eye(0.0f, 1.7f, 0.0f);
    engine::Camera3D& cam = camera_at(eye);
    frames(1);  // the spawner takes its view
    s.auto_spawn = false;
    struct Case {
        const char* name;
        bool wall;
    };
    for (const Case& c : {Case{"passant", false}, Case{"mur", true}}) {
        SCOPED_TRACE(c.name);
        NPCBase* passer = nullptr;
        engine::physics::BodyHandle wall;
        if (c.wall) {
            engine::physics::BodySettings b;
            b.pose.position = glm::vec3(0.0f, 1.5f, -10.0f);
            b.shapes.push_back({engine::physics::Shape::box(glm::vec3(2.0f, 1.5f, 0.1f)), {}, "mur", false});
            wall = physics.create_body(b);
        } else {
            passer = &stand(0.0f, -10.0f);
        }
        engine::physics::RayQuery ray;
        ray.from = eye;
        ray.to = glm::vec3(0.0f, 1.5f, -40.0f);
        ASSERT_TRUE(physics.cast_ray(ray).has_value()) << "the line of sight is cut";

        NpcCrowdWatch::Watch w;
        NpcCrowdWatch watch(tree, cam, w);
        watch.begin();
        watch.tick();
        int placed = 0, unfaded = 0;
        for (int k = 0; k < 20; ++k) {
            if (NPCBase* npc = s._try_spawn_npc(eye)) {
                const auto* fade = dynamic_cast<const NpcFade*>(npc->find_child("Fondu"));
                ++placed;
                unfaded += fade && fade->opacity() < 0.01 ? 0 : 1;
            }
            watch.tick();
            s.despawn_all();
            frames(1);
        }
        watch.end();
        ASSERT_GT(placed, 0);
        if (c.wall) {
            EXPECT_EQ(unfaded, placed) << "a hidden spot is used at once";
            EXPECT_EQ(w.appear_sharp + w.appear_fade, 0) << "nobody came into sight";
        } else {
            EXPECT_EQ(unfaded, 0);
            EXPECT_EQ(w.appear_sharp, 0);
            EXPECT_EQ(w.appear_fade, placed);
        }
        if (passer) passer->queue_free();
        if (c.wall) physics.remove_body(wall);
        frames(1);
    }
}

}  // namespace
}  // namespace game
