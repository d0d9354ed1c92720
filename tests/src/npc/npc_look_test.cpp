// The profile and the look of a pedestrian: the stroll speed, region tints and proportions,
// the props with the umbrella and the arm mode they call for, the seat freeze, the levels of
// detail, the routes it is sent along and the minors it is recognised as.

#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_fade.h"
#include "src/npc/npc_state_machine.h"
#include "src/npc/npc_trace.h"
#include "src/npc/sidewalk_network.h"
#include "src/services/instance_params.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/day_night_cycle.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

// A figure as the pedestrian scenes hold it: a rig with the hips bone and three levels of detail.
std::unique_ptr<engine::Node3D> figure() {
    // The three levels have no mesh. That is enough for the tests that read visibility ranges,
    // shadows, scale and per-object parameters; those about the drawn material use body_figure
    // instead.
    auto model = std::make_unique<engine::Node3D>("Model");
    auto* skeleton = model->emplace_child<engine::Skeleton3D>("Skeleton3D");
    skeleton->add_bone("mixamorig_Hips");
    for (const char* lod : {"LOD0", "LOD1", "LOD2"}) skeleton->emplace_child<engine::MeshInstance3D>(lod);
    return model;
}

// Puts real bodies with a figure into the fixture's tree, then reads the results back from the
// body, its nodes or the renderer.
class LookTest : public NpcFixture {
protected:
    // The figure and the position are given before the body enters the tree, so it is complete
    // when it starts. The tree owns the body; the reference stays valid until the body is taken
    // out.
    NPCBase& dressed(float x = 0.0f) {
        auto node = std::make_unique<NPCBase>();
        node->set_model(figure());
        node->set_position({x, 0.0f, 0.0f});
        NPCBase* npc = tree.root()->add(std::move(node));
        bodies.push_back(npc);
        return *npc;
    }
    // The cycle of group "day_night" with that weather.
    void weather(std::string_view kind) {
        // The cycle is created at the first call and owned by the tree; later calls only change
        // its weather. A test that never calls this runs without a cycle.
        if (!clock_) clock_ = tree.root()->emplace_child<DayNightCycle>();
        clock_->set_weather(kind, true);
    }
    // Searches the whole subtree, because the levels hang under the skeleton and not directly
    // under the model. Gives null when the name is absent or is not a mesh instance.
    [[nodiscard]] static engine::MeshInstance3D* lod(const NPCBase& npc, const char* name) {
        return dynamic_cast<engine::MeshInstance3D*>(npc.model->find_child(name, true));
    }
    DayNightCycle* clock_ = nullptr;
};

// The pace is 1.35 m/s times the profile's speed, the behaviour's factor and the height, each 1
// when absent. A dog gives 1.35 × 0.8 = 1.08, a bike 1.35 × 0.85 = 1.1475, and the pram case comes
// to about 1.199. A phone does not slow the walker.
TEST_F(LookTest, TheStrollSpeedFollowsTheProfileTheBehaviourAndTheHeight) {
    struct Case {
        std::optional<std::string> behaviour;
        std::optional<double> speed;
        std::optional<double> height;
        double expected;  // m/s
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt, std::nullopt, 1.35}, Case{"chien", std::nullopt, std::nullopt, 1.08},
                          Case{"poussette", 1.1, 0.95, 1.35 * 1.1 * 0.85 * 0.95}, Case{"velo", std::nullopt, std::nullopt, 1.1475},
                          Case{"telephone", 0.9, 1.1, 1.35 * 0.9 * 1.1}}) {
        NPCBase& npc = dressed();
        PedestrianProfile p;
        p.id = "cadre";
        p.behaviour = c.behaviour;
        p.speed = c.speed;
        // The look is created only for a case with a height, so the others also cover a profile
        // without any look.
        if (c.height) {
            p.look.emplace();
            p.look->height = c.height;
        }
        npc.configure(p);
        EXPECT_NEAR(npc.stroll_speed, c.expected, 1e-6) << c.behaviour.value_or("marche");
        EXPECT_EQ(npc.behaviour, c.behaviour.value_or("marche"));
    }
}

