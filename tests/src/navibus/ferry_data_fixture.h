#pragma once
// The game's own data folder on the command line for each test, the boat plan read afresh.

#include <gtest/gtest.h>

#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/navibus/ferry_vehicle.h"

namespace game::ferry_test {

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        FerryVehicle::clear_plan();
    }
    void TearDown() override {
        FerryVehicle::clear_plan();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
    }
};

}  // namespace game::ferry_test
