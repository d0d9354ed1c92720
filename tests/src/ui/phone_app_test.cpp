/*
 * Checks the phone on three levels: static helpers for layout, texts and commands, pictures
 * composed by an app that is in no tree, and an app in a scene tree stepped frame by frame. A
 * PhonePicture is what most checks read: it lists the box, rectangles and texts to draw, so
 * nothing has to be rendered to know what would appear. In the tree, time passes only through
 * frames(), and notices, flashes and redraws are checked against the number of frames run. Opening
 * directly and opening with the key differ: open() always shows the phone, and the next frame
 * closes it if it may not be open.
 */
#include "src/ui/phone_app.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_binding.h"
#include "engine/ui/ui_input.h"
#include "src/ui/phone_menu_theme.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using engine::input::InputEvent;
using engine::input::JoyButton;
using engine::ui::Rect;

// A thousandth of a pixel. Single precision values near 1900 are about 0.00012 apart, so rounding
// stays well inside it.
constexpr double EPS = 1e-3;

// Takes the four edges rather than a size, so the expected numbers can be read as positions on the
// screen.
void expect_rect(const Rect& r, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(r.x, x0, EPS);
    EXPECT_NEAR(r.y, y0, EPS);
    EXPECT_NEAR(r.x + r.width, x1, EPS);
    EXPECT_NEAR(r.y + r.height, y1, EPS);
}

TEST(PhoneAppTest, FullHdPlacesThePhoneBetweenWalletAndDialClearance) {
    const glm::dvec2 screen(1920, 1080);
    EXPECT_NEAR(PhoneApp::wallet_bottom_estimate(screen), 94.4, EPS);
    // The phone starts 14 px under the wallet, 94.4 + 14 = 108.4, and ends 32.4 px from the right
    // edge. The band shares its top and right edges but is narrower, 360 px against 400.
    const PhoneApp::Rects r = PhoneApp::layout(screen, PhoneApp::wallet_bottom_estimate(screen));
    // 660 px would reach below the dial's top (777.6) less its 4 % and the gap: 644.4 high.
    expect_rect(r.phone, 1487.6, 108.4, 1887.6, 108.4 + 644.4);
    expect_rect(r.band, 1527.6, 108.4, 1887.6, 172.4);
}

TEST(PhoneAppTest, ScaleFollowsTheSmallerSideAndATinyScreenLeavesNoRoom) {
    // The smaller side is divided by 1080, so portrait and landscape give the same scale, and 2160
    // gives 2.
    EXPECT_DOUBLE_EQ(PhoneApp::ui_scale({1080, 1920}), 1.0);
    EXPECT_DOUBLE_EQ(PhoneApp::ui_scale({1920, 1080}), 1.0);
    EXPECT_DOUBLE_EQ(PhoneApp::ui_scale({3840, 2160}), 2.0);
    const glm::dvec2 tiny(320, 120);  // the dial alone fills the height
    const PhoneApp::Rects r = PhoneApp::layout(tiny, PhoneApp::wallet_bottom_estimate(tiny));
    // Without room the height stops at zero instead of going negative, while the band keeps its
    // own. An app asked to compose at that size gives an empty picture that costs no draw call.
    EXPECT_EQ(r.phone.height, 0.0f);
    EXPECT_GT(r.band.height, 0.0f);

    PhoneApp app;
    const PhonePicture& none = app._compose_phone({r.phone.width, r.phone.height});
    EXPECT_FALSE(none.has_box);
    EXPECT_TRUE(none.rects.empty());
    EXPECT_TRUE(none.texts.empty());
    EXPECT_EQ(none.calls, 0);
}

TEST(PhoneAppTest, DistancesAndDurations) {
    struct Case {
        double value;
        const char* text;
    };
    // Metres are rounded to tens: 994.9 gives 990, and 4 and 5 fall on either side of a step. 995
    // would round to 1000, so it is already written in kilometres, with a decimal comma. Negative
    // distances count as 0.
    const std::vector<Case> distances = {{994.9, "990 m"}, {995, "1,0 km"}, {12345, "12,3 km"}, {-3, "0 m"}, {4, "0 m"}, {5, "10 m"}};
    for (const Case& c : distances) EXPECT_EQ(PhoneApp::format_distance(c.value), c.text) << c.value;
    // Seconds are rounded up to whole minutes, so 61 gives 2, and the result is at least 1 even
    // for zero or negative values.
    const std::vector<Case> durations = {{0, "1 min"}, {60, "1 min"}, {61, "2 min"}, {-10, "1 min"}, {600, "10 min"}};
    for (const Case& c : durations) EXPECT_EQ(PhoneApp::format_duration(c.value), c.text) << c.value;
}

