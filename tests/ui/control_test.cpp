/*
 * Builds small control trees under a UiLayer, lays them out at a chosen size and compares the
 * resulting rects, focus and button states with values worked out by hand. Rects are read after a
 * call to layout(), so a test that changes a size, a filter or the focus lays out again before it
 * looks. The expected positions in boxes, grids and flows include a separation of 4 between
 * neighbours. Focus is reached through static calls and so is shared by the whole process, while
 * the tree and layer are made afresh for each test.
 */
#include "engine/ui/control.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_layer.h"

namespace {

using engine::ui::BoxContainer;
using engine::ui::Button;
using engine::ui::ButtonGroup;
using engine::ui::FlowContainer;
using engine::ui::Focus;
using engine::ui::FocusDirection;
using engine::ui::FocusMode;
using engine::ui::GridContainer;
using engine::ui::MouseFilter;
using engine::ui::Rect;
using engine::ui::ScrollContainer;
using engine::ui::SIZE_EXPAND_FILL;
using engine::ui::SIZE_FILL;
using engine::ui::SIZE_SHRINK_CENTER;
using engine::ui::UiLayer;
using engine::Node;
using engine::SceneTree;
namespace input = engine::input;

// A control of a fixed minimum size, standing for any leaf.
engine::ui::Control* block(Node* parent, glm::vec2 min, const char* name = "Block") {
    // The parent creates and keeps the child; the pointer returned is just a handle for setting
    // flags and reading the rect.
    auto* c = parent->emplace_child<engine::ui::Control>(name);
    c->set_custom_minimum_size(min);
    return c;
}

struct LayerFixture : ::testing::Test {
    // Must stay declared before layer, whose initialiser already calls tree.root().
    SceneTree tree;
    UiLayer* layer = tree.root()->emplace_child<UiLayer>("Layer", 20);
};

// Inside the TEST_F bodies the plain name Control means this fixture, which is why the widget is
// written out as engine::ui::Control there.
class Control : public LayerFixture {};  // the suite of engine::ui::Control

// A side is its anchor times the layer's size plus its offset. In the second case the right side
// is 1 * 800 - 10 = 790 and the left is 10, giving the width 780; the third starts at 0.5 * 800 -
// 50 = 350. In the last, the offsets span 10 by 10 and the minimum 30 by 40 wins, with the top
// left corner kept.
TEST_F(Control, AnchorsAndOffsetsPlaceARootNeverBelowItsMinimum) {
    struct Case {
        float anchors[4];
        float offsets[4];
        glm::vec2 min;
        Rect expected;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0}, {0, 0, 800, 600}},
        {{0, 0, 1, 1}, {10, 20, -10, -20}, {0, 0}, {10, 20, 780, 560}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, {-50, -25, 50, 25}, {0, 0}, {350, 275, 100, 50}},
        {{1, 1, 1, 1}, {-40, -10, 0, 0}, {0, 0}, {760, 590, 40, 10}},
        // Too small for its minimum: it grows right and down.
        {{0, 0, 0, 0}, {5, 5, 15, 15}, {30, 40}, {5, 5, 30, 40}},
    };
    for (const Case& c : cases) {
        auto* ctl = layer->emplace_child<engine::ui::Control>();
        ctl->set_anchors(c.anchors[0], c.anchors[1], c.anchors[2], c.anchors[3]);
        ctl->set_offsets(c.offsets[0], c.offsets[1], c.offsets[2], c.offsets[3]);
        ctl->set_custom_minimum_size(c.min);
        layer->layout({800, 600});
        EXPECT_FLOAT_EQ(ctl->rect().x, c.expected.x);
        EXPECT_FLOAT_EQ(ctl->rect().y, c.expected.y);
        EXPECT_FLOAT_EQ(ctl->rect().width, c.expected.width);
        EXPECT_FLOAT_EQ(ctl->rect().height, c.expected.height);
        ctl->queue_free();
        // The removal is queued, so a frame of zero seconds runs before the next case adds its own
        // control to the same layer.
        tree.iteration(0.0);
    }
}