TEST_F(LookTest, TheLookTintsTheThreeLevelsAndShapesTheModel) {
    NPCBase& npc = dressed();
    LookRecord look;
    // Shoes are left out on purpose: their parameter must still be written, as a clear value, and
    // not stay unset.
    look.tints = {{"haut", {0.8f, 0.1f, 0.1f, 1.0f}}, {"cheveux", {0.2f, 0.1f, 0.0f, 1.0f}}};
    look.width = 1.1;
    look.height = 0.9;
    npc.apply_look(look);
    for (const char* name : {"LOD0", "LOD1", "LOD2"}) {
        const engine::MeshInstance3D* m = lod(npc, name);
        ASSERT_NE(m, nullptr);
        // Read back from the renderer by instance, so the test sees what reached each level and
        // not what the body remembers.
        const auto* top = render.instance_get_shader_parameter(m->instance_id_in_renderer(), "tint_top");
        const auto* shoes = render.instance_get_shader_parameter(m->instance_id_in_renderer(), "tint_shoes");
        ASSERT_TRUE(top && shoes) << name;
        EXPECT_EQ(std::get<glm::vec4>(*top), glm::vec4(0.8f, 0.1f, 0.1f, 1.0f));
        EXPECT_EQ(std::get<glm::vec4>(*shoes), glm::vec4(0.0f));  // absent: transparent black
    }
    // Compared with 0.9f and not 0.9: the scale matches the single-precision number, which is
    // about 2e-8 below 0.9, too far off for a double comparison.
    EXPECT_DOUBLE_EQ(npc.body_scale, 0.9f);
    // Turned a half turn to face the body's forward axis, scaled (width, height, width).
    const glm::mat3 b = npc.model->transform().basis;
    // A half turn about the vertical negates the x and z axes and leaves y alone, so the width
    // shows as -1.1 on both and the height as 0.9.
    EXPECT_NEAR(b[0].x, -1.1f, 1e-5);
    EXPECT_NEAR(b[1].y, 0.9f, 1e-5);
    EXPECT_NEAR(b[2].z, -1.1f, 1e-5);
}

// Each range begins where the one before it ends, at 12 m and 30 m, so there is no distance under
// 250 m without a level. The farthest level casts no shadow.
TEST_F(LookTest, TheLevelsOfDetailTakeTheirRangesWithMargins) {
    NPCBase& npc = dressed();
    const engine::render::VisibilityRange r0 = lod(npc, "LOD0")->visibility_range();
    const engine::render::VisibilityRange r1 = lod(npc, "LOD1")->visibility_range();
    const engine::render::VisibilityRange r2 = lod(npc, "LOD2")->visibility_range();
    EXPECT_EQ(r0.begin, 0.0f);
    EXPECT_EQ(r0.end, 12.0f);
    EXPECT_EQ(r1.begin, 12.0f);
    EXPECT_EQ(r1.end, 30.0f);
    EXPECT_EQ(r2.begin, 30.0f);
    EXPECT_EQ(r2.end, 250.0f);
    for (const auto& r : {r0, r1, r2}) {
        EXPECT_EQ(r.begin_margin, 1.0f);
        EXPECT_EQ(r.end_margin, 1.0f);
    }
    EXPECT_EQ(lod(npc, "LOD2")->cast_shadows(), engine::render::ShadowCasting::off);
    EXPECT_EQ(lod(npc, "LOD0")->cast_shadows(), engine::render::ShadowCasting::on);
    // The model hangs under the view.
    EXPECT_NE(npc.visual, nullptr);
    EXPECT_EQ(npc.model->parent(), npc.visual);
    EXPECT_NE(npc.skeleton, nullptr);
    EXPECT_NE(npc.anim_player, nullptr);
}

TEST_F(LookTest, TheUmbrellaShowsInTheRainUnlessTheBodyPushesSomething) {
    weather("rain");
    NPCBase& walker = dressed(0.0f);
    NPCBase& pusher = dressed(2.0f);
    PedestrianProfile p;
    p.umbrella = true;
    p.props = {{"telephone", glm::vec4(1.0f)}};
    // The walker is configured before the pram is added to the same profile, so the two bodies
    // differ by that prop alone.
    walker.configure(p);
    p.props.push_back({"poussette", glm::vec4(1.0f)});
    pusher.configure(p);
    ASSERT_NE(walker.prop("parapluie"), nullptr);
    EXPECT_TRUE(walker.prop("parapluie")->is_visible());
    // The open umbrella takes the place of the phone, which is hidden and not removed: it has to
    // come back when the rain stops.
    EXPECT_FALSE(walker.prop("telephone")->is_visible());
    EXPECT_EQ(walker.arm_pose->mode, NpcArmPose::Mode::UMBRELLA);
    EXPECT_EQ(pusher.arm_pose->mode, NpcArmPose::Mode::PUSH);
    // Dry again: the umbrella goes at the next check and the phone comes back.
    weather("clear");
    // The weather is looked at in periodic checks and not in each frame; 0.7 s is long enough for
    // the next one to happen.
    run(0.7);
    EXPECT_FALSE(walker.prop("parapluie")->is_visible());
    EXPECT_TRUE(walker.prop("telephone")->is_visible());
    EXPECT_EQ(walker.arm_pose->mode, NpcArmPose::Mode::PHONE);
}

