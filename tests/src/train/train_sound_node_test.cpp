// The train sounds in the world, followed through their journal: which trains are voiced, the
// horn before level crossings once per run, and where the arrival chime is heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "src/player/contracts/player_character.h"
#include "src/train/train_sound.h"
#include "src/train/train_vehicle.h"
#include "tests/src/train/train_test_lines.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

std::shared_ptr<TramLine> straight(double length, double z = 0.0) { return straight_railway(length, {}, z); }

class FakeNetwork : public engine::Node, public TrainSoundSource {
public:
    FakeNetwork() : engine::Node("TrainNetwork") {}
    std::vector<TrainVehicle*> trains;
    std::map<const TramLine*, std::map<int, double>> crossings;
    [[nodiscard]] std::span<TrainVehicle* const> sound_trains() const override { return trains; }
    [[nodiscard]] const std::map<int, double>* crossings_of(const TramLine& line) const override {
        const auto it = crossings.find(&line);
        return it == crossings.end() ? nullptr : &it->second;
    }
};

class TrainSoundNodeTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        network = tree->root()->emplace_child<FakeNetwork>();
        sound = network->emplace_child<TrainSound>();
        sound->record_events = true;
        sound->listener_override = glm::dvec3(0.0);
    }
    void TearDown() override {
        tree.reset();
        TramVehicle::clear_shared();
        TrainVehicle::clear_materials();
        TrainSound::clear();
        NullRendererTest::TearDown();
    }
    // A regional train on `line` with its head at `head` m, moving at `speed`.
    TrainVehicle& train_on(const std::shared_ptr<TramLine>& line, double head, double speed) {
        auto* t = network->emplace_child<TrainVehicle>("regiolis", "Train_" + std::to_string(network->trains.size()));
        t->start_on(line, head);
        t->motion.speed = speed;
        network->trains.push_back(t);
        return *t;
    }
    void move(TrainVehicle& t, double head) {
        t.motion.distance = head;
        t.place();
    }
    // One choice of the voiced trains.
    void choose() { sound->update(TrainSound::UPDATE); }
    [[nodiscard]] int count(std::string_view kind) const {
        return static_cast<int>(std::count_if(sound->events.begin(), sound->events.end(),
                                              [&](const TrainSound::Event& e) { return e.kind == kind; }));
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    FakeNetwork* network = nullptr;
    TrainSound* sound = nullptr;
};

TEST_F(TrainSoundNodeTest, ATrainWhistlesOncePerCrossingFromThreeMetresASecondWithinOneHundredAndFifty) {
    const auto line = straight(2000.0);
    network->crossings[line.get()] = {{0, 240.0}, {1, 270.0}, {2, 100.0}};
    TrainVehicle& slow = train_on(line, 100.0, 2.9);
    choose();
    EXPECT_EQ(count("horn"), 0);  // too slow, even with a crossing 140 m ahead
    slow.motion.speed = 3.0;
    choose();
    EXPECT_EQ(count("horn"), 1);  // 240 m: 140 ahead; 270 m: 170, not yet; 100 m: under the head
    choose();
    slow.motion.speed = 0.0;  // a stop
    choose();
    slow.motion.speed = 3.0;
    choose();
    EXPECT_EQ(count("horn"), 1);
    move(slow, 125.0);  // 270 m is now 145 ahead
    choose();
    EXPECT_EQ(count("horn"), 2);
    const auto horn = std::find_if(sound->events.rbegin(), sound->events.rend(),
                                   [](const TrainSound::Event& e) { return e.kind == "horn"; });
    ASSERT_NE(horn, sound->events.rend());
    EXPECT_NEAR(horn->pos.y, slow.part_transform(0).origin.y + 4.0, 1e-4);  // at the head, 4 m up
    EXPECT_NEAR(horn->pos.x, slow.part_transform(0).origin.x, 1e-4);

    // Beyond 300 m from the listener the horn is not played, yet the crossing counts.
    const auto far_line = straight(2000.0, 320.0);
    network->crossings[far_line.get()] = {{7, 300.0}};
    TrainVehicle& far = train_on(far_line, 180.0, 10.0);
    sound->listener_override = glm::dvec3(180.0, 0.0, 0.0);
    choose();
    EXPECT_EQ(count("horn"), 2);
    sound->listener_override = glm::dvec3(180.0, 0.0, 300.0);
    choose();
    EXPECT_EQ(count("horn"), 2);
    (void)far;
}

