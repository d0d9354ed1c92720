/*
 * Checks the line and stop texts shown to a passenger, first computed directly from a ride's
 * position and state, then carried through a running scene to the panel on screen. In the scene
 * the display sits under the player, picks up the player's current ride as the tree is stepped,
 * and passes its texts to the panel. Changes therefore appear only after enough steps, which is
 * why the scene test advances time before checking. Getting off must clear the texts and hide the
 * panel again.
 */
#include "src/tram/ride_display.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "src/systems/tram_line.h"
#include "src/tram/ride_panel.h"
#include "tests/support/player_stand_in.h"
#include "tests/support/ridable_stand_in.h"

namespace game {
namespace {

// The end stops are kept in a list apart from the ordinary ones, with positions on the same scale,
// so finding the next stop has to take in both lists.
TramLine line_c4() {
    TramLine line;
    line.ref = "C4";
    line.name = "C4 : Cardo → Joneliere";
    line.stops = {{"Commerce", 100.0}, {"Bouffay", 200.0}};
    line.terminal_stops = {{"Cardo", 0.0}, {"Joneliere", 300.0}};
    return line;
}

TEST(RideDisplay, StopTextsAlongTheLine) {
    const TramLine line = line_c4();
    struct Case {
        double head;
        TramMotionState state;
        const char* want;
    };
    // At 101.6 the ride is still dwelling but 1.6 past Commerce, so that stop no longer counts as
    // the current one. At 250 both ordinary stops are behind and the end stop at 300 is next; at
    // 310 nothing lies ahead and no name is given.
    const Case cases[] = {
        {100.0, TramMotionState::DWELLING, "Arrêt : Commerce"},
        {101.6, TramMotionState::DWELLING, "Prochain arrêt : Bouffay"},
        {250.0, TramMotionState::RUNNING, "Prochain arrêt : Joneliere"},
        {300.0, TramMotionState::DWELLING, "Terminus : Joneliere"},
        {310.0, TramMotionState::RUNNING, "Terminus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        RidableStandIn bus({{10.0f, nullptr}});
        bus.ref = line.ref;
        bus.line = line.name;
        bus.bus = true;
        bus.guided = &line;
        bus.head = c.head;
        bus.state = c.state;
        EXPECT_EQ(RideDisplay::stop_text_of(bus), c.want);
    }
    // With no guided line there are no stops to search, and the text is the same as past the end
    // of a line.
    RidableStandIn lineless({{10.0f, nullptr}});
    EXPECT_EQ(RideDisplay::stop_text_of(lineless), "Terminus");
}

// The draw calls of the panel on a 640 × 360 screen: vertices recorded, 0 when it draws nothing.
size_t drawn_vertices(RidePanel& panel) {
    engine::ui::Canvas canvas;
    canvas.begin_frame();
    // The draw method is called directly here, so the visibility test has to be made by hand.
    if (panel.is_visible()) panel._draw(canvas, {640, 360});
    engine::render::CanvasDrawList list;
    canvas.build(list);
    return list.vertices.size();
}

TEST(RideDisplay, ThePanelShowsWhileThePlayerRidesAndHidesWithinAPeriodOfGettingOff) {
    // Declared before the tree so that it is destroyed after it: the bus in the tree keeps a
    // pointer to this line.
    const TramLine line = line_c4();
    engine::SceneTree tree;
    auto* player = tree.root()->emplace_child<PlayerStandIn>();
    auto* display = player->emplace_child<RideDisplay>();
    auto* bus = tree.root()->emplace_child<RidableStandIn>(std::vector<RidableStandIn::Section>{{10.0f, nullptr}});
    bus->ref = line.ref;
    bus->line = line.name;
    bus->bus = true;
    bus->guided = &line;
    bus->head = 100.0;
    tree.iteration(0.05);
    ASSERT_NE(display->panel(), nullptr);
    // The accessor gives a const panel, but drawing it needs a mutable one.
    auto* panel = const_cast<RidePanel*>(display->panel());
    EXPECT_FALSE(panel->is_visible()) << "riding nothing";
    EXPECT_EQ(drawn_vertices(*panel), 0u);

    player->ride = bus;
    for (int i = 0; i < 5; ++i) tree.iteration(0.05);  // one period
    EXPECT_EQ(display->line_text(), "C4 → Joneliere");
    EXPECT_EQ(display->stop_text(), "Arrêt : Commerce");
    EXPECT_TRUE(panel->is_visible());
    EXPECT_EQ(panel->line_text(), display->line_text());
    EXPECT_EQ(panel->stop_text(), display->stop_text());
    EXPECT_GT(drawn_vertices(*panel), 0u);
    const engine::ui::Rect r = panel->panel_rect({640, 360});
    EXPECT_FLOAT_EQ(r.y, RidePanel::TOP);
    EXPECT_NEAR(r.x + r.width * 0.5f, 320.0f, 0.5f) << "centred at the top";
    EXPECT_GT(r.width, 2.0f * RidePanel::MARGIN_X + 40.0f) << "as wide as its longer text";

    player->ride = nullptr;
    int ticks = 0;
    // The cap of 20 steps, one second, ends the loop if the panel never hides; the period check
    // below then reports it.
    while (panel->is_visible() && ticks < 20) {
        tree.iteration(0.05);
        ++ticks;
    }
    // The small margin absorbs rounding in the product of steps and step length.
    EXPECT_LE(ticks * 0.05, RideDisplay::PERIOD + 1e-9) << "hidden within a period";
    EXPECT_EQ(display->line_text(), "");
    EXPECT_EQ(display->stop_text(), "");
    EXPECT_EQ(drawn_vertices(*panel), 0u);
}

}  // namespace
}  // namespace game
