/*
 * Points the global user arguments at a fresh folder for each test, then on destruction empties
 * those arguments and deletes the folder. Both ends also clear the static tables, so that their
 * contents do not carry over between tests. NpcDataFolder holds this guard for the length of one
 * fixture test.
 */
#pragma once
// A data folder of its own for the population, look and spawner tests: the files written into
// it are the only ones the game reads while it stands.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/npc/npc_look.h"
#include "src/npc/npc_population.h"
#include "src/npc/plaza_walks.h"
#include "src/systems/terrain_manager.h"

namespace game {

class ScopedNpcData {
public:
    explicit ScopedNpcData(std::vector<std::string> extra_args = {}) {
        // Null outside a running test, so the guard must be built in a test body or SetUp, not as
        // a global.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(::testing::TempDir()) / (std::string("npc_data_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "npc");
        extra_args.insert(extra_args.begin(), "--data-dir=" + dir_.string());
        engine::os::UserArgs::set_current(engine::os::UserArgs(std::move(extra_args)));
        // Comes after the new arguments are set, so that folders looked up again see --data-dir.
        engine::os::Folders::reset();
        forget();
    }
    ~ScopedNpcData() {
        forget();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        std::filesystem::remove_all(dir_);
    }
    ScopedNpcData(const ScopedNpcData&) = delete;
    ScopedNpcData& operator=(const ScopedNpcData&) = delete;

    void write(std::string_view name, std::string_view text) {
        // The temporary stream closes at the semicolon, so the text is flushed before the tables
        // are cleared; a repeated name overwrites. NpcGait's table is not cleared here: its tests
        // call NpcGait::clear() themselves.
        std::ofstream(dir_ / "npc" / std::string(name)) << text;
        NpcPopulation::clear();
        NpcLook::clear();
        PlazaWalks::clear();
    }
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

private:
    static void forget() {
        NpcPopulation::clear();
        NpcLook::clear();
        PlazaWalks::clear();
        TerrainManager::clear();
    }
    std::filesystem::path dir_;
};

class NpcDataFolder : public ::testing::Test {
protected:
    void SetUp() override { data_.emplace(); }
    void TearDown() override { data_.reset(); }
    void write(std::string_view name, std::string_view text) { data_->write(name, text); }
    std::optional<ScopedNpcData> data_;
};

}  // namespace game
