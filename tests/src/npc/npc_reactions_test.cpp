// The pedestrian's reactions to violence and the hit states: the blows of a combo and of kicks,
// who cannot be hit, the step aside, witnesses, the flight along the sidewalk, the stagger's
// push and tilt, the knock-down, a brave pedestrian's fight, and what is dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_dropped_prop.h"
#include "src/npc/npc_hit_states.h"
#include "src/npc/npc_props.h"
#include "src/npc/npc_state_machine.h"
#include "src/npc/npc_step_aside.h"
#include "src/police/contracts/player_melee.h"
#include "src/profiles/content_policy.h"
#include "tests/src/npc/npc_fixture.h"
#include "tests/src/npc/npc_rig.h"

namespace game {
namespace {

// The player's melee as the fight sees it: it counts the punches handed to it.
class CountingMelee : public PlayerMelee {
public:
    bool receive_hit(engine::Node* attacker, double damage) override {
        ++hits;
        last_attacker = attacker;
        last_damage = damage;
        return true;
    }
    int hits = 0;
    engine::Node* last_attacker = nullptr;
    double last_damage = 0.0;
};

class ReactionsTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        policy = tree.root()->emplace_child<ContentPolicy>();
        policy->set_kind("adulte");
        attacker = tree.root()->emplace_child<engine::Node3D>("Joueur");
        melee = attacker->emplace_child<CountingMelee>();
    }
    void TearDown() override {
        NpcDroppedProp::clear();
        NpcFixture::TearDown();
    }
    // A dressed grown-up at (x, 0, z) who will not fight back unless told.
    NPCBase& person(float x = 0.0f, float z = 0.0f, bool brave = false) {
        auto node = std::make_unique<NPCBase>();
        node->set_model(test_rig::figure());
        node->set_position({x, 0.0f, z});
        NPCBase* npc = tree.root()->add(std::move(node));
        bodies.push_back(npc);
        npc->brave = brave;
        npc->brave_drawn = true;
        return *npc;
    }
    // Gives `npc` the props (name only; white).
    static void carry(NPCBase& npc, std::initializer_list<const char*> names) {
        PedestrianProfile p;
        p.id = "passant";
        for (const char* n : names) p.props.push_back({n, glm::vec4(1.0f)});
        npc.configure(p);
    }
    ContentPolicy* policy = nullptr;
    engine::Node3D* attacker = nullptr;
    CountingMelee* melee = nullptr;
};

const glm::vec3 BLOW{0.0f, 0.0f, 1.0f};  // from the attacker (south) toward the body

TEST_F(ReactionsTest, AComboStaggersTwiceThenKnocksDownAndDropsWhatTheHandsHeld) {
    NPCBase& npc = person();
    carry(npc, {"telephone", "cabas", "poussette", "bonnet"});
    engine::Node3D* phone = npc.prop("telephone");
    engine::Node3D* bag = npc.prop("cabas");
    engine::Node3D* pram = npc.prop("poussette");
    ASSERT_TRUE(phone && bag && pram);
    EXPECT_EQ(npc.take_hit(attacker, 1.0, BLOW), "stagger");
    EXPECT_TRUE(npc.is_in_state("Stagger"));
    run(0.2);
    EXPECT_EQ(npc.take_hit(attacker, 1.2, BLOW), "stagger");
    run(0.2);
    EXPECT_EQ(npc.take_hit(attacker, 2.2, BLOW), "down");
    EXPECT_TRUE(npc.is_in_state("Knockdown"));
    EXPECT_EQ(npc.hit_count, 3);
    // The phone, bag and pram fell; the beanie stays on the head.
    EXPECT_EQ(npc.prop("telephone"), nullptr);
    EXPECT_EQ(npc.prop("cabas"), nullptr);
    EXPECT_EQ(npc.prop("poussette"), nullptr);
    EXPECT_NE(npc.prop("bonnet"), nullptr);
    EXPECT_EQ(NpcDroppedProp::live_count(), 3);
    for (engine::Node3D* dropped : {phone, bag, pram}) EXPECT_NE(dynamic_cast<NpcDroppedProp*>(dropped->parent()), nullptr);
    EXPECT_TRUE(npc.arm_pose->held.empty());
    EXPECT_EQ(npc.arm_pose->mode, NpcArmPose::Mode::NONE);
    // Already down: a fourth blow is not taken.
    EXPECT_EQ(npc.take_hit(attacker, 1.0, BLOW), "");
    EXPECT_EQ(npc.hit_count, 3);
}

