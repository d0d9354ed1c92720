/*
 * Drives the missions app through its own calls and simulated key presses, then checks the rows it
 * would show, the state it keeps and its effect on the mission engine. The fixture links a
 * catalogue, a world and a registry to one engine in a scene tree, and the app works on that
 * engine. Tests change the world, the progress or the fake clock and read content() again, which
 * reflects the new state without reopening the app. The row windowing and the text formats are
 * checked separately through static functions.
 */
#include "src/ui/missions_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input_event.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_progress.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/missions/mission_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using missions::Json;
using missions::MissionEngine;
using missions::MissionObjective;
using missions::MissionProgress;
using missions::MissionRegistry;
using missions::MissionWorld;
using missions::testing::CodeCatalogue;
using missions::testing::ScriptedObjective;

// Amounts are expected with this non-breaking space before the euro sign; an ordinary space would
// look the same in a failure message but not compare equal.
const std::string NBSP = "\u00A0";

// A home screen that counts its openings.
class FakeHome : public engine::Node, public PhoneAppContract {
public:
    // The app is never handed this node, so it joins its group in the constructor and can be found
    // as soon as it is in the tree.
    FakeHome() : engine::Node("PhoneHome") { add_to_group(MissionsApp::HOME_GROUP); }
    void open() override {
        is_open = true;
        ++opens;
    }
    void close() override { is_open = false; }
    int opens = 0;
};

// The ride-hailing phone, which counts its openings.
class FakeRides : public engine::Node, public PhoneAppContract {
public:
    FakeRides() : engine::Node("PhoneApp") { add_to_group(MissionsApp::RIDES_GROUP); }
    void open() override {
        is_open = true;
        ++opens;
    }
    void close() override { is_open = false; }
    int opens = 0;
};

class DrivingPlayer : public PlayerStandIn {
public:
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return car; }
    // Not owned: whoever sets it must keep the vehicle alive for as long as the player may be
    // asked for it.
    engine::Node3D* car = nullptr;
};

Json mission(const std::string& id, Json extra = Json::object()) {
    Json def{{"id", id},
             {"titre", "Mission " + id},
             {"resume", "Résumé " + id},
             {"publics", {"tout_public"}},
             {"duree_min", 10},
             {"euros", 1500},
             {"donneur", {{"type", "telephone"}, {"qui", "Naolib"}}},
             {"etapes", Json::array({Json{{"id", "a"}, {"type", "attendre"}}})}};
    // Each key in extra replaces the default value whole, without merging: a donneur holding only
    // a type loses the default qui, which the giver test relies on.
    for (const auto& [k, v] : extra.items()) def[k] = v;
    return def;
}

// Drops the kind and the chosen flag, so a comparison made through this says nothing about styling
// or selection.
std::vector<std::string> texts(const PhoneListRows& rows) {
    std::vector<std::string> out;
    for (const PhoneListRow& r : rows) out.push_back(r.text);
    return out;
}

class MissionsAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A mission step of this type runs until the fact "fin" exists. None of the tests here
        // sets it, so a started mission stays running while a test looks at it.
        registry.set("attendre", [] {
            return std::make_unique<ScriptedObjective>([](ScriptedObjective& self, double) {
                return self.run()->facts.contains("fin") ? MissionObjective::Status::DONE
                                                         : MissionObjective::Status::RUNNING;
            });
        });
    }

    // Gives the app a working engine; definitions are moved into the catalogue first. Call it once
    // per test, before anything that uses the engine pointer.
    MissionsApp& app_with(std::vector<Json> defs) {
        for (Json& d : defs) catalogue.add(std::move(d));
        engine = tree.root()->add(std::make_unique<MissionEngine>(registry, catalogue, &world));
        return bare_app();
    }
    // On its own this leaves engine null, so a test that calls it directly must not use engine or
    // win().
    MissionsApp& bare_app() {
        app = tree.root()->add(std::make_unique<MissionsApp>());
        // The app reads the fixture's now, in milliseconds, so time moves only when a test adds to
        // it and delays can be checked exactly.
        app->set_clock([this] { return now; });
        return *app;
    }
    void press(engine::input::Scancode code, bool echo = false) {
        engine::input::InputEvent e;
        e.kind = engine::input::EventKind::key;
        e.pressed = true;
        e.echo = echo;
        e.physical = code;
        // Goes straight to the app instead of through the tree's input dispatch, so whatever
        // ignores a key here is the app itself.
        app->handle_input(e);
    }
    // Wins `id` `times` times, the last on `stamp`.
    void win(const std::string& id, int times, const std::string& stamp, int64_t gain, int note) {
        for (int i = 0; i < times; ++i) {
            // Writes the result straight into the progress without playing the mission. Each win
            // gets the same stamp, gain and note; only the count grows with times.
            engine->progress().record_success(id, false, gain, note, 60.0, MissionProgress::hours_of(stamp), Json::array());
        }
    }

    engine::SceneTree tree;
    MissionWorld world;
    CodeCatalogue catalogue;
    MissionRegistry registry;
    MissionEngine* engine = nullptr;
    MissionsApp* app = nullptr;
    int64_t now = 1000;
};

