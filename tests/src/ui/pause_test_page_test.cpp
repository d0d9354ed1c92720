// The pause menu's test page over a clock that keeps what it is given.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "src/player/player_respawn.h"
#include "src/services/project_actions.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/pause_menu.h"
#include "tests/src/profiles/profiles_fixture.h"

namespace game {
namespace {

namespace ui = engine::ui;
using engine::io::Json;

// The cycle's contract with its state kept, the date checked as the cycle checks it.
class KeptClock : public engine::Node, public WorldClock {
public:
    // No test hands the clock to the menu. It sits in the tree under this name and group, where it
    // can be looked up.
    KeptClock() : Node("DayNightCycle") { add_to_group(GROUP); }
    [[nodiscard]] GameDate date() const override { return date_; }
    [[nodiscard]] double current_time() const override { return hour_; }
    [[nodiscard]] double time_speed() const override { return speed_; }
    [[nodiscard]] std::string weather() const override { return weather_; }
    [[nodiscard]] Json weather_save() const override { return Json::object(); }
    // Parsing and restoring are stubs: the text is ignored and an empty date returned, and a
    // restore reports false and changes nothing.
    [[nodiscard]] GameDate parse_date(std::string_view) const override { return {}; }
    void set_date(GameDate d) override { date_ = d; }
    void set_time_speed(double s) override { speed_ = s; }
    void set_weather(std::string_view k) override { weather_ = std::string(k); }
    bool weather_restore(const Json&) override { return false; }
    void set_time(double h) override { hour_ = h; }
    [[nodiscard]] bool weather_auto() const override { return auto_; }
    void set_weather_auto(bool on) override { auto_ = on; }

