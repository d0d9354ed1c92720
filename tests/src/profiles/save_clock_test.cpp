// The save's "world" section with the game's own clock: it comes back as it was written, and a
// mistyped section changes only what it may.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "src/profiles/save_game.h"
#include "src/temps/day_night_cycle.h"

namespace game {
namespace {

using engine::io::Json;

Json world_of(const DayNightCycle& clock) {
    const engine::SceneTree tree;
    return SaveGame::snapshot(tree, {.cycle = &clock})["world"];
}

// A save file holding only a world section (and the money every save carries).
Json save_with(const Json& world) { return SaveGame::migrate(Json{{"world", world}, {"wallet", {{"cents", 100}}}}); }

TEST(SaveClock, TheWorldSectionRoundTripsExactly) {
    engine::os::UserArgs::set_current(engine::os::UserArgs(std::vector<std::string>{}));
    DayNightCycle saved;
    saved.set_date({2027, 2, 28});
    saved.set_weather("shower");
    saved.set_weather_auto(true);
    saved.fast_forward(5000.0);
    saved.set_time(21.123456789);
    saved.set_time_speed(120.0);
    const Json world = world_of(saved);
    ASSERT_TRUE(world.is_object());

    DayNightCycle restored;
    SaveGame::restore_world(save_with(world), &restored);
    EXPECT_EQ(world_of(restored), world);
    EXPECT_TRUE(restored.weather_auto());
}

TEST(SaveClock, AMistypedSectionKeepsTheClockWhereItWas) {
    DayNightCycle clock;
    clock.set_date({2026, 9, 1});
    clock.set_time(8.0);
    const Json before = world_of(clock);
    const Json bad{{"date", "2026/10/1"}, {"time", "midi"}, {"time_speed", true}, {"weather", "neige"},
                   {"weather_state", 4}};
    SaveGame::restore_world(save_with(bad), &clock);
    EXPECT_EQ(world_of(clock), before);

    // A date out of the calendar and a speed out of range come back clamped.
    SaveGame::restore_world(save_with({{"date", "2026-02-31"}, {"time_speed", 1e9}}), &clock);
    EXPECT_EQ(world_of(clock)["date"], "2026-02-28");
    EXPECT_DOUBLE_EQ(clock.time_speed(), 3600.0);
}

TEST(SaveClock, AnAutomatedRunDoesNotLetARestoredWeatherRunByItself) {
    DayNightCycle saved;
    saved.set_weather_auto(true);
    const Json world = world_of(saved);
    engine::os::UserArgs::set_current(engine::os::UserArgs(std::vector<std::string>{"--scenario=bus"}));
    DayNightCycle restored;
    SaveGame::restore_world(save_with(world), &restored);
    engine::os::UserArgs::set_current(engine::os::UserArgs(std::vector<std::string>{}));
    EXPECT_FALSE(restored.weather_auto());
}

}  // namespace
}  // namespace game
