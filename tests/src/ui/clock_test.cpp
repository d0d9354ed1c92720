#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "src/services/settings_manager.h"
#include "src/ui/clock_hud.h"
#include "src/ui/clock_text.h"
#include "src/ui/minimap_math.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

TEST(ClockText, FrenchDateAndHour) {
    struct Case {
        GameDate date;
        double hour;
        const char* want;
    };
    // The hour is wrapped into one day and the date is left as given: 24.0 reads 0 h 00 and −0.5
    // reads 23 h 30, both on the same day. Minutes are cut, so 23.999 stays at 23 h 59, yet 8.2
    // must give 12 although 0.2 × 60 comes out just under 12 in floating point.
    const Case cases[] = {
        {{2026, 6, 21}, 13.5, "dim. 21 juin · 13 h 30"},
        {{2027, 1, 1}, 0.0, "ven. 1er janv. · 0 h 00"},
        {{2026, 6, 1}, 7.0 + 5.0 / 60.0, "lun. 1er juin · 7 h 05"},
        {{2024, 2, 29}, 8.2, "jeu. 29 févr. · 8 h 12"},  // a leap day; 8.2 h is not 8 h 11
        {{2026, 8, 15}, 23.999, "sam. 15 août · 23 h 59"},
        {{2026, 12, 31}, 24.0, "jeu. 31 déc. · 0 h 00"},
        {{2026, 3, 4}, -0.5, "mer. 4 mars · 23 h 30"},
        {{1969, 12, 31}, 12.0, "mer. 31 déc. · 12 h 00"},  // before 1970 the weekday stays in range
        {{2026, 13, 2}, 12.0, "mer. 2 déc. · 12 h 00"},   // a month past 12 is clamped
        {{2026, 0, 5}, 12.0, "lun. 5 janv. · 12 h 00"},   // and one under 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(ClockText::text(c.date, c.hour), c.want);
    }
    // Weekdays count from Monday as 0, so Thursday 1 January 1970 is 3.
    EXPECT_EQ(ClockText::weekday({1970, 1, 1}), 3);
    EXPECT_EQ(ClockText::weekday({2000, 3, 1}), 2);  // the day after a leap day of a century year
    EXPECT_EQ(ClockText::hour_text(8.2), "8 h 12");
    EXPECT_EQ(ClockText::hour_text(-0.5), "23 h 30");
    EXPECT_EQ(ClockText::day_text({2026, 6, 21}), "dim. 21 juin");
}

// A clock of the given date and hour, its sun high.
class DatedClock : public test_support::StillClock {
public:
    // Public, so that a test can move the time between two frames.
    GameDate at{2026, 6, 21};
    double hour = 13.5;
    [[nodiscard]] GameDate date() const override { return at; }
    [[nodiscard]] double current_time() const override { return hour; }
};

// The wallet panel's place in the tree: a canvas item named "WalletHud" whose visibility the
// test sets.
class WalletStandIn : public engine::CanvasItem {
public:
    WalletStandIn() : CanvasItem(ClockHud::WALLET_NODE) {}
};

// Frames of 50 ms: a long single frame would be cut short by the tree's cap on physics ticks.
void run(engine::SceneTree& tree, double seconds) {
    // Rounded because 0.3 / 0.05 comes out just under 6 in floating point, and cutting it would
    // lose a frame.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.05)); ++i) tree.iteration(0.05);
}

size_t drawn_vertices(ClockHud& clock, glm::vec2 screen) {
    engine::ui::Canvas canvas;
    canvas.begin_frame();
    // A hidden label is not drawn, so zero vertices can mean either hidden or without text.
    if (clock.is_visible()) clock._draw(canvas, screen);
    engine::render::CanvasDrawList list;
    canvas.build(list);
    return list.vertices.size();
}