// The cases set two claims against each other to fix the order: pushing comes before the leash,
// the leash before the phone, the phone before talking. A backpack asks for no arm pose.
TEST_F(LookTest, TheArmModeTakesTheFirstThatApplies) {
    struct Case {
        std::vector<const char*> props;
        bool talking;
        NpcArmPose::Mode mode;
    };
    using M = NpcArmPose::Mode;
    for (const Case& c : {Case{{"chien", "telephone"}, false, M::LEASH}, Case{{"telephone"}, true, M::PHONE},
                          Case{{"caddie", "chien"}, false, M::PUSH}, Case{{"sac_a_dos"}, true, M::TALK},
                          Case{{"sac_a_dos"}, false, M::NONE}}) {
        NPCBase& npc = dressed();
        PedestrianProfile p;
        for (const char* prop : c.props) p.props.push_back({prop, glm::vec4(1.0f)});
        npc.configure(p);
        // Talking is set after the profile, because a refresh of the arms would end it.
        npc.set_talking(c.talking);
        ASSERT_NE(npc.arm_pose, nullptr);
        EXPECT_EQ(npc.arm_pose->mode, c.mode) << c.props.front();
        // Any later refresh ends a talking pose.
        npc.sit_at({glm::mat3(1.0f), {0.0f, 0.0f, 0.0f}});
        // Sitting overrides all the modes above, whatever the body carries.
        EXPECT_EQ(npc.arm_pose->mode, M::SIT);
    }
}

TEST_F(LookTest, ASeatedBodyFreezesAndKeepsARunningWait) {
    NPCBase& npc = dressed();
    // The body is already in a Wait for another reason when it sits down. Sitting must change the
    // reason to "seat" and stay in Wait.
    npc.hold("ride");
    run(1.0);
    // The seat's basis is scaled by 2. The body takes the seat's place but its axes are brought
    // back to length 1, so a scaled vehicle does not enlarge its passenger.
    npc.sit_at({glm::mat3(2.0f), {1.0f, 0.5f, 2.0f}});
    EXPECT_TRUE(npc.seated);
    EXPECT_TRUE(npc.on_route);
    EXPECT_EQ(npc.wait_reason(), "seat");
    EXPECT_TRUE(npc.is_in_state("Wait"));
    EXPECT_EQ(npc.global_position(), glm::vec3(1.0f, 0.5f, 2.0f));
    EXPECT_NEAR(glm::length(npc.global_transform().basis[0]), 1.0f, 1e-5);
    EXPECT_FALSE(npc.anim_player->is_active());
    EXPECT_FALSE(npc.arm_pose->is_active());
    // The arms are solved once for the sitting pose and then left alone, which is why the pose is
    // inactive and yet counts one solve.
    EXPECT_EQ(npc.arm_pose->seated_solves, 1);
    for (const char* name : {"LOD0", "LOD1", "LOD2"}) EXPECT_EQ(lod(npc, name)->cast_shadows(), engine::render::ShadowCasting::off);
    // Whatever the tier does, a seated body stays frozen.
    auto* camera = tree.root()->emplace_child<engine::Camera3D>();
    // About 2 m in front of the body, where a standing pedestrian would animate itself. The second
    // that follows covers at least one check of the tier, which must not wake the seated body.
    camera->set_global_position({1.0f, 1.0f, 4.0f});
    camera->make_current();
    run(1.0);
    EXPECT_FALSE(npc.anim_player->is_active());
    EXPECT_FALSE(npc.arm_pose->is_active());
    EXPECT_EQ(npc.global_position(), glm::vec3(1.0f, 0.5f, 2.0f));
}

