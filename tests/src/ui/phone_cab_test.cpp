/*
 * Drives the phone's cab screens from end to end against a fake cab service: ordering, quote,
 * wait, cancel, receipt, history, the band of the closed phone and its key help. The fixture
 * builds a small scene tree, and a test adds the service, a map, a home or a help bar only where
 * it needs one, so that their absence is tested too. Tests either call the screen's handlers
 * directly or push the order into a state through the fake, then read the order state, the notice
 * or the texts of the composed picture. Time comes from a number the tests advance, so nothing
 * waits.
 */
#include "src/ui/phone_cab.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "src/home/contracts/home_service.h"
#include "src/profiles/wallet.h"
#include "src/rides/cab_places.h"
#include "src/world/public_places.h"
#include "src/ui/city_map.h"
#include "src/ui/key_help_bar.h"
#include "src/rides/contracts/driver_mode.h"
#include "src/ui/phone_app.h"
#include "src/ui/pause_menu.h"
#include "src/ui/phone_app_start.h"
#include "tests/src/ui/fake_cab_service.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using State = CabOrder::State;

using test::FakeCabService;

// Stands for the driver side with fixed figures. It joins the group in its constructor, and the
// test hands it to nobody: adding it to the tree is enough for the phone to show its numbers.
class Driver : public engine::Node, public DriverMode {
public:
    Driver() : engine::Node("Rides") { add_to_group(GROUP); }
    DriverStats figures;
    [[nodiscard]] bool has_current_ride() const override { return false; }
    void go_offline() override {}
    void set_locked(bool) override {}
    [[nodiscard]] DriverStats stats() const override { return figures; }
};

// A home whose door stands at `door`.
class Home : public engine::Node, public HomeService {
public:
    Home() : engine::Node("Logement") { add_to_group(GROUP); }
    glm::dvec3 door{-600.0, 0.0, 40.0};
    [[nodiscard]] double count(std::string_view, std::string_view) const override { return 0.0; }
    // "porte" is the one place it knows; other names give no position.
    [[nodiscard]] std::optional<glm::dvec3> place(std::string_view which) const override {
        return which == "porte" ? std::optional<glm::dvec3>(door) : std::nullopt;
    }
    [[nodiscard]] std::string shop_name() const override { return ""; }
    [[nodiscard]] bool inside() const override { return false; }
    [[nodiscard]] bool has_home() const override { return true; }
};

