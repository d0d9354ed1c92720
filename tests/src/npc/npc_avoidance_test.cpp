// Crowd avoidance in the pedestrians' own walking states, ticked by the scene tree: who passes
// on which side, who slows, stops and turns back, and what a disabled service does.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_avoidance_state.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"
#include "tests/src/npc/npc_fixture.h"
#include "tests/support/flat_surface.h"

namespace game {
namespace {

using Polyline = std::vector<glm::vec3>;

// How far a body of radius r at p reaches into a box along x centred on `centre` (x, z): its
// radius less its distance from the box's outline, plus how deep inside it stands.
float reach_into_box(glm::vec3 p, float r, glm::vec2 centre, float half_width, float half_length) {
    const float across = std::abs(p.z - centre.y) - half_width, along = std::abs(p.x - centre.x) - half_length;
    const float outside = glm::length(glm::vec2(std::max(across, 0.0f), std::max(along, 0.0f)));
    return r - outside - std::min(std::max(across, along), 0.0f);
}

// The player standing or walking at a fixed velocity.
class Walker : public engine::Node3D, public PlayerCharacter {
public:
    Walker() : engine::Node3D("Player") { add_to_group(PlayerCharacter::GROUP); }
    glm::dvec3 velocity{0.0};
    bool driving = false;
    [[nodiscard]] glm::dvec3 world_origin() const override { return glm::dvec3(global_position()); }
    [[nodiscard]] double world_yaw() const override { return 0.0; }
    [[nodiscard]] bool is_driving() const override { return driving; }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return nullptr; }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return nullptr; }
    [[nodiscard]] glm::dvec3 world_velocity() const override { return velocity; }
    void leave_tram() override {}
    void exit_vehicle() override {}
    void enter_vehicle(engine::Node3D&) override {}
    void place_at(glm::dvec3, double) override {}
};

class AvoidanceTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        NpcAvoidance::clear();
        SidewalkNetwork::clear();
        surface_.emplace();
        // The sidewalk, 1 m wide: a band of ±0.4 m on the flat ground.
        const float width = 1.0f;
        SidewalkNetwork::register_lines(1, {LINE}, std::span<const float>(&width, 1));
    }
    void TearDown() override {
        NpcFixture::TearDown();
        NpcAvoidance::clear();
        NpcAvoidance::enabled = true;
        SidewalkNetwork::clear();
        surface_.reset();
    }
    inline static const Polyline LINE = {{-60, 0, 0}, {60, 0, 0}};
    std::optional<test_support::FlatSurfaceTiles> surface_;
    // A stroller on the straight line along x at z = 0, from `x` toward +x (dir 1) or -x.
    NPCBase& walker(float x, int dir, double lane = 0.0, std::string_view behaviour = "marche", bool wide = false) {
        NPCBase& n = stand(x, static_cast<float>(-lane * dir));
        n.behaviour = std::string(behaviour);
        n.start_route(LINE, 0, dir);
        n.lane = lane;
        // A square's loop walk has a band of ±0.9 m; a plain sidewalk without surface ±0.4.
        n.route.plaza = wide;
        return n;
    }
    void tick(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += TICK) tree.iteration(TICK);
    }
    // The lateral positions (z, right of +x travel is +z) when the two are abreast, and the
    // lowest pace of `a` on the way.
    struct Meeting {
        float za = 0.0f, zb = 0.0f;
        double min_pace = 1.0;
        bool met = false;
    };
    Meeting meet(NPCBase& a, NPCBase& b, double seconds) {
        Meeting m;
        for (double t = 0.0; t < seconds; t += TICK) {
            tree.iteration(TICK);
            m.min_pace = std::min(m.min_pace, NpcAvoidance::pace(a));
            if (!m.met && a.global_position().x >= b.global_position().x) {
                m.met = true;
                m.za = a.global_position().z;
                m.zb = b.global_position().z;
            }
        }
        return m;
    }
};

TEST_F(AvoidanceTest, SwitchedOffOrWithoutTimeItReturnsWhatItIsGiven) {
    NPCBase& n = walker(0, 1);
    NPCBase& other = walker(0.2f, -1);
    tick(0.1);
    const glm::vec3 from = n.global_position(), to = from + glm::vec3(0.05f, 0.0f, 0.0f), v(1.0f, -2.0f, 0.5f);
    EXPECT_EQ(NpcAvoidance::steer(n, from, to, 0.0), to);
    EXPECT_EQ(NpcAvoidance::steer_velocity(n, v, 0.0), v);
    NpcAvoidance::enabled = false;
    EXPECT_EQ(NpcAvoidance::steer(n, from, to, TICK), to);
    EXPECT_EQ(NpcAvoidance::steer_velocity(n, v, TICK), v);
    EXPECT_EQ(NpcAvoidance::pace(n), 1.0);
    EXPECT_EQ(NpcAvoidance::offset(other), 0.0);
    NpcAvoidance::enabled = true;
    EXPECT_NE(NpcAvoidance::steer(n, from, to, TICK), to) << "someone stands on it: switched on, the step changes";
}

