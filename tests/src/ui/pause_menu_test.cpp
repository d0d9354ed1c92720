#include "src/ui/pause_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_input.h"
#include "src/profiles/contracts/save_section.h"
#include "src/profiles/save_game.h"
#include "src/world/teleport_locations_data.h"
#include "src/profiles/wallet.h"
#include "src/services/project_actions.h"
#include "src/services/settings_manager.h"
#include "src/ui/contracts/pause_menu_calls.h"
#include "src/ui/jump_landing.h"
#include "tests/src/profiles/profiles_fixture.h"
#include "tests/support/player_stand_in.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

namespace ui = engine::ui;
using engine::input::InputEvent;
using engine::input::JoyButton;
using engine::io::Json;

// A node of a group that writes into one shared list what is done to it, in order.
class Recorder : public engine::Node, public SaveSection, public WorldJumpListener, public GameResetListener {
public:
    Recorder(const char* group, std::vector<std::string>& log) : Node(group), group_(group), log_(log) {
        add_to_group(group);
    }
    // Saves its own group name, so a log entry such as "rides:load:rides" proves that each section
    // is given back its own data and not that of another group.
    [[nodiscard]] Json to_save() const override { return Json{{"de", group_}}; }
    void from_save(const Json& d) override { log_.push_back(group_ + ":load:" + d.value("de", std::string())); }
    void on_world_jump() override { log_.push_back(group_ + ":jump"); }
    void reset() override { log_.push_back(group_ + ":reset"); }

private:
    std::string group_;
    std::vector<std::string>& log_;
};

InputEvent escape_key() { return InputEvent::key(engine::input::KEY_ESCAPE, engine::input::SCANCODE_ESCAPE, true); }
InputEvent pad(JoyButton b) { return InputEvent::joy_press(b, true, 0); }

// Each test starts with a menu that is not yet built, no session and no settings manager. The raw
// pointers belong to the tree and are invalid once it is reset.
class PauseMenuTest : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        // The game's actions and their keys, as the settings service declares them.
        ProjectActions::declare();
        PauseMenu::ensure_input_actions();
        tree = std::make_unique<engine::SceneTree>();
        wallet = tree->root()->emplace_child<Wallet>();
        tree->root()->emplace_child<test_support::StillClock>();
        player = tree->root()->emplace_child<PlayerStandIn>();
        menu = tree->root()->emplace_child<PauseMenu>();
        // The menu reads the time from the fixture's counter, so confirmation delays are tested by
        // adding to it.
        menu->set_clock([this] { return now; });
    }
    void TearDown() override {
        // The tree goes before the input state is cleared, so that the nodes never outlive the
        // actions they were set up with.
        tree.reset();
        engine::input::Input::clear();
        ProfilesTest::TearDown();
    }
    void frame() { tree->iteration(1.0 / 60.0); }
    [[nodiscard]] std::string title() const { return menu->_page_title()->text(); }
    [[nodiscard]] ui::Button* game_button(std::string_view name) const { return menu->game_page().button(name); }
    [[nodiscard]] bool shown(std::string_view name) const { return menu->game_page().control(name)->is_visible(); }
    // A stored save in the shared save file: the player at the start point.
    void store_save() {
        // A failed assertion in this helper leaves only the helper, not the calling test. The
        // place name given here is the one the welcome summary is searched for.
        ASSERT_TRUE(SaveGame::write(SaveGame::snapshot(*tree, {player, nullptr, "Place du Commerce"}),
                                    SaveGame::default_path()));
    }

    std::unique_ptr<engine::SceneTree> tree;
    Wallet* wallet = nullptr;
    PlayerStandIn* player = nullptr;
    PauseMenu* menu = nullptr;
    int64_t now = 1000000;
};

TEST(PauseMenuText, HourTextRoundsToTheMinuteAndWrapsAtMidnight) {
    struct Case {
        double hour;
        const char* text;
    };
    // Rounding to whole minutes comes before the split into hours: 9 h and 59.6 min become 600
    // minutes and read "10 h 00", not "9 h 60". 23.999 h rounds to 1440 minutes and wraps to 0,
    // 24.5 h leaves 30 minutes, and NaN reads as midnight.
    const Case cases[] = {{0.0, "0 h 00"}, {7.25, "7 h 15"}, {12.5, "12 h 30"}, {23.999, "0 h 00"},
                          {9.0 + 59.6 / 60.0, "10 h 00"}, {24.5, "0 h 30"}, {NAN, "0 h 00"}};
    for (const Case& c : cases) EXPECT_EQ(PauseMenu::hour_text(c.hour), c.text) << c.hour;
}