TEST_F(MissionsAppTest, FourProposalsOfWhichThreeFeaturedGiveTheirSectionsSummariesAndDetails) {
    MissionsApp& a = app_with({mission("M01"), mission("M02"), mission("M03"), mission("M04")});
    const std::vector<Json> featured = engine->featured();
    ASSERT_EQ(featured.size(), 3U);
    std::vector<std::string> order;
    // Which three are featured, and in what order, is the engine's choice. The test reads it from
    // the engine and finds the fourth by elimination instead of fixing the ids.
    for (const Json& f : featured) order.push_back(missions::text_of(f, "id"));
    std::string other;
    for (const std::string id : {"M01", "M02", "M03", "M04"}) {
        if (std::find(order.begin(), order.end(), id) == order.end()) other = id;
    }
    // Built from the defaults in mission(): the giver's qui, duree_min 10, and euros 1500, which
    // is an amount in cents shown as 15,00.
    const std::string detail = "Naolib · ≈ 10 min · 15,00" + NBSP + "€";

    a.open();
    std::vector<std::string> expected = {"Missions", "◀ ▶   [ À faire ]   Terminées", "À LA UNE"};
    for (const std::string& id : order) {
        expected.insert(expected.end(), {"Mission " + id, "Résumé " + id, detail});
    }
    // A proposal that is not featured has only a title and a detail row until it is selected.
    expected.insert(expected.end(), {"AUSSI PROPOSÉES", "Mission " + other, detail});
    EXPECT_EQ(texts(a.content()), expected);
    ASSERT_EQ(a.items.size(), 4U);
    EXPECT_EQ(a.items[3].id, other);
    EXPECT_EQ(a.items[3].kind, "mission");

    // Selection counts items, not rows: 0 to 2 are the featured missions and 3 is the other one,
    // whose title sits at row 13 after the headers and nine featured rows.
    a.selected = 3;
    const PhoneListRows rows = a.content();
    // Selecting the fourth adds its summary between title and detail, so 15 rows become 16 and the
    // title is now third from the end.
    ASSERT_EQ(rows.size(), expected.size() + 1);
    EXPECT_EQ(rows[rows.size() - 2].text, "Résumé " + other) << "the summary of the selected one";
    EXPECT_TRUE(rows[rows.size() - 3].chosen);
    EXPECT_EQ(a.panel()->name(), "Phone");
    EXPECT_EQ(a.home_badge(), "4");
    EXPECT_FALSE(a.home_active());
}