TEST_F(Control, BoxSharesTheRoomLeftByStretchRatioAndPlacesShrunkChildren) {
    auto* box = layer->emplace_child<BoxContainer>(false);
    box->set_full_rect();
    engine::ui::Control* fixed = block(box, {100, 10});
    // Fills the slot it is given but takes no part in sharing the spare width, so it stays at its
    // minimum of 100.
    fixed->set_h_size_flags(SIZE_FILL);
    engine::ui::Control* one = block(box, {0, 10});
    one->set_h_size_flags(SIZE_EXPAND_FILL);
    engine::ui::Control* two = block(box, {0, 10});
    two->set_h_size_flags(SIZE_EXPAND_FILL);
    two->set_stretch_ratio(2);
    engine::ui::Control* centred = block(box, {50, 10});
    // Acts across the row: the height stays at 10 instead of stretching to the 100 of the box.
    centred->set_v_size_flags(SIZE_SHRINK_CENTER);
    // 400 wide, separations 4: 100 + 4 + a + 4 + b + 4 + 50 with a : b = 1 : 2.
    layer->layout({400, 100});
    // 238 are left once both fixed widths and three separations are taken off, so the two
    // stretching children get about 79.33 and 158.67. The last child then starts at 100 + 4 +
    // 79.33 + 4 + 158.67 + 4 = 350.
    const float spare = 400 - 100 - 50 - 12;
    EXPECT_FLOAT_EQ(fixed->rect().width, 100);
    EXPECT_FLOAT_EQ(one->rect().x, 104);
    EXPECT_NEAR(one->rect().width, spare / 3, 1e-3);
    EXPECT_NEAR(two->rect().width, spare * 2 / 3, 1e-3);
    EXPECT_NEAR(centred->rect().x, 350, 1e-3);
    EXPECT_FLOAT_EQ(centred->rect().y, 45);  // 10 high in the middle of 100
    // No vertical flag was set on this one, so the default stretches it over the full height.
    EXPECT_FLOAT_EQ(fixed->rect().height, 100);
    // The minimum of the box adds its children and their separations.
    EXPECT_EQ(box->minimum_size(), glm::vec2(100 + 0 + 0 + 50 + 12, 10));
}

TEST_F(Control, HiddenChildrenTakeNoRoomInBoxesAndGrids) {
    auto* grid = layer->emplace_child<GridContainer>(2);
    grid->set_full_rect();
    engine::ui::Control* a = block(grid, {100, 20});
    // Larger than the whole 300 by 300 layer, so counting it by mistake would shift both the cells
    // and the minimum size.
    engine::ui::Control* hidden = block(grid, {500, 500});
    hidden->set_visible(false);
    engine::ui::Control* b = block(grid, {60, 30});
    engine::ui::Control* c = block(grid, {80, 10});
    layer->layout({300, 300});
    // The hidden control is skipped: a and b make the first row, c starts the second.
    EXPECT_FLOAT_EQ(b->rect().y, a->rect().y);
    EXPECT_FLOAT_EQ(b->rect().x, 104);
    EXPECT_FLOAT_EQ(c->rect().x, 0);
    // 30 for the row plus the separation of 4.
    EXPECT_FLOAT_EQ(c->rect().y, 34);  // the first row is as tall as b
    // A column is as wide as its widest cell, max(100, 80) = 100 and then 60; a row is as tall as
    // its tallest, max(20, 30) = 30 and then 10.
    EXPECT_EQ(grid->minimum_size(), glm::vec2(100 + 4 + 60, 30 + 4 + 10));
}

TEST_F(Control, GridColumnsThatExpandShareTheWidth) {
    auto* grid = layer->emplace_child<GridContainer>(3);
    grid->set_full_rect();
    engine::ui::Control* cells[6];
    for (engine::ui::Control*& c : cells) {
        c = block(grid, {50, 20});
        c->set_h_size_flags(SIZE_EXPAND_FILL);
    }
    // 308 is three columns of 100 and two separations of 4, so the third column starts at 2 * 104
    // = 208 and the second row at 20 + 4 = 24.
    layer->layout({308, 100});
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(cells[i]->rect().width, 100, 1e-3) << i;
    EXPECT_NEAR(cells[2]->rect().x, 208, 1e-3);
    EXPECT_NEAR(cells[5]->rect().y, 24, 1e-3);
}

