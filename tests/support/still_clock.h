#pragma once
// A clock for tests that need one in group "day_night" and nothing of its hours: noon, stopped,
// every setter ignored. Tests derive from it to answer the one thing they look at.

#include <string>
#include <utility>
#include <string_view>

#include "engine/core/node.h"
#include "engine/io/json_file.h"
#include "src/systems/contracts/world_clock.h"

namespace test_support {

class StillClock : public engine::Node, public game::WorldClock {
public:
    explicit StillClock(std::string sky = "clear") : engine::Node("DayNight"), sky_(std::move(sky)) { add_to_group(GROUP); }
    [[nodiscard]] game::GameDate date() const override { return {}; }
    [[nodiscard]] double current_time() const override { return 12.0; }
    [[nodiscard]] double time_speed() const override { return 0.0; }
    [[nodiscard]] std::string weather() const override { return sky_; }
    [[nodiscard]] engine::io::Json weather_save() const override { return engine::io::Json::object(); }
    [[nodiscard]] game::GameDate parse_date(std::string_view) const override { return {}; }
    void set_date(game::GameDate) override {}
    void set_time_speed(double) override {}
    void set_weather(std::string_view) override {}
    bool weather_restore(const engine::io::Json&) override { return false; }
    void set_time(double) override {}

private:
    std::string sky_;
};

}  // namespace test_support