    // The state is public so that a test can read what the page wrote, and can also change the
    // clock behind the page's back to see what the next refresh shows.
    GameDate date_{2026, 3, 2};
    double hour_ = 9.0;
    double speed_ = 1.0;
    std::string weather_ = "clear";
    bool auto_ = false;
};

TEST(PauseTestPage, DayOfTheYearToADate) {
    struct Case {
        int year, day;
        int month, dom;
    };
    // Day 60 tells leap years apart: January and February have 59 days in 2026, so it is 1 March,
    // but 60 in 2024, so it is 29 February. 1900 and 2000 check the century rule: only the second
    // is a leap year. Days below 1 are held at 1 January and days beyond the end at 31 December,
    // so 400 does not run into the next year.
    const Case cases[] = {{2026, 60, 3, 1},   {2024, 60, 2, 29},  {2026, 365, 12, 31}, {2024, 365, 12, 30},
                          {2024, 366, 12, 31}, {2026, 0, 1, 1},    {2026, -5, 1, 1},    {2026, 400, 12, 31},
                          {2026, 1, 1, 1},     {2026, 32, 2, 1},   {1900, 60, 3, 1},    {2000, 60, 2, 29}};
    for (const Case& c : cases) {
        const GameDate d = PauseMenu::date_from_day_of_year(c.year, c.day);
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month) << c.year << " day " << c.day;
        EXPECT_EQ(d.day, c.dom) << c.year << " day " << c.day;
    }
}

// 21 June already reads as summer, while 2 March, in the menu tests below, still reads as winter.
// A change to the bounds of the seasons therefore shows in both places.
TEST(PauseTestPage, DateTextNamesTheMonthAndTheSeasonInFrench) {
    EXPECT_EQ(PauseMenu::date_text({2026, 6, 21}), "21 juin 2026 · été");
    EXPECT_EQ(PauseMenu::date_text({2026, 1, 15}), "15 janvier 2026 · hiver");
    EXPECT_EQ(PauseMenu::date_text({2026, 4, 15}), "15 avril 2026 · printemps");
    EXPECT_EQ(PauseMenu::date_text({2026, 10, 15}), "15 octobre 2026 · automne");
    EXPECT_EQ(PauseMenu::date_text({2026, 12, 25}), "25 décembre 2026 · hiver");
}

class PauseTestPageMenu : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        ProjectActions::declare();
        PauseMenu::ensure_input_actions();
        settings = std::make_unique<SettingsManager>();
        // Test mode is on and the clock is in the tree before the menu opens, so that the opening
        // refresh of the test page finds both.
        settings->test_mode = true;
        tree = std::make_unique<engine::SceneTree>();
        clock = tree->root()->emplace_child<KeptClock>();
        menu = tree->root()->emplace_child<PauseMenu>();
        menu->open("test");
    }
    void TearDown() override {
        // The tree is destroyed before the settings; `clock` and `menu` point into it and must not
        // be used afterwards.
        tree.reset();
        settings.reset();
        engine::input::Input::clear();
        ProfilesTest::TearDown();
    }
    template <class T>
    T* get(std::string_view name) const {
        // An unknown name and a control of another type both end as null. The failure is recorded
        // with the name, but the test goes on and the caller receives the null.
        auto* c = dynamic_cast<T*>(menu->test_page().control(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    [[nodiscard]] std::string text(std::string_view name) const { return get<ui::Label>(name)->text(); }
    static ui::Button* segment(const ui::BoxContainer* b, std::string_view label) {
        for (size_t i = 0; i < b->child_count(); ++i) {
            auto* s = dynamic_cast<ui::Button*>(b->child(i));
            if (s && s->text() == label) return s;
        }
        ADD_FAILURE() << "no segment " << label;
        return nullptr;
    }
    // Visibility is not considered here, so a hidden button that is pressed would be listed too.
    static std::vector<std::string> pressed(const ui::BoxContainer* b) {
        std::vector<std::string> out;
        for (size_t i = 0; i < b->child_count(); ++i) {
            auto* s = dynamic_cast<ui::Button*>(b->child(i));
            if (s && s->is_pressed()) out.push_back(s->text());
        }
        return out;
    }

    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<engine::SceneTree> tree;
    KeptClock* clock = nullptr;
    PauseMenu* menu = nullptr;
};

TEST_F(PauseTestPageMenu, ItShowsTheClockAsItStandsWhenOpened) {
    EXPECT_EQ(menu->_page_title()->text(), "Test");
    EXPECT_EQ(text("date"), "2 mars 2026 · hiver");
    // 2 March 2026 is day 31 + 28 + 2 = 61 of the year.
    EXPECT_DOUBLE_EQ(get<ui::Slider>("day")->value(), 61.0);
    EXPECT_EQ(text("hour_value"), "9 h 00");
    EXPECT_EQ(pressed(get<ui::BoxContainer>("weather")), std::vector<std::string>{"Soleil"});
    EXPECT_EQ(pressed(get<ui::BoxContainer>("speed")), std::vector<std::string>{"Réel"});
    // Twelve public places, each named and labelled by its type's display name.
    for (std::string_view type : PauseTestPage::TEST_PUBLIC_TYPES) {
        auto* b = get<ui::Button>("Public_" + std::string(type));
        // An ASSERT, because the lines below use the pointer: a missing button ends the test here.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->name(), "Public_" + std::string(type));
        EXPECT_FALSE(b->text().empty());
    }
}

TEST_F(PauseTestPageMenu, SeasonsDaysHoursAndSpeedsActOnTheClock) {
    get<ui::Button>("Été")->press();
    EXPECT_EQ(clock->date_.year, 2026);
    EXPECT_EQ(clock->date_.month, 6);
    EXPECT_EQ(clock->date_.day, 21);
    EXPECT_EQ(text("date"), "21 juin 2026 · été");
    // 31 + 28 + 31 + 30 + 31 = 151 days come before June in 2026, and 21 more make 172.
    EXPECT_DOUBLE_EQ(get<ui::Slider>("day")->value(), 172.0);
    // The season buttons keep the cycle's year.
    clock->date_ = {2024, 3, 3};
    // The date was changed on the clock without a refresh, so the year 2024 can only come from
    // reading the clock at the press, not from what the page last showed.
    get<ui::Button>("Hiver")->press();
    EXPECT_EQ(clock->date_.year, 2024);
    EXPECT_EQ(clock->date_.month, 1);
    EXPECT_EQ(clock->date_.day, 15);

    // 2024 is a leap year, so day 60 is 29 February; in 2026 it would be 1 March. The slider works
    // with the clock's year as well.
    get<ui::Slider>("day")->set_value(60);
    EXPECT_EQ(clock->date_.month, 2);
    EXPECT_EQ(clock->date_.day, 29);
    EXPECT_EQ(text("date"), "29 février 2024 · hiver");

    // The fraction is turned into minutes: 0.75 of an hour is 45.
    get<ui::Slider>("hour")->set_value(23.75);
    EXPECT_DOUBLE_EQ(clock->hour_, 23.75);
    EXPECT_EQ(text("hour_value"), "23 h 45");
    get<ui::Button>("23 h")->press();
    EXPECT_DOUBLE_EQ(clock->hour_, 23.0);
    EXPECT_EQ(text("hour_value"), "23 h 00");
    EXPECT_DOUBLE_EQ(get<ui::Slider>("hour")->value(), 23.0);

    auto* speed = get<ui::BoxContainer>("speed");
    segment(speed, "Figé")->press();
    EXPECT_EQ(clock->speed_, 0.0);
    EXPECT_EQ(pressed(speed), std::vector<std::string>{"Figé"});
    // Set elsewhere, shown at the next refresh; a speed of none of the five presses none.
    clock->speed_ = 120.0;
    // Opening the menu again while it is open refreshes the page. The controls are kept, so
    // `speed` still points at the row on show.
    menu->open("test");
    EXPECT_EQ(pressed(speed), std::vector<std::string>{"× 120"});
    clock->speed_ = 7.0;
    menu->open("test");
    EXPECT_TRUE(pressed(speed).empty());
}

TEST_F(PauseTestPageMenu, WeatherAndPositionRows) {
    // "Pluie" is the label of the segment; the clock receives the key "rain".
    segment(get<ui::BoxContainer>("weather"), "Pluie")->press();
    EXPECT_EQ(clock->weather_, "rain");
    get<ui::Button>("weather_auto")->press();
    EXPECT_TRUE(clock->auto_);
    EXPECT_EQ(get<ui::Button>("weather_auto")->text(), "Oui");
    get<ui::Button>("position")->press();
    EXPECT_TRUE(settings->position_info);
    // Without a clock the rows keep what they showed.
    tree->root()->remove_child(clock);
    clock = nullptr;
    // With no clock in the tree there is nothing to set, and the label stays at the hour shown on
    // opening instead of moving to 3 h.
    menu->apply_hour(3.0);
    EXPECT_EQ(text("hour_value"), "9 h 00");
}

TEST_F(PauseTestPageMenu, TheTrialDeathClosesTheMenuBeforeTheRespawnBegins) {
    auto* respawn = tree->root()->emplace_child<PlayerRespawn>();
    // Starts as true, so the check below passes only if the handler really ran and found the
    // respawn idle.
    bool busy_at_close = true;
    menu->closed.connect(menu, [&] { busy_at_close = respawn->busy(); });
    // This one press both closes the menu and starts the respawn. The handler looks at the moment
    // of closing, and the checks after it look at the end: the menu shut, the tree running again,
    // the respawn busy.
    get<ui::Button>("death")->press();
    EXPECT_FALSE(menu->is_open());
    EXPECT_FALSE(tree->is_paused());
    EXPECT_FALSE(busy_at_close);
    EXPECT_TRUE(respawn->busy());
}

}  // namespace
}  // namespace game
