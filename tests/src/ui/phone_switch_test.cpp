/*
 * Presses the phone key through PhoneSwitch::toggle and checks which screen opens, closes or gives
 * way to a notice. The fixture always provides the ride app and a fake places app; home screen,
 * missions app, cab service and vehicle are added by the tests, since their absence decides the
 * outcome as much as their presence. press() sums up the state after one toggle in a single word,
 * and the tests chain such presses without resetting anything in between.
 */
#include "src/ui/phone_switch.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "src/ui/city_map.h"
#include "src/ui/phone_app.h"
#include "src/vehicles/vehicle_base.h"
#include "tests/src/ui/fake_cab_service.h"
#include "tests/src/ui/phone_app_fakes.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using test::FakeCabService;
using test::FakePhoneApp;

// Lets a test put the player in any node as a vehicle. The seat is a borrowed pointer, and driving
// and ride are set separately, so a test must keep the three consistent itself.
class SeatedPlayer : public PlayerStandIn {
public:
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return seat; }
    engine::Node3D* seat = nullptr;
};

class PhoneSwitchTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The list is written before the phone nodes are created. Its "noeud" values match the
        // node names the fixture uses, "PhonePlaces" and "MissionsApp" among them, so a fake under
        // another name would not match its entry.
        write("telephone_applis.json", R"({"applis": [
            {"id": "missions", "nom": "Missions", "noeud": "MissionsApp"},
            {"id": "roulivo", "nom": "Roulivo", "noeud": "PhoneApp"},
            {"id": "lieux", "nom": "Lieux", "noeud": "PhonePlaces"}]})");
        hud = tree.root()->emplace_child<engine::Node>("HUD");
        app = hud->emplace_child<PhoneApp>();
        places = hud->emplace_child<FakePhoneApp>("PhonePlaces");
        player = tree.root()->emplace_child<SeatedPlayer>();
    }
    // The member is set as well as returned, because press() reads the members and takes a null
    // one as absent.
    FakePhoneApp* with_home() { return home = hud->emplace_child<FakePhoneApp>("PhoneHome"); }
    FakePhoneApp* with_missions() { return missions = hud->emplace_child<FakePhoneApp>("MissionsApp"); }
    FakeCabService* with_cab() {
        cab = tree.root()->emplace_child<FakeCabService>();
        // Adding the service to the tree is followed by binding it to the ride app's cab side, so
        // that both work on the same cab.
        app->cab_ui.bind(cab);
        return cab;
    }
    void at_the_wheel() {
        // The car is a real VehicleBase, unlike the plain nodes used for the cab, tram and bike.
        // The fixture owns it and it never enters the tree.
        car = std::make_unique<VehicleBase>("Voiture", engine::physics::VehicleSettings{});
        player->seat = car.get();
        player->driving = true;
    }
    // Which screen one press opens: "home", "missions", "roulivo", "notice" or "".
    std::string press() {
        // The checks below run in a fixed order, so a notice is reported only when none of the
        // three screens before it is open. The places app is not looked at: an open places app
        // also gives "", and tests that care check it directly.
        PhoneSwitch::toggle(*app);
        if (home && home->is_open) return "home";
        if (missions && missions->is_open) return "missions";
        if (app->is_open) return "roulivo";
        if (!app->notice_text().empty()) return std::string(app->notice_text());
        return "";
    }

    engine::SceneTree tree;
    engine::Node* hud = nullptr;
    PhoneApp* app = nullptr;
    FakePhoneApp* places = nullptr;
    FakePhoneApp* home = nullptr;
    FakePhoneApp* missions = nullptr;
    FakeCabService* cab = nullptr;
    SeatedPlayer* player = nullptr;
    std::unique_ptr<VehicleBase> car;
};

TEST_F(PhoneSwitchTest, AtTheWheelTheKeyGoesStraightToTheRideAppAndBack) {
    with_home();
    with_missions();
    at_the_wheel();
    EXPECT_EQ(press(), "roulivo");
    // The second press closes the ride app and opens nothing, even though home and missions are
    // both available.
    EXPECT_EQ(press(), "");
    EXPECT_FALSE(app->is_open);
}

TEST_F(PhoneSwitchTest, OnFootTheKeyOpensTheHomeScreenNeverAnApp) {
    with_home();
    with_missions();
    with_cab();
    EXPECT_EQ(press(), "home");
    EXPECT_EQ(press(), "");
    // Whatever app is open closes first: the places app, the missions app, the ride app.
    places->open();
    EXPECT_EQ(press(), "");
    // Needed beside the empty result above, which press() would also give with the places app
    // still open.
    EXPECT_FALSE(places->is_open);
    missions->open();
    EXPECT_EQ(press(), "");
    app->open();
    EXPECT_EQ(press(), "");
    EXPECT_FALSE(app->is_open);
}