TEST_F(MissionsAppTest, GiverTextsFollowTheGiverAndTheTone) {
    // The second actor has a role but no name, which makes the giver text fall back to the role.
    const Json lou = Json::array({Json{{"role", "lou"}, {"nom", "Lou"}}, Json{{"role", "sans_nom"}}});
    struct Case {
        const char* what;
        Json giver;
        std::string tone;
        std::string text;
    };
    // An actor's name comes first, then the role if it has no name. If the actor is not in the
    // list, qui is used, and a phone giver without qui gets a general text.
    const std::vector<Case> cases = {
        {"pnj", {{"type", "pnj"}, {"acteur", "lou"}}, "tout_public", "Avec Lou"},
        {"pnj for a child", {{"type", "pnj"}, {"acteur", "lou"}}, "enfant", "Lou t'attend"},
        {"actor without a name", {{"type", "pnj"}, {"acteur", "sans_nom"}}, "adulte", "Avec sans_nom"},
        {"no such actor", {{"type", "pnj"}, {"acteur", "personne"}, {"qui", "Malo"}}, "tout_public", "Malo"},
        {"by phone", {{"type", "telephone"}}, "tout_public", "Par téléphone"},
    };
    std::vector<Json> defs;
    for (size_t i = 0; i < cases.size(); ++i) {
        // All three audiences are allowed so that changing the tone never hides a mission, and
        // zero euros removes the reward from the detail row.
        defs.push_back(mission("M0" + std::to_string(i + 1),
                               Json{{"donneur", cases[i].giver}, {"acteurs", lou}, {"euros", 0}, {"publics", {"enfant", "tout_public", "adulte"}}}));
    }
    MissionsApp& a = app_with(defs);
    a.open();
    for (size_t i = 0; i < cases.size(); ++i) {
        // The audience is read when the rows are built, so one app can serve all the cases without
        // being reopened.
        world.kind = cases[i].tone;
        a.selected = 0;
        const PhoneListRows rows = a.content();
        const std::string title = "Mission M0" + std::to_string(i + 1);
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const PhoneListRow& r) { return r.text == title; });
        ASSERT_NE(it, rows.end()) << cases[i].what;
        // The detail row follows the summary row for a featured or selected mission, else the title.
        const auto detail = (it + 1)->text.rfind("Résumé", 0) == 0 ? it + 2 : it + 1;
        EXPECT_EQ(detail->text, cases[i].text + " · ≈ 10 min") << cases[i].what << ": no reward, no reward text";
    }
}

TEST_F(MissionsAppTest, BackTwiceWithinThreeSecondsAbandonsAndFourSecondsApartOnlyArmsAgain) {
    MissionsApp& a = app_with({mission("M01"), mission("M02")});
    ASSERT_TRUE(engine->start("M01"));
    a.open();
    EXPECT_EQ(texts(a.content()).at(3), "Mission M01");
    EXPECT_EQ(a.items.front().kind, "abandon");
    // Rows 0 to 2 are the title, the tabs and a section line; the running mission starts at row 3
    // and its abandon hint is row 5.
    EXPECT_EQ(a.content().at(5).text, "Retour arrière : abandonner");
    EXPECT_EQ(a.home_badge(), "En cours");
    EXPECT_TRUE(a.home_active());

    a.back();
    EXPECT_TRUE(a.abandon_armed());
    EXPECT_EQ(a.content().at(5).text, "Retour arrière encore : abandonner");
    // The first press came at 1000 ms and this one comes at 5000 ms, outside the three seconds, so
    // it counts as a new first press.
    now += 4000;
    a.back();
    EXPECT_TRUE(engine->running()) << "4 s later the press only arms again";
    EXPECT_TRUE(a.is_open) << "Back never leaves the app while a mission runs";
    // At 7900 ms the press is 2900 ms after the second one but 6900 ms after the first. It
    // abandons only because the second press restarted the delay.
    now += 2900;
    a.back();
    EXPECT_FALSE(engine->running());
    EXPECT_TRUE(a.is_open);
}

TEST_F(MissionsAppTest, BackWithoutARunOpensTheHomeScreenOrDoesNothingWithoutOne) {
    MissionsApp& a = app_with({mission("M01")});
    a.open();
    a.back();
    EXPECT_TRUE(a.is_open) << "no home screen: nothing";
    // Added after the app has already handled one Back, so the home screen must be looked up at
    // each press, not remembered from the start.
    auto* home = tree.root()->add(std::make_unique<FakeHome>());
    a.back();
    EXPECT_FALSE(a.is_open);
    EXPECT_EQ(home->opens, 1);
}