TEST_F(AvoidanceTest, ALoneWalkerKeepsItsLineAtFullPaceAndGoesQuiet) {
    NPCBase& n = walker(-20, 1, 0.2);
    tick(3.0);
    ASSERT_TRUE(n.avoidance);
    EXPECT_EQ(n.avoidance->pace, 1.0);
    EXPECT_EQ(n.avoidance->off, 0.0);
    EXPECT_TRUE(n.avoidance->quiet);
    EXPECT_NEAR(n.global_position().z, -0.2f, 0.01f) << "its lane, 0.2 m left of +x travel";
    EXPECT_GT(n.global_position().x, -20.0f + 3.0f);
    EXPECT_EQ(NpcAvoidance::count(), 1);
    n.queue_free();
    tick(TICK);
    EXPECT_EQ(NpcAvoidance::count(), 0) << "an agent leaves with its pedestrian";
}

TEST_F(AvoidanceTest, TheSidewalkBandComesFromItsWidthOrFromTheFlatGroundAcrossIt) {
    NPCBase& n = walker(-20, 1);
    tick(0.1);
    ASSERT_TRUE(n.avoidance);
    EXPECT_NEAR(n.avoidance->lo, -0.4, 1e-6);
    EXPECT_NEAR(n.avoidance->hi, 0.4, 1e-6);
    // Without a registered width, flat for 1.5 m on both sides: a flush sidewalk of ±0.9.
    const Polyline flush = {{-60, 0, 10}, {60, 0, 10}};
    SidewalkNetwork::register_lines(2, {flush});
    NPCBase& f = stand(-20, 10);
    f.start_route(flush, 0, 1);
    tick(0.1);
    ASSERT_TRUE(f.avoidance);
    EXPECT_NEAR(f.avoidance->lo, -0.9, 1e-6);
    EXPECT_NEAR(f.avoidance->hi, 0.9, 1e-6);
}

TEST_F(AvoidanceTest, TwoWalkersHeadOnInANarrowBandBothKeepRightAndPassAtFullPace) {
    NPCBase& a = walker(-6, 1);
    NPCBase& b = walker(6, -1);
    const Meeting m = meet(a, b, 6.0);
    ASSERT_TRUE(m.met);
    // Right of +x travel is +z; right of -x travel is -z.
    EXPECT_NEAR(m.za, 0.4f, 0.05f);
    EXPECT_NEAR(m.zb, -0.4f, 0.05f);
    EXPECT_GE(m.za - m.zb, 0.75f);
    EXPECT_GE(m.min_pace, 0.99);
    EXPECT_GT(b.global_position().x, -60.0f);
    EXPECT_LT(b.global_position().x, a.global_position().x) << "they went on past each other";
}

TEST_F(AvoidanceTest, AnOncomingPersonOnTheWalkersRightStaysThereNearerTheMiddleItGoesLeft) {
    struct Case {
        double b_right;     // m to the right of a's line where b comes
        bool b_ends_right;  // b passes on a's right
    };
    for (const Case c : {Case{0.5, true}, Case{0.1, false}, Case{-0.4, false}}) {
        NpcAvoidance::clear();
        NPCBase& a = walker(-6, 1, 0.0, "marche", true);
        // b's lane is left of its own travel (toward -x): left of -x is +z, a's right.
        NPCBase& b = walker(6, -1, c.b_right, "marche", true);
        const Meeting m = meet(a, b, 6.0);
        ASSERT_TRUE(m.met);
        EXPECT_EQ(m.zb > m.za, c.b_ends_right) << "b coming " << c.b_right << " m right: a at " << m.za << ", b at " << m.zb;
        EXPECT_GE(std::abs(m.zb - m.za), 0.69f);
        a.queue_free();
        b.queue_free();
        tick(TICK);
    }
}

