/*
 * Checks the phone's home screen, which turns a table of apps into a grid of tiles and opens the
 * chosen one. The fixture supplies fake apps and a node that answers queries, then hands the table
 * over as parsed JSON. Opening picks the tiles whose app is there and preselects a running one;
 * keys, pad or mouse then move the selection, and activating a tile opens its app or shows a
 * message. The mouse mode and the action map are shared by the whole process, so the tests put
 * back what they change.
 */
#include "src/ui/phone_home.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "src/ui/phone_app.h"
#include "tests/src/ui/phone_app_fakes.h"

namespace game {
namespace {

namespace in = engine::input;
using engine::input::InputEvent;
using engine::input::JoyButton;
using engine::io::Json;
using test::FakePhoneApp;

class PhoneHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        hud = tree.root()->emplace_child<engine::Node>("HUD");
        ride = hud->emplace_child<FakePhoneApp>("PhoneApp");
        places = hud->emplace_child<FakePhoneApp>("PhonePlaces");
        studio = tree.root()->emplace_child<test::FakeQueried>("Studio", "logement");
        home = hud->emplace_child<PhoneHome>();
        // The table covers the cases the tests need: an app whose node is missing, a complete one,
        // one without a letter and with a colour that cannot be read, and a group tile that asks a
        // node and shows a text chosen by the answer.
        home->set_table(PhoneApps::read_table(Json::parse(R"({"applis": [
            {"id": "missions", "nom": "Missions", "noeud": "MissionsApp", "lettre": "M"},
            {"id": "roulivo", "nom": "Roulivo", "noeud": "PhoneApp", "lettre": "R", "couleur": "#2F9E8F"},
            {"id": "lieux", "nom": "Lieux", "noeud": "PhonePlaces", "couleur": "bleu"},
            {"id": "logement", "nom": "Chez moi", "groupe": "logement", "lettre": "C",
             "messages": {"methode": "inside", "textes": {"false": "Rentrez par la porte."}}}]})"),
                                              "test"));
        // The group's method is answered with "false", which is the key of the message in the
        // table above.
        studio->answers = {{"inside", "false"}};
        // Starts with the mouse captured, so that opening the home screen has a mode to change and
        // closing has one to restore.
        in::Input::set_mouse_mode(in::MouseMode::captured);
    }
    void TearDown() override { in::Input::set_mouse_mode(in::MouseMode::visible); }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) tree.iteration(dt);
    }
    // The pointer leads into the picture the home screen holds, so use it before anything draws
    // again.
    [[nodiscard]] const PhonePicture::Text* text_of(const std::string& s) const {
        const auto& texts = home->picture().texts;
        const auto it = std::find_if(texts.begin(), texts.end(), [&](const PhonePicture::Text& t) { return t.text == s; });
        return it == texts.end() ? nullptr : &*it;
    }
    // Tile rectangles and mouse events share the same coordinates, so a tile's centre can serve
    // directly as a pointer position.
    [[nodiscard]] glm::vec2 centre(size_t i) const {
        const engine::ui::Rect r = home->tile_rect(i);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    engine::SceneTree tree;
    engine::Node* hud = nullptr;
    FakePhoneApp* ride = nullptr;
    FakePhoneApp* places = nullptr;
    test::FakeQueried* studio = nullptr;
    PhoneHome* home = nullptr;
};

TEST_F(PhoneHomeTest, TilesOfTheAppsThatExistInTableOrderWithTheirLettersAndColours) {
    home->open();
    ASSERT_EQ(home->shown.size(), 3u);  // no missions app beside it
    EXPECT_EQ(home->shown[0].id, "roulivo");
    EXPECT_EQ(home->shown[2].id, "logement");
    EXPECT_EQ(home->selected_id(), "roulivo");
    ASSERT_NE(text_of("Téléphone"), nullptr);
    // "lieux" has no letter: the first of its name, on a grey icon for its unreadable colour.
    ASSERT_NE(text_of("L"), nullptr);
    const engine::ui::Rect phone = home->phone_rect();
    engine::ui::Rect icon = home->tile_rect(1);
    // Sizes are given for a phone 400 wide and scaled by k to the width in use.
    const float k = phone.width / 400.0f;
    // Turns the tile's rectangle into its icon's, relative to the phone: 76 wide, centred across
    // the tile and 18 below its top.
    icon = {icon.x - phone.x + (icon.width - 76 * k) / 2, icon.y - phone.y + 18 * k, 76 * k, 76 * k};
    const auto& rects = home->picture().rects;
    // The picture does not say which rectangle is the icon, so it is found by its corner, within a
    // hundredth of a pixel.
    const auto grey = std::find_if(rects.begin(), rects.end(), [&](const PhonePicture::FilledRect& r) {
        return std::abs(r.rect.x - icon.x) < 0.01f && std::abs(r.rect.y - icon.y) < 0.01f;
    });
    ASSERT_NE(grey, rects.end());
    EXPECT_NEAR(grey->color.r, 0.5f, 0.01f);
    EXPECT_NEAR(grey->color.b, 0.5f, 0.01f);
    // Tile 1 stands 180 reference px right of tile 0, tile 2 166 below it.
    EXPECT_NEAR(home->tile_rect(1).x - home->tile_rect(0).x, 180 * k, 0.01);
    EXPECT_NEAR(home->tile_rect(2).y - home->tile_rect(0).y, 166 * k, 0.01);
    EXPECT_NEAR(home->tile_rect(0).x - phone.x, 28 * k, 0.01);
    EXPECT_NEAR(home->tile_rect(0).y - phone.y, 96 * k, 0.01);
}