TEST_F(MissionsAppTest, WonMissionsListCountsDatesGainsStarsAndTheirReturn) {
    // Three kinds of return: M01 cannot be repeated, M02 comes back after 24 hours, and M03 is
    // repeatable with no delay given.
    MissionsApp& a = app_with({mission("M01"), mission("M02", Json{{"repetable", {{"delai_h", 24}}}}),
                               mission("M03", Json{{"repetable", Json::object()}})});
    win("M01", 3, "2026-03-05 09:07", 1500, 3);
    win("M02", 1, "2026-03-06 10:00", 800, 0);
    win("M03", 1, "2026-03-04 08:00", 0, 5);
    // Five hours after M02 was won, so 24 - 5 = 19 hours remain before it returns.
    world.clock_hours = MissionProgress::hours_of("2026-03-06 15:00");
    a.open();
    press(engine::input::SCANCODE_RIGHT);
    EXPECT_EQ(a.tab, "Terminées");
    // The latest win comes first, whatever the catalogue order. M01 shows 15,00 and not 45,00, so
    // gains are not summed over its three wins; a note of 0 shows no stars, while a gain of 0 is
    // still written.
    const std::vector<std::string> expected = {
        "Missions",
        "◀ ▶   À faire   [ Terminées ]",
        "✓ Mission M02",
        "6 mars 2026, 10 h 00 · +8,00" + NBSP + "€",
        "Revient dans 19 h",
        "✓ Mission M01 × 3",
        "5 mars 2026, 9 h 07 · +15,00" + NBSP + "€ · ★★★☆☆",
        "✓ Mission M03",
        "4 mars 2026, 8 h 00 · +0,00" + NBSP + "€ · ★★★★★",
        "De nouveau proposée",
        "Entrée : rejouer pour le plaisir (sans récompense)",
    };
    EXPECT_EQ(texts(a.content()), expected);

    a.close();
    a.open();
    EXPECT_EQ(a.tab, "Terminées") << "the tab is kept between openings";
    // Moves from M02, first in the list, to M01, which has no repeat rule and can therefore only
    // be replayed.
    press(engine::input::SCANCODE_DOWN);
    world.kind = "enfant";  // no longer allowed for this audience
    press(engine::input::SCANCODE_ENTER);
    EXPECT_FALSE(engine->running());
    EXPECT_TRUE(a.is_open);
    EXPECT_EQ(a.content().back().text, "Impossible pour l'instant.") << "a refused replay shows its notice";
    world.kind = "tout_public";
    press(engine::input::SCANCODE_ENTER);
    ASSERT_TRUE(engine->running()) << "a won, non-repeatable mission replays";
    EXPECT_EQ(engine->current()->id, "M01");
    EXPECT_TRUE(engine->current()->replay);
    // A start that succeeds closes the app, while the refused one above left it open to show its
    // notice.
    EXPECT_FALSE(a.is_open);
}

TEST_F(MissionsAppTest, ARefusedStartShowsItsNoticeInTheWindowsLastLine) {
    std::vector<Json> defs;
    // Nine proposals give more rows than the window holds, so the notice at the end of the list
    // would be out of sight with the first mission selected.
    for (int i = 1; i <= 9; ++i) defs.push_back(mission("M0" + std::to_string(i)));
    MissionsApp& a = app_with(defs);
    a.open();
    world.busy_reason = "course";
    press(engine::input::SCANCODE_ENTER);
    EXPECT_TRUE(a.is_open);
    EXPECT_FALSE(engine->running());
    EXPECT_EQ(a.notice, "Termine d'abord ta course Roulivo.");
    const PhoneListRows rows = a.content();
    ASSERT_GT(rows.size(), MissionsApp::MAX_ROWS);
    EXPECT_EQ(rows.back().kind, "alert");
    const PhoneListRows window = MissionsApp::visible_rows(rows);
    ASSERT_EQ(window.size(), MissionsApp::MAX_ROWS);
    // The notice takes the window's last line, where a long list otherwise shows its ▼ marker.
    EXPECT_EQ(window.back().text, "Termine d'abord ta course Roulivo.");
    EXPECT_EQ(window.back().kind, "alert");
    EXPECT_EQ(a.panel()->shown_rows(), window) << "the panel shows the window";

    press(engine::input::SCANCODE_DOWN);
    EXPECT_EQ(a.notice, "Termine d'abord ta course Roulivo.") << "moving keeps the notice";
    press(engine::input::SCANCODE_RIGHT);
    EXPECT_EQ(a.notice, "") << "a tab change clears it";
}

TEST_F(MissionsAppTest, RefusalReasonsHaveTheirNotices) {
    // The last two reasons share the general text; the others each have their own.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"course", "Termine d'abord ta course Roulivo."}, {"mission", "Termine d'abord ta mission en cours."},
        {"faite", "Tu as déjà réussi cette mission."},    {"delai", "Reviens un peu plus tard."},
        {"prerequis", "Une autre mission d'abord."},      {"conditions", "Pas en ce moment."},
        {"profil", "Impossible pour l'instant."},         {"jamais_reussie", "Impossible pour l'instant."},
    };
    for (const auto& [reason, text] : cases) EXPECT_EQ(MissionsApp::refusal_text(reason), text) << reason;
}

