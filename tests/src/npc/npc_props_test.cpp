// The accessories: fit to the rig (push distance, bike size), where each kind is placed, and the
// dropped props' life.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/bone_attachment3d.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "src/bike/contracts/rider_pose.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_dropped_prop.h"
#include "src/npc/npc_props.h"
#include "tests/src/npc/npc_rig.h"

namespace game {
namespace {

using Mode = NpcArmPose::Mode;

// A skeleton of the right arm only: shoulder at `shoulder`, arm and forearm of `upper`, `lower`.
void right_arm(engine::Skeleton3D& s, glm::vec3 shoulder, float upper, float lower) {
    // The parent index is the order of the add: root -1, then 0, then 1, so the three calls must
    // keep this order. Each offset is relative to the parent and runs along -x, which leaves the
    // arm stretched straight out to the right with a length of upper + lower.
    s.add_bone("mixamorig_RightArm", -1, {shoulder});
    s.add_bone("mixamorig_RightForeArm", 0, {{-upper, 0.0f, 0.0f}});
    s.add_bone("mixamorig_RightHand", 1, {{-lower, 0.0f, 0.0f}});
}

TEST(NpcPropsFit, ThePushDistanceFollowsTheRightArmWithinItsBounds) {
    engine::Skeleton3D short_rig;
    // Usable reach is 0.88 of the arm's length: 0.88 × (0.3 + 0.25) = 0.484. The drop is the
    // shoulder's height less the 1.0 m of the grips, here 1.40 - 1.0 = 0.40.
    right_arm(short_rig, {-0.18f, 1.40f, 0.0f}, 0.3f, 0.25f);
    // Drop 0.40, flat √(0.484² − 0.40²) ≈ 0.272: the lower bound.
    EXPECT_FLOAT_EQ(NpcProps::push_distance(short_rig), 0.28f);
    // Long arms: 0.05 + √(0.572² − 0.40²) ≈ 0.459.
    engine::Skeleton3D long_arms;
    // The shoulder's own z counts too: 0.05 is added to the flat distance, and 0.88 × 0.65 gives
    // the 0.572 of reach.
    right_arm(long_arms, {-0.18f, 1.40f, 0.05f}, 0.35f, 0.30f);
    EXPECT_NEAR(NpcProps::push_distance(long_arms), 0.459f, 1e-3);
    engine::Skeleton3D far_reach;
    // With the shoulder level with the grips there is no drop, so the whole reach is flat: 0.3 +
    // 0.88 × 0.8 = 1.004, cut to the upper bound.
    right_arm(far_reach, {-0.18f, 1.0f, 0.3f}, 0.4f, 0.4f);
    EXPECT_FLOAT_EQ(NpcProps::push_distance(far_reach), 0.55f);
    engine::Skeleton3D none;
    // A rig without the arm bones cannot be measured and gets the default.
    none.add_bone("mixamorig_Hips");
    EXPECT_FLOAT_EQ(NpcProps::push_distance(none), NpcProps::PUSH_DEFAULT);
}

TEST(NpcPropsFit, TheBikeIsSizedToTheRigWithinItsBounds) {
    struct Case {
        float k;
        float scale_lo, scale_hi;
    };
    // Equal bounds force an exact result: the half-size rig must land on 0.8 and the 1.8 one on
    // 1.15. The normal rig only has to stay between them.
    for (const Case& c : {Case{0.5f, 0.8f, 0.8f}, Case{1.0f, 0.8f, 1.15f}, Case{1.8f, 1.15f, 1.15f}}) {
        engine::Skeleton3D s;
        test_rig::humanoid(s, c.k);
        const NpcProps::BikeFit f = NpcProps::bike_fit(s);
        EXPECT_GE(f.scale, c.scale_lo) << c.k;
        EXPECT_LE(f.scale, c.scale_hi) << c.k;
        EXPECT_GE(f.z, 0.12f) << c.k;
        EXPECT_LE(f.z, 0.55f) << c.k;
    }
    engine::Skeleton3D one_arm;
    // The right arm alone, enough for a push distance, is not enough for the bike: the fit falls
    // back to scale 1 and z 0.4.
    right_arm(one_arm, {-0.18f, 1.40f, 0.0f}, 0.3f, 0.25f);
    const NpcProps::BikeFit f = NpcProps::bike_fit(one_arm);
    EXPECT_FLOAT_EQ(f.scale, 1.0f);
    EXPECT_FLOAT_EQ(f.z, 0.4f);
}

class NpcPropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The physics world is installed before any node is made, so that dropped props find one
        // to put their bodies in. TearDown undoes this last, once the props and the floor's body
        // are gone.
        engine::World3D::install(nullptr, &physics);
        model = tree.root()->emplace_child<engine::Node3D>("Model");
        skeleton = model->emplace_child<engine::Skeleton3D>("Skeleton3D");
        test_rig::humanoid(*skeleton);
        arm = skeleton->emplace_child<NpcArmPose>();
        engine::physics::BodySettings floor;
        // Taking 0.5 as the box's half height, a centre at -0.5 puts the floor's top face at y =
        // 0.
        floor.pose.position = glm::vec3(0.0f, -0.5f, 0.0f);
        floor.shapes.push_back({engine::physics::Shape::box(glm::vec3(100.0f, 0.5f, 100.0f)), {}, "sol", false});
        floor_ = physics.create_body(floor);
    }
    void TearDown() override {
        NpcDroppedProp::clear();
        // The removed child comes back as an owning pointer, and resetting it destroys the model
        // with its skeleton and arm stage. The three raw pointers below dangle from here on.
        tree.root()->remove_child(model).reset();
        physics.remove_body(floor_);
        engine::World3D::install(nullptr, nullptr);
    }
    // The result keeps the order of the names but skips unknown ones, so an index into it matches
    // the list only up to the first unknown name.
    std::vector<std::pair<std::string, engine::Node3D*>> attach(std::initializer_list<const char*> names) {
        std::vector<std::pair<std::string, glm::vec4>> props;
        for (const char* n : names) props.push_back({n, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f)});
        return NpcProps::attach(*skeleton, arm, *model, props);
    }
    // Every live dropped prop ticks, and the world steps, for `seconds`.
    void run(double seconds) {
        // The small slack absorbs the rounding of summed sixtieths, which could otherwise add one
        // more step and upset the tests that check just before and just after a time limit.
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) {
            physics.step(1.0f / 60.0f);
            // The count is read again on each pass because a prop whose life ends in its tick
            // leaves the live list.
            for (int i = 0; i < NpcDroppedProp::live_count(); ++i) NpcDroppedProp::live(i)->tick(1.0 / 60.0);
        }
    }
    // Members are destroyed in reverse order, so the physics world is declared before the tree to
    // outlive the nodes still under its root.
    engine::physics::PhysicsWorld physics;
    engine::SceneTree tree;
    engine::Node3D* model = nullptr;
    engine::Skeleton3D* skeleton = nullptr;
    NpcArmPose* arm = nullptr;

