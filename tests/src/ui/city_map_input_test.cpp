/*
 * Sends keyboard, mouse and pad events through CityMapInput::handle to an open CityMap and checks
 * what the map does with them: its selection, cursor, scale and centre, and the signals it emits.
 * The boolean that comes back matters as much as the effect, since it tells whether the event was
 * consumed or passes on to others; pointer motion changes the map yet passes on. Tests build on
 * the state left by their earlier steps, so the order of the events within each is part of the
 * check.
 */
#include "src/ui/city_map_input.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/input/input_binding.h"
#include "src/ui/city_map_math.h"
#include "tests/src/ui/city_map_fixture.h"

namespace game {
namespace {

using engine::input::InputEvent;
using engine::input::JoyButton;
using engine::input::MouseButton;

// The fixture has the same name as the class under test and hides it inside the tests, which is
// why they write game::CityMapInput for the real one.
class CityMapInput : public CityMapFixture {
protected:
    // Opens the map at the middle of its index, fills the list and records each signal. The
    // handlers capture the fixture, which is sound because TearDown destroys the tree, and the map
    // with it, before the fixture's members go.
    game::CityMap& open_with_places(int n) {
        game::CityMap& map = start();
        map.open(MIDDLE);
        map.set_places(places(n));
        map.point_chosen.connect([this](glm::dvec2 xz, const engine::io::Json& place) {
            chosen.push_back(xz);
            chosen_places.push_back(place);
        });
        map.confirmed.connect([this] { ++confirmed; });
        map.back_pressed.connect([this] { ++backs; });
        return map;
    }
    std::vector<glm::dvec2> chosen;
    std::vector<engine::io::Json> chosen_places;
    int confirmed = 0;
    int backs = 0;
};

TEST_F(CityMapInput, PageKeysGoRoundThirtyPlacesFromNoSelection) {
    game::CityMap& map = open_with_places(30);
    EXPECT_TRUE(send(key(game::CityMapInput::SCANCODE_PAGE_DOWN)));
    EXPECT_EQ(map.selected_place(), 0);
    // Setting the places again drops the selection, so the next key starts from -1 once more.
    map.set_places(places(30));
    // Page Up from nothing: −2 modulo 30, with rows 17 to 28 shown.
    EXPECT_TRUE(send(key(game::CityMapInput::SCANCODE_PAGE_UP)));
    EXPECT_EQ(map.selected_place(), 28);
    // The list scrolls just far enough to show the selected row last: 28 - 12 + 1 = 17.
    EXPECT_EQ(map.first_row(), 17);
    EXPECT_EQ(map.visible_rows(), 12);
    // Repeats step on; an event without a position is read by its key code.
    EXPECT_TRUE(send(key(game::CityMapInput::SCANCODE_PAGE_UP, true)));
    EXPECT_EQ(map.selected_place(), 27);
    // With no scancode in the event, the key code alone must lead to the same action.
    EXPECT_TRUE(send(InputEvent::key(engine::input::key_of_scancode(game::CityMapInput::SCANCODE_PAGE_DOWN),
                                     engine::input::SCANCODE_NONE, true)));
    EXPECT_EQ(map.selected_place(), 28);
    // Releases are not the map's.
    EXPECT_FALSE(send(InputEvent::key(engine::input::KEY_NONE, game::CityMapInput::SCANCODE_PAGE_UP, false)));
    EXPECT_EQ(map.selected_place(), 28);
    // The shoulders do the same.
    EXPECT_TRUE(send(pad(JoyButton::right_shoulder)));
    // From 28 the first press reaches 29 and the second wraps round to 0; the left shoulder then
    // wraps back to 29.
    EXPECT_TRUE(send(pad(JoyButton::right_shoulder)));
    EXPECT_EQ(map.selected_place(), 0);
    EXPECT_TRUE(send(pad(JoyButton::left_shoulder)));
    EXPECT_EQ(map.selected_place(), 29);
}

TEST_F(CityMapInput, EnterTwiceOnOnePointChoosesThenConfirmsUnlessTheCursorMoved) {
    game::CityMap& map = open_with_places(3);
    const std::vector<std::string> info{"Course", "2,4 km"};
    // The second argument is the confirm button's label. Giving it is what lets a second press on
    // the same point confirm.
    map.set_info(info, "Commander · 14 €");
    EXPECT_TRUE(send(key(engine::input::SCANCODE_ENTER)));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_LT(glm::length(chosen[0] - MIDDLE), 1e-9) << "the bare cursor point";
    // No row is selected, so the point comes with an empty record.
    EXPECT_TRUE(chosen_places[0].empty());
    EXPECT_TRUE(send(key(engine::input::SCANCODE_ENTER, true))) << "a repeat is taken and does nothing";
    EXPECT_EQ(confirmed, 0);
    // The keypad's Enter counts as the second press on the point first chosen with the main Enter.
    // The held repeat in between neither confirmed nor reset that choice.
    EXPECT_TRUE(send(key(game::CityMapInput::SCANCODE_KP_ENTER)));
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(chosen.size(), 1u);
    // 3 px away is a new choice.
    const glm::dvec2 moved = map.cursor() + glm::dvec2(3, 0);
    EXPECT_FALSE(send(InputEvent::mouse_move({3, 0}, glm::vec2(moved)))) << "pointer motion passes on";
    EXPECT_TRUE(send(key(engine::input::SCANCODE_ENTER)));
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_EQ(confirmed, 1);
    // Without the confirm button every press chooses; a selected place is handed back whole.
    map.set_info(info);
    // Neither press confirms, although both fall on one point: two earlier choices and these two
    // make 4.
    EXPECT_TRUE(send(pad(JoyButton::a)));
    EXPECT_TRUE(send(pad(JoyButton::x)));
    EXPECT_EQ(chosen.size(), 4u);
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(send(key(game::CityMapInput::SCANCODE_PAGE_DOWN)));
    EXPECT_TRUE(send(key(engine::input::SCANCODE_ENTER)));
    // With a row selected, the point sent is the place's own position, not the one under the
    // cursor, and the record keeps keys such as its id.
    EXPECT_EQ(chosen.back(), map.places()[0].xz);
    EXPECT_EQ(chosen_places.back().at("id"), "lieu_0");
}

TEST_F(CityMapInput, ArrowsStepTheCursorFasterWhenRepeatedAndTheZoomKeysFollowTheirPlace) {
    game::CityMap& map = open_with_places(0);
    const glm::dvec2 start = map.cursor();
    EXPECT_TRUE(send(key(engine::input::SCANCODE_RIGHT)));
    // A plain press moves 16 px.
    EXPECT_EQ(map.cursor(), start + glm::dvec2(16, 0));
    EXPECT_TRUE(send(key(engine::input::SCANCODE_UP, true)));
    // A repeat moves 16 × 2.2 = 35.2 px, and up means a smaller y.
    EXPECT_NEAR(map.cursor().y, start.y - 16 * 2.2, 1e-9);
    EXPECT_TRUE(send(pad(JoyButton::dpad_left)));
    // Two steps are 32 px to the left. After the 16 px to the right above, the cursor ends 16 px
    // left of its start.
    EXPECT_NEAR(map.cursor().x, start.x - 16, 1e-9) << "the pad moves two steps";
    // Zoom keys by position: on an AZERTY keyboard the 6 key types "-", the equals key "=".
    struct Case {
        // The factor applies to metres per pixel, so 1 / 1.25 zooms in and 1.25 zooms out.
        InputEvent event;
        double factor;
    };
    const InputEvent plus_key = InputEvent::key('+', engine::input::SCANCODE_NONE, true);
    using Keys = game::CityMapInput;
    for (const Case& c : {Case{key(Keys::SCANCODE_KP_PLUS), 1 / 1.25},
                          Case{key(Keys::SCANCODE_EQUALS, false, '='), 1 / 1.25},
                          Case{plus_key, 1 / 1.25}, Case{key(Keys::SCANCODE_KP_MINUS), 1.25},
                          Case{key(Keys::SCANCODE_MINUS, false, ')'), 1.25},
                          Case{key(engine::input::scancode_of_char('6'), false, '-'), 1.25}}) {
        // Read afresh for each case, because the cases run on one map: three steps in, then three
        // out, each measured from the scale the last one left.
        const double before = map.m_per_px();
        const glm::dvec2 centre = map.center_world();
        EXPECT_TRUE(send(c.event));
        EXPECT_NEAR(map.m_per_px(), before * c.factor, 1e-12) << c.event.physical;
        EXPECT_LT(glm::length(map.center_world() - centre), 1e-9) << "about the screen's centre";
    }
    EXPECT_FALSE(send(key(engine::input::scancode_of_char('q'), false, 'a'))) << "other keys pass on";
    EXPECT_TRUE(send(key(engine::input::SCANCODE_BACKSPACE)));
    // The repeat is consumed but does not count as another press, so Backspace, B and Y give 3
    // signals from four events.
    EXPECT_TRUE(send(key(engine::input::SCANCODE_BACKSPACE, true)));
    EXPECT_TRUE(send(pad(JoyButton::b)));
    EXPECT_TRUE(send(pad(JoyButton::y)));
    EXPECT_EQ(backs, 3);
}

TEST_F(CityMapInput, TheWheelZoomsAboutThePointerAndTheRightButtonDrags) {
    game::CityMap& map = open_with_places(0);
    const glm::dvec2 pointer(1500, 300);
    // Taken before the zoom, as the scale and centre used here change with it.
    const glm::dvec2 under = CityMapMath::screen_to_world(pointer, map.center_world(), map.m_per_px(), map.screen());
    EXPECT_TRUE(send(click(MouseButton::wheel_up, pointer)));
    EXPECT_NEAR(map.m_per_px(), 2.6 / 1.25, 1e-12);
    // The cursor's world point is compared, so this also requires the wheel event to have brought
    // the cursor to the pointer.
    EXPECT_LT(glm::length(map.cursor_world() - under), 1e-9) << "the world point stays under the pointer";
    // A wheel notch arrives as a press and a release; acting on both would zoom twice.
    EXPECT_TRUE(send(click(MouseButton::wheel_up, pointer, false)));
    EXPECT_NEAR(map.m_per_px(), 2.6 / 1.25, 1e-12) << "the wheel's release does nothing";
    EXPECT_TRUE(send(click(MouseButton::wheel_down, pointer)));
    EXPECT_NEAR(map.m_per_px(), 2.6, 1e-12);
    // Held right button: the map follows the pointer.
    const glm::dvec2 centre = map.center_world();
    EXPECT_TRUE(send(click(MouseButton::right, pointer)));
    EXPECT_FALSE(send(InputEvent::mouse_move({-100, 40}, glm::vec2(pointer + glm::dvec2(-100, 40)))));
    // The centre moves against the pointer: (-100, 40) px at 2.6 m per px shifts it by (260, -104)
    // m, which keeps the same ground under the pointer.
    EXPECT_LT(glm::length(map.center_world() - (centre + glm::dvec2(100, -40) * 2.6)), 1e-9);
    EXPECT_TRUE(send(click(MouseButton::right, pointer, false)));
    // The same kind of motion after the release must leave the centre alone.
    EXPECT_FALSE(send(InputEvent::mouse_move({-100, 0}, glm::vec2(pointer))));
    EXPECT_LT(glm::length(map.center_world() - (centre + glm::dvec2(100, -40) * 2.6)), 1e-9) << "released";
}

TEST_F(CityMapInput, ALeftClickChoosesARowOrTheMapOrConfirmsButNotOnTheListsHeader) {
    game::CityMap& map = open_with_places(30);
    const engine::ui::Rect list = *map.list_rect();
    // The click is consumed, so it does not fall through to the map behind the list, but it
    // chooses nothing.
    EXPECT_TRUE(send(click(MouseButton::left, {list.x + 100, list.y + 20})));
    EXPECT_TRUE(chosen.empty()) << "the header";
    const engine::ui::Rect row = map.row_rect(3);
    // One click on a row both selects it and sends it as the choice; no second press is needed.
    EXPECT_TRUE(send(click(MouseButton::left, {row.x + 50, row.y + 10})));
    EXPECT_EQ(map.selected_place(), 3);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen_places[0].at("id"), "lieu_3");
    // On the open map: the selection is dropped and the point under the pointer chosen.
    const glm::dvec2 at(1500, 700);
    EXPECT_TRUE(send(click(MouseButton::left, at)));
    EXPECT_EQ(map.selected_place(), -1);
    ASSERT_EQ(chosen.size(), 2u);
    // The click moves the cursor first, so the chosen point and the cursor's world point agree.
    EXPECT_LT(glm::length(chosen[1] - map.cursor_world()), 1e-9);
    EXPECT_EQ(map.cursor(), at);
    EXPECT_TRUE(chosen_places[1].empty());
    const std::vector<std::string> info{"Course"};
    // The label is set before the button's rectangle is asked for.
    map.set_info(info, "Commander · 9 €");
    const engine::ui::Rect button = *map.confirm_rect();
    EXPECT_TRUE(send(click(MouseButton::left, {button.x + 5, button.y + 5})));
    EXPECT_EQ(confirmed, 1);
    // The button lies over the map, and a click on it must not also choose the point beneath.
    EXPECT_EQ(chosen.size(), 2u);
    // A release and a side button are the map's too, and do nothing.
    EXPECT_TRUE(send(click(MouseButton::left, at, false)));
    EXPECT_TRUE(send(click(MouseButton::extra_1, at)));
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(CityMapInput, ThePhoneActionClosesTheMapAndAClosedMapHearsNothing) {
    const engine::input::Scancode p = engine::input::scancode_of_char('p');
    engine::input::InputMap& actions = engine::input::Input::map();
    // The action is added before its binding. Both go into the shared input map, which the fixture
    // clears around each test.
    actions.add_action(game::CityMapInput::PHONE_ACTION);
    actions.add_binding(game::CityMapInput::PHONE_ACTION, engine::input::InputBinding::physical_key(p));
    game::CityMap& map = open_with_places(3);
    EXPECT_TRUE(send(key(p, false, 'p')));
    EXPECT_FALSE(map.is_open());
    // Once closed, the map returns false for keys and clicks that it consumed while open, leaving
    // them to others.
    EXPECT_FALSE(send(key(engine::input::SCANCODE_ENTER)));
    EXPECT_FALSE(send(click(MouseButton::left, {900, 500})));
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace game