TEST_F(PauseMenuTest, KeyNamesAreFrenchAndAnActionWithoutKeyIsUnassigned) {
    EXPECT_EQ(PauseMenu::key_name("jump"), "Espace");
    EXPECT_EQ(PauseMenu::key_name("sprint"), "Maj");
    EXPECT_EQ(PauseMenu::key_name("pause"), "Échap");
    // Added without any key event, unlike the declared actions above.
    ASSERT_TRUE(engine::input::Input::map().add_action("essai_sans_touche"));
    EXPECT_EQ(PauseMenu::key_name("essai_sans_touche"), "non attribuée");
}

TEST_F(PauseMenuTest, NearestPlaceIsNamedUnderSixHundredMetresOnly) {
    // A destination and a direction in which no other destination is within 620 m of the
    // points tried, so that only this one can answer.
    bool tried = false;
    // The places come from the real table, so a suitable one is searched for instead of being
    // named; the test still holds when rows are added or moved, as long as one of them stands
    // clear enough.
    for (const TeleportLocation& row : TeleportLocationsData::LOCATIONS) {
        const glm::dvec2 at = TerrainManager::gps_to_world(row.lon, row.lat);
        for (const glm::dvec2 dir : {glm::dvec2(1, 0), glm::dvec2(-1, 0), glm::dvec2(0, 1), glm::dvec2(0, -1)}) {
            bool alone = true;
            for (const TeleportLocation& other : TeleportLocationsData::LOCATIONS) {
                if (other.id == row.id) continue;
                const glm::dvec2 o = TerrainManager::gps_to_world(other.lon, other.lat);
                // Both points tried have to be more than 620 m from every other place. The 20 m
                // above the 600 m limit keep a neighbour from answering when this place no longer
                // does.
                for (const double d : {599.0, 600.0}) alone = alone && glm::length(at + dir * d - o) > 620.0;
            }
            if (!alone) continue;
            // One metre apart on each side of the limit: 599 m still has the name, and exactly 600
            // m already gives an empty string. The second component of the flat point becomes z,
            // and the height of 3 m must not matter.
            const glm::dvec2 near = at + dir * 599.0;
            const glm::dvec2 far = at + dir * 600.0;
            EXPECT_EQ(PauseMenu::nearest_place({near.x, 3.0, near.y}), row.name);
            EXPECT_EQ(PauseMenu::nearest_place({far.x, 3.0, far.y}), "");
            tried = true;
            break;
        }
        if (tried) break;
    }
    // Without this the test would pass unchecked if no place in the table stood alone.
    EXPECT_TRUE(tried);
}

TEST_F(PauseMenuTest, ItIsBuiltOnTheFirstOpeningAndAnUnknownOrHiddenPageIsTheGamePage) {
    EXPECT_FALSE(menu->is_built());
    // The "test" page exists but is hidden outside test mode, so asking for it leads to the game
    // page just as an unknown name does.
    menu->open("test");
    ASSERT_TRUE(menu->is_built());
    EXPECT_TRUE(tree->is_paused());
    EXPECT_EQ(menu->current_page(), "jeu");
    EXPECT_EQ(title(), "Jeu");
    EXPECT_FALSE(menu->nav_button("test")->is_visible());
    // Opening an open menu changes the page and moves the pressed state from one navigation button
    // to the other; the menu does not close in between.
    menu->open("lieux");
    EXPECT_TRUE(menu->is_open());
    EXPECT_EQ(title(), "Lieux");
    EXPECT_TRUE(menu->nav_button("lieux")->is_pressed());
    EXPECT_FALSE(menu->nav_button("jeu")->is_pressed());
    menu->open("nulle_part");
    EXPECT_EQ(menu->current_page(), "jeu");
    // The first control of the page takes the focus at the end of the frame.
    frame();
    EXPECT_EQ(ui::Focus::owner(), game_button("resume"));
    menu->close();
    EXPECT_FALSE(tree->is_paused());
}