// The index names the segment from point i to point i + 1. Going forward the target is its far
// end, so 3 gives 4; going back it is its near end, so 3 gives 3 and 0 gives 0.
TEST_F(LookTest, ARouteTargetsThePointAheadInItsDirection) {
    const std::vector<glm::vec3> pts = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}};
    struct Case {
        int index;
        int dir;
        int target;
    };
    for (const Case& c : {Case{3, 1, 4}, Case{3, -1, 3}, Case{4, 1, 5}, Case{0, -1, 0}}) {
        NPCBase& npc = stand(0.0f, 0.0f);
        npc.start_route(pts, c.index, c.dir);
        EXPECT_EQ(npc.route.i, c.target) << c.index << " " << c.dir;
        EXPECT_EQ(npc.route.dir, c.dir);
        EXPECT_FALSE(npc.route.plaza);
        // The lane is drawn at random, so only its bounds can be checked: at most 0.35 m to either
        // side of the line.
        EXPECT_LE(std::abs(npc.lane), 0.35);
        EXPECT_TRUE(npc.is_in_state("Stroll"));
    }
    NPCBase& npc = stand(0.0f, 0.0f);
    // A direction of 0 leaves the choice of way to the body. The last point equals the first, and
    // such a closed path is taken as a plaza loop.
    npc.start_route({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 0}}, 0, 0);
    EXPECT_TRUE(npc.route.dir == 1 || npc.route.dir == -1);
    EXPECT_TRUE(npc.route.plaza);
}

TEST_F(LookTest, PartnersLeaveTogetherOnLanesApartAtTheSlowerPace) {
    NPCBase& a = stand(0.0f, 0.0f);
    NPCBase& b = stand(1.0f, 0.0f);
    a.start_route({{0, 0, 0}, {10, 0, 0}}, 0, 1);
    // Lane and paces are set after the route has started, because starting it draws a lane of its
    // own.
    a.lane = 0.3;
    a.stroll_speed = 1.4;
    b.stroll_speed = 1.1;
    a.partner = engine::ObjectRef<NPCBase>(&b);
    a.leave_with_partner();
    EXPECT_EQ(b.route.pts, a.route.pts);
    // The partner's lane lies 0.8 m from the leader's: 0.3 - 0.8 = -0.5. Both then take the lower
    // of 1.4 and 1.1 m/s, so neither leaves the other behind.
    EXPECT_NEAR(b.lane, -0.5, 1e-9);
    EXPECT_DOUBLE_EQ(a.stroll_speed, 1.1);
    EXPECT_DOUBLE_EQ(b.stroll_speed, 1.1);
    // Its lane puts it to the left of travel (+x travel: left is −z), beside the segment.
    b.set_global_position({4.0f, 0.2f, 3.0f});
    // A lane of -0.5 is to the right of travel, so z goes from 3 to 0.5. The place along the
    // segment and the height are kept.
    b.snap_to_lane();
    EXPECT_NEAR(b.global_position().x, 4.0f, 1e-5);
    EXPECT_NEAR(b.global_position().z, 0.5f, 1e-5);
    EXPECT_NEAR(b.global_position().y, 0.2f, 1e-5);

    // A child beside a parent pushing a pram walks clear of the pram pusher's wider disc
    // (0.55 + 0.35 m): 0.8 m apart they would be counted as overlapping.
    a.behaviour = "poussette";
    a.leave_with_partner();
    // The two radii add up to 0.90 m, so a gap of 0.95 m leaves 5 cm between the discs.
    EXPECT_NEAR(a.lane - b.lane, 0.95, 1e-6);
}

// Holding a body that already waits at a crossing must replace the reason and not keep the old
// one.
TEST_F(LookTest, AHeldBodyStandsInAFreshWaitForItsReason) {
    NPCBase& npc = stand(0.0f, 0.0f);
    npc.set_wait_reason("crossing");
    npc.change_state("Wait");
    npc.hold("ride");
    EXPECT_TRUE(npc.is_in_state("Wait"));
    EXPECT_EQ(npc.wait_reason(), "ride");
    EXPECT_TRUE(npc.on_route);
    run(2.0);
    // Two seconds of frames must not push or walk the held body from its place.
    EXPECT_LT(glm::length(npc.global_position()), 1e-4f);
    // Fleeing ends the hold: the route is dropped and the given point becomes the escape path.
    npc.run_away({{5, 0, 0}}, std::nullopt, std::nullopt);
    EXPECT_TRUE(npc.is_in_state("Escape"));
    EXPECT_TRUE(npc.route.empty());
    EXPECT_EQ(npc.escape.pts.size(), 1u);
}

