// The step types about the player's vehicle.

#include <gtest/gtest.h>

#include "src/missions/moteur/objectives/obj_take_vehicle.h"
#include "step_fixture.h"

namespace game::missions {
namespace {

using testing::StepFixture;
using State = MissionRun::State;

using ObjTakeVehicleTest = StepFixture;

TEST_F(ObjTakeVehicleTest, KindOfVehicleTaken) {
    struct Case {
        const char* genre;
        const char* kind;  // "" on foot
        bool driven;       // the vehicle is the driven car
        bool done;
    };
    const Case cases[] = {
        {"voiture", "", false, false},       {"voiture", "velo", false, false},
        {"voiture", "voiture", true, true},  {"helico", "voiture", true, false},
        {"helico", "helico", false, true},   {"tout", "", false, false},
        {"tout", "velo", false, true},       {"velo", "velo", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.genre) + " in " + c.kind);
        catalogue = testing::StepCatalogue();
        engine = std::make_unique<MissionEngine>(registry, catalogue, &world);
        world.car = NodeRef{};
        world.vehicle = NodeRef{};
        if (*c.kind) {
            const NodeRef v = make_car({0, 0}, 0.0, c.kind);
            (c.driven ? world.car : world.vehicle) = v;
        }
        ASSERT_TRUE(play(Json::array({{{"type", "prendre_vehicule"}, {"genre", c.genre}}})));
        frames(4);
        EXPECT_EQ(last_state() == State::SUCCEEDED, c.done);
        if (engine->current()) engine->abandon("test");
    }
}

TEST_F(ObjTakeVehicleTest, DefaultIsACarWithItsText) {
    ASSERT_TRUE(play(Json::array({{{"type", "prendre_vehicule"}}})));
    ASSERT_NE(objective<ObjTakeVehicle>(), nullptr);
    EXPECT_EQ(objective<ObjTakeVehicle>()->progress(), "Prenez le volant d'une voiture");
    EXPECT_TRUE(objective<ObjTakeVehicle>()->guide().empty());
}

}  // namespace
}  // namespace game::missions