TEST_F(AvoidanceTest, APramMeetingAWalkerWithoutRoomTheGreaterIdStopsAndTurnsBack) {
    NPCBase& first = walker(-5, 1, 0.0, "poussette");
    NPCBase& second = walker(5, -1, 0.0, "marche");
    NPCBase& greater = first.instance_id() > second.instance_id() ? first : second;
    NPCBase& lesser = &greater == &first ? second : first;
    const int dir_before = greater.route.dir;
    double closest = 1e9;
    bool lesser_slowed = false;
    for (double t = 0.0; t < 6.0; t += TICK) {
        tree.iteration(TICK);
        closest = std::min(closest, static_cast<double>(glm::distance(first.global_position(), second.global_position())));
        if (NpcAvoidance::pace(lesser) <= 0.5) lesser_slowed = true;
    }
    EXPECT_EQ(greater.route.dir, -dir_before) << "the greater id turned back";
    EXPECT_EQ(lesser.route.dir, lesser.route.dir);
    EXPECT_TRUE(lesser_slowed);
    EXPECT_GE(closest, 0.9 - 0.05) << "they never walked through each other";
}

TEST_F(AvoidanceTest, APramAlwaysYieldsToThePlayerHeadOn) {
    auto walker_node = std::make_unique<Walker>();
    walker_node->set_position({3.0f, 0.0f, 0.0f});
    walker_node->velocity = {-1.3, 0.0, 0.0};
    Walker* player = tree.root()->add(std::move(walker_node));
    NPCBase& pram = walker(-3, 1, 0.0, "poussette");
    double closest = 1e9, lowest = 1.0;
    for (double t = 0.0; t < 3.5; t += TICK) {
        tree.iteration(TICK);
        closest = std::min(closest, static_cast<double>(glm::distance(pram.global_position(), player->global_position())));
        lowest = std::min(lowest, NpcAvoidance::pace(pram));
    }
    EXPECT_EQ(lowest, 0.0) << "it stood before the player";
    EXPECT_EQ(pram.avoidance->_block, 2);
    EXPECT_GE(closest, 0.9);
    // Driving, the player is not there for the crowd.
    player->driving = true;
    pram.route.dir = 1;
    pram.route.i = 1;
    tick(4.0);
    EXPECT_GT(pram.global_position().x, player->global_position().x);
}

TEST_F(AvoidanceTest, OnACrossingThePaceNeverFallsUnderSixTenths) {
    // Three people standing across the road, no way round.
    for (const float z : {-0.9f, 0.0f, 0.9f}) stand(0.0f, z).hold("pause");
    NPCBase& a = walker(-4, 1);
    a.route.cross_from = glm::vec3(-6.0f, 0.0f, 0.0f);
    a.route.cross_to = glm::vec3(6.0f, 0.0f, 0.0f);
    double lowest = 1.0;
    for (double t = 0.0; t < 12.0 && a.route.cross_to; t += TICK) {
        tree.iteration(TICK);
        lowest = std::min(lowest, NpcAvoidance::pace(a));
    }
    EXPECT_FALSE(a.route.cross_to) << "it crossed";
    EXPECT_NEAR(lowest, NpcAvoidance::CROSS_PACE, 1e-9) << "it slowed, to no less than 0.6";
}

TEST_F(AvoidanceTest, AWaitingGroupIsWalkedRoundAsOneDisc) {
    const glm::vec3 centre(0.0f, 0.0f, 0.0f);
    for (const float a : {1.5708f, 3.6652f, 5.7596f}) {
        NPCBase& m = stand(0.8f * std::cos(a), 0.8f * std::sin(a));
        m.group_center = centre;
        m.hold("group");
    }
    NPCBase& w = stand(-8.0f, 0.3f);
    w.set_target_position({8.0f, 0.0f, 0.3f});
    w.change_state("Walking");
    double closest = 1e9;
    for (double t = 0.0; t < 8.0 && w.is_in_state("Walking"); t += TICK) {
        tree.iteration(TICK);
        const glm::vec3 p = w.global_position();
        closest = std::min(closest, static_cast<double>(std::hypot(p.x - centre.x, p.z - centre.z)));
    }
    // The disc: 0.8 m to the farthest member + 0.15, plus the walker's 0.35.
    EXPECT_GE(closest, 0.8 + 0.15 + 0.35 - 0.05);
    EXPECT_GT(w.global_position().x, 1.0f) << "it went on past them";
}

