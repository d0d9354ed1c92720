/*
 * Checks how command-line options, graphics preset and zone size decide the map window: whether it
 * follows the player, whether the map loads synchronously, how large the window is and how far the
 * first loading reaches. Most decisions depend only on the arguments passed in. The fixed
 * rectangle comes from the static play zone, which `set_zone` fills and the last test clears.
 */
#include <gtest/gtest.h>

#include "src/scenes/world/map_config.h"
#include "src/systems/play_zone.h"
#include "src/ui/loading_screen.h"

using namespace game;
using engine::os::UserArgs;

namespace {

// A play zone of `w` × `h` tiles.
void set_zone(int w, int h) {
    // The maxima are inclusive, hence the -1: a width of 20 covers tiles 100 to 119.
    PlayZone::set_data({{"tiles", {{"min_x", 100}, {"min_y", 200}, {"max_x", 100 + w - 1}, {"max_y", 200 + h - 1}}},
                        {"extra_tiles", engine::io::Json::array()},
                        {"reference", {{"lon", 0.0}, {"lat", 0.0}}}});
}

}  // namespace

TEST(MapConfig, WindowDecisionsOnTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        std::string preset;
        int zone_tiles;
        bool mobile;
        bool follow;
        bool sync;
    };
    // Explicit options win over the device: "--map-fixed" beats "--map-follow", and
    // "--toute-la-carte" beats a phone. Without options the window follows on a mobile device, or
    // with the "mobile" preset above 120 tiles; "moyen" stays fixed even at 500.
    const Case cases[] = {
        {{"--capture"}, "moyen", 270, false, false, true},
        {{"--capture", "--capture-fenetre"}, "moyen", 270, false, false, false},
        {{"--capture=vues"}, "moyen", 270, false, false, true},
        {{"--toute-la-carte"}, "moyen", 270, true, false, false},  // fixed, even on a phone
        {{"--map-follow"}, "moyen", 270, false, true, false},
        {{"--map-fixed", "--map-follow"}, "moyen", 270, false, false, false},
        {{}, "mobile", 120, false, false, false},  // a phone-like preset on exactly 120 tiles stays fixed
        {{}, "mobile", 121, false, true, false},
        {{}, "moyen", 500, false, false, false},
        {{}, "moyen", 10, true, true, false},
    };
    for (const Case& c : cases) {
        const UserArgs args(c.args);
        EXPECT_EQ(MapConfig::follow_wanted(args, c.preset, c.zone_tiles, c.mobile), c.follow)
            << testing::PrintToString(c.args) << " " << c.preset << " " << c.zone_tiles;
        EXPECT_EQ(MapConfig::wants_sync_map(args), c.sync) << testing::PrintToString(c.args);
    }
}

TEST(MapConfig, SizesRadiiAndTheFixedRectangle) {
    set_zone(20, 15);
    const UserArgs none;
    // The size is clamped to 0 to 6, so 9 becomes 6 and -3 becomes 0. A value that is not a number
    // falls back to the default given as second argument.
    EXPECT_EQ(MapConfig::window_size(UserArgs({"--map-size=2"}), 5), 2);
    EXPECT_EQ(MapConfig::window_size(UserArgs({"--map-size=9"}), 5), 6);
    EXPECT_EQ(MapConfig::window_size(UserArgs({"--map-size=-3"}), 5), 0);
    EXPECT_EQ(MapConfig::window_size(UserArgs({"--map-size=deux"}), 5), 5);
    EXPECT_EQ(MapConfig::window_size(none, 4), 4);

    // "--map-size=" removes the fixed rectangle even when its value is not a number.
    EXPECT_FALSE(MapConfig::fixed_window(UserArgs({"--map-size=deux"}), false));
    EXPECT_FALSE(MapConfig::fixed_window(none, true));
    const auto rect = MapConfig::fixed_window(none, false);
    ASSERT_TRUE(rect);
    // The rectangle has an origin and a size: tiles 100 to 119 give x = 100 and width = 119 - 100
    // + 1 = 20.
    EXPECT_EQ(rect->x, 100);
    EXPECT_EQ(rect->width, 20);
    EXPECT_EQ(rect->height, 15);

    // A following window loads its own radius, here 2, unless an option changes it; -1 stands for
    // the whole zone.
    EXPECT_EQ(MapConfig::loading_radius(none, true, 2), 2);
    EXPECT_EQ(MapConfig::loading_radius(UserArgs({"--chargement=depart"}), true, 2), 1);
    EXPECT_EQ(MapConfig::loading_radius(none, false, 2), -1) << "a fixed window loads the whole zone by default";
    EXPECT_EQ(MapConfig::loading_radius(UserArgs({"--sync-map"}), true, 2), -1);
    // The optional last argument takes precedence over the window's own radius of 2.
    EXPECT_EQ(MapConfig::loading_radius(none, true, 2, -1), -1);
    PlayZone::clear();
}