TEST_F(ReactionsTest, BlowsFallByCountAndPower) {
    struct Case {
        std::vector<double> powers;
        std::vector<std::string> results;
    };
    for (const Case& c : {Case{{1.8, 1.8}, {"stagger", "down"}},
                          Case{{1.0, 1.0, 1.0}, {"stagger", "stagger", "down"}},
                          Case{{1.0, 1.7}, {"stagger", "down"}},
                          Case{{1.6, 1.6}, {"stagger", "stagger"}},
                          Case{{2.0}, {"down"}}}) {
        NPCBase& npc = person(static_cast<float>(bodies.size()) * 5.0f);
        for (size_t i = 0; i < c.powers.size(); ++i) {
            EXPECT_EQ(npc.take_hit(attacker, c.powers[i], BLOW), c.results[i]) << c.powers[0] << " blow " << i;
            run(0.1);
        }
    }
}

TEST_F(ReactionsTest, ChildrenSeatedCustomersAndGentlerAudiencesAreNotHit) {
    NPCBase& child = person(0.0f);
    PedestrianProfile p;
    p.id = "enfant_ecole";
    p.props = {{"telephone", glm::vec4(1.0f)}};
    child.configure(p);
    NPCBase& seated = person(3.0f);
    seated.sit_at({glm::mat3(1.0f), {3.0f, 0.0f, 0.0f}});
    NPCBase& walker = person(6.0f);
    carry(walker, {"telephone"});
    for (NPCBase* npc : {&child, &seated}) {
        const std::string before(npc->current_state());
        EXPECT_EQ(npc->take_hit(attacker, 2.2, BLOW), "");
        EXPECT_EQ(npc->current_state(), before);
        EXPECT_EQ(npc->hit_count, 0);
        EXPECT_FALSE(npc->down());
    }
    EXPECT_NE(child.prop("telephone"), nullptr);
    for (const char* kind : {"enfant", "tout_public"}) {
        policy->set_kind(kind);
        EXPECT_EQ(walker.take_hit(attacker, 2.2, BLOW), "") << kind;
        EXPECT_TRUE(walker.is_in_state("Idle"));
        EXPECT_EQ(walker.hit_count, 0);
        EXPECT_EQ(walker.attacker.get(), nullptr);
        EXPECT_NE(walker.prop("telephone"), nullptr);
    }
}

TEST_F(ReactionsTest, BraveIsDrawnOnceFromThePedestriansOwnGenerator) {
    int brave = 0;
    constexpr int N = 400;
    for (int i = 0; i < N; ++i) {
        NPCBase& npc = person(static_cast<float>(i % 20) * 3.0f, static_cast<float>(i / 20) * 3.0f);
        npc.brave_drawn = false;
        npc.rng.seed(static_cast<uint64_t>(1000 + i));
        (void)npc.take_hit(attacker, 1.0, BLOW);
        EXPECT_TRUE(npc.brave_drawn);
        const bool first = npc.brave;
        // The second blow draws nothing.
        (void)npc.take_hit(attacker, 1.0, BLOW);
        EXPECT_EQ(npc.brave, first);
        brave += first ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(brave) / N, NPCBase::BRAVE_SHARE, 0.06);
}