private:
    engine::physics::BodyHandle floor_;
};

TEST_F(NpcPropsTest, EachKindGoesWhereItIsWornHeldOrPushed) {
    const auto placed = attach({"bonnet", "telephone", "cabas", "caddie", "soucoupe"});
    ASSERT_EQ(placed.size(), 4u);  // the unknown name makes nothing
    // Worn: in a bone attachment of its bone, sized by the head's fit.
    auto* hat_att = dynamic_cast<engine::BoneAttachment3D*>(placed[0].second->parent());
    ASSERT_NE(hat_att, nullptr);
    EXPECT_EQ(hat_att->name(), "att_bonnet");
    EXPECT_EQ(hat_att->bone_name(), "mixamorig_Head");
    EXPECT_NEAR(glm::length(placed[0].second->transform().basis[0]), 1.0f, 1e-5);  // head of 0.2 m
    // Held: under the skeleton, carried by the arm stage.
    ASSERT_EQ(arm->held.size(), 2u);
    // Held props follow the order asked for: the phone goes to the right hand, the bag to the
    // left.
    EXPECT_EQ(arm->held[0].node.get(), placed[1].second);
    EXPECT_EQ(arm->held[0].hand, NpcArmPose::Side::Right);
    EXPECT_EQ(arm->held[1].hand, NpcArmPose::Side::Left);
    EXPECT_EQ(arm->held[0].offset, glm::vec3(0.0f, -0.03f, 0.0f));
    // Pushed: on the ground, its handle at the push distance, both hands 2 cm inside the grips.
    const float d = NpcProps::push_distance(*skeleton);
    // The trolley's origin sits 0.36 behind its handle, so the handle, not the origin, lands at d.
    EXPECT_EQ(placed[3].second->transform().origin, glm::vec3(0.0f, 0.0f, d - 0.36f));
    EXPECT_NEAR(glm::length(arm->push_left - glm::vec3(0.19f, 1.0f, d)), 0.0f, 1e-5);
    EXPECT_NEAR(glm::length(arm->push_right - glm::vec3(-0.19f, 1.0f, d)), 0.0f, 1e-5);
    EXPECT_EQ(arm->mode, Mode::PUSH);
    // Small ones vanish at 30 m without shadows, pushed ones at 90 m with.
    auto* phone = dynamic_cast<engine::MeshInstance3D*>(placed[1].second);
    auto* trolley = dynamic_cast<engine::MeshInstance3D*>(placed[3].second);
    ASSERT_TRUE(phone && trolley);
    EXPECT_FLOAT_EQ(phone->visibility_range().end, 30.0f);
    EXPECT_FLOAT_EQ(phone->visibility_range().end_margin, 2.0f);
    EXPECT_EQ(phone->cast_shadows(), engine::render::ShadowCasting::off);
    EXPECT_FLOAT_EQ(trolley->visibility_range().end, 90.0f);
    EXPECT_EQ(trolley->cast_shadows(), engine::render::ShadowCasting::on);
}