TEST_F(PhoneSwitchTest, InTheCabAsPassengerTheClientSideStaysAvailable) {
    with_home();
    with_cab();
    auto* cab_car = tree.root()->emplace_child<engine::Node3D>("Taxi");
    // The cab's car and the player's seat are the same node, which marks the player as a
    // passenger. driving is true as it would be at a wheel, so that flag alone cannot decide.
    cab->car = cab_car;
    player->seat = cab_car;
    player->driving = true;  // seated in the cab car, not at the wheel of a car
    EXPECT_TRUE(PhoneSwitch::client_available(tree));
    EXPECT_TRUE(PhoneApp::can_open(tree));
    EXPECT_EQ(press(), "home");
}

TEST_F(PhoneSwitchTest, WithoutTheClientSideTheHomeThenTheMissionsThenANotice) {
    with_cab();
    auto* tram = tree.root()->emplace_child<engine::Node3D>("Tram");
    auto* bike = tree.root()->emplace_child<engine::Node3D>("Velo");
    struct Where {
        const char* what;
        engine::Node3D* ride;
        engine::Node3D* seat;
    };
    // Two ways of being carried: the tram sets ride and leaves the seat empty, the bike sets the
    // seat and driving. Neither gives access to the client side although a cab service is present.
    // The bike comes last, so the presses after the loop are made from it.
    for (const Where w : {Where{"tram", tram, nullptr}, Where{"vélo", nullptr, bike}}) {
        player->ride = w.ride;
        player->seat = w.seat;
        player->driving = w.seat != nullptr;
        EXPECT_FALSE(PhoneSwitch::client_available(tree)) << w.what;
    }
    EXPECT_EQ(press(), "Roulivo : disponible au volant");
    // 25 frames of 0.1 s make 2.5 s. A notice still showing would be what press() reports below
    // once the missions app is closed again, where "" is expected.
    for (int i = 0; i < 25; ++i) tree.iteration(0.1);  // the notice goes
    with_missions();
    EXPECT_EQ(press(), "missions");
    EXPECT_EQ(press(), "");
    // With both screens present the home screen wins over the missions app.
    with_home();
    EXPECT_EQ(press(), "home");
}

TEST_F(PhoneSwitchTest, WithoutAHomeScreenOnFootTheMissionsAppElseTheRideApp) {
    with_cab();
    EXPECT_EQ(press(), "roulivo");
    EXPECT_EQ(press(), "");
    with_missions();
    EXPECT_EQ(press(), "missions");
    // Closed by hand, because a press with an app open would only close it and never reach the
    // choice being tested.
    missions->close();
    // A cab order under way comes before the missions app.
    cab->set(CabOrder::State::WAITING);
    EXPECT_EQ(press(), "roulivo");
}

TEST_F(PhoneSwitchTest, NoCabNoHomeNoMissionsOnFootOnlyTheNotice) {
    EXPECT_FALSE(PhoneSwitch::client_available(tree));
    // On foot with no cab, home or missions app, nothing is left to open, and the player gets the
    // same notice as on the bike.
    EXPECT_EQ(press(), "Roulivo : disponible au volant");
    EXPECT_FALSE(app->is_open);
}

TEST_F(PhoneSwitchTest, WithTheCityMapOpenTheKeyDoesNothingHere) {
    with_home();
    with_cab();
    // The map has to be in the tree before the order starts, since the order opens it; the ASSERT
    // below makes sure the test really runs with a map open.
    auto* map = hud->emplace_child<CityMap>();
    app->open();
    app->cab_ui.start_order();
    ASSERT_TRUE(app->cab_ui.map_open());
    // Calls toggle directly because the point is that nothing changes: the ride app is neither
    // closed nor replaced by the home screen.
    PhoneSwitch::toggle(*app);
    EXPECT_TRUE(app->is_open);
    EXPECT_FALSE(home->is_open);
    (void)map;
}

TEST_F(PhoneSwitchTest, BadgesAndSiblings) {
    struct Case {
        bool active;
        int offers;
        const char* badge;
    };
    // A ride under way takes precedence over the number of offers, so 3 offers still show
    // "Course". Without one the count is shown, and zero gives an empty badge.
    for (const Case c : {Case{true, 3, "Course"}, Case{false, 2, "2"}, Case{false, 0, ""}}) {
        EXPECT_EQ(PhoneSwitch::badge(c.active, c.offers), c.badge);
    }
    EXPECT_EQ(PhoneSwitch::home_of(*app), nullptr);
    EXPECT_EQ(PhoneSwitch::missions_of(*app), nullptr);
    hud->emplace_child<engine::Node>("PhoneHome");  // a node without open() is no home screen
    EXPECT_EQ(PhoneSwitch::home_of(*app), nullptr);
    EXPECT_EQ(PhoneSwitch::open_screen(*app), nullptr);
    app->open();  // the ride app itself never counts
    EXPECT_EQ(PhoneSwitch::open_screen(*app), nullptr);
    places->open();
    EXPECT_EQ(PhoneSwitch::open_screen(*app), places);
}

}  // namespace
}  // namespace game