TEST_F(MissionsAppTest, TimeDateAndRewardFormats) {
    // Durations round up: 0.001 h becomes 1 min and 1.2 h becomes 2 h. Past 48 hours the unit is
    // days, so 48.5 / 24 = 2.02 gives 3 j.
    const std::vector<std::pair<double, std::string>> hours = {
        {0.001, "1 min"}, {0.5, "30 min"}, {1.2, "2 h"}, {47.5, "48 h"}, {48.5, "3 j"}};
    for (const auto& [h, text] : hours) EXPECT_EQ(MissionsApp::hours_text(h), text) << h;
    // A month out of range is brought to the nearest valid one, 13 to December and 00 to January.
    // A stamp without a time shows the date alone, and text that is not a date comes back
    // unchanged.
    const std::vector<std::pair<std::string, std::string>> dates = {
        {"2026-03-05 09:07", "5 mars 2026, 9 h 07"},
        {"2026-13-01 00:00", "1 décembre 2026, 0 h 00"},
        {"2026-00-01", "1 janvier 2026"},
        {"hier 10:00", "hier 10:00"},
    };
    for (const auto& [stamp, text] : dates) EXPECT_EQ(MissionsApp::date_text(stamp), text) << stamp;
    EXPECT_EQ(MissionsApp::reward_text(0), "");
    // The separator is part of the reward text, so it can be appended to a detail row and vanishes
    // with it when the reward is zero.
    EXPECT_EQ(MissionsApp::reward_text(1500), " · 15,00" + NBSP + "€");
}

TEST_F(MissionsAppTest, TwentyRowsWithTheChosenAtTwelveShowRowsSevenToSixteen) {
    // The first two rows are the header, which stays at the top of the window however far the list
    // has scrolled.
    PhoneListRows rows = {{"Missions", "title"}, {"onglets", "tabs"}};
    for (int i = 2; i < 20; ++i) rows.push_back({"rang " + std::to_string(i), i % 2 == 0 ? "item" : "muted"});
    rows[12].chosen = true;
    const PhoneListRows w = MissionsApp::visible_rows(rows);
    // Fourteen lines: two of header, one for the upper marker, ten of list and one for the lower
    // marker.
    ASSERT_EQ(w.size(), 14U);
    EXPECT_EQ(w[0].text, "Missions");
    EXPECT_EQ(w[2].text, "▲");
    // The ten rows start five above the chosen one: 12 - 5 = 7, so rows 7 to 16 show and 17 to 19
    // remain below.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w[3 + i].text, "rang " + std::to_string(7 + i));
    EXPECT_EQ(w[13].text, "▼");

    rows[12].chosen = false;  // no chosen row: the window starts at the top
    const PhoneListRows top = MissionsApp::visible_rows(rows);
    // The upper marker's line stays, left blank when nothing is hidden above, so the list does not
    // shift as it scrolls.
    EXPECT_EQ(top[2].text, "");
    EXPECT_EQ(top[3].text, "rang 2");
    EXPECT_EQ(top[13].text, "▼");

    // Exactly 14 rows still fit, so they come back untouched, without marker lines.
    const PhoneListRows few(rows.begin(), rows.begin() + 14);
    EXPECT_EQ(MissionsApp::visible_rows(few), few);
}

TEST_F(MissionsAppTest, AGeneratedMissionIsListedWithItsSlotsFilledFromTheFirstDraws) {
    // The first draw words the object differently for each audience and the second draw must not
    // appear. The empty list "vide" checks that a slot with no draws is tolerated.
    const Json gabarit = {{"tirages",
                           {{"objets", Json::array({Json{{"mots", {{"objet", {{"tout_public", "un colis"}, {"enfant", "un doudou"}}}}}},
                                                    Json{{"mots", {{"objet", "une lettre"}}}}})},
                            {"vide", Json::array()}}}};
    MissionsApp& a = app_with({mission("M01", Json{{"titre", "Livrer {objet} au {lieu}"}, {"gabarit", gabarit}, {"publics", {"enfant", "tout_public"}}})});
    a.open();
    EXPECT_EQ(a.content().at(3).text, "Livrer un colis au {lieu}") << "an unknown slot stays as written";
    world.kind = "enfant";
    EXPECT_EQ(a.content().at(3).text, "Livrer un doudou au {lieu}");
}