TEST_F(AvoidanceTest, AStandingPersonAheadInAWideBandIsPassedOnTheLeftAtFullPace) {
    NPCBase& still = stand(0.0f, 0.0f);
    still.hold("pause");
    NPCBase& w = walker(-6, 1, 0.0, "marche", true);
    double lowest = 1.0;
    float z_abreast = 0.0f;
    for (double t = 0.0; t < 6.0; t += TICK) {
        const float before = w.global_position().x;
        tree.iteration(TICK);
        lowest = std::min(lowest, NpcAvoidance::pace(w));
        if (before < 0.0f && w.global_position().x >= 0.0f) z_abreast = w.global_position().z;
    }
    EXPECT_NEAR(z_abreast, -0.9f, 0.05f) << "left of +x travel is -z";
    EXPECT_GE(lowest, 0.99);
}


TEST_F(AvoidanceTest, ASlowerWalkerAheadWithoutRoomIsFollowedAtItsPace) {
    NPCBase& leader = walker(-10, 1);
    leader.stroll_speed = 0.7;
    NPCBase& follower = walker(-14, 1);
    double closest = 1e9;
    for (double t = 0.0; t < 8.0; t += TICK) {
        tree.iteration(TICK);
        closest = std::min(closest, static_cast<double>(leader.global_position().x - follower.global_position().x));
    }
    // It caught up, then kept behind at the leader's speed.
    const float before = follower.global_position().x;
    tick(2.0);
    const double speed = (follower.global_position().x - before) / 2.0;
    EXPECT_NEAR(speed, 0.7, 0.1);
    EXPECT_LT(closest, 2.0) << "it came up behind";
    EXPECT_GE(closest, 0.7 - 0.05) << "never into the leader";
    EXPECT_LT(leader.global_position().x - follower.global_position().x, 2.0);
}