// The id and the scene file's name are both searched, and one of them is enough: an adult id with
// a schoolgirl's file is a minor, and so is a skater without a file. Words may be parted by an
// underscore or a hyphen. By size, 0.79 is a minor and 0.8 is not.
TEST_F(LookTest, MinorsAreKnownByTheStartOfAWordOrBySize) {
    struct Case {
        const char* id;
        const char* file;
        double height;
        bool child;
    };
    for (const Case& c : {Case{"enfant", "scenes/npcs/pnj_cadre.glb", 1.0, true}, Case{"cadre", "scenes/npcs/pnj_lyceenne.glb", 1.0, true},
                          Case{"ado_skate", "", 1.0, true}, Case{"mere|x", "scenes/npcs/pnj-adolescent.glb", 1.0, true},
                          Case{"cadre", "scenes/npcs/pnj_cadre.glb", 0.79, true}, Case{"cadre", "scenes/npcs/pnj_cadre.glb", 0.8, false},
                          Case{"retraite_malade", "scenes/npcs/pnj_retraite.glb", 1.0, false},
                          Case{"grenade", "scenes/npcs/pnj_nomade.glb", 1.0, false}}) {
        NPCBase& npc = dressed();
        npc.set_scene_file(c.file);
        PedestrianProfile p;
        p.id = c.id;
        // The look is always present here, so a height of 1.0 shows that the words alone decide in
        // those cases.
        p.look.emplace();
        p.look->height = c.height;
        npc.configure(p);
        EXPECT_EQ(npc.is_child(), c.child) << c.id << " " << c.file << " " << c.height;
    }
}

TEST_F(LookTest, AFarBodyStepsItsAnimationATenthOfASecondAtATimeAndAHiddenOneNot) {
    auto* camera = tree.root()->emplace_child<engine::Camera3D>();
    // The camera looks along -z from z = 40, so a body at the origin is 40 m in front of it and
    // one at z = 60 is behind it.
    camera->set_global_position({0.0f, 1.0f, 40.0f});
    camera->make_current();
    NPCBase& far = dressed(0.0f);
    NPCBase& hidden = dressed(0.0f);
    hidden.set_global_position({0.0f, 0.0f, 60.0f});  // behind the camera
    for (NPCBase* npc : {&far, &hidden}) {
        auto library = std::make_shared<engine::anim::AnimationLibrary>();
        // Ten seconds is longer than the whole test, so the looping position never wraps and can
        // be compared directly.
        library->add_animation("idle", std::make_shared<engine::anim::Animation>(10.0, engine::anim::LoopMode::linear));
        npc->anim_player->add_animation_library("npc", library);
        npc->anim_player->play("npc/idle");
    }
    // The first frame already makes a check, and it sorts the two bodies into their tiers. From
    // then on the far player no longer updates itself and is stepped by the body.
    run(NpcFixture::TICK);
    EXPECT_EQ(far.tier(), 1);
    EXPECT_EQ(hidden.tier(), 2);
    EXPECT_FALSE(far.anim_player->is_active());
    // Five frames, that of the check included: not a tenth of a second yet; the sixth steps
    // the whole tenth at once.
    run(4 * NpcFixture::TICK);
    EXPECT_EQ(far.anim_player->current_animation_position(), 0.0);
    run(NpcFixture::TICK);
    EXPECT_NEAR(far.anim_player->current_animation_position(), 0.1, 1e-9);
    run(1.0);
    EXPECT_EQ(hidden.anim_player->current_animation_position(), 0.0);
    // Near again at the next check: the player updates itself.
    camera->set_global_position({0.0f, 1.0f, 5.0f});
    run(0.7);
    EXPECT_EQ(far.tier(), 0);
    EXPECT_TRUE(far.anim_player->is_active());
}