TEST(PhoneAppTest, ALongNameIsCutWithAnEllipsisToItsMeasuredWidth) {
    const engine::ui::Font& font = MenuTheme::font();
    const std::string name = "Médiathèque Jacques Demy, quai de la Fosse";
    // The limit is the width of the first 16 characters without an ellipsis, so room for the
    // ellipsis has to come out of those characters.
    const float width = font.measure("Médiathèque Jacq", 20).width;
    const std::string fitted = PhoneApp::fit_text(font, name, 20, width);
    // The ellipsis takes three bytes in UTF-8, so four bytes is the least that also holds a
    // character of the name. The same 3 is cut off below to get the kept part.
    ASSERT_GE(fitted.size(), 4u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "…");
    EXPECT_LE(font.measure(fitted, 20).width, width);
    EXPECT_EQ(name.rfind(fitted.substr(0, fitted.size() - 3), 0), 0u) << fitted;  // a prefix of the name
    // One more character would not fit: the cut is as long as it can be.
    const std::string kept = fitted.substr(0, fitted.size() - 3);
    // If the next character is a blank, the one after it is added too, since a blank before the
    // ellipsis would be dropped and prove nothing. Counting bytes works because the accented
    // letters lie well before the cut.
    const std::string longer = name.substr(0, kept.size() + (name[kept.size()] == ' ' ? 2 : 1)) + "…";
    EXPECT_GT(font.measure(longer, 20).width, width) << longer;
    // Blanks before the cut go, and no limit or room enough keeps the text whole.
    EXPECT_EQ(PhoneApp::fit_text(font, "Gare de Nantes", 20, font.measure("Gare de…", 20).width), "Gare de…");
    EXPECT_EQ(PhoneApp::fit_text(font, name, 20, -1), name);
    EXPECT_EQ(PhoneApp::fit_text(font, "Gare", 20, 500), "Gare");
    // Too narrow for anything: one character is kept.
    EXPECT_EQ(PhoneApp::fit_text(font, "Gare", 20, 1), "G…");
}