// Fixture shared by the tests below. The raw pointers refer to nodes that live in `tree`, so tests
// do not delete them. `cab` stays null until with_cab() is called, which is how the phone without
// a cab service is tested.
class PhoneCabTest : public ::testing::Test {
protected:
    void SetUp() override {
        hud = tree.root()->emplace_child<engine::Node>("HUD");
        app = hud->emplace_child<PhoneApp>();
        player = tree.root()->emplace_child<PlayerStandIn>();
        // The lambda reads `now` at each call, so adding to it moves the phone's time at once.
        app->cab_ui.clock = [this] { return now; };
    }
    // Adds the service and binds it to the phone by hand. Settings such as refusal codes, balance
    // or trips are made on the returned fake, or through `cab`, after this call.
    FakeCabService* with_cab() {
        cab = tree.root()->emplace_child<FakeCabService>();
        app->cab_ui.bind(cab);
        return cab;
    }
    // Every text of the phone's picture, in drawing order.
    std::vector<std::string> phone_texts() {
        std::vector<std::string> out;
        // The picture is composed anew at each call, so the texts match the state at that moment
        // and no frame has to run first.
        for (const PhonePicture::Text& t : app->_compose_phone({400, 644}).texts) out.push_back(t.text);
        return out;
    }
    // A frame with the phone open on foot: the cab service keeps it open.
    void frames_ok() {
        tree.iteration(1.0 / 60.0);
        // A fatal GoogleTest assertion can stand only in a function that returns void, hence no
        // result here.
        ASSERT_TRUE(app->is_open);
    }
    // Compares whole texts, not parts of them, so a test has to give the complete line as drawn.
    bool shows(std::string_view text) {
        const std::vector<std::string> texts = phone_texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    engine::SceneTree tree;
    engine::Node* hud = nullptr;
    PhoneApp* app = nullptr;
    PlayerStandIn* player = nullptr;
    FakeCabService* cab = nullptr;
    // In milliseconds: the tests add 3001 to pass a three-second limit.
    double now = 1000.0;
};

TEST_F(PhoneCabTest, TheStartScreenOffersTheCabOnFootAndOnlyTheDriverRowWithout) {
    app->open();
    EXPECT_EQ(app->start_ui.rows(), 1);
    // With a single row there is nowhere to go, and move() reports that by returning false.
    EXPECT_FALSE(app->start_ui.move(1));
    EXPECT_EQ(app->start_ui.chosen(), PhoneAppStart::ONLINE_ROW);
    EXPECT_TRUE(shows("Entrée : passer en ligne"));
    app->close();

    with_cab();
    // The phone was closed before the service was bound; opened again, it has the two cab rows and
    // starts on the order row instead of the driver row.
    app->open();
    EXPECT_EQ(app->start_ui.rows(), 3);
    EXPECT_EQ(app->start_ui.chosen(), PhoneAppStart::ORDER_ROW);
    EXPECT_TRUE(shows("Haut / Bas : choisir · Entrée : valider"));
    EXPECT_TRUE(app->start_ui.move(1));
    EXPECT_EQ(app->start_ui.chosen(), PhoneAppStart::HISTORY_ROW);
    EXPECT_TRUE(app->start_ui.move(1));  // wraps
    EXPECT_EQ(app->start_ui.chosen(), PhoneAppStart::ONLINE_ROW);
    EXPECT_TRUE(app->start_ui.move(-1));
    EXPECT_EQ(app->start_ui.chosen(), PhoneAppStart::HISTORY_ROW);

    // The chosen row alone is in the selected card colour, the others in the card colour.
    int selected = 0, cards = 0;
    for (const PhonePicture::FilledRect& r : app->_compose_phone({400, 644}).rects) {
        // Adding the comparison result counts matching rectangles: one selected plus two plain
        // makes the three rows.
        selected += r.color.rgba() == app->_look.card_sel.rgba();
        cards += r.color.rgba() == app->_look.card.rgba();
    }
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(cards, 2);

    // On foot the driver row is refused and says where it works.
    app->start_ui.sel = PhoneAppStart::ONLINE_ROW;
    app->start_ui.accept();
    EXPECT_EQ(app->notice_text(), "Chauffeur : disponible au volant");
}

TEST_F(PhoneCabTest, TheDriverStatisticsReadWithACommaOrADash) {
    // The number of ratings comes first and their sum second: 56 / 13 is about 4.31, shown with
    // one decimal as "4,3". With a count of zero there is nothing to divide by, and a dash is
    // shown.
    EXPECT_EQ(PhoneAppStart::average_text(13, 56), "4,3 / 5");
    EXPECT_EQ(PhoneAppStart::average_text(0, 0), "—");
    Driver* driver = tree.root()->emplace_child<Driver>();
    driver->figures = {13, 25000, 56, 1};
    app->open();
    EXPECT_TRUE(shows("Courses : 13"));
    EXPECT_TRUE(shows("Gains : " + Wallet::price(25000)));
    EXPECT_TRUE(shows("Note moyenne : 4,3 / 5"));
}

TEST_F(PhoneCabTest, RefusalCodesReadTheirTextsAndUnknownOnesTheFallbacks) {
    // The fallback "x" must not appear for a known code, so each entry of the table is shown to
    // win over it.
    for (const auto& [code, text] : CabOrder::MESSAGES) EXPECT_EQ(PhoneCab::refusal_text(code, "x"), text) << code;
    EXPECT_EQ(PhoneCab::refusal_text("bizarre", "Course impossible"), "Course impossible");

    with_cab();
    struct Case {
        const char* code;
        const char* notice;
    };
    const std::vector<Case> cases = {{"vehicule", "À pied seulement : descends d'abord"}, {"inconnu", "Course impossible"}};
    for (const Case& c : cases) {
        // The fake refuses with this code. A known code gives its own text, an unknown one the
        // general sentence, and in both cases the order stays idle.
        cab->begin_code = c.code;
        app->cab_ui.start_order();
        EXPECT_EQ(app->notice_text(), c.notice);
        EXPECT_EQ(cab->order.state, State::IDLE);
    }
    // Without a city map beside the phone the order goes back to idle.
    cab->begin_code.clear();
    app->cab_ui.start_order();
    EXPECT_EQ(app->notice_text(), "Carte indisponible");
    EXPECT_EQ(cab->order.state, State::IDLE);

    // Puts the order straight into the choosing state, which start_order() cannot reach here
    // without a map.
    cab->set(State::CHOOSING);
    cab->choose_code = "trop_pres";
    app->cab_ui.on_point_chosen({10, 10}, "Ici");
    EXPECT_EQ(cab->order.state, State::CHOOSING);
    cab->choose_code = "???";
    app->cab_ui.on_point_chosen({10, 10}, "Ici");  // no map here, still no crash
    cab->choose_code.clear();
    // Now the point is accepted and the order moves to the quote. The refused confirm below leaves
    // it there, so the player can still read the quote with the reason as its last line.
    app->cab_ui.on_point_chosen({500, 200}, "Gare de Nantes");
    cab->confirm_code = "jamais_vu";
    app->cab_ui.on_confirmed();
    EXPECT_EQ(cab->order.state, State::QUOTED);
    EXPECT_EQ(app->cab_ui.quote(PhoneCab::refusal_text("jamais_vu", "Commande refusée")).lines.back(), "Commande refusée");
}

TEST_F(PhoneCabTest, TheQuoteMarksTheNightRateAndOffersConfirmOnlyWhenNothingStandsInTheWay) {
    CabOrder o;
    o.destination.label = "Château des ducs";
    o.route_m = 2400;
    o.est_s = 420;
    o.price_cents = 1250;
    o.hour = 23.5;
    std::vector<std::string> lines = PhoneCab::quote_lines(o, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Château des ducs");
    // 2400 m reads as 2,4 km and 420 s as 7 min.
    EXPECT_EQ(lines[1], "2,4 km · 7 min");
    EXPECT_EQ(lines[2], "Prix : " + Wallet::format(1250) + " (tarif de nuit)");
    o.hour = 14.0;
    EXPECT_EQ(PhoneCab::quote_lines(o, 0)[2], "Prix : " + Wallet::format(1250));
    // Night runs from 22:00 up to, but not including, 6:00. Hours outside a day are folded back
    // into it: 29.0 counts as 5:00 and -1.0 as 23:00.
    for (double h : {22.0, 29.0, -1.0, 5.99}) EXPECT_TRUE(CabFare::is_night(h)) << h;
    for (double h : {6.0, 21.99, 12.0}) EXPECT_FALSE(CabFare::is_night(h)) << h;

    with_cab();
    cab->set(State::CHOOSING);
    app->cab_ui.on_point_chosen({500, 200}, "Gare de Nantes");
    PhoneCab::Quote q = app->cab_ui.quote();
    EXPECT_EQ(q.lines.size(), 3u);
    EXPECT_EQ(q.confirm, "Commander · " + Wallet::format(1250));

    // Short of money: the shortfall line, no refusal line, no confirm.
    cab->balance = 1000;
    q = app->cab_ui.quote();
    ASSERT_EQ(q.lines.size(), 4u);
    EXPECT_EQ(q.lines[3], "Solde insuffisant : il manque " + Wallet::format(250));
    EXPECT_EQ(q.confirm, "");

    // At the wheel: the refusal's text, no confirm.
    cab->balance = 100000;
    cab->refusal_now = "vehicule";
    q = app->cab_ui.quote();
    ASSERT_EQ(q.lines.size(), 4u);
    EXPECT_EQ(q.lines[3], "À pied seulement : descends d'abord");
    EXPECT_EQ(q.confirm, "");
}

TEST_F(PhoneCabTest, TheMapListsHomeAndRecentPlacesFirstAndTheCarReachablePublicPlaces) {
    with_cab();
    CabTrip quai;
    quai.label = "Quai de la Fosse";
    quai.x = 400.0;
    cab->recent = {quai};
    tree.root()->emplace_child<Home>();
    CityMap* map = hud->emplace_child<CityMap>();
    // The process id keeps test processes that run at the same time from writing to the same file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("phone_cab_lieux_" + std::to_string(::getpid()) + ".json");
    // Two places, of which "gare" alone has a "voiture" point; the school is there to be left out.
    std::ofstream(file) << R"({"lieux": [)"
                        << R"({"id": "ecole", "type": "ecole", "nom": "École", "lon": -1.55, "lat": 47.21},)"
                        << R"({"id": "gare", "type": "gare", "nom": "Gare", "lon": -1.54, "lat": 47.21, "voiture": [-1.54, 47.21]})"
                        << R"(], "types": {}})";
    // Both calls act on data that outlives the fixture. The cab's list is dropped right after the
    // public places change, so that it is built from the new file.
    PublicPlaces::reload(file);
    CabPlaces::forget();
    app->open();
    // The home, the recent trip, the places and the map must all be set up by now, because this
    // call opens the map with its lists.
    app->cab_ui.start_order();
    ASSERT_TRUE(map->is_open());
    // Guards the indexing below: a shorter list stops the test instead of being read past its end.
    ASSERT_GE(map->places().size(), 2u);
    EXPECT_EQ(map->places()[0].label, "Chez moi");
    EXPECT_EQ(map->places()[1].row_text, "↺ Quai de la Fosse");
    std::vector<std::string> pois;
    for (const CityMapItem& p : map->pois()) pois.push_back(p.record["id"].get<std::string>());
    EXPECT_EQ(pois, (std::vector<std::string>{"public:gare"})) << "the one place with a car access";
    EXPECT_EQ(map->places().back().label, "Gare");
    // Undoes the reload, so that later tests in the same process do not see these two places.
    PublicPlaces::clear();
    CabPlaces::forget();
    std::filesystem::remove(file);
}

TEST_F(PhoneCabTest, BackOnTheMapStepsBackFromTheQuoteThenCloses) {
    with_cab();
    cab->set(State::CHOOSING);
    app->cab_ui.on_point_chosen({500, 200}, "Gare");
    ASSERT_EQ(cab->order.state, State::QUOTED);
    // From the quote, Back gives up the chosen point but keeps the order going.
    app->cab_ui.on_map_back();
    EXPECT_EQ(cab->order.state, State::CHOOSING);
    // Closing by Back keeps the phone open; any other close ends both.
    app->open();
    app->cab_ui.on_map_back();  // no map: nothing to close, the flag does not stick
    // This therefore counts as an ordinary close, not one made by Back: the order ends and the
    // phone closes.
    app->cab_ui.on_map_closed();
    EXPECT_EQ(cab->order.state, State::IDLE);
    EXPECT_FALSE(app->is_open);
}

TEST_F(PhoneCabTest, ASecondBackWithinThreeSecondsCancelsAndTheReceiptTellsTheFee) {
    with_cab();
    app->open();
    cab->set(State::WAITING);
    EXPECT_EQ(app->screen(), PhoneApp::Screen::CAB);
    // The first Back only arms the cancel and shows what it would cost; the service is not called
    // yet.
    app->cab_ui.back();
    EXPECT_TRUE(app->cab_ui.cancel_armed());
    EXPECT_TRUE(shows("gratuit tant qu'elle roule"));
    now += 3001;  // too late: the next Back arms again
    EXPECT_FALSE(app->cab_ui.cancel_armed());
    app->cab_ui.back();
    EXPECT_EQ(cab->cancels, 0);
    EXPECT_TRUE(app->cab_ui.cancel_armed());
    // 1000 ms after the Back that armed it again, so still within the three seconds: this one
    // reaches the service.
    now += 1000;
    app->cab_ui.back();
    EXPECT_EQ(cab->cancels, 1);
    ASSERT_NE(app->cab_ui.receipt(), nullptr);
    EXPECT_TRUE(shows("Course annulée"));
    EXPECT_TRUE(shows("Annulée par toi"));
    EXPECT_TRUE(shows("Sans frais"));

    // Once the car waits at the kerb the cancel costs the fee. The first Back puts the receipt
    // away, the next two cancel.
    cab->set(State::ARRIVED);
    app->cab_ui.back();
    EXPECT_EQ(app->cab_ui.receipt(), nullptr);
    app->cab_ui.back();
    EXPECT_EQ(cab->cancels, 1);
    app->cab_ui.back();
    EXPECT_EQ(cab->cancels, 2);
    EXPECT_TRUE(shows("Frais d'annulation : 4,00\u00A0€"));  // the money format's no-break space

    // The receipt lasts 8 s of the clock, then the start screen is back.
    now += 7999;
    EXPECT_NE(app->cab_ui.receipt(), nullptr);
    now += 2;
    EXPECT_EQ(app->cab_ui.receipt(), nullptr);
    EXPECT_EQ(app->screen(), PhoneApp::Screen::OFFLINE);
}

TEST_F(PhoneCabTest, TheHistoryListsSevenOfTenTripsAndCountsInTheSingular) {
    with_cab();
    app->open();
    app->cab_ui.show_history();
    // French uses the singular for 0 as well as for 1.
    EXPECT_TRUE(shows("0 course · " + Wallet::format(0) + " dépensés"));
    EXPECT_TRUE(shows("Aucun trajet pour l'instant"));
    // The totals are a separate value of the fake, not computed from its trips, so each test step
    // sets them by hand.
    cab->stats = {1, 1250};
    EXPECT_TRUE(shows("1 course · " + Wallet::format(1250) + " dépensés"));
    // Ten trips of 500 cents and 1500 m, which fits the totals of 10 and 5000 set next.
    for (int i = 0; i < 10; ++i) cab->history.push_back({"Lieu " + std::to_string(i), 500, 1500, 9.25, "arrive", 0, 0});
    cab->stats = {10, 5000};
    const std::vector<std::string> texts = phone_texts();
    // The prefix test counts the rows whatever their number. Trips 0 to 6 are drawn, so the list
    // starts at the front of the history and stops after seven.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Lieu ", 0) == 0; }), 7);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Lieu 6"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Lieu 7"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1,5 km · " + PauseMenu::hour_text(9.25)), texts.end());
    // Enter leaves the list.
    app->cab_ui.accept();
    EXPECT_EQ(app->cab_ui.view, "");
}

// The phone is not opened in this test: the band is what it shows while closed, and it is wanted
// once a car is on its way.
TEST_F(PhoneCabTest, TheClosedBandFollowsTheOrder) {
    with_cab();
    EXPECT_FALSE(app->band_wanted());
    cab->set(State::WAITING);
    EXPECT_TRUE(app->band_wanted());
    // 18 km/h is 5 m/s, so 800 m take 160 s, or 2.7 minutes, rounded to 3.
    EXPECT_EQ(app->band_lines()[0], "Roulivo arrive · ≈ 3 min");  // 800 m at 18 km/h
    EXPECT_EQ(app->band_lines()[1], "à 800 m");
    // Set before the change of state, so that the band is read with the waiting time in place.
    cab->order.waited_s = 12;
    cab->set(State::ARRIVED);
    EXPECT_NE(app->band_lines()[1].find("attend encore 80 s"), std::string::npos) << app->band_lines()[1];
}

TEST_F(PhoneCabTest, TheKeyHelpNamesTheCabsKeysWhileTheCarIsAwaited) {
    auto* bar = hud->emplace_child<KeyHelpBar>();
    with_cab();
    const auto pushed = [bar] { return !bar->pushed_contexts().empty(); };
    struct Step {
        State state;
        bool pushed;
    };
    // The order of the steps matters: the context must go away when the player boards and come
    // back at the drop-off. No frame runs between set() and the check, so the change has to arrive
    // at once.
    const Step steps[] = {{State::CHOOSING, false}, {State::QUOTED, false}, {State::WAITING, true},
                          {State::ARRIVED, true},   {State::ABOARD, false}, {State::DROPPED, true}};
    for (const Step& s : steps) {
        cab->set(s.state);
        EXPECT_EQ(pushed(), s.pushed) << static_cast<int>(s.state);
    }
    // Compares the whole list, so a context pushed twice would fail.
    EXPECT_EQ(bar->pushed_contexts(), std::vector<std::string>{"roulivo_client"});
    // A cancel while the car is on its way ends the order, and the context with it.
    cab->set(State::WAITING);
    // Cancels on the service itself, not through the phone's screen; the help has to follow the
    // order whoever ends it.
    ASSERT_TRUE(cab->cancel());
    EXPECT_FALSE(pushed());
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The result of handle_input() tells whether the phone took the key. A false result leaves it to
// the rest of the game, so both the result and the screen are checked.
TEST_F(PhoneCabTest, KeysOnTheOpenPhoneActOnTheScreenShown) {
    namespace in = engine::input;
    const auto key = [](in::Scancode s) { return engine::input::InputEvent::key(in::us_keycode(s), s, true); };
    with_cab();
    app->open();
    frames_ok();
    EXPECT_TRUE(app->handle_input(key(in::SCANCODE_DOWN)));
    EXPECT_EQ(app->start_ui.chosen(), PhoneAppStart::HISTORY_ROW);
    // A copy of the same press marked as a repeat; the selection must stay on the history row,
    // which Enter then opens.
    engine::input::InputEvent echo = key(in::SCANCODE_DOWN);
    echo.echo = true;
    EXPECT_FALSE(app->handle_input(echo));  // a held key does not scroll
    EXPECT_EQ(app->start_ui.chosen(), PhoneAppStart::HISTORY_ROW);
    EXPECT_TRUE(app->handle_input(key(in::SCANCODE_ENTER)));
    EXPECT_EQ(app->screen(), PhoneApp::Screen::CAB);
    EXPECT_TRUE(app->handle_input(key(in::SCANCODE_BACKSPACE)));
    EXPECT_EQ(app->screen(), PhoneApp::Screen::OFFLINE);
    // Without a home screen Back on the start screen keeps the phone as it is.
    EXPECT_TRUE(app->handle_input(key(in::SCANCODE_BACKSPACE)));
    EXPECT_TRUE(app->is_open);
    // Closed, the list keys are left to the game.
    app->close();
    EXPECT_FALSE(app->handle_input(key(in::SCANCODE_DOWN)));
}

}  // namespace
}  // namespace game