TEST_F(TrainSoundNodeTest, TheTwoNearestMovingTrainsAreVoicedAndTheVoicesMoveOnWhenOneLeaves) {
    TrainVehicle& a = train_on(straight(2000.0, 50.0), 100.0, 10.0);
    TrainVehicle& b = train_on(straight(2000.0, 100.0), 100.0, 10.0);
    TrainVehicle& c = train_on(straight(2000.0, 150.0), 100.0, 10.0);
    TrainVehicle& still = train_on(straight(2000.0, 20.0), 100.0, 0.2);  // too slow to be heard
    sound->listener_override = glm::dvec3(90.0, 0.0, 0.0);
    choose();
    EXPECT_EQ(sound->voiced(0), &a);
    EXPECT_EQ(sound->voiced(1), &b);
    EXPECT_EQ(count("rolling"), 3);
    // The nearest goes beyond 220 m: the next choice shifts the voices along.
    move(a, 1000.0);
    choose();
    EXPECT_EQ(sound->voiced(0), &b);
    EXPECT_EQ(sound->voiced(1), &c);
    // A parked train is never voiced.
    b.park();
    choose();
    EXPECT_EQ(sound->voiced(0), &c);
    EXPECT_EQ(sound->voiced(1), nullptr);
    (void)still;
}

TEST_F(TrainSoundNodeTest, NothingRunsWithoutTheNetworkAsParentOrWithoutAListener) {
    auto* orphan = tree->root()->emplace_child<TrainSound>();
    orphan->record_events = true;
    orphan->listener_override = glm::dvec3(0.0);
    train_on(straight(500.0), 100.0, 10.0);
    orphan->update(1.0);
    EXPECT_TRUE(orphan->events.empty());
    sound->listener_override.reset();  // and no camera
    choose();
    EXPECT_TRUE(sound->events.empty());
    // With the journal off and no players (as on a headless display) nothing runs either.
    sound->listener_override = glm::dvec3(0.0);
    sound->record_events = false;
    choose();
    EXPECT_TRUE(sound->events.empty());
}

TEST_F(TrainSoundNodeTest, TheChimeIsHeardAboardOrOnThePlatformNearTheTrain) {
    TrainVehicle& t = train_on(straight(1000.0), 200.0, 0.0);
    const glm::dvec3 seat(t.part_transform(t.seat_part()).origin);
    // Aboard: without position.
    sound->chime_for(t, "Nantes", true);
    EXPECT_EQ(count("chime_aboard"), 1);
    // No platform outlines: within 6 m of the body (its side 1.475 m off the track) counts as
    // the platform.
    const double side = TrainVehicle::WIDTH_TRAIN / 2.0;
    struct Case {
        glm::dvec3 ear;
        bool heard;
    };
    for (const Case& c : {Case{{seat.x - 28.0, 0.0, side + 5.0}, true}, Case{{seat.x - 28.0, 0.0, side + 7.0}, false},
                          Case{{seat.x - 45.0, 0.0, side + 3.0}, false}, Case{{seat.x, 4.5, side + 3.0}, false}}) {
        sound->events.clear();
        sound->listener_override = c.ear;
        sound->chime_for(t, "Nantes", false);
        EXPECT_EQ(count("chime"), c.heard ? 1 : 0) << c.ear.x << " " << c.ear.y << " " << c.ear.z;
    }
    EXPECT_TRUE(TrainSound::on_platform({seat.x, 0.0, side + 5.0}, t));
    EXPECT_FALSE(TrainSound::on_platform({seat.x, 0.0, side + 7.0}, t));
    EXPECT_FALSE(TrainSound::on_platform({seat.x, 4.5, side + 3.0}, t));  // a level above: a bridge
    // With an outline: inside it, or within 6 m of its edges.
    auto lined = straight(1000.0);
    lined->platforms = {{{150.0, 3.0}, {250.0, 3.0}, {250.0, 9.0}, {150.0, 9.0}, {150.0, 3.0}}};
    TrainVehicle& u = train_on(lined, 200.0, 0.0);
    EXPECT_TRUE(TrainSound::on_platform({200.0, 0.0, 6.0}, u));
    EXPECT_TRUE(TrainSound::on_platform({200.0, 0.0, 14.0}, u));
    EXPECT_FALSE(TrainSound::on_platform({200.0, 0.0, 16.0}, u));
    sound->events.clear();
    sound->chime_for(t, "", false);
    EXPECT_TRUE(sound->events.empty());
}

}  // namespace
}  // namespace game