// Uses a menu of its own, because the fixture's menu entered the tree before there was a settings
// manager.
TEST_F(PauseMenuTest, InTestModeTheTestPageOpensAndASettingsChangeRefreshesTheOpenMenu) {
    SettingsManager settings;
    // Set directly in the field, which by itself tells nobody; the signal is emitted by hand
    // further down to show that the refresh comes from it.
    settings.test_mode = true;
    PauseMenu* with_settings = tree->root()->add(std::make_unique<PauseMenu>());
    with_settings->open("test");
    EXPECT_EQ(with_settings->current_page(), "test");
    EXPECT_EQ(with_settings->_page_title()->text(), "Test");
    EXPECT_TRUE(with_settings->nav_button("test")->is_visible());
    // Test mode switched off while open: the next change hides the page's button.
    settings.test_mode = false;
    settings.settings_changed.emit();
    EXPECT_FALSE(with_settings->nav_button("test")->is_visible());
    // Hiding the button also closes the way to the page, so the request falls back to the game
    // page.
    with_settings->show_page("test");
    EXPECT_EQ(with_settings->current_page(), "jeu");
}

TEST_F(PauseMenuTest, InputTableOfTheMenu) {
    const InputEvent escape = escape_key();
    const InputEvent places = InputEvent::key('t', engine::input::scancode_of_char('t'), true);
    // page_after is compared only when the menu is expected to stay open, which is why the closing
    // rows leave it empty.
    struct Case {
        const char* name;
        std::string open_on;  // "" closed
        bool welcome;
        bool focus_in_page;
        InputEvent event;
        bool open_after;
        std::string page_after;
    };
    // The places key closes the menu only from its own page and does nothing on the game page. B
    // closes from the navigation, while Start and Escape close from inside a page as well. In
    // welcome mode none of the keys tried here closes the menu, since closing it would start the
    // session.
    const Case cases[] = {
        {"Échap ouvre", "", false, false, escape, true, "jeu"},
        {"Start ouvre", "", false, false, pad(JoyButton::start), true, "jeu"},
        {"T ouvre les lieux", "", false, false, places, true, "lieux"},
        {"Select ouvre les lieux", "", false, false, pad(JoyButton::back), true, "lieux"},
        {"T ferme les lieux", "lieux", false, false, places, false, ""},
        {"T ne ferme pas le jeu", "jeu", false, false, places, true, "jeu"},
        {"Échap ferme", "jeu", false, false, escape, false, ""},
        {"B ferme depuis la navigation", "jeu", false, false, pad(JoyButton::b), false, ""},
        {"Start ferme depuis une page", "jeu", false, true, pad(JoyButton::start), false, ""},
        {"Échap ferme depuis une page", "jeu", false, true, escape, false, ""},
        {"accueil : Échap", "jeu", true, false, escape, true, "jeu"},
        {"accueil : B", "jeu", true, false, pad(JoyButton::b), true, "jeu"},
        {"accueil : Start", "jeu", true, false, pad(JoyButton::start), true, "jeu"},
        {"accueil : T sur les lieux", "lieux", true, false, places, true, "lieux"},
    };
    for (const Case& c : cases) {
        // Brings each row to the same closed start, whatever the row before it left behind; on the
        // first pass the menu has not even been built.
        menu->close();
        if (c.welcome) {
            // The save has to exist before the offer: without one, offer_continue() starts the
            // session at once and there is no welcome screen to test.
            store_save();
            menu->offer_continue();
            ASSERT_TRUE(menu->welcome()) << c.name;
        }
        if (!c.open_on.empty()) menu->open(c.open_on);
        // The page's first control takes the focus at the end of the frame. The frame runs before
        // the focus is placed by hand, as it would otherwise move it again.
        frame();
        if (!c.open_on.empty()) {
            if (c.focus_in_page) {
                game_button("resume")->grab_focus();
            } else {
                // Asks for the current page's button, so that the same line serves rows opened on
                // "jeu" and on "lieux".
                menu->nav_button(menu->current_page())->grab_focus();
            }
        }
        ui::UiInput::dispatch(c.event);
        EXPECT_EQ(menu->is_open(), c.open_after) << c.name;
        if (c.open_after) {
            EXPECT_EQ(menu->current_page(), c.page_after) << c.name;
        }
        if (c.welcome) {
            // Leaving welcome mode for the next case.
            menu->open("jeu");
            menu->close();
            // The next row must not find a save left over from this one.
            std::filesystem::remove(SaveGame::default_path());
        }
    }
}