TEST_F(AvoidanceTest, AFixedObstacleWithNoRoomStopsAWalkerThatTurnsBackOnTheMirroredSide) {
    const glm::vec2 post(0.0f, 0.0f);
    const float radius = 0.3f;
    NpcAvoidance::set_fixed(-91, std::span<const glm::vec2>(&post, 1), std::span<const float>(&radius, 1));
    NPCBase& w = walker(-4, 1, 0.2);
    double closest = 1e9;
    bool stopped = false;
    for (double t = 0.0; t < 8.0 && w.route.dir > 0; t += TICK) {
        tree.iteration(TICK);
        closest = std::min(closest, static_cast<double>(std::hypot(w.global_position().x, w.global_position().z)));
        stopped = stopped || NpcAvoidance::pace(w) == 0.0;
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(w.route.dir, -1) << "it turned back";
    EXPECT_NEAR(w.lane, -0.2, 1e-9) << "on the mirrored side of the line";
    EXPECT_GE(closest, 0.35 + 0.3 - 0.05);
    tick(2.0);
    EXPECT_LT(w.global_position().x, -1.5f) << "walking away";
    // Withdrawn, the way is free.
    NpcAvoidance::set_fixed(-91, {}, {});
    w.route.dir = 1;
    w.route.i = 1;
    tick(5.0);
    EXPECT_GT(w.global_position().x, 1.0f);
}

// A car parked astride the kerb of a 2 m sidewalk as little in the carriageway as parking lets it,
// its side on the walkers' line: each walker, either way and whatever its lane, goes by on the free
// side without stepping into the car's body, and the spawner would place nobody inside it. Also
// where the band is 0.8 m wide on that side, as a step at the sidewalk's outer edge leaves it (a
// band 0.1 m narrower all round stands for it here): a car 0.2 m further over held walkers there,
// and there one pushing a pram or leading a dog has room only without the comfort margin, which
// held them beside the car, turning back and forth.
TEST_F(AvoidanceTest, ACarAstrideTheKerbIsPassedBesideItsBodyEitherWay) {
    const glm::vec2 car(0.0f, 0.9f);
    const float half_width = 0.9f, half_length = 2.2f;
    for (const float width : {2.0f, 1.8f}) {
        NpcAvoidance::clear();  // the bands probed for the other width
        SidewalkNetwork::register_lines(1, {LINE}, std::span<const float>(&width, 1));
        NpcAvoidance::set_box(-1000, car, {1.0f, 0.0f}, half_width, half_length);
        EXPECT_TRUE(NpcAvoidance::in_fixed({0.0f, 0.3f}, NpcAvoidance::RADIUS));
        EXPECT_TRUE(NpcAvoidance::in_fixed({2.4f, -0.1f}, NpcAvoidance::RADIUS)) << "by a corner";
        EXPECT_FALSE(NpcAvoidance::in_fixed({0.0f, -0.7f}, NpcAvoidance::RADIUS));
        struct Case {
            int dir;
            double lane;
            const char* behaviour;
        };
        // Lanes of ±0.3 m that start the walker nearer the car.
        for (const Case c : {Case{1, 0.0, "marche"}, Case{1, -0.3, "marche"}, Case{-1, 0.0, "marche"}, Case{-1, 0.3, "marche"},
                             Case{1, 0.0, "poussette"}, Case{-1, 0.3, "poussette"}, Case{-1, 0.0, "chien"}}) {
            SCOPED_TRACE(engine::format("band %.1f m, dir %d, lane %.1f, %s", width, c.dir, c.lane, c.behaviour));
            NPCBase& w = walker(-8.0f * static_cast<float>(c.dir), c.dir, c.lane, c.behaviour);
            float deepest = -1e9f;
            for (double t = 0.0; t < 14.0 && w.global_position().x * static_cast<float>(c.dir) < 6.0f; t += TICK) {
                tree.iteration(TICK);
                const glm::vec3 p = w.global_position();
                const float r = w.avoidance ? w.avoidance->r : NpcAvoidance::RADIUS;
                deepest = std::max(deepest, reach_into_box(p, r, car, half_width, half_length));
            }
            EXPECT_GT(w.global_position().x * static_cast<float>(c.dir), 6.0f) << "went by";
            EXPECT_LE(deepest, 0.05f) << "into the car's body";
            w.queue_free();
            tick(TICK);
        }
    }
}

// One pushing a pram pressed against a car's side, a crowd standing about it: the car's discs
// and the crowd are more close neighbours than separation keeps. It must keep those it touches,
// the car's near row, even when the grid's 4 m cells hand them over last (the car here straddles
// a cell's edge, its far row in the cell met first), or it walks into the car.
TEST_F(AvoidanceTest, APramPressedAgainstACarAmongACrowdKeepsOutOfTheCar) {
    const float half_width = 0.9f, half_length = 2.2f;
    const glm::vec2 car(0.5f, 4.0f);
    for (const glm::vec2 along : {glm::vec2(1.0f, 0.0f), glm::vec2(-1.0f, 0.0f)}) {
        SCOPED_TRACE(engine::format("car along (%.0f, %.0f)", along.x, along.y));
        NpcAvoidance::clear();
        NpcAvoidance::set_box(-1000, car, along, half_width, half_length);
        // On the car's +z side, pressing toward -z.
        const glm::vec2 P(car.x, car.y + half_width + NpcAvoidance::RADIUS_PROP + 0.01f);
        NPCBase& w = stand(P.x, P.y);
        w.behaviour = "poussette";
        NpcAvoidance::stand(w);
        std::vector<NPCBase*> crowd;
        for (const glm::vec2 o : {glm::vec2(-1.0f, 0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(-1.4f, 1.0f), glm::vec2(1.4f, 1.0f),
                                  glm::vec2(0.0f, 1.1f), glm::vec2(-0.8f, 1.9f), glm::vec2(0.8f, 1.9f)}) {
            crowd.push_back(&stand(P.x + o.x, P.y + o.y));
            NpcAvoidance::stand(*crowd.back());
        }
        float deepest = -1e9f;
        for (int k = 0; k < 120; ++k) {
            const glm::vec3 from = w.global_position();
            const glm::vec3 to = NpcAvoidance::steer(w, from, from - glm::vec3(0.0f, 0.0f, 0.02f), TICK);
            w.set_global_position(to);
            deepest = std::max(deepest, reach_into_box(to, NpcAvoidance::RADIUS_PROP, car, half_width, half_length));
        }
        EXPECT_LE(deepest, 0.02f) << "into the car's body";
        w.queue_free();
        for (NPCBase* n : crowd) n->queue_free();
        tick(TICK);
    }
}

TEST_F(AvoidanceTest, TwoBodiesOnOnePointArePushedApartRightOfTravelFirst) {
    NPCBase& a = stand(0.0f, 0.0f);
    NPCBase& b = stand(0.0f, 0.0f);
    NpcAvoidance::stand(a);
    NpcAvoidance::stand(b);
    const glm::vec3 p = a.global_position();
    // a steps toward -z (north): its right is +x.
    const glm::vec3 a_next = NpcAvoidance::steer(a, p, p + glm::vec3(0.0f, 0.0f, -0.02f), TICK);
    EXPECT_GT(a_next.x, 0.001f);
    a.set_global_position(a_next);
    const glm::vec3 b_next = NpcAvoidance::steer(b, p, p + glm::vec3(0.0f, 0.0f, -0.02f), TICK);
    EXPECT_LT(b_next.x, 0.0f) << "b sees a aside and moves away from it";
}

// Three met at a corner of the sidewalks (as seen at the Commerce tram stop): the body between
// the other two touches both, and its step, forward or sideways, narrows a gap either way, as
// does the way back. Held a moment, it slides round them by the least turn that narrows no gap;
// boxed in on every side, it stays.
TEST(AvoidanceSeparation, ABodyHeldOnEverySideItWouldGoSlidesRoundItsNeighbours) {
    const auto touching = [](glm::vec2 dir) { return glm::normalize(dir) * 0.70f; };
    const glm::vec2 step = glm::normalize(glm::vec2(-0.22f, -0.17f)) * 0.02f;
    struct Case {
        const char* what;
        std::vector<glm::vec2> around;
        double stuck;
        bool slides;
    };
    const glm::vec2 west = touching({-0.62f, -0.33f}), north = touching({0.29f, -0.64f});
    const Case cases[] = {
        {"just met", {west, north}, 0.0, false},
        {"held half a second", {west, north}, NpcAvoidance::SLIDE_AFTER, true},
        {"boxed in", {west, north, touching({0.7f, 0.5f}), touching({-0.5f, 0.7f}), touching({0.0f, 1.0f})}, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NpcAvoidanceAgent a;
        a.stuck = c.stuck;
        for (const glm::vec2 q : c.around) a.near[static_cast<size_t>(a.near_count++)] = {nullptr, q, 0.70f};
        avoidance::Frame fr;
        fr.mode = avoidance::Mode::free;
        fr.f = glm::normalize(step);
        fr.rt = {-fr.f.y, fr.f.x};
        const glm::vec2 X = avoidance::separate(a, fr, step, 1.0 / 60.0);
        if (!c.slides) {
            EXPECT_LT(glm::length(X), 1e-4f) << "it stays";
            continue;
        }
        EXPECT_GT(glm::length(X), 0.01f) << "it moves";
        EXPECT_LE(glm::length(X), glm::length(step) + 1e-5f) << "no faster than its step";
        for (const glm::vec2 q : c.around) EXPECT_GE(glm::length(X - q), 0.70f - 1e-4f) << "into a neighbour";
    }
}

// The spawner recycles a pedestrian while others still hold it among the close neighbours of
// their last decision (they decide a few ticks apart): they must forget it, not read it.
TEST_F(AvoidanceTest, ANeighbourThatLeavesTheCrowdIsForgottenByTheOthers) {
    NPCBase& a = stand(0.0f, 0.0f);
    NPCBase* b = &stand(0.1f, 0.0f);
    NPCBase& c = stand(-0.1f, 0.0f);
    for (NPCBase* n : {&a, b, &c}) NpcAvoidance::stand(*n);
    const glm::vec3 p = a.global_position();
    const glm::vec3 ahead = p + glm::vec3(0.0f, 0.0f, -0.02f);
    (void)NpcAvoidance::steer(a, p, ahead, TICK);
    const NpcAvoidanceAgent* gone = b->avoidance;
    const auto names = [&a](const NpcAvoidanceAgent* agent) {
        const NpcAvoidanceAgent& mine = *a.avoidance;
        return std::any_of(mine.near.begin(), mine.near.begin() + mine.near_count,
                           [agent](const NpcAvoidanceAgent::Near& e) { return e.agent == agent; });
    };
    ASSERT_TRUE(gone && names(gone)) << "a's decision keeps b as a close neighbour";
    ASSERT_TRUE(names(c.avoidance));
    bodies.erase(std::find(bodies.begin(), bodies.end(), b));
    (void)tree.root()->remove_child(b);
    EXPECT_FALSE(names(gone)) << "a still holds the freed agent";
    EXPECT_TRUE(names(c.avoidance)) << "the others stay";
    // Only c pushes a now: away from c, toward +x.
    EXPECT_GT(NpcAvoidance::steer(a, p, ahead, TICK).x, p.x);
}

TEST_F(AvoidanceTest, OutOfViewWalkersTakeTheirStepsAsProposed) {
    // A camera looking away from the street: every body is out of view.
    auto* camera = tree.root()->emplace_child<engine::Camera3D>();
    camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 1.7f, 40.0f}, {0.0f, 1.7f, 80.0f}));
    camera->make_current();
    NPCBase& a = walker(-6, 1);
    NPCBase& b = walker(6, -1);
    const Meeting m = meet(a, b, 6.0);
    ASSERT_EQ(a.tier(), 2);
    ASSERT_TRUE(m.met);
    EXPECT_NEAR(m.za, 0.0f, 1e-4f) << "no one stepped aside";
    EXPECT_NEAR(m.zb, 0.0f, 1e-4f);
    EXPECT_EQ(m.min_pace, 1.0);
    EXPECT_EQ(NpcAvoidance::offset(a), 0.0);
}