TEST(PhoneAppTest, CommandsComeFromWhereTheKeySitsUnderAnAzertyLayout) {
    namespace in = engine::input;
    // An AZERTY layout types other characters, but the arrows, Enter and Backspace sit where
    // they always do; a key whose code alone says nothing is read by its code.
    InputEvent up = InputEvent::key('z', in::SCANCODE_UP, true);
    InputEvent enter = InputEvent::key('a', in::SCANCODE_ENTER, true);
    // The opposite conflict: the code says Backspace, but the key sits where Q is. The position
    // wins, so this is no command.
    InputEvent letter_on_back = InputEvent::key(in::KEY_BACKSPACE, in::scancode_of_char('q'), true);
    struct Case {
        InputEvent event;
        const char* command;
    };
    // A known scancode decides alone. With SCANCODE_NONE the key code is used instead, so KEY_UP
    // still gives "up". An empty text means that the event is no command of the phone.
    const std::vector<Case> cases = {
        {up, "up"},
        {InputEvent::key(in::KEY_DOWN, in::SCANCODE_DOWN, true), "down"},
        {enter, "accept"},
        {InputEvent::key(in::key_of_scancode(88), 88, true), "accept"},
        {InputEvent::key(in::KEY_BACKSPACE, in::SCANCODE_BACKSPACE, true), "back"},
        {InputEvent::key(in::KEY_LEFT, in::SCANCODE_LEFT, true), "switch"},
        {InputEvent::key(in::KEY_RIGHT, in::SCANCODE_RIGHT, true), "switch"},
        {letter_on_back, ""},
        {InputEvent::key(in::KEY_UP, in::SCANCODE_NONE, true), "up"},
        {InputEvent::key(in::KEY_ENTER, in::SCANCODE_NONE, true), "accept"},
        {InputEvent::joy_press(JoyButton::dpad_down, true), "down"},
        {InputEvent::joy_press(JoyButton::dpad_up, true), ""},
        {InputEvent::joy_press(JoyButton::a, true), "accept"},
        {InputEvent::joy_press(JoyButton::x, true), "accept"},
        {InputEvent::joy_press(JoyButton::b, true), "back"},
        {InputEvent::joy_press(JoyButton::y, true), "back"},
        {InputEvent::joy_press(JoyButton::dpad_left, true), "switch"},
        {InputEvent::mouse_click(engine::input::MouseButton::left, true, {0, 0}), ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(PhoneApp::_command_of(cases[i].event), cases[i].command) << i;
}

TEST(PhoneAppTest, TheDrawCallEstimateCountsBoxRectanglesTrianglesAndTextSizes) {
    PhoneApp app;
    const PhonePicture& phone = app._compose_phone({400, 644});
    // Box, rectangles, and the sizes 30 (title), 16 (status, hints), 24 (heading), 20 (figures)
    // and 22 (the one row).
    EXPECT_EQ(phone.calls, 7);
    PhonePicture p;
    // An empty picture costs nothing, and each kind of content adds one call however many items it
    // holds. Texts count by distinct size: 12, 12 and 20 add two, making 3 with the box. Triangles
    // and rectangles then bring it to 5.
    p.clear({10, 10});
    EXPECT_EQ(p.estimate_calls(), 0);
    p.has_box = true;
    EXPECT_EQ(p.estimate_calls(), 1);
    p.texts.push_back({12, {0, 0}, "a", {}, -1, engine::ui::TextAlign::left});
    p.texts.push_back({12, {0, 9}, "b", {}, -1, engine::ui::TextAlign::left});
    p.texts.push_back({20, {0, 0}, "c", {}, -1, engine::ui::TextAlign::left});
    EXPECT_EQ(p.estimate_calls(), 3);
    p.tri_indices = {0, 1, 2};
    p.rects.push_back({{0, 0, 1, 1}, {}});
    EXPECT_EQ(p.estimate_calls(), 5);
}

TEST(PhoneAppTest, TheCardColoursAreUsedByTheChoosableRowsAlone) {
    PhoneApp app;
    const PhonePicture& phone = app._compose_phone({400, 644});
    // Without a cab service the start screen has its one row, chosen.
    int selected = 0, cards = 0;
    for (const PhonePicture::FilledRect& r : phone.rects) {
        // Each comparison adds 0 or 1, so the sums are the numbers of rectangles in each colour.
        selected += r.color.rgba() == app._look.card_sel.rgba();
        cards += r.color.rgba() == app._look.card.rgba();
    }
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(cards, 0);
    EXPECT_NE(app._look.card.rgba(), app._look.card_sel.rgba());
}

class PhoneAppInTree : public ::testing::Test {
protected:
    void SetUp() override {
        hud = tree.root()->emplace_child<engine::Node>("HUD");
        app = hud->emplace_child<PhoneApp>();
        player = tree.root()->emplace_child<PlayerStandIn>();
        app->set_screen_size({1920, 1080});
    }
    // One frame is a sixtieth of a second, so 60 frames make one second of tree time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.iteration(1.0 / 60.0);
    }

    engine::SceneTree tree;
    engine::Node* hud = nullptr;
    PhoneApp* app = nullptr;
    PlayerStandIn* player = nullptr;
};

TEST_F(PhoneAppInTree, ANoticeShowsOnTheClosedBandForTwoSecondsAndGoesOnOpening) {
    EXPECT_FALSE(app->band_wanted());  // offline, nothing to say
    app->show_notice("Itinéraire posé sur la minicarte : Gare.");
    EXPECT_TRUE(app->band_wanted());
    frames(3);
    ASSERT_TRUE(app->band_picture().has_box);
    const std::vector<PhonePicture::Text>& texts = app->band_picture().texts;
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size, 20);
    EXPECT_EQ(texts[0].text.rfind("Itinéraire", 0), 0u);
    EXPECT_GT(app->draw_calls[1], 0);

    // With the 3 frames above this makes 103, about 1.72 s; the 20 that follow lead to 123, or
    // 2.05 s, just past the limit.
    frames(100);  // 1.7 s
    EXPECT_EQ(app->notice_text(), "Itinéraire posé sur la minicarte : Gare.");
    frames(20);  // past 2 s
    EXPECT_EQ(app->notice_text(), "");
    EXPECT_FALSE(app->band_wanted());

    app->show_notice("Trajet annulé");
    app->open();
    EXPECT_EQ(app->notice_text(), "");
    EXPECT_FALSE(app->band_wanted());
}