TEST_F(PauseMenuTest, APadBInsideAPageGoesBackToTheNavigationThenCloses) {
    menu->open("jeu");
    frame();
    // Without the focus inside the page the first B would close the menu, and the step back to the
    // navigation would go untested.
    ASSERT_EQ(ui::Focus::owner(), game_button("resume"));
    ui::UiInput::dispatch(pad(JoyButton::b));
    EXPECT_TRUE(menu->is_open());
    // The focus lands on the button of the page it came from, and from there the second B closes
    // the menu.
    EXPECT_EQ(ui::Focus::owner(), menu->nav_button("jeu"));
    ui::UiInput::dispatch(pad(JoyButton::b));
    EXPECT_FALSE(menu->is_open());
}

TEST_F(PauseMenuTest, NothingOpensItUnderTheProfileChooser) {
    // A plain CanvasItem is enough to block the menu, so the check does not depend on the
    // chooser's own class. Once the node is hidden, the same key opens the menu.
    auto* chooser = tree->root()->emplace_child<engine::CanvasItem>("ProfileScreen", 25);
    ui::UiInput::dispatch(escape_key());
    EXPECT_FALSE(menu->is_open());
    chooser->set_visible(false);
    ui::UiInput::dispatch(escape_key());
    EXPECT_TRUE(menu->is_open());
}

TEST_F(PauseMenuTest, ASpaceOnTheFocusedResumeButtonClosesTheMenuAndNeverReachesThePlayer) {
    int heard = 0;
    // Counts the events that nothing else has consumed and returns false so as not to consume them
    // itself. A space that got past the menu would be counted here.
    const int last = ui::UiInput::add_unhandled_handler([&](const InputEvent&) {
        ++heard;
        return false;
    });
    menu->open("jeu");
    frame();
    // Sent through Input, where the other tests call UiInput directly, so the key takes the longer
    // way in and the game could hear it if the menu let it through.
    engine::input::Input::dispatch(InputEvent::key(engine::input::KEY_SPACE, engine::input::SCANCODE_SPACE, true));
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(heard, 0);
    // The handler refers to the local counter, so it has to be removed before the test returns.
    ui::UiInput::remove_handler(last);
}

TEST_F(PauseMenuTest, WelcomeModeOffersTheSavedGameAndClosingItStartsTheSession) {
    // Without a save, play starts at once.
    menu->offer_continue();
    EXPECT_FALSE(menu->is_open());
    EXPECT_TRUE(menu->session_started());

    // A second menu is needed because the first one has just started its session.
    auto second = std::make_unique<PauseMenu>();
    PauseMenu* welcome = tree->root()->add(std::move(second));
    store_save();
    welcome->offer_continue();
    ASSERT_TRUE(welcome->is_open());
    EXPECT_TRUE(welcome->welcome());
    EXPECT_FALSE(welcome->session_started());
    EXPECT_EQ(welcome->_page_title()->text(), "Bienvenue");
    PauseGamePage& page = welcome->game_page();
    EXPECT_TRUE(page.control("continue_button")->is_visible());
    EXPECT_NE(page.label("continue_summary")->text().find("Place du Commerce"), std::string::npos);
    // These rows make no sense before a game is running: the saved game is offered by the continue
    // button and its summary instead.
    for (const char* hidden : {"resume", "save", "load", "load_summary", "quit_hint"}) {
        EXPECT_FALSE(page.control(hidden)->is_visible()) << hidden;
    }
    // The same button reads "Recommencer au départ" once the menu is opened outside welcome mode.
    EXPECT_EQ(page.button("new")->text(), "Nouvelle partie");
    // An autosave asked for meanwhile writes nothing.
    const auto stamp = std::filesystem::last_write_time(SaveGame::default_path());
    EXPECT_FALSE(welcome->autosave("decouverte"));
    EXPECT_EQ(std::filesystem::last_write_time(SaveGame::default_path()), stamp);
    // Closing is what starts the session and ends welcome mode, so the next opening shows the
    // ordinary title.
    welcome->close();
    EXPECT_TRUE(welcome->session_started());
    EXPECT_FALSE(welcome->welcome());
    welcome->open("jeu");
    EXPECT_EQ(welcome->_page_title()->text(), "Jeu");
}