TEST_F(NpcPropsTest, ABikeIsPushedByItsHandlebarOnTheWalkersRight) {
    const auto placed = attach({"velo"});
    ASSERT_EQ(placed.size(), 1u);
    const NpcProps::BikeFit f = NpcProps::bike_fit(*skeleton);
    // The length of a basis column is the scale along that axis.
    EXPECT_NEAR(glm::length(placed[0].second->transform().basis[1]), f.scale, 1e-5);
    // The handlebar is 0.4 ahead of the bike's origin before scaling. At scale 1 and z 0.4 the
    // origin would be at z = 0.
    EXPECT_NEAR(placed[0].second->transform().origin.z, f.z - 0.4f * f.scale, 1e-5);
    // The hands 5 cm above the grips, at the handlebar's distance.
    EXPECT_NEAR(glm::length(arm->push_left - glm::vec3(-0.03f * f.scale, 0.98f * f.scale + 0.05f, f.z)), 0.0f, 1e-5);
    // Both hands have a negative x, the walker's right, since the bike stands beside the body. The
    // 5 cm is added after scaling, so it stays the same for every bike size.
    EXPECT_NEAR(glm::length(arm->push_right - glm::vec3(-0.24f * f.scale, 0.98f * f.scale + 0.05f, f.z)), 0.0f, 1e-5);
    EXPECT_EQ(arm->mode, Mode::PUSH);
}

TEST_F(NpcPropsTest, TheLeashReachesTheDogsCollarOnlyWithADog) {
    // A mode set beforehand shows that a leash without a dog leaves it alone, while the second
    // attach replaces it with LEASH.
    arm->mode = Mode::PHONE;
    const auto alone = attach({"laisse"});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(arm->leash.get(), alone[0].second);
    EXPECT_EQ(arm->leash_target.get(), nullptr);
    EXPECT_EQ(arm->mode, Mode::PHONE);
    const auto both = attach({"chien", "laisse"});
    ASSERT_EQ(both.size(), 2u);
    engine::Node3D* dog = both[0].second;
    EXPECT_EQ(dog->name(), "chien");
    EXPECT_EQ(dog->parent(), model);
    EXPECT_EQ(dog->transform().origin, NpcProps::DOG_OFFSET);
    ASSERT_NE(arm->leash_target.get(), nullptr);
    EXPECT_EQ(arm->leash_target->name(), "collier");
    // The collar is a node inside the dog, so the leash's end follows the dog as it moves.
    EXPECT_TRUE(dog->is_ancestor_of(arm->leash_target.get()));
    EXPECT_EQ(arm->mode, Mode::LEASH);
}