TEST_F(PhoneHomeTest, ARunningRideIsPreselectedWithItsBadge) {
    ride->active = true;
    ride->badge = "Course";
    places->badge = "";
    home->open();
    EXPECT_EQ(home->selected_id(), "roulivo");
    EXPECT_NE(text_of("Course"), nullptr);
    home->close();
    ride->active = false;
    // Puts the second app ahead of the first in the tree. With the ride no longer active, the
    // preselection goes to the app that is.
    hud->move_child(places, 0);  // the table decides the order, not the tree
    places->active = true;
    home->open();
    EXPECT_EQ(home->selected_id(), "lieux");
}

TEST_F(PhoneHomeTest, AnAppTileOpensItsAppAndAGroupTileShowsItsMessage) {
    home->open();
    home->selected = 1;
    home->activate();
    // The home screen closes as the app opens, so the two are not open together.
    EXPECT_FALSE(home->is_open);
    EXPECT_TRUE(places->is_open);
    home->open();
    home->selected = 2;
    home->activate();
    EXPECT_TRUE(home->is_open);
    EXPECT_EQ(home->notice, "Rentrez par la porte.");
    EXPECT_NE(text_of("Rentrez par la porte."), nullptr);
    // Three tiles in two columns leave tile 2 alone on its row, so a step left has nowhere to go.
    // The step up reaches tile 0, and that change of selection clears the notice.
    home->move(-1, 0);  // a row of its own: the move is refused and the notice stays
    EXPECT_EQ(home->notice, "Rentrez par la porte.");
    home->move(0, -1);
    EXPECT_EQ(home->notice, "");
    // A tile whose app has gone does nothing.
    places->queue_free();
    frames(1);
    home->selected = 1;
    home->activate();
    EXPECT_TRUE(home->is_open);
}