TEST_F(PauseMenuTest, FromTheWelcomeScreenAPlaceCardFirstWarnsThatTheStoredGameWillBeReplaced) {
    store_save();
    menu->offer_continue();
    ASSERT_TRUE(menu->welcome());
    menu->show_page("lieux");
    // One choice only brings up the warning. It is the new game's own text, since going to a place
    // from here leaves the stored game behind in the same way.
    menu->places_page().choose(TeleportLocationsData::get_location("gare"));
    EXPECT_EQ(menu->status(), PauseGamePage::NEW_WARNING);
    EXPECT_TRUE(menu->is_open());
    EXPECT_TRUE(menu->welcome());
    // The refused first choice must not start the session, or autosaves would begin to replace the
    // stored game.
    EXPECT_FALSE(menu->session_started());
}

TEST_F(PauseMenuTest, SavingWritesTheFileWithItsBackupAndShowsItsSummary) {
    menu->open("jeu");
    // With no file yet there is nothing to load, so the row stays hidden until the first save.
    EXPECT_FALSE(shown("load"));
    ASSERT_TRUE(menu->save_now());
    const std::filesystem::path path = SaveGame::default_path();
    const Json saved = Json::parse(read_text(path));
    EXPECT_EQ(saved["format"], "tarvenol");
    EXPECT_EQ(saved["version"], 3);
    // Read back from the disk, so the status line and the load row are compared with what was
    // really written.
    const std::string summary = SaveGame::summary(SaveGame::read(path));
    EXPECT_EQ(menu->status(), "Partie sauvegardée : " + summary + ".");
    EXPECT_TRUE(shown("load"));
    EXPECT_EQ(menu->game_page().label("load_summary")->text(), "Dernière sauvegarde : " + summary);
    // The first save has no earlier file to keep; the backup appears with the second, when there
    // is one to set aside.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".bak"));
    ASSERT_TRUE(menu->save_now());
    EXPECT_TRUE(std::filesystem::exists(path.string() + ".bak"));
    // Outside welcome mode, before the session starts, an autosave writes nothing either.
    EXPECT_FALSE(menu->autosave());
}

TEST_F(PauseMenuTest, ClosingTheWindowSavesTheStartedGameOnceAndAnUnstartedOneNever) {
    // The fixture's menu never started a session, so quitting has nothing to save.
    tree->quit(0);
    frame();
    EXPECT_FALSE(std::filesystem::exists(SaveGame::default_path()));  // no session yet
    // The first tree has already been told to quit, so the started game gets a tree of its own. It
    // has no wallet, and saving does without one.
    auto fresh = std::make_unique<engine::SceneTree>();
    fresh->root()->emplace_child<test_support::StillClock>();
    fresh->root()->emplace_child<PlayerStandIn>();
    auto* started = fresh->root()->emplace_child<PauseMenu>();
    started->offer_continue();  // no save: play starts at once
    ASSERT_TRUE(started->session_started());
    fresh->quit(0);
    fresh->iteration(1.0 / 60.0);
    ASSERT_TRUE(std::filesystem::exists(SaveGame::default_path()));
    const auto stamp = std::filesystem::last_write_time(SaveGame::default_path());
    // A second frame after quitting must not save again. An unchanged file time shows it, and so
    // does the missing backup below, which a second write would have created.
    fresh->iteration(1.0 / 60.0);
    EXPECT_EQ(std::filesystem::last_write_time(SaveGame::default_path()), stamp);
    EXPECT_FALSE(std::filesystem::exists(SaveGame::default_path().string() + ".bak"));
}