TEST_F(Control, FlowWrapsAndCentresEachRow) {
    auto* flow = layer->emplace_child<FlowContainer>();
    flow->set_full_rect();
    engine::ui::Control* a = block(flow, {100, 10});
    engine::ui::Control* b = block(flow, {100, 10});
    engine::ui::Control* c = block(flow, {100, 10});
    layer->layout({250, 100});
    // a and b fit on the first row (204 px), centred in 250; c is alone and centred on the next.
    EXPECT_NEAR(a->rect().x, 23, 1e-3);
    EXPECT_NEAR(b->rect().x, 127, 1e-3);
    EXPECT_NEAR(c->rect().x, 75, 1e-3);
    EXPECT_NEAR(c->rect().y, 14, 1e-3);
}

// The view is 100 high over a column of ten buttons. Focusing one below the view scrolls just far
// enough to show its bottom edge, and focusing one above scrolls back until its top edge meets the
// top of the view.
TEST_F(Control, ScrollAreaFollowsTheFocusDownAndBackUp) {
    auto* scroll = layer->emplace_child<ScrollContainer>();
    scroll->set_anchors(0, 0, 0, 0);
    scroll->set_offsets(0, 0, 200, 100);
    auto* column = scroll->emplace_child<BoxContainer>(true);
    Button* buttons[10];
    for (Button*& b : buttons) {
        b = column->emplace_child<Button>("x");
        b->set_custom_minimum_size({0, 40});
    }
    layer->layout({800, 600});
    EXPECT_FLOAT_EQ(scroll->scroll(), 0);
    // The buttons and separations need at least 10 * 40 + 9 * 4 = 436, and 436 - 100 = 336 can be
    // scrolled. The bound is loose because 40 is just a minimum height.
    EXPECT_GT(scroll->max_scroll(), 300);
    buttons[5]->grab_focus();
    // Another layout places the buttons with the new scroll offset; the rects read below are
    // relative to the layer, not to the column.
    layer->layout({800, 600});
    // Its bottom edge is the bottom of the view.
    EXPECT_NEAR(buttons[5]->rect().y + buttons[5]->rect().height, 100, 1e-3);
    buttons[1]->grab_focus();
    layer->layout({800, 600});
    EXPECT_NEAR(buttons[1]->rect().y, 0, 1e-3);
    // Scrolling by the wheel is not undone while the focus stays.
    scroll->set_scroll(0);
    layer->layout({800, 600});
    EXPECT_FLOAT_EQ(scroll->scroll(), 0);
}

// Both controls cover the layer and the later sibling lies in front. With the stop filter it
// swallows the click; with ignore the same click falls through to the button behind.
TEST_F(Control, MouseFilterDecidesWhoSeesAClick) {
    auto* back = layer->emplace_child<Button>("back");
    back->set_full_rect();
    auto* front = layer->emplace_child<engine::ui::Control>("front");
    front->set_full_rect();
    int presses = 0;
    // The counter is never reset, so the expected values are running totals: 0 after the first
    // click, 1 after the second.
    back->pressed.connect([&] { ++presses; });
    const auto click = [&] {
        // Hit testing needs current rects, hence the layout before the press and release are sent.
        layer->layout({100, 100});
        layer->gui_input(input::InputEvent::mouse_click(input::MouseButton::left, true, {50, 50}));
        layer->gui_input(input::InputEvent::mouse_click(input::MouseButton::left, false, {50, 50}));
    };
    front->set_mouse_filter(MouseFilter::stop);
    click();
    EXPECT_EQ(presses, 0);
    front->set_mouse_filter(MouseFilter::ignore);
    click();
    EXPECT_EQ(presses, 1);
    // A click that reaches a button also gives it the focus.
    EXPECT_TRUE(back->has_focus());
}