// A car parked across the walker's way, its side 0.3 m past the line: a walker out of view,
// which otherwise takes its steps as proposed, and one crossing the street from right beside
// the car, whom nobody else separates, both keep out of its body.
TEST_F(AvoidanceTest, ACarInTheWayIsKeptOutOfOutOfViewAndOnACrossing) {
    const glm::vec2 car(0.0f, 0.6f);
    const float half_width = 0.9f, half_length = 2.2f;
    struct Case {
        const char* what;
        bool out_of_view;
        float from;  // m along x where the walker sets off
        bool crossing;
    };
    const Case cases[] = {{"out of view", true, -8.0f, false}, {"crossing beside it", false, -2.6f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NpcAvoidance::clear();
        NpcAvoidance::set_box(-1000, car, {1.0f, 0.0f}, half_width, half_length);
        engine::Camera3D* camera = nullptr;
        if (c.out_of_view) {
            camera = tree.root()->emplace_child<engine::Camera3D>();
            camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 1.7f, 40.0f}, {0.0f, 1.7f, 80.0f}));
            camera->make_current();
        }
        NPCBase& w = walker(c.from, 1);
        if (c.crossing) {
            w.route.cross_from = glm::vec3(c.from - 0.1f, 0.0f, 0.0f);
            w.route.cross_to = glm::vec3(8.0f, 0.0f, 0.0f);
        }
        float deepest = -1e9f;
        for (double t = 0.0; t < 8.0; t += TICK) {
            tree.iteration(TICK);
            deepest = std::max(deepest, reach_into_box(w.global_position(), NpcAvoidance::RADIUS, car, half_width, half_length));
        }
        if (c.out_of_view) {
            EXPECT_EQ(w.tier(), 2);
        }
        EXPECT_LE(deepest, 0.05f) << "into the car's body";
        w.queue_free();
        if (camera) camera->queue_free();
        tick(TICK);
    }
}