TEST(ClockHud, LabelSitsAboveTheMinimapDiskAcrossItsWidth) {
    for (const glm::dvec2 screen : {glm::dvec2(1920, 1080), glm::dvec2(1280, 720), glm::dvec2(3840, 2160)}) {
        for (const double scale : {0.6, 1.0, 1.6}) {
            // Puts the case into one number for the failure message: 10801.6 is a height of 1080
            // at scale 1.6.
            SCOPED_TRACE(screen.y * 10 + scale);
            const engine::ui::Rect d = MinimapMath::disk_rect(screen, scale);
            const engine::ui::Rect r = ClockHud::label_rect(screen, scale);
            const double k = screen.y / 1080.0;
            EXPECT_FLOAT_EQ(r.x, d.x);
            EXPECT_FLOAT_EQ(r.width, d.width);
            // The height is a whole number of pixels: 33.8 becomes 34 at 1080 lines, and 22.53
            // becomes 23 at 720.
            EXPECT_FLOAT_EQ(r.height, static_cast<float>(std::round(26.0 * 1.3 * k)));
            EXPECT_NEAR(r.y + r.height, d.y - 22.0 * k, 1e-3);
        }
    }
}

TEST(ClockHud, FollowsTheWalletPanelRefreshesFourTimesASecondAndMovesWithTheMinimapScale) {
    // Declared before the tree, so the settings outlive the label that follows them.
    SettingsManager settings;
    engine::SceneTree tree;
    auto* day_night = tree.root()->emplace_child<DatedClock>();
    auto* wallet = tree.root()->emplace_child<WalletStandIn>();
    auto* clock = tree.root()->emplace_child<ClockHud>();
    const glm::vec2 screen(1920, 1080);
    tree.iteration(0.01);
    EXPECT_TRUE(clock->is_visible());
    EXPECT_EQ(clock->text(), "dim. 21 juin · 13 h 30") << "the first refresh is at once";
    EXPECT_GT(drawn_vertices(*clock, screen), 0u);

    day_night->hour = 13.75;
    run(tree, 0.2);
    EXPECT_EQ(clock->text(), "dim. 21 juin · 13 h 30") << "not before the period";
    // The fifth frame since the change completes 0.25 s, and 13.75 then reads 13 h 45.
    run(tree, 0.05);
    EXPECT_EQ(clock->text(), "dim. 21 juin · 13 h 45");

    wallet->set_visible(false);
    day_night->hour = 14.0;
    // Longer than one period, so a refresh would have shown up if hiding did not hold it back.
    run(tree, 0.3);
    EXPECT_FALSE(clock->is_visible()) << "hidden with the wallet panel, in the same frame";
    EXPECT_EQ(clock->text(), "dim. 21 juin · 13 h 45") << "no refresh while hidden";
    wallet->set_visible(true);
    // A frame of 10 ms is enough: the label catches up as soon as it shows again, without waiting
    // for a new period.
    tree.iteration(0.01);
    EXPECT_TRUE(clock->is_visible());
    EXPECT_EQ(clock->text(), "dim. 21 juin · 14 h 00");

    clock->layout_for(screen);
    EXPECT_FLOAT_EQ(clock->font_size(), 26.0f);
    EXPECT_FLOAT_EQ(clock->outline_size(), 6.0f);
    const engine::ui::Rect before = clock->rect();
    settings.minimap_scale = 1.6;
    // Setting the value alone announces nothing; the signal makes the label lay itself out again,
    // with no further layout_for() call.
    settings.settings_changed.emit();
    const engine::ui::Rect after = clock->rect();
    EXPECT_LT(after.y, before.y) << "a bigger disk pushes the clock up at once";
    EXPECT_GT(after.width, before.width);
    const engine::ui::Rect want = ClockHud::label_rect(glm::dvec2(screen), 1.6);
    EXPECT_FLOAT_EQ(after.y, want.y);
}

TEST(ClockHud, WithoutAWalletPanelItHidesExactlyWhilePausedAndKeepsItsTextWithoutAClock) {
    engine::SceneTree tree;
    auto* clock = tree.root()->emplace_child<ClockHud>();
    run(tree, 0.3);
    EXPECT_TRUE(clock->is_visible());
    EXPECT_EQ(clock->text(), "") << "no clock, no text";
    EXPECT_EQ(drawn_vertices(*clock, {1920, 1080}), 0u);
    // With no wallet panel to follow, the pause alone decides the visibility, and one frame is
    // enough either way.
    tree.set_pause(true);
    tree.iteration(0.01);
    EXPECT_FALSE(clock->is_visible());
    tree.set_pause(false);
    tree.iteration(0.01);
    EXPECT_TRUE(clock->is_visible());
}

}  // namespace
}  // namespace game