TEST_F(LookTest, TheTraceLineDescribesTheBody) {
    // The network is shared by all tests, so lines left by another one are dropped before this
    // test registers its own, and again at the end.
    SidewalkNetwork::clear();
    SidewalkNetwork::register_lines(1, {{{0.0f, 0.1f, 3.0f}, {20.0f, 0.1f, 3.0f}}});
    NPCBase& npc = dressed(2.0f);
    npc.set_name("Passant");
    npc.set_scene_file("scenes/npcs/pnj_cadre.glb");
    npc.start_route({{0, 0, 0}, {10, 0, 0}}, 0, 1);
    // Replaces the lane drawn at random by the route's start; otherwise the text would differ
    // between runs.
    npc.lane = 0.25;
    // The body stands at (2, 0, 0) and the line runs along z = 3 at a height of 0.1, so the
    // nearest point is 3 m away and the body is 0.10 below it. The route began on segment 0 going
    // forward, hence point 1 as its target.
    EXPECT_EQ(NpcTrace::line(npc),
              "Passant pnj_cadre.glb (marche) pos (2.00, 0.00, 0.00) échelle 1.00 état Stroll attente '' couloir 0.25 "
              "décalage 0.00 allure 1.00 vitesse 1.35 rayon 0.35 ; partenaire - ; groupe - ; route i 1 dir 1 traversée false ; "
              "trottoir (2.00, 0.10, 3.00) à 3.00 m (dy -0.10) largeur -1.0 ; vélo false");
    SidewalkNetwork::clear();
}

TEST_F(LookTest, AFadeInShowsTheWholeBodyAgainWhenItEnds) {
    NPCBase& npc = dressed();
    PedestrianProfile p;
    p.props = {{"sac_a_dos", glm::vec4(1.0f)}};
    npc.configure(p);
    npc.fade_in(1.2);
    auto* fade = dynamic_cast<NpcFade*>(npc.find_child("Fondu"));
    // The fade is a child node of the body, found by its name. The test steps it by hand, so the
    // frame count is exact.
    ASSERT_NE(fade, nullptr);
    // The tests' data folder has no pedestrian material: every mesh waits hidden for the end.
    EXPECT_FALSE(lod(npc, "LOD0")->is_visible());
    for (int i = 0; i < 60; ++i) fade->step(NpcFixture::TICK);
    // Sixty frames are one second of a fade lasting 1.2 s, so the opacity is 1 / 1.2, about 0.83.
    EXPECT_NEAR(fade->opacity(), 1.0 / 1.2, 1e-6);
    EXPECT_FALSE(lod(npc, "LOD0")->is_visible());
    // Seventy-two frames would end right at 1.2 s, where rounding could fall just short; 73
    // frames, about 1.217 s, are surely past it.
    for (int i = 0; i < 13; ++i) fade->step(NpcFixture::TICK);
    for (const char* name : {"LOD0", "LOD1", "LOD2"}) EXPECT_TRUE(lod(npc, name)->is_visible()) << name;
    // The node is marked for deletion but still exists, since no frame of the tree has run; the
    // pointer is therefore still good to read.
    EXPECT_TRUE(fade->is_queued_for_deletion());
}

// A figure as the generated scenes are: each level one surface of the body material, its
// vertices naming their part.
std::unique_ptr<engine::Node3D> body_figure() {
    auto model = std::make_unique<engine::Node3D>("Model");
    auto* skeleton = model->emplace_child<engine::Skeleton3D>("Skeleton3D");
    skeleton->add_bone("mixamorig_Hips");
    auto mesh = std::make_shared<engine::Mesh>();
    engine::render::SurfaceArrays arrays;
    arrays.positions = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    arrays.normals = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    arrays.colors = {glm::vec4(0.5f), glm::vec4(0.5f), glm::vec4(0.5f)};
    arrays.uvs = {{2.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 0.0f}};
    arrays.indices = {0, 1, 2};
    mesh->add_surface(arrays);
    // The surface bears the body material's name. The figure without such a surface has nothing to
    // blend and stays hidden in a fade.
    mesh->set_surface_name(0, std::string(NpcModelSetup::BODY_MATERIAL));
    // One mesh serves all three levels, so a difference between them could come only from the
    // nodes.
    for (const char* lod : {"LOD0", "LOD1", "LOD2"}) skeleton->emplace_child<engine::MeshInstance3D>(lod, mesh);
    return model;
}