// The candidates come in tree order and the earlier ones are each ruled out for a different
// reason. No layout runs, so the answer depends on the tree and the flags, not on positions.
TEST(Focus, FirstFocusableSkipsHiddenBranchesScrollAreasAndClickOnlyControls) {
    SceneTree tree;
    auto* layer = tree.root()->emplace_child<UiLayer>();
    auto* page = layer->emplace_child<BoxContainer>(true);
    auto* hidden = page->emplace_child<BoxContainer>(true);
    hidden->emplace_child<Button>("inside hidden");
    hidden->set_visible(false);
    auto* click_only = page->emplace_child<Button>("click only");
    click_only->set_focus_mode(FocusMode::click);
    auto* disabled = page->emplace_child<Button>("disabled");
    disabled->set_disabled(true);
    auto* scroll = page->emplace_child<ScrollContainer>();
    // Even with the mode that accepts focus, the scroll area is passed over in favour of what it
    // contains.
    scroll->set_focus_mode(FocusMode::all);
    auto* inner = scroll->emplace_child<BoxContainer>(true);
    auto* wanted = inner->emplace_child<Button>("wanted");
    EXPECT_EQ(Focus::first_focusable(page), wanted);
    wanted->set_visible(false);
    // With the last button hidden nothing is left, and the scroll area does not step in as a
    // substitute.
    EXPECT_EQ(Focus::first_focusable(page), nullptr);
}

TEST(Focus, ArrowsWalkAGridAndTabFollowsTheTreeOrder) {
    SceneTree tree;
    auto* layer = tree.root()->emplace_child<UiLayer>();
    auto* grid = layer->emplace_child<GridContainer>(2);
    grid->set_full_rect();
    Button* b[4];
    for (Button*& x : b) {
        x = grid->emplace_child<Button>("");
        x->set_custom_minimum_size({100, 40});
    }
    // The arrows need buttons with places on screen, so the layout comes before the first move.
    layer->layout({400, 300});
    b[0]->grab_focus();
    struct Step {
        FocusDirection dir;
        int expected;
    };
    // 0 1
    // 2 3
    const Step walk[] = {{FocusDirection::right, 1}, {FocusDirection::down, 3}, {FocusDirection::left, 2},
                         {FocusDirection::up, 0},    {FocusDirection::up, 0},   {FocusDirection::next, 1},
                         {FocusDirection::next, 2},  {FocusDirection::previous, 1}, {FocusDirection::previous, 0},
                         {FocusDirection::previous, 3}};
    // The steps are cumulative, each starting where the last one ended. The arrows go 0, 1, 3, 2,
    // 0, and up from the top row stays put. Next and previous count in tree order, and previous
    // from 0 wraps round to 3.
    for (const Step& s : walk) {
        Focus::move(s.dir);
        EXPECT_EQ(Focus::owner(), b[s.expected]) << static_cast<int>(s.dir);
    }
    // Hiding the focused control drops the focus.
    b[3]->set_visible(false);
    // The walk ended on button 3, which makes it the focused one here.
    EXPECT_EQ(Focus::owner(), nullptr);
}

// Pressing a member releases the one pressed before, and both report it through toggled. The
// silent setter makes the same exchange with no signal from either side.
TEST_F(Control, ExclusiveGroupKeepsOnePressedAndPressingWithoutSignalIsSilent) {
    auto group = std::make_shared<ButtonGroup>();
    Button* b[3];
    int toggles[3] = {0, 0, 0};
    int presses = 0;
    for (int i = 0; i < 3; ++i) {
        b[i] = layer->emplace_child<Button>("b");
        // Joining the group is the only setup, and it is enough for press() to leave a button
        // pressed.
        b[i]->set_button_group(group);
        // The index is captured by value because the loop variable is gone by the time the signal
        // fires.
        b[i]->toggled.connect([&toggles, i](bool) { ++toggles[i]; });
        b[i]->pressed.connect([&] { ++presses; });
    }
    b[0]->press();
    b[1]->press();
    EXPECT_FALSE(b[0]->is_pressed());
    EXPECT_TRUE(b[1]->is_pressed());
    EXPECT_EQ(group->pressed_button(), b[1]);
    EXPECT_EQ(toggles[0], 2);  // on, then off
    EXPECT_EQ(presses, 2);
    // Pressing the pressed one again keeps it pressed.
    b[1]->press();
    EXPECT_TRUE(b[1]->is_pressed());
    b[2]->set_pressed_no_signal(true);
    EXPECT_TRUE(b[2]->is_pressed());
    EXPECT_FALSE(b[1]->is_pressed());
    // Its one toggle dates from its first press; neither the repeated press nor the silent release
    // added another.
    EXPECT_EQ(toggles[1], 1);
    EXPECT_EQ(toggles[2], 0);
    // The repeated press on b[1] changed no state but still counted as a press.
    EXPECT_EQ(presses, 3);
}

}  // namespace