// A street 5 m wide along x, its middle at z = -2, crossed on the slant from the end of a
// sidewalk on its south side to a footway's end on its north side, through a car parked astride
// the north kerb in the footway's mouth. The walker stops short of the car instead of pressing
// on into it, and after standing blocked goes back across to the kerb it left and on along the
// line it came by, rather than standing in the carriageway for good.
TEST_F(AvoidanceTest, ACarParkedAcrossACrossingSendsTheWalkerBackToTheKerbItLeft) {
    const Polyline south = {{-5.0f, 0.0f, -5.5f}, {2.0f, 0.0f, -5.5f}};
    const Polyline footway = {{3.2f, 0.0f, 1.6f}, {3.8f, 0.0f, 5.0f}};
    const glm::vec2 car(0.0f, 0.0f);
    const float half_width = 0.81f, half_length = 1.8f;
    for (const char* behaviour : {"marche", "poussette"}) {
        SCOPED_TRACE(behaviour);
        NpcAvoidance::clear();
        SidewalkNetwork::register_lines(2, {south, footway});
        NpcAvoidance::set_box(-1000, car, {1.0f, 0.0f}, half_width, half_length);
        NPCBase& w = stand(south[0].x, south[0].z);
        w.behaviour = behaviour;
        w.start_route(footway, 0, 1);
        w.route.cross_from = south[0];
        w.route.cross_to = footway[0];
        const float r = NpcAvoidance::radius_for(behaviour);
        float deepest = -1e9f;
        bool back = false;
        for (double t = 0.0; t < 25.0 && !back; t += TICK) {
            tree.iteration(TICK);
            deepest = std::max(deepest, reach_into_box(w.global_position(), r, car, half_width, half_length));
            back = !w.route.cross_to && w.route.pts == south;
        }
        EXPECT_LE(deepest, 0.0f) << "into the car's body";
        EXPECT_TRUE(back) << "still in the carriageway, at (" << w.global_position().x << ", " << w.global_position().z << ")";
        w.queue_free();
        tick(TICK);
    }
}