// The look's colours reach what every level is drawn with: one body material shared by all
// pedestrians, the tints the object's own; a region the look leaves untinted draws the
// model's colour (alpha 0). A fade in blends the body through a copy that keeps the tints and
// gives the shared material back; a second look replaces the first.
TEST_F(LookTest, TheLookColoursTheDrawnBody) {
    // Does what dressed does, but with the figure that has a surface to colour.
    const auto body = [&] {
        auto node = std::make_unique<NPCBase>();
        node->set_model(body_figure());
        NPCBase& npc = *tree.root()->add(std::move(node));
        bodies.push_back(&npc);
        return &npc;
    };
    NPCBase& npc = *body();
    NPCBase& other = *body();
    const glm::vec4 red(0.8f, 0.1f, 0.1f, 1.0f), brown(0.3f, 0.2f, 0.1f, 1.0f), navy(0.1f, 0.1f, 0.4f, 1.0f);
    const glm::vec4 none(0.0f);

    LookRecord look;
    look.tints = {{"haut", red}, {"cheveux", brown}, {"bas", navy}};
    PedestrianProfile p;
    p.look = look;
    npc.configure(p);
    LookRecord plain;
    plain.tints = {{"haut", navy}};
    PedestrianProfile q;
    q.look = plain;
    other.configure(q);
    // Both bodies must hold this very object. With one material for two bodies in different
    // colours, the colours can come only from values kept per object.
    const std::shared_ptr<engine::Material> shared = NpcModelSetup::body_material();
    ASSERT_NE(shared, nullptr);
    for (const char* name : {"LOD0", "LOD1", "LOD2"}) {
        SCOPED_TRACE(name);
        const engine::MeshInstance3D& m = *lod(npc, name);
        EXPECT_EQ(m.material_override(), shared);
        EXPECT_EQ(lod(other, name)->material_override(), shared);
        EXPECT_EQ(NpcModelSetup::drawn_tint(m, "haut"), red);
        EXPECT_EQ(NpcModelSetup::drawn_tint(m, "cheveux"), brown);
        EXPECT_EQ(NpcModelSetup::drawn_tint(m, "bas"), navy);
        EXPECT_EQ(NpcModelSetup::drawn_tint(m, "chaussures"), none);
        EXPECT_EQ(NpcModelSetup::drawn_tint(*lod(other, name), "haut"), navy);
    }

    npc.fade_in(1.0);
    auto* fade = dynamic_cast<NpcFade*>(npc.find_child("Fondu"));
    ASSERT_NE(fade, nullptr);
    // Unlike a figure without the body material, this one is drawn from the start of the fade,
    // because it can be blended.
    EXPECT_TRUE(lod(npc, "LOD0")->is_visible());
    fade->step(0.5);
    const engine::MeshInstance3D& near = *lod(npc, "LOD0");
    // Checked before the copy's values are read: the opacity has to be written to a copy, or the
    // other walkers would fade as well.
    ASSERT_NE(near.material_override(), shared);
    EXPECT_EQ(render.material_get_shader_code(near.material_override()->id())->transparency, engine::render::Transparency::alpha_blend);
    const auto* alpha = render.material_get_param(near.material_override()->id(), NpcModelSetup::OPACITY);
    ASSERT_NE(alpha, nullptr);
    // Half of the one-second fade has passed, hence 0.5.
    EXPECT_NEAR(std::get<float>(*alpha), 0.5f, 1e-6);
    EXPECT_EQ(NpcModelSetup::drawn_tint(near, "haut"), red);
    EXPECT_EQ(lod(other, "LOD0")->material_override(), shared);  // the other body is not faded
    // The steps add up to 1.1 s, past the fade's end, so the shared material is put back.
    fade->step(0.6);
    EXPECT_EQ(near.material_override(), shared);
    EXPECT_EQ(NpcModelSetup::drawn_tint(near, "haut"), red);

    LookRecord second;
    second.tints = {{"chaussures", navy}};
    npc.apply_look(second);
    for (const char* name : {"LOD0", "LOD1", "LOD2"}) {
        SCOPED_TRACE(name);
        const engine::MeshInstance3D& m = *lod(npc, name);
        // The second look does not name the top, so its red from the first look must be cleared
        // and not linger.
        EXPECT_EQ(NpcModelSetup::drawn_tint(m, "haut"), none);
        EXPECT_EQ(NpcModelSetup::drawn_tint(m, "chaussures"), navy);
    }
}