TEST_F(PhoneHomeTest, KeysByWhereTheySitAndThePad) {
    auto& map = in::Input::map();
    // Binds the phone's own key, so that the Tab case can show it being left for others to handle.
    map.add_action(PhoneApp::PHONE_ACTION);
    map.add_binding(PhoneApp::PHONE_ACTION, in::InputBinding::physical_key(in::SCANCODE_TAB));
    home->open();
    struct Case {
        InputEvent event;
        bool consumed;
        const char* selected;
        bool open;
    };
    // On AZERTY, the key that types 'q' sits where the US 'a' does: positions decide.
    const Case cases[] = {
        {InputEvent::key('z', in::SCANCODE_RIGHT, true), true, "lieux", true},
        {InputEvent::key(in::KEY_RIGHT, in::SCANCODE_RIGHT, true), true, "lieux", true},
        {InputEvent::key(in::KEY_DOWN, in::SCANCODE_DOWN, true), true, "lieux", true},
        {InputEvent::key(in::KEY_LEFT, in::SCANCODE_LEFT, false), false, "lieux", true},
        {InputEvent::joy_press(JoyButton::dpad_left, true), true, "roulivo", true},
        {InputEvent::key(in::KEY_DOWN, in::SCANCODE_NONE, true), true, "logement", true},
        {InputEvent::key('q', in::scancode_of_char('a'), true), false, "logement", true},
        {InputEvent::key(in::KEY_TAB, in::SCANCODE_TAB, true), false, "logement", true},
        {InputEvent::joy_press(JoyButton::a, true), true, "logement", true},
        {InputEvent::joy_press(JoyButton::b, true), true, "logement", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(home->handle_input(cases[i].event), cases[i].consumed) << i;
        EXPECT_EQ(home->selected_id(), cases[i].selected) << i;
        EXPECT_EQ(home->is_open, cases[i].open) << i;
    }
    EXPECT_EQ(home->notice, "Rentrez par la porte.");
    home->open();
    // A held key repeats as echoes; these are ignored, so that it takes a fresh press of Backspace
    // to close.
    InputEvent echo = InputEvent::key(in::KEY_BACKSPACE, in::SCANCODE_BACKSPACE, true);
    echo.echo = true;
    EXPECT_FALSE(home->handle_input(echo));
    EXPECT_TRUE(home->handle_input(InputEvent::key(in::KEY_BACKSPACE, in::SCANCODE_BACKSPACE, true)));
    EXPECT_FALSE(home->is_open);
    // The map outlives this test, so the action is taken out again.
    map.erase_action(PhoneApp::PHONE_ACTION);
}

TEST_F(PhoneHomeTest, TheMouseChoosesByHoverAndOpensByALeftClick) {
    home->open();
    InputEvent over;
    over.kind = in::EventKind::mouse_motion;
    over.position = centre(1);
    // Hovering selects but leaves the event to others, unlike a left click, which is consumed even
    // at (5, 5), where there is no tile.
    EXPECT_FALSE(home->handle_input(over));
    EXPECT_EQ(home->selected_id(), "lieux");
    EXPECT_FALSE(home->handle_input(InputEvent::mouse_click(in::MouseButton::right, true, centre(2))));
    EXPECT_EQ(home->selected_id(), "lieux");
    EXPECT_TRUE(home->handle_input(InputEvent::mouse_click(in::MouseButton::left, true, {5, 5})));
    EXPECT_TRUE(home->is_open);
    // The click opens the tile under it, the first one, although the second was selected by
    // hovering.
    EXPECT_TRUE(home->handle_input(InputEvent::mouse_click(in::MouseButton::left, true, centre(0))));
    EXPECT_FALSE(home->is_open);
    EXPECT_TRUE(ride->is_open);
}

TEST_F(PhoneHomeTest, TheMouseModeComesBackOnClosingUnlessPaused) {
    home->open();
    EXPECT_EQ(in::Input::mouse_mode(), in::MouseMode::visible);
    in::Input::set_mouse_mode(in::MouseMode::captured);  // something else took it
    // The visible mode is set again on a frame while the phone is open, so another change of mode
    // does not last.
    frames(1);
    EXPECT_EQ(in::Input::mouse_mode(), in::MouseMode::visible);
    home->close();
    EXPECT_EQ(in::Input::mouse_mode(), in::MouseMode::captured);

    home->open();
    // Under a pause the screen is hidden and takes no keys. Closing then leaves the pointer
    // visible instead of capturing it again.
    tree.set_pause(true);
    frames(1);
    EXPECT_FALSE(home->is_visible());
    EXPECT_FALSE(home->handle_input(InputEvent::key(in::KEY_BACKSPACE, in::SCANCODE_BACKSPACE, true)));
    home->close();
    EXPECT_EQ(in::Input::mouse_mode(), in::MouseMode::visible);
    tree.set_pause(false);
}

TEST_F(PhoneHomeTest, ItIsPlacedAgainEvery400MsAndClosesUnderTheDeathScreen) {
    home->open();
    const int before = home->redraws();
    ride->badge = "2";
    // Five frames make 0.35 s and the sixth 0.42 s, the first past the 400 ms. The new badge
    // therefore shows one redraw later, not at once.
    frames(5, 0.07);  // 350 ms: not yet
    EXPECT_EQ(home->redraws(), before);
    frames(1, 0.07);
    EXPECT_EQ(home->redraws(), before + 1);
    EXPECT_NE(text_of("2"), nullptr);
    // Another 0.7 s takes in at least one more placing, which finds the same content and so draws
    // nothing.
    frames(10, 0.07);
    EXPECT_EQ(home->redraws(), before + 1);  // nothing changed, nothing redrawn

    // The screen is recognised by its node name under the HUD, and one frame with it visible is
    // enough to close the phone.
    auto* death = hud->emplace_child<engine::CanvasItem>("DeathScreen");
    death->set_visible(true);
    frames(1);
    EXPECT_FALSE(home->is_open);
}

TEST_F(PhoneHomeTest, WithoutATableTheFrameAndTitleStandAlone) {
    home->set_table({});
    home->open();
    EXPECT_TRUE(home->shown.empty());
    EXPECT_NE(text_of("Téléphone"), nullptr);
    // With no tiles a point hits nothing and gives -1; activating and moving must then leave the
    // phone as it is.
    EXPECT_EQ(home->tile_at(centre(0)), -1);
    home->activate();
    home->move(1, 0);
    EXPECT_TRUE(home->is_open);
}

}  // namespace
}  // namespace game