TEST_F(NpcPropsTest, ANinthDroppedPropFreesTheOldestAtOnce) {
    engine::Rng rng(3);
    std::vector<NpcDroppedProp*> dropped;
    for (int i = 0; i < 9; ++i) {
        auto* thing = tree.root()->emplace_child<engine::Node3D>("cabas");
        dropped.push_back(NpcDroppedProp::drop(thing, glm::vec3(0.0f), false, rng));
        ASSERT_NE(dropped.back(), nullptr);
    }
    EXPECT_EQ(NpcDroppedProp::live_count(), 8);
    // Queued nodes are only marked, so the oldest can still be read here, though it has already
    // left the live list.
    EXPECT_TRUE(dropped[0]->is_queued_for_deletion());
    EXPECT_EQ(NpcDroppedProp::live(0), dropped[1]);
    EXPECT_FALSE(dropped[1]->is_queued_for_deletion());
    // A missing node, or one outside the scene, drops nothing.
    engine::Node3D loose("parapluie");
    EXPECT_EQ(NpcDroppedProp::drop(nullptr, glm::vec3(0.0f), false, rng), nullptr);
    EXPECT_EQ(NpcDroppedProp::drop(&loose, glm::vec3(0.0f), false, rng), nullptr);
    // A refused drop must not push out a live prop either.
    EXPECT_EQ(NpcDroppedProp::live_count(), 8);
}

TEST_F(NpcPropsTest, ADroppedUmbrellaFallsUnderItsOwnBodyAndGoesWhenNobodySeesIt) {
    const auto placed = attach({"parapluie"});
    engine::Node3D* umbrella = placed[0].second;
    umbrella->set_position({0.3f, 1.2f, 0.2f});
    // Hidden on purpose: dropping must show it again.
    umbrella->set_visible(false);
    engine::Rng rng(11);
    NpcDroppedProp* fallen = NpcDroppedProp::drop(umbrella, glm::vec3(2.0f, 0.0f, 0.0f), false, rng);
    ASSERT_NE(fallen, nullptr);
    EXPECT_EQ(umbrella->parent(), fallen);
    EXPECT_FALSE(skeleton->is_ancestor_of(umbrella));
    EXPECT_TRUE(umbrella->is_visible());
    EXPECT_EQ(fallen->name(), "lache_parapluie");
    EXPECT_NEAR(glm::length(fallen->global_position() - glm::vec3(0.3f, 1.2f, 0.2f)), 0.0f, 1e-5);
    // The sideways 1.2 is 0.6 of the 2.0 handed in, and 2.5 upward is added.
    EXPECT_NEAR(glm::length(physics.linear_velocity(fallen->body()) - glm::vec3(1.2f, 2.5f, 0.0f)), 0.0f, 1e-3);
    // The spin comes from the generator it is given: the same seed, the same spin.
    const glm::vec3 spin = physics.angular_velocity(fallen->body());
    auto* other = tree.root()->emplace_child<engine::Node3D>("telephone");
    engine::Rng same(11);
    NpcDroppedProp* twin = NpcDroppedProp::drop(other, glm::vec3(0.0f), false, same);
    // The twin is another kind of prop dropped with no push, yet it spins alike: neither the kind
    // nor the push affects the draws.
    EXPECT_EQ(physics.angular_velocity(twin->body()), spin);
    EXPECT_LE(std::abs(spin.y), 2.0f);
    // It lands on the ground.
    run(2.0);
    EXPECT_LT(fallen->global_position().y, 0.3f);
    // A camera 20 m away looking at it: it stays to the end of its life.
    auto* camera = tree.root()->emplace_child<engine::Camera3D>();
    camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 2.0f, 20.0f}, fallen->global_position()));
    camera->make_current();
    // This brings its age to 11 s, and the next 1.2 s to 12.2 s, so its life ends between the two.
    // The twin, dropped at the same moment, has gone by then as well.
    run(9.0);
    EXPECT_FALSE(fallen->is_queued_for_deletion());
    run(1.2);
    EXPECT_TRUE(fallen->is_queued_for_deletion());
    EXPECT_EQ(NpcDroppedProp::live_count(), 0);
    // Looking away, from past 8 m: gone once 3 s old.
    auto* cup = tree.root()->emplace_child<engine::Node3D>("cabas");
    NpcDroppedProp* hidden = NpcDroppedProp::drop(cup, glm::vec3(0.0f), false, rng);
    // The camera stays about 20 m from the prop but faces +z, away from it, so both conditions for
    // an early end hold and only the age is missing.
    camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 2.0f, 20.0f}, {0.0f, 2.0f, 40.0f}));
    // The two runs straddle the limit: 2.9 s is too young, 3.1 s is old enough.
    run(2.9);
    EXPECT_FALSE(hidden->is_queued_for_deletion());
    run(0.2);
    EXPECT_TRUE(hidden->is_queued_for_deletion());
}

}  // namespace
}  // namespace game