TEST_F(MissionsAppTest, KeysWrapTheSelectionAndPauseHidesTheAppAndSilencesThem) {
    MissionsApp& a = app_with({mission("M01"), mission("M02"), mission("M03")});
    a.open();
    press(engine::input::SCANCODE_UP);
    EXPECT_EQ(a.selected, 2U) << "up from the first wraps to the last";
    press(engine::input::SCANCODE_DOWN);
    EXPECT_EQ(a.selected, 0U);
    // A repeat from a held key must not move the selection, even though the event is marked as
    // pressed.
    press(engine::input::SCANCODE_DOWN, true);
    EXPECT_EQ(a.selected, 0U) << "an echo does nothing";

    tree.set_pause(true);
    // Visibility follows the pause during a frame, so the tree has to run once after each change
    // before it is checked.
    tree.iteration(0.016);
    EXPECT_FALSE(a.is_visible());
    press(engine::input::SCANCODE_DOWN);
    EXPECT_EQ(a.selected, 0U);
    tree.set_pause(false);
    tree.iteration(0.016);
    EXPECT_TRUE(a.is_visible());
}

TEST_F(MissionsAppTest, TheOpenAppRefreshesEveryHalfSecond) {
    MissionsApp& a = app_with({mission("M01")});
    a.open();
    const int built = a.panel()->rebuilds();
    // Added behind the open app's back: no key is pressed, so only the timed refresh can bring it
    // to the panel.
    catalogue.add(mission("M02"));
    now += 400;
    tree.iteration(0.016);
    EXPECT_EQ(a.panel()->rebuilds(), built);
    // Brings the total to exactly 500 ms since opening, which shows that the limit itself counts
    // as due.
    now += 100;
    tree.iteration(0.016);
    EXPECT_EQ(a.panel()->rebuilds(), built + 1) << "the new proposal shows";
    tree.iteration(0.016);
    // Another refresh is due by now, but the rows are the same as before and the panel's build
    // count must not move.
    now += 600;
    tree.iteration(0.016);
    EXPECT_EQ(a.panel()->rebuilds(), built + 1) << "unchanged rows are not built again";
}

TEST_F(MissionsAppTest, SwitchFromTerminéesGoesToTheRideAppOnlyWhenItCanOpen) {
    MissionsApp& a = app_with({mission("M01")});
    auto* rides = tree.root()->add(std::make_unique<FakeRides>());
    a.open();
    // The ride app is already in the tree here; what is missing is a player at the wheel, so its
    // presence alone is not enough.
    EXPECT_EQ(a.content().front().text, "Missions") << "on foot, no ride app to offer";
    press(engine::input::SCANCODE_RIGHT);
    press(engine::input::SCANCODE_LEFT);
    EXPECT_EQ(a.tab, "À faire");
    EXPECT_TRUE(a.is_open);
    EXPECT_EQ(rides->opens, 0);

    auto* player = tree.root()->add(std::make_unique<DrivingPlayer>());
    // The test owns the car and the player only points to it.
    std::unique_ptr<VehicleBase> car = VehicleFactory::create("citadine");
    ASSERT_NE(car, nullptr);
    player->car = car.get();
    player->driving = true;
    EXPECT_EQ(a.content().front().text, "Missions    ◀ ▶ Roulivo");
    // From À faire, Right still goes to the other tab; only a second Right, from Terminées, leaves
    // for the ride app.
    press(engine::input::SCANCODE_RIGHT);
    EXPECT_EQ(a.tab, "Terminées");
    EXPECT_TRUE(a.is_open);
    press(engine::input::SCANCODE_RIGHT);
    EXPECT_FALSE(a.is_open);
    EXPECT_EQ(rides->opens, 1);
    EXPECT_EQ(a.tab, "À faire") << "leaving Terminées by switch sets the tab back";
    // The car is destroyed when this body ends, but the tree lives on in the fixture. Removing the
    // player first keeps the tree from holding a player whose car is gone.
    tree.root()->remove_child(player);
}

TEST_F(MissionsAppTest, WithoutAServiceOnlyTheHeaderShowsAndEnterDoesNothing) {
    // No mission engine is created here, so the app has to cope with finding none when it builds
    // rows, handles Enter and answers the home screen.
    MissionsApp& a = bare_app();
    a.open();
    EXPECT_EQ(texts(a.content()), (std::vector<std::string>{"Missions", "◀ ▶   [ À faire ]   Terminées"}));
    press(engine::input::SCANCODE_ENTER);
    EXPECT_TRUE(a.is_open);
    EXPECT_EQ(a.home_badge(), "");
    EXPECT_FALSE(a.home_active());
}

}  // namespace
}  // namespace game