TEST_F(PhoneAppInTree, ANoticeOnTheOpenPhoneStandsAboveTheFooter) {
    app->open();
    app->show_notice("Course commandée");
    // The picture is composed directly, with no frame run after open(): on foot without a cab
    // service, the next frame would close the phone again.
    const PhonePicture& phone = app->_compose_phone({400, 644});
    bool found = false;
    for (const PhonePicture::Text& t : phone.texts) found = found || (t.text == "Course commandée" && t.size == 17);
    EXPECT_TRUE(found);
    EXPECT_FALSE(app->band_wanted());
}

TEST_F(PhoneAppInTree, AnUnchangedPictureIsNotRedrawn) {
    app->show_notice("Bonjour");
    frames(2);
    const int first = app->band_redraws();
    EXPECT_GE(first, 1);
    // Half a second, well within the two seconds of the notice, so its end cannot be what changes
    // the picture.
    frames(30);  // several compositions, the same picture
    EXPECT_EQ(app->band_redraws(), first);
    app->show_notice("Au revoir");
    frames(2);
    EXPECT_GT(app->band_redraws(), first);
    EXPECT_EQ(app->band_picture().texts[0].text, "Au revoir");
}

TEST_F(PhoneAppInTree, TheFlashPulsesTheBandTowardTheAccent) {
    app->show_notice("Nouvelle offre");
    frames(2);
    // Read with the notice already on the band, so the comparisons below see the flash alone. The
    // whole test lasts 77 frames, about 1.3 s, and the notice is still up at the end.
    const uint32_t rest = app->band_picture().box.bg.rgba();
    app->flash_band(1.0);
    frames(15);  // a quarter of the way: the peak of the first pulse
    EXPECT_NE(app->band_picture().box.bg.rgba(), rest);
    frames(60);  // over
    EXPECT_EQ(app->band_picture().box.bg.rgba(), rest);
}

TEST_F(PhoneAppInTree, PausedThePhoneHidesAndIgnoresKeysThenComesBack) {
    auto& map = engine::input::Input::map();
    // The input map is shared by the whole process, so the action added here is erased again at
    // the end of the test.
    map.add_action(PhoneApp::PHONE_ACTION);
    map.add_binding(PhoneApp::PHONE_ACTION,
                    engine::input::InputBinding::physical_key(engine::input::scancode_of_char('p')));
    const InputEvent phone_key =
        InputEvent::key(engine::input::key_of_char('p'), engine::input::scancode_of_char('p'), true);

    app->show_notice("Bonjour");
    tree.set_pause(true);
    // Visibility follows the pause in the tree's iteration, so one frame is needed after each
    // switch.
    frames(1);
    EXPECT_FALSE(app->is_visible());
    EXPECT_FALSE(app->handle_input(phone_key));
    tree.set_pause(false);
    frames(1);
    EXPECT_TRUE(app->is_visible());
    EXPECT_EQ(app->notice_text(), "Bonjour");  // the paused time did not count
    // On foot without a cab service the phone key is taken but the phone stays shut.
    EXPECT_TRUE(app->handle_input(phone_key));
    EXPECT_FALSE(app->is_open);
    map.erase_action(PhoneApp::PHONE_ACTION);
}

TEST_F(PhoneAppInTree, AnOpenPhoneClosesWhenItCanNoLongerOpen) {
    int closed = 0;
    app->closed.connect(app, [&closed] { ++closed; });
    // open() does not ask whether the phone may be open. The frame that follows does, and its
    // closing has to send the signal exactly once.
    app->open();
    EXPECT_TRUE(app->is_open);
    // On foot, without a cab service to order from.
    frames(1);
    EXPECT_FALSE(app->is_open);
    EXPECT_EQ(closed, 1);
}

TEST_F(PhoneAppInTree, AClosedPhoneWithoutBandDrawsNothing) {
    engine::ui::Canvas canvas;
    canvas.begin_frame();
    // Drawn directly, without a frame before it. Redraws and draw calls are counts, so a sum of
    // zero means that both the phone and the band stayed untouched.
    app->_draw(canvas, {1920, 1080});
    engine::render::CanvasDrawList list;
    canvas.build(list);
    EXPECT_EQ(app->phone_redraws() + app->band_redraws(), 0);
    EXPECT_EQ(app->draw_calls[0] + app->draw_calls[1], 0);
}

}  // namespace
}  // namespace game