// On the compatibility renderer, which draws no per-object values, each walker draws its own
// copy of the body material carrying its look, and the fade's copy keeps it; the shared body
// material takes no walker's colour.
TEST_F(LookTest, OnTheCompatibilityRendererEachWalkerDrawsItsOwnColours) {
    engine::render::RenderServer compat{engine::render::RenderServerSettings{
        .backend = engine::render::BackendChoice::null, .rendering_method = engine::render::RenderingMethod::compatibility}};
    // From here on new nodes use the local renderer instead of the fixture's.
    engine::World3D::install(&compat, &physics);
    // The shared body material may date from the fixture's renderer. Clearing it makes the walkers
    // below build it anew on this one.
    NpcModelSetup::clear();
    InstanceParams::clear();
    // Has to be in place before the walkers enter the tree, so that their per-object values are
    // handled for this renderer.
    InstanceParams::watch(tree);
    const glm::vec4 red(0.8f, 0.1f, 0.1f, 1.0f), navy(0.1f, 0.1f, 0.4f, 1.0f);
    std::vector<NPCBase*> walkers;
    for (const glm::vec4& top : {red, navy}) {
        auto node = std::make_unique<NPCBase>();
        node->set_model(body_figure());
        NPCBase& npc = *tree.root()->add(std::move(node));
        PedestrianProfile p;
        p.look.emplace();
        p.look->tints = {{"haut", top}};
        npc.configure(p);
        // Kept in a list of its own and not in the fixture's, because these walkers are destroyed
        // before the test ends.
        walkers.push_back(&npc);
    }
    tree.iteration(TICK);
    const std::shared_ptr<engine::Material> shared = NpcModelSetup::body_material();
    ASSERT_NE(shared, nullptr);
    for (const char* name : {"LOD0", "LOD2"}) {
        SCOPED_TRACE(name);
        const engine::MeshInstance3D& a = *lod(*walkers[0], name);
        const engine::MeshInstance3D& b = *lod(*walkers[1], name);
        EXPECT_NE(a.material_override(), shared);
        // Two walkers on one material would show the same top, as this renderer has no value per
        // object to tell them apart.
        EXPECT_NE(a.material_override(), b.material_override());
        EXPECT_EQ(NpcModelSetup::drawn_tint(a, "haut"), red);
        EXPECT_EQ(NpcModelSetup::drawn_tint(b, "haut"), navy);
    }
    // Null means that the parameter was never set: a tint written here would reach each copy made
    // from the shared material later.
    EXPECT_EQ(compat.material_get_param(shared->id(), "tint_top"), nullptr);
    walkers[0]->fade_in(1.0);
    EXPECT_EQ(NpcModelSetup::drawn_tint(*lod(*walkers[0], "LOD0"), "haut"), red);
    // The walkers and the renderer's materials go before this renderer does.
    for (NPCBase* npc : walkers) (void)tree.root()->remove_child(npc);
    // Dropped while the local renderer still exists, since these materials were made with it.
    NpcModelSetup::clear();
    InstanceParams::clear();
    // The fixture's renderer is put back before the local one goes out of scope; otherwise the
    // world would point to a destroyed object.
    engine::World3D::install(&render, &physics);
}

TEST_F(LookTest, ABodyMovedToAnotherParentKeepsItsOneModelAndStartsAgain) {
    NPCBase& npc = dressed();
    engine::Node3D* model = npc.model;
    auto* bus = tree.root()->emplace_child<engine::Node3D>("Bus");
    // Removing the body hands over its ownership, which goes straight to the bus, so the body
    // leaves the tree and enters it again without being destroyed.
    bus->add_child(tree.root()->remove_child(&npc));
    EXPECT_EQ(npc.model, model);
    // Entering the tree a second time must not hang another model, or another copy of it, under
    // the view.
    EXPECT_EQ(npc.visual->child_count(), 1u);
    ASSERT_NE(npc.state_machine(), nullptr);
    // The body starts again from Idle with a working state machine, and its collision layer is set
    // once more, so others still meet it after the move.
    EXPECT_TRUE(npc.is_in_state("Idle"));
    EXPECT_EQ(npc.collision_layer(), NPCBase::LAYER);
}

}  // namespace
}  // namespace game