TEST_F(PauseMenuTest, InAutomatedRunsSavingIsRefusedAndTheRowsSaySo) {
    // This argument marks the run as automated; it is set before the menu opens, so the rows are
    // built with saving already refused.
    use_args({"--scenario=essai"});
    menu->open("jeu");
    EXPECT_TRUE(game_button("save")->is_disabled());
    EXPECT_FALSE(shown("load"));
    EXPECT_FALSE(shown("quit_hint"));
    // Called directly because the disabled button is only the visible half: the save itself has to
    // refuse as well and say why.
    EXPECT_FALSE(menu->save_now());
    EXPECT_EQ(menu->status(), "Sauvegarde désactivée pendant les tests automatiques.");
    EXPECT_FALSE(std::filesystem::exists(SaveGame::default_path()));
    // With no file on the disk, loading fails with its own message and does not repeat the one
    // about saving.
    EXPECT_FALSE(menu->load_save());
    EXPECT_EQ(menu->status(), "Aucune sauvegarde utilisable.");
}

TEST_F(PauseMenuTest, LoadingRestoresInTheSaveOrderThenClosesAndHoldsTheBody) {
    std::vector<std::string> log;
    // The listeners join before the save is stored, so that their sections are part of the
    // snapshot.
    for (const char* group : {"rides", "missions", "logement"}) tree->root()->emplace_child<Recorder>(group, log);
    store_save();
    menu->open("jeu");
    ASSERT_TRUE(menu->load_save());
    // The running ride and mission are stopped before any section is restored, so that they cannot
    // act on the new state. The home is only loaded: unlike a teleport, loading sends it no jump.
    EXPECT_EQ(log, (std::vector<std::string>{"rides:jump", "missions:jump", "rides:load:rides", "missions:load:missions",
                                             "logement:load:logement"}));
    EXPECT_FALSE(menu->is_open());
    EXPECT_TRUE(menu->session_started());
    EXPECT_TRUE(menu->landing());
    EXPECT_EQ(JumpLanding::place(), "Reprise de la partie");
    // With no map to wait for, four frames are enough for the hold to end.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(menu->landing());
}

TEST_F(PauseMenuTest, ANewGameWantsASecondPressWithinFiveSeconds) {
    std::vector<std::string> log;
    for (const char* group : {"rides", "missions", "logement"}) tree->root()->emplace_child<Recorder>(group, log);
    // Moves the balance away from its starting value, so that the reset at the end can be told
    // from no change at all.
    wallet->add(5000, "essai");
    const int64_t before = wallet->cents();
    menu->open("jeu");
    PauseGamePage& page = menu->game_page();
    // First press: only the text and the status line change.
    game_button("new")->press();
    EXPECT_EQ(game_button("new")->text(), "Tout effacer ? Appuie encore pour confirmer");
    EXPECT_EQ(menu->status(), "Nouvelle partie : ton argent, tes missions et ton logement seront effacés.");
    EXPECT_TRUE(log.empty());
    // Past five seconds the next press asks again; the text came back meanwhile.
    now += PauseGamePage::CONFIRM_MS;
    EXPECT_FALSE(page.confirming());
    // The button's text follows later than the confirmation itself: it changes back only once
    // REFRESH_AFTER_MS has passed since the press and a frame has run. The sum brings the clock to
    // just that moment.
    now += PauseGamePage::REFRESH_AFTER_MS - PauseGamePage::CONFIRM_MS;
    frame();
    EXPECT_EQ(game_button("new")->text(), "Recommencer au départ");
    // Counts as a first press again, so the log stays empty and the money is untouched.
    game_button("new")->press();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(wallet->cents(), before);
    // Within five seconds the second press starts it.
    now += PauseGamePage::CONFIRM_MS - 1;
    game_button("new")->press();
    // The ride is only told to stop, while missions and home are reset. The missions get no jump
    // of their own here, unlike when a save is loaded.
    EXPECT_EQ(log, (std::vector<std::string>{"rides:jump", "missions:reset", "logement:reset"}));
    EXPECT_EQ(wallet->cents(), Wallet::START_CENTS);
    EXPECT_FALSE(menu->is_open());
    EXPECT_TRUE(menu->session_started());
    EXPECT_FALSE(std::filesystem::exists(SaveGame::default_path()));  // a new game writes nothing
}

}  // namespace
}  // namespace game
