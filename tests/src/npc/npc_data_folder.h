#pragma once
// A data folder of its own for the population and look tests: the files written into it are
// the only ones the game reads while it stands.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/npc/npc_look.h"
#include "src/npc/npc_population.h"
#include "src/systems/terrain_manager.h"

namespace game {

class NpcDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(::testing::TempDir()) / (std::string("npc_data_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "npc");
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + dir_.string()}));
        engine::os::Folders::reset();
        NpcPopulation::clear();
        NpcLook::clear();
        TerrainManager::clear();
    }
    void TearDown() override {
        NpcPopulation::clear();
        NpcLook::clear();
        TerrainManager::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        std::filesystem::remove_all(dir_);
    }
    void write(std::string_view name, std::string_view text) {
        std::ofstream(dir_ / "npc" / std::string(name)) << text;
        NpcPopulation::clear();
        NpcLook::clear();
    }
    std::filesystem::path dir_;
};

}  // namespace game