TEST_F(ReactionsTest, TheStepAsideKeepsItsSideAndHeadsForTheKerbWhileCrossing) {
    engine::Node3D car("Voiture");  // at the origin facing −z: its local +x is the street's +x
    struct Case {
        float x;
        glm::vec3 shift;
    };
    NpcRoute walking;
    for (const Case& c : {Case{1.0f, {0.6f, 0.0f, 0.0f}}, Case{1.5f, {0.3f, 0.0f, 0.0f}}, Case{0.0f, {1.6f, 0.0f, 0.0f}},
                          Case{-1.0f, {-0.6f, 0.0f, 0.0f}}}) {
        const glm::vec3 s = NpcStepAside::shift({c.x, 0.0f, 6.0f}, walking, car, 1.6);
        EXPECT_NEAR(glm::length(s - c.shift), 0.0f, 1e-5) << c.x;
    }
    // Crossing the road along +z, 0.5 m to the car's +x side: the kerbs are 4 m either way along
    // x; it heads for the one on its side, only as far as the sideways gain needs.
    NpcRoute crossing;
    crossing.cross_from = glm::vec3(-4.0f, 0.0f, 6.0f);
    crossing.cross_to = glm::vec3(4.0f, 0.0f, 8.0f);
    const glm::vec3 at(0.5f, 0.0f, 6.0f);
    const glm::vec3 s = NpcStepAside::shift(at, crossing, car, 1.6);
    const glm::vec3 to = *crossing.cross_to - at;
    EXPECT_NEAR(s.x, 1.1f, 1e-4);  // the 1.1 m it needs sideways
    EXPECT_NEAR(glm::length(glm::cross(s, to)), 0.0f, 1e-4);  // along the way to the kerb
    EXPECT_GT(glm::dot(s, to), 0.0f);
}

TEST_F(ReactionsTest, NearWitnessesAlwaysRunFarOnesHalfTheTime) {
    const glm::vec3 fight(0.0f, 0.0f, 0.0f);
    int near_ran = 0, far_ran = 0;
    constexpr int N = 160;
    for (int i = 0; i < N; ++i) {
        const float a = static_cast<float>(i) * 0.7f;
        NPCBase& near = person(5.0f * std::cos(a), 5.0f * std::sin(a));
        NPCBase& far = person(12.0f * std::cos(a), 12.0f * std::sin(a));
        near.rng.seed(static_cast<uint64_t>(i));
        far.rng.seed(static_cast<uint64_t>(i + 7919));
        near.witness_violence(fight);
        far.witness_violence(fight);
        near_ran += near.is_in_state("Fleeing") ? 1 : 0;
        far_ran += far.is_in_state("Fleeing") ? 1 : 0;
    }
    EXPECT_EQ(near_ran, N);
    EXPECT_NEAR(static_cast<double>(far_ran) / N, 0.5, 0.12);
    // Those busy with violence or running already are not moved again.
    NPCBase& hit = person(60.0f, 0.0f);
    (void)hit.take_hit(attacker, 1.0, BLOW);
    hit.witness_violence(hit.global_position());
    EXPECT_TRUE(hit.is_in_state("Stagger"));
}

