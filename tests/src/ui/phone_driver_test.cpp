#include "src/ui/phone_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "src/profiles/wallet.h"
#include "src/ui/phone_app.h"
#include "tests/support/player_stand_in.h"
#include "tests/support/ride_service_stand_in.h"

namespace game {
namespace {

using State = Ride::State;
using Screen = PhoneApp::Screen;

TEST(PhoneDriver, TheRideStepLabelsAndReasonsReadAsTheirTables) {
    Ride r;
    r.client_name = "Léa";
    struct Step {
        State state;
        const char* want;
    };
    // The four states of a running ride have a sentence of their own; OFFERED and PAID fall back
    // to the client's bare name.
    for (const Step& c : {Step{State::TO_PICKUP, "Rejoins Léa"}, Step{State::BOARDING, "Léa monte à bord"},
                          Step{State::TO_DROPOFF, "Dépose Léa"}, Step{State::ALIGHTING, "Léa descend"},
                          Step{State::OFFERED, "Léa"}, Step{State::PAID, "Léa"}}) {
        r.state = c.state;
        EXPECT_EQ(PhoneDriver::ride_step(r), c.want);
    }
    // The label wins over the street, the street stands in when there is no label, and a null
    // point gives an empty text.
    RidePoint p;
    p.street = "Rue de Strasbourg";
    EXPECT_EQ(PhoneDriver::_label_of(nullptr), "");
    EXPECT_EQ(PhoneDriver::_label_of(&p), "Rue de Strasbourg");
    p.label = "Hôtel-Dieu";
    EXPECT_EQ(PhoneDriver::_label_of(&p), "Hôtel-Dieu");
    EXPECT_EQ(PhoneDriver::reason_text("saut_de_monde"), "Course annulée");
    EXPECT_EQ(PhoneDriver::reason_text("client_parti"), "Le client est parti");
    EXPECT_EQ(PhoneDriver::reason_text("refus"), "");
}

TEST(PhoneDriver, TheBeepIsTwoTonesOf018SecondsEachStartingAndEndingSilent) {
    const std::vector<int16_t> s = PhoneDriver::beep_samples();
    EXPECT_NEAR(static_cast<double>(s.size()) / PhoneDriver::BEEP_RATE, 0.18, 0.001);
    // The second tone starts 0.07 s in, so the sample just before this index is the end of the
    // first tone.
    const size_t second = static_cast<size_t>(std::lround(0.07 * PhoneDriver::BEEP_RATE));
    const int peak = *std::max_element(s.begin(), s.end());
    // The peak is 0.4 of the 16-bit range, about 13107, give or take 328.
    EXPECT_NEAR(peak, 0.4 * 32767, 0.01 * 32767);
    for (size_t edge : {size_t{0}, second}) EXPECT_EQ(s[edge], 0) << "a tone starts silent at " << edge;
    // A tone's last sample need not be exactly zero: less than a fiftieth of the peak, about 262,
    // passes as silent.
    for (size_t edge : {second - 1, s.size() - 1}) EXPECT_LT(std::abs(s[edge]), peak / 50) << "a tone ends silent at " << edge;
    // The first tone is the lower: fewer zero crossings over the same time.
    const auto crossings = [&s](size_t from, size_t count) {
        int n = 0;
        // Counts changes of sign, with zero taken as positive. Both windows have the same length
        // and start 200 samples into their tone, so a lower count means a lower pitch.
        for (size_t i = from + 1; i < from + count; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        return n;
    };
    EXPECT_LT(crossings(200, 1000), crossings(second + 200, 1000));
}

// The raw pointers below are borrowed: the tree owns the nodes, which live as long as the test's
// fixture.
class PhoneDriverInTree : public ::testing::Test {
protected:
    void SetUp() override {
        tree.root()->emplace_child<Wallet>();
        hud = tree.root()->emplace_child<engine::Node>("HUD");
        app = hud->emplace_child<PhoneApp>();
        player = tree.root()->emplace_child<PlayerStandIn>();
        rides = tree.root()->emplace_child<RideServiceStandIn>();
        // The clock counts in milliseconds and stands still until a test adds to now, which lets
        // the limits of 250 ms, 3 s and 6 s be hit exactly.
        app->driver_ui.clock = [this] { return now; };
        app->driver_ui.bind_service(rides);
        rides->set_online(true);
    }
    void offers(int count) {
        // Ids start at 1, so offer n sits at index n - 1 and carries the name "Client n", which
        // the card filter below relies on.
        for (int id = 1; id <= count; ++id) rides->push(rides->offer(id, "Client " + std::to_string(id)));
    }
    std::vector<std::string> phone_texts(float height = 644.0f) {
        std::vector<std::string> out;
        // Composes the picture anew on each call, so the texts reflect the service and the clock
        // at that moment.
        for (const PhonePicture::Text& t : app->_compose_phone({400.0f, height}).texts) out.push_back(t.text);
        return out;
    }
    bool shows(std::string_view text, float height = 644.0f) {
        const std::vector<std::string> t = phone_texts(height);
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // The client names on the cards shown.
    std::vector<std::string> cards_shown(float height) {
        std::vector<std::string> out;
        for (const std::string& t : phone_texts(height)) {
            // Other lines may also begin with the client's name; those containing " à " are
            // dropped so that a card is counted once.
            if (t.rfind("Client ", 0) == 0 && t.find(" à ") == std::string::npos) out.push_back(t);
        }
        return out;
    }
    void accept_first() {
        app->open();
        app->driver_ui.sel = 0;
        app->driver_ui.accept();
        // A failed ASSERT leaves this helper but not the test that called it, so later checks
        // would still run.
        ASSERT_EQ(app->screen(), Screen::RIDE);
    }
    std::array<std::string, 2> band() { return app->band_lines(); }

    engine::SceneTree tree;
    engine::Node* hud = nullptr;
    PhoneApp* app = nullptr;
    PlayerStandIn* player = nullptr;
    RideServiceStandIn* rides = nullptr;
    double now = 1000.0;
};

TEST_F(PhoneDriverInTree, ThreeOffersOnATwoCardPhoneScrollWithTheSelection) {
    offers(3);
    app->open();
    ASSERT_EQ(app->screen(), Screen::ONLINE);
    // 560 px: a body of 380 px, room for two cards of 138 px above the 46 px row.
    struct Case {
        int moves;
        std::vector<std::string> cards;
        const char* what;
    };
    // Three offers and the offline row make four positions, so the fourth move is back at the
    // first. Three cards would need 3 × 138 = 414 px, more than the body's 380, hence a window of
    // two that follows the selection.
    for (const Case& c : {Case{0, {"Client 1", "Client 2"}, "the first selected"},
                          Case{2, {"Client 2", "Client 3"}, "the third selected scrolls by one"},
                          Case{3, {"Client 2", "Client 3"}, "the last row shows the last two"},
                          Case{4, {"Client 1", "Client 2"}, "wrapped back to the first"}}) {
        // Index and remembered id are set together, because the selection is tracked by both.
        app->driver_ui.sel = 0;
        app->driver_ui.sel_id = 1;
        for (int i = 0; i < c.moves; ++i) app->driver_ui.move(1);
        EXPECT_EQ(cards_shown(560.0f), c.cards) << c.what;
    }
    EXPECT_EQ(cards_shown(644.0f).size(), 3u) << "the full phone holds all three";
    app->driver_ui.move(-1);
    EXPECT_EQ(app->driver_ui.sel, 3) << "up from the first wraps to the last row";
    // The id -1 stands for the last row, which belongs to no offer.
    EXPECT_EQ(app->driver_ui.sel_id, -1);
}

TEST_F(PhoneDriverInTree, AnExpiringSelectedOfferLeavesTheSelectionOnItsIndex) {
    // With no offers the offline row is itself at index 0, so nothing is remembered yet.
    EXPECT_EQ(app->driver_ui.sel_id, -1);
    offers(1);
    EXPECT_EQ(app->driver_ui.sel, 0);
    EXPECT_EQ(app->driver_ui.sel_id, 1) << "an offer arriving at the selected index takes it";
    rides->push(rides->offer(2, "Client 2"));
    rides->push(rides->offer(3, "Client 3"));
    app->driver_ui.move(1);
    ASSERT_EQ(app->driver_ui.sel_id, 2);
    // Editing the list directly sends no signal, so it is emitted by hand. Offers 1, 2, 3 become
    // 1, 3: the remembered id 2 is gone, index 1 is kept, and offer 3 now stands there.
    rides->offers.erase(rides->offers.begin() + 1);
    rides->offers_changed.emit(rides->offers);
    EXPECT_EQ(app->driver_ui.sel, 1);
    EXPECT_EQ(app->driver_ui.sel_id, 3) << "now the next offer";
    // Here the remembered id 3 survives, so the id decides and the index drops from 1 to 0.
    rides->offers.erase(rides->offers.begin());
    rides->offers_changed.emit(rides->offers);
    EXPECT_EQ(app->driver_ui.sel, 0) << "the remembered offer is followed to its new row";
    EXPECT_EQ(app->driver_ui.sel_id, 3);
    rides->offers.clear();
    rides->offers_changed.emit(rides->offers);
    EXPECT_EQ(app->driver_ui.sel_id, -1) << "only \"Passer hors ligne\" is left";
}

TEST_F(PhoneDriverInTree, FreshOffersFlashTheClosedBandAndBeepOnceButNotTheOpenPhone) {
    // Lets the band come to rest first, so that the colour kept for comparison is not taken in
    // mid-change.
    tree.iteration(0.5);
    const PhonePicture::Box calm = app->band_picture().box;
    // Two offers go in before a single signal: the beep belongs to the batch, not to each offer.
    rides->offers.push_back(rides->offer(1, "Léa"));
    rides->offers.push_back(rides->offer(2, "Yanis"));
    rides->offers_changed.emit(rides->offers);
    EXPECT_EQ(app->driver_ui.beeps(), 1);
    tree.iteration(0.3);  // a quarter into the flash: its first peak
    EXPECT_NE(app->band_picture().box.bg.r, calm.bg.r) << "the band flashes";
    // Another 2 s of frames, enough to outlast a flash of which 0.3 s is a quarter.
    for (int i = 0; i < 20; ++i) tree.iteration(0.1);
    EXPECT_EQ(app->band_picture().box.bg.r, calm.bg.r) << "and settles";
    rides->offers_changed.emit(rides->offers);
    EXPECT_EQ(app->driver_ui.beeps(), 1) << "offers seen before are not fresh";
    app->open();
    rides->push(rides->offer(3, "Inès"));
    EXPECT_EQ(app->driver_ui.beeps(), 1) << "no beep on the open phone";
}

TEST_F(PhoneDriverInTree, TheOnlineBandCountsEveryShownOffer) {
    EXPECT_EQ(band()[0], "Roulivo · en ligne");
    EXPECT_EQ(band()[1], "Recherche de courses…");
    // Takes the key's name from the same helper as the band, so the expected text does not depend
    // on the binding.
    const std::string key = PhoneApp::_hint(PhoneApp::PHONE_ACTION);
    offers(1);
    EXPECT_EQ(band()[1], "1 offre · " + key + " pour voir");
    rides->push(rides->offer(2, "Client 2"));
    rides->push(rides->offer(3, "Client 3"));
    rides->push(rides->offer(4, "Client 4"));
    EXPECT_EQ(band()[1], "4 offres · " + key + " pour voir");
}

TEST_F(PhoneDriverInTree, TheHomeScreenTileCountsTheOffersThenSaysCourse) {
    // An empty badge is still a value, distinct from having none; with no offers it is the empty
    // text.
    EXPECT_EQ(app->home_badge(), std::optional<std::string>(""));
    offers(2);
    EXPECT_EQ(app->home_badge(), std::optional<std::string>("2"));
    accept_first();
    EXPECT_EQ(app->home_badge(), std::optional<std::string>("Course"));
}

TEST_F(PhoneDriverInTree, KeysOnTheOnlineListAcceptDeclineAndGoOffline) {
    offers(2);
    app->open();
    app->driver_ui.move(1);
    app->driver_ui.back();
    // Back acts on the selected offer, id 2 at index 1. One offer remains, so index 1 is now the
    // offline row, where Back does nothing and Enter goes offline.
    ASSERT_EQ(app->driver_ui.shown_count(), 1) << "Backspace declined the second";
    EXPECT_EQ(rides->offers[0].id, 1);
    EXPECT_EQ(app->driver_ui.sel_id, -1) << "the same index is now the last row";
    EXPECT_TRUE(shows("Entrée : passer hors ligne"));
    app->driver_ui.back();  // nothing on the last row
    EXPECT_EQ(app->driver_ui.shown_count(), 1);
    app->driver_ui.accept();
    EXPECT_FALSE(rides->online);
    EXPECT_EQ(app->screen(), Screen::OFFLINE);
}

TEST_F(PhoneDriverInTree, TheRideShowsTheRemainingDistancePolledEvery250Ms) {
    offers(3);
    // The service refuses an acceptance while nobody is driving. The offers stay in place, which
    // lets the same first offer be taken further down.
    rides->driving = false;
    app->open();
    app->driver_ui.accept();
    EXPECT_EQ(app->screen(), Screen::ONLINE) << "refused off the car: the screen stays";
    rides->driving = true;
    accept_first();
    // A straight route of 1000 m with the car 400 m along leaves 600 m.
    rides->route = {{0.0f, 0.0f}, {1000.0f, 0.0f}};
    rides->car = {400.0, 0.0};
    rides->ride_changed.emit(*rides->current);  // polls at once
    EXPECT_TRUE(shows("Rejoins Client 1"));
    EXPECT_TRUE(shows("Prise en charge"));
    EXPECT_TRUE(shows("600 m"));
    rides->car = {700.0, 0.0};
    // 200 ms after the poll the old 600 m still stands although the car has moved; the next 50 ms
    // complete the 250 and the value becomes 1000 - 700 = 300.
    now += 200.0;
    EXPECT_EQ(app->driver_ui.remaining_m(), 600.0) << "the last value until the next poll";
    now += 50.0;
    EXPECT_EQ(app->driver_ui.remaining_m(), 300.0);
    app->close();
    EXPECT_EQ(band(), (std::array<std::string, 2>{"Rejoins Client 1 · 300 m", "Prise 1"}));
    // No signal is sent here: the band reads the ride's state when asked, so its second line turns
    // from the pickup to the dropoff at once.
    rides->current->state = State::TO_DROPOFF;
    EXPECT_EQ(band()[1], "Dépose 1");
}

TEST_F(PhoneDriverInTree, ASecondBackWithinThreeSecondsCancelsAndOneLaterArmsAgain) {
    offers(1);
    accept_first();
    app->driver_ui.back();
    EXPECT_TRUE(app->driver_ui.cancel_armed());
    EXPECT_TRUE(shows("Retour arrière encore : annuler"));
    EXPECT_TRUE(shows("gratuit avant la prise en charge"));
    // Exactly 3000 ms is already too late, so this Back counts as a first one. Further down, 2900
    // ms is still in time and the ride is cancelled.
    now += 3000.0;
    app->driver_ui.back();
    EXPECT_TRUE(rides->current) << "3 s later the second Back arms again";
    EXPECT_TRUE(app->driver_ui.cancel_armed());
    app->close();
    EXPECT_FALSE(app->driver_ui.cancel_armed()) << "closing disarms";
    app->open();
    app->driver_ui.back();
    now += 2900.0;
    app->driver_ui.back();
    EXPECT_FALSE(rides->current);
    EXPECT_EQ(app->screen(), Screen::RECEIPT);
    EXPECT_TRUE(shows("Annulée par toi"));
    EXPECT_TRUE(shows("Aucun gain"));
    // At 6000 ms the receipt gives way by itself, with no key pressed, to the online list.
    now += 6000.0;
    EXPECT_EQ(app->screen(), Screen::ONLINE) << "the receipt lasts 6 s";
}

TEST_F(PhoneDriverInTree, AWorldJumpEndsTheRideOnACancelledReceiptWithoutGain) {
    offers(1);
    accept_first();
    rides->on_world_jump();
    ASSERT_EQ(app->screen(), Screen::RECEIPT);
    const std::vector<std::string> t = phone_texts();
    EXPECT_EQ(std::count(t.begin(), t.end(), "Course annulée"), 2) << "the title and the reason's text";
    EXPECT_TRUE(shows("Aucun gain"));
    app->close();
    EXPECT_EQ(band(), (std::array<std::string, 2>{"Course annulée", "Course annulée"}));
    app->open();
    app->driver_ui.accept();
    EXPECT_NE(app->screen(), Screen::RECEIPT) << "Enter dismisses it";
}

TEST_F(PhoneDriverInTree, APaidRideRatedFourShowsFourAccentStarsAndTheNoteOnTheBand) {
    offers(1);
    accept_first();
    // Copied before the reset below, which destroys the current ride; the signal then carries the
    // copy as the finished one.
    Ride paid = *rides->current;
    paid.state = State::PAID;
    paid.rating = 4;
    paid.tip_cents = 200;
    paid.notes = {"Conduite souple", "Arrivée à l'heure"};
    rides->current.reset();
    rides->ride_finished.emit(paid);
    const PhonePicture& pic = app->_compose_phone({400.0f, 644.0f});
    ASSERT_EQ(pic.tri_points.size(), 5u * 11u) << "five stars of a centre and ten points";
    ASSERT_EQ(pic.tri_indices.size(), 5u * 10u * 3u);
    int accent = 0;
    // Each star takes 11 points, its centre first, so star * 11 is the centre of that star and its
    // colour tells whether the star is lit.
    for (size_t star = 0; star < 5; ++star) accent += pic.tri_colors[star * 11] == app->_look.accent.rgba();
    EXPECT_EQ(accent, 4);
    EXPECT_NE(pic.tri_colors[4 * 11], app->_look.accent.rgba()) << "the fifth is the pale one";
    // A star's points alternate between the radius and 0.45 of it, the first straight up.
    const glm::vec2 c = pic.tri_points[0];
    // Screen y grows downwards, so the first tip lies 15 px above the centre at a smaller y. The
    // next point is an inner one, 0.45 × 15 = 6.75 px away.
    EXPECT_NEAR(c.y - pic.tri_points[1].y, 15.0f, 1e-3f);
    EXPECT_NEAR(glm::length(pic.tri_points[2] - c), 0.45f * 15.0f, 1e-3f);
    const std::vector<std::string> t = phone_texts();
    // The total is the fare and the tip together, 1001 + 200 = 1201 cents, and the band below must
    // give the same sum.
    EXPECT_TRUE(shows(Wallet::format(1001 + 200, true)));
    EXPECT_TRUE(shows("dont pourboire " + Wallet::format(200)));
    EXPECT_TRUE(shows("Arrivée à l'heure"));
    app->close();
    EXPECT_EQ(band(), (std::array<std::string, 2>{Wallet::format(1201, true) + " · note 4/5", "Course terminée"}));
}

}  // namespace
}  // namespace game