// Two walkers meet beside a car parked on the first one's right, its side 0.35 m right of their
// line on a ±0.9 m band, the second one oncoming a little left of the middle, so that the first
// keeps right of it, toward the car. Seen from farther than 30 m (they decide and separate only
// every sixth step), as near, neither walks into the car's body between two decisions.
TEST_F(AvoidanceTest, MeetingSomeoneOncomingBesideACarNeitherWalksIntoTheCar) {
    for (const bool far : {false, true}) {
        SCOPED_TRACE(far ? "seen from far" : "seen from near");
        NpcAvoidance::clear();
        const float width = 2.0f;
        SidewalkNetwork::register_lines(1, {LINE}, std::span<const float>(&width, 1));
        const glm::vec2 car(0.0f, 1.25f);
        const float half_width = 0.9f, half_length = 2.2f;
        NpcAvoidance::set_box(-1000, car, {1.0f, 0.0f}, half_width, half_length);
        auto* camera = tree.root()->emplace_child<engine::Camera3D>();
        const glm::vec3 eye(0.0f, 1.7f, far ? -40.0f : -10.0f);
        camera->set_global_transform(engine::Transform3D::looking_at(eye, {0.0f, 1.0f, 0.0f}));
        camera->make_current();
        NPCBase& a = walker(-8.0f, 1);
        NPCBase& b = walker(8.0f, -1, -0.1);
        float deepest = -1e9f;
        for (double t = 0.0; t < 14.0; t += TICK) {
            tree.iteration(TICK);
            for (NPCBase* w : {&a, &b}) {
                deepest = std::max(deepest, reach_into_box(w->global_position(), NpcAvoidance::RADIUS, car, half_width, half_length));
            }
        }
        EXPECT_EQ(a.tier(), far ? 1 : 0);
        EXPECT_LE(deepest, 0.01f) << "into the car's body";
        a.queue_free();
        b.queue_free();
        camera->queue_free();
        tick(TICK);
    }
}

// A driver running off from a taken car meets a walker on its way out to the sidewalk: the
// crowd may push it aside, never back ahead of its exit line nor into the ground kept round the
// car (unguarded, the first four walkers push it up to a third of a metre ahead and against
// the car).
TEST_F(AvoidanceTest, ARunnerKeepsToItsGuardWhateverTheCrowdDoes) {
    // The car stands at the origin facing +z; the driver gets out 1.65 m out on its +x flank,
    // 0.65 m behind its middle, and runs out to a sidewalk 8 m out, then back along it.
    EscapeGuard guard;
    guard.origin = {0.0f, 0.0f, 0.0f};
    guard.forward = {0.0f, 0.0f, 1.0f};
    guard.half = {0.9f, 2.1f};
    guard.clear = 0.6f;
    guard.ahead = -0.64f;
    const Polyline run = {{1.65f, 0, -0.65f}, {8, 0, -3.2f}, {8, 0, -25}};
    struct Case {
        float x, z;  // where the walker starts
        int dir;     // +1 toward -x, -1 toward +x
    };
    for (const Case c : {Case{2.0f, -1.0f, -1}, Case{2.5f, -1.0f, -1}, Case{3.5f, -1.2f, -1}, Case{4.0f, -1.5f, -1},
                         Case{2.5f, -1.0f, 1}, Case{5.0f, -2.0f, 1}}) {
        NpcAvoidance::clear();
        NPCBase& walking = stand(c.x, c.z);
        walking.start_route({{20, 0, c.z}, {-20, 0, c.z}}, c.dir > 0 ? 0 : 1, c.dir);
        NPCBase& runner = stand(1.65f, -0.65f);
        runner.run_away(run, std::nullopt, guard);
        float most_ahead = -std::numeric_limits<float>::infinity();
        float widest = 0.0f;
        bool kept = true;
        for (double t = 0.0; t < 2.0 && runner.is_in_state("Escape"); t += TICK) {
            tree.iteration(TICK);
            const glm::vec3 p = runner.global_position();
            most_ahead = std::max(most_ahead, p.z);
            // How far the crowd took it off its way out to the sidewalk.
            if (p.z > -3.2f) {
                widest = std::max(widest, std::abs((p.x - 1.65f) * 2.55f + (p.z + 0.65f) * 6.35f) / std::hypot(2.55f, 6.35f));
            }
            kept = kept && guard.allows(p);
        }
        const std::string which =
            "walker from (" + std::to_string(c.x) + ", " + std::to_string(c.z) + ") toward " + (c.dir > 0 ? "-x" : "+x");
        EXPECT_GT(widest, 0.05f) << which << " pushed the runner aside";
        EXPECT_LE(most_ahead, guard.ahead) << which;
        EXPECT_TRUE(kept) << which;
        walking.queue_free();
        runner.queue_free();
        tick(TICK);
    }
}

}  // namespace
}  // namespace game