TEST_F(ReactionsTest, AWitnessRunsBackAlongItsSidewalkAwayFromTheViolenceAhead) {
    std::vector<glm::vec3> line;
    for (int i = 0; i < 12; ++i) line.push_back({static_cast<float>(i) * 5.0f, 0.0f, 0.0f});
    NPCBase& npc = person(21.0f, 0.0f);
    npc.start_route(line, 4, 1);  // walking toward +x, next point 25 m
    npc.witness_violence({28.0f, 0.0f, 0.0f});
    ASSERT_TRUE(npc.is_in_state("Escape")) << npc.current_state() << " " << npc.route.i << " " << npc.escape.pts.size();
    // It runs back through 20, 15 … 0: at most six points, the last being the line's first.
    ASSERT_EQ(npc.escape.pts.size(), 5u);
    EXPECT_EQ(npc.escape.pts.front(), line[4]);
    EXPECT_EQ(npc.escape.pts.back(), line[0]);
    ASSERT_TRUE(npc.escape.then);
    EXPECT_EQ(npc.escape.then->dir, -1);
    EXPECT_EQ(npc.escape.then->index, 0);
    EXPECT_EQ(npc.escape.then->pts.size(), line.size());
    // With the violence behind, it runs on ahead, six points at most.
    NpcRoute r;
    r.pts = line;
    r.i = 2;
    r.dir = 1;
    const auto ahead = NPCBase::escape_path(r, line[1], {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->pts.size(), 6u);
    EXPECT_EQ(ahead->pts.front(), line[2]);
    EXPECT_EQ(ahead->index, 7);
    EXPECT_EQ(ahead->dir, 1);
    // Without a route it runs in "Fleeing".
    NPCBase& lost = person(-20.0f, 0.0f);
    lost.flee_from({-25.0f, 0.0f, 0.0f});
    EXPECT_TRUE(lost.is_in_state("Fleeing"));
}

TEST_F(ReactionsTest, AStaggerPushesAlongTheBlowAndTiltsTheFigureOnce) {
    for (const double power : {1.0, 1.8}) {
        NPCBase& npc = person(static_cast<float>(bodies.size()) * 6.0f, 0.0f);
        const glm::vec3 start = npc.global_position();
        const glm::vec3 upright = glm::normalize(npc.model->transform().basis[1]);
        ASSERT_EQ(npc.take_hit(attacker, power, BLOW), "stagger");
        // Turned to face where the blow came from (its forward −z against the blow).
        EXPECT_GT(glm::dot(-npc.global_transform().basis[2], -BLOW), 0.999f);
        double most = 0.0;
        for (int i = 0; i < 29; ++i) {
            run(TICK);
            ASSERT_TRUE(npc.is_in_state("Stagger"));
            const glm::vec3 up = glm::normalize(npc.model->transform().basis[1]);
            most = std::max(most, static_cast<double>(std::acos(std::clamp(glm::dot(up, upright), -1.0f, 1.0f))));
        }
        const glm::vec3 moved = npc.global_position() - start;
        EXPECT_NEAR(moved.z, NpcStaggerState::PUSH * power, 0.03) << power;
        EXPECT_NEAR(moved.x, 0.0f, 1e-4);
        EXPECT_LE(most, NpcStaggerState::TILT * std::min(power, 1.6) + 1e-4) << power;
        EXPECT_GT(most, NpcStaggerState::TILT * std::min(power, 1.6) * 0.95) << power;
        // Over: upright again, and on its way.
        run(TICK * 2);
        EXPECT_FALSE(npc.is_in_state("Stagger"));
        EXPECT_NEAR(glm::length(glm::normalize(npc.model->transform().basis[1]) - upright), 0.0f, 1e-5);
    }
}

TEST_F(ReactionsTest, AKnockedDownPedestrianLiesOffTheQueriesThenGetsUpAndRuns) {
    NPCBase& npc = person();
    ASSERT_EQ(npc.take_hit(attacker, 2.2, BLOW), "down");
    EXPECT_EQ(npc.collision_layer(), engine::physics::NO_LAYERS);
    EXPECT_FALSE(npc.can_be_hit());
    run(3.45);
    EXPECT_TRUE(npc.is_in_state("Knockdown"));
    EXPECT_EQ(npc.collision_layer(), engine::physics::NO_LAYERS);
    // It slid about half a metre along the blow.
    EXPECT_NEAR(npc.global_position().z, 0.48f, 0.05f);
    run(0.2);
    EXPECT_FALSE(npc.is_in_state("Knockdown"));
    EXPECT_TRUE(npc.is_in_state("Fleeing"));
    EXPECT_EQ(npc.hit_count, 0);
    EXPECT_FALSE(npc.down());
    EXPECT_EQ(npc.collision_layer(), NPCBase::LAYER);
    // The count starts again: two blows stagger.
    EXPECT_EQ(npc.take_hit(attacker, 1.0, BLOW), "stagger");
    EXPECT_EQ(npc.take_hit(attacker, 1.0, BLOW), "stagger");

    NPCBase& neutralised = person(10.0f);
    neutralised.set_meta(NpcKnockdownState::STAY_DOWN, true);
    (void)neutralised.take_hit(attacker, 2.2, BLOW);
    run(30.0);
    EXPECT_TRUE(neutralised.is_in_state("Knockdown"));
}

TEST_F(ReactionsTest, ABravePedestrianPunchesTwiceInReachThenLeavesForGood) {
    attacker->set_global_position({0.0f, 0.0f, -1.2f});
    NPCBase& npc = person(0.0f, 0.0f, true);
    ASSERT_EQ(npc.take_hit(attacker, 1.0, BLOW), "stagger");
    run(0.55);
    ASSERT_TRUE(npc.is_in_state("Fight"));
    EXPECT_EQ(npc.arm_pose->mode, NpcArmPose::Mode::FIGHT);
    // The stagger pushed it back: it walks up to reach, waits, swings, pauses, swings.
    double most_back = 0.0, most_out = 0.0;
    for (int i = 0; i < 60 * 4 && npc.is_in_state("Fight"); ++i) {
        run(TICK);
        most_back = std::min(most_back, static_cast<double>(npc.arm_pose->punch));
        most_out = std::max(most_out, static_cast<double>(npc.arm_pose->punch));
        const float d = std::hypot(npc.global_position().x - attacker->global_position().x,
                                   npc.global_position().z - attacker->global_position().z);
        EXPECT_GT(d, 0.9f * NpcFightState::REACH - 0.02f);
    }
    EXPECT_FALSE(npc.is_in_state("Fight"));
    EXPECT_EQ(melee->hits, 2);
    EXPECT_EQ(melee->last_attacker, &npc);
    EXPECT_DOUBLE_EQ(melee->last_damage, NpcFightState::DAMAGE);
    EXPECT_LT(most_back, -0.2);
    EXPECT_GT(most_out, 0.95);
    EXPECT_FALSE(npc.brave);
    EXPECT_EQ(npc.hit_count, 0);
    EXPECT_EQ(npc.arm_pose->punch, 0.0f);
    EXPECT_NE(npc.arm_pose->mode, NpcArmPose::Mode::FIGHT);
    // Never again: a new blow staggers it and it runs.
    run(1.0);
    (void)npc.take_hit(attacker, 1.0, BLOW);
    run(0.6);
    EXPECT_FALSE(npc.is_in_state("Fight"));
}

TEST_F(ReactionsTest, AFightEndsWhenTheAttackerIsOutDistancedOrViolenceStops) {
    for (const bool distance : {true, false}) {
        attacker->set_global_position({0.0f, 0.0f, -1.2f});
        NPCBase& npc = person(0.0f, 0.0f, true);
        npc.attacker = attacker;
        npc.change_state("Fight");
        run(0.1);
        ASSERT_TRUE(npc.is_in_state("Fight"));
        if (distance) {
            attacker->set_global_position({0.0f, 0.0f, -9.0f});
        } else {
            policy->set_kind("tout_public");
        }
        run(TICK);
        EXPECT_FALSE(npc.is_in_state("Fight")) << distance;
        policy->set_kind("adulte");
        npc.queue_free();
    }
    EXPECT_EQ(melee->hits, 0);
}

TEST_F(ReactionsTest, ACarThrowsTheBodyDropsItsPropsAndFreesItTenSecondsLater) {
    NPCBase& npc = person();
    carry(npc, {"telephone", "velo", "sac_a_dos"});
    // A phone put away (as under an umbrella) is freed rather than dropped.
    engine::Node3D* phone = npc.prop("telephone");
    phone->set_visible(false);
    const glm::vec3 car_velocity(10.0f, 0.0f, 0.0f);
    npc.kill(car_velocity * 0.5f);
    EXPECT_TRUE(npc.is_in_state("Dead"));
    EXPECT_NEAR(glm::length(npc.velocity() - glm::vec3(5.0f, 6.0f, 0.0f)), 0.0f, 1e-4);
    EXPECT_EQ(npc.prop("velo"), nullptr);
    EXPECT_NE(npc.prop("sac_a_dos"), nullptr);
    EXPECT_EQ(npc.prop("telephone"), nullptr);
    EXPECT_TRUE(phone->is_queued_for_deletion());
    EXPECT_EQ(NpcDroppedProp::live_count(), 1);
    EXPECT_EQ(npc.take_hit(attacker, 1.0, BLOW), "");
    run(9.9);
    EXPECT_FALSE(npc.is_queued_for_deletion());
    run(0.15);
    EXPECT_TRUE(npc.is_queued_for_deletion());
}

TEST_F(ReactionsTest, AWantedLevelSendsStandingPedestriansRunningButNotSeatedOrFallenOnes) {
    NPCBase& walker = person(0.0f);
    NPCBase& seated = person(3.0f);
    seated.sit_at({glm::mat3(1.0f), {3.0f, 0.0f, 0.0f}});
    NPCBase& fallen = person(6.0f);
    (void)fallen.take_hit(attacker, 2.2, BLOW);
    for (NPCBase* npc : {&walker, &seated, &fallen}) npc->trigger_flee();
    EXPECT_TRUE(walker.is_in_state("Fleeing"));
    EXPECT_TRUE(seated.is_in_state("Wait"));
    EXPECT_TRUE(fallen.is_in_state("Knockdown"));
}

}  // namespace
}  // namespace game
