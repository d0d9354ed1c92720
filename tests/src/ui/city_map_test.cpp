/*
 * Drives the city map as a player and its callers would: opening, zooming, pushing the cursor,
 * selecting, framing, pausing and closing, with the results read back through its accessors. Each
 * test gets a map from the fixture's start() and opens it before use, mostly at MIDDLE on a 1920 ×
 * 1080 screen, where one pixel is 2.6 m. Time passes only through frame(), which the pause,
 * pointer and redraw tests rely on. Two tests look at the vertices of the draw list instead of an
 * image.
 */
#include "src/ui/city_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/ui/city_map_view.h"
#include "tests/src/ui/city_map_fixture.h"

namespace game {
namespace {

using engine::input::MouseMode;
using Json = engine::io::Json;
using Records = std::vector<Json>;

// Hides game::CityMap inside this namespace, which is why the tests write the map's type with its
// namespace.
class CityMap : public CityMapFixture {};

TEST_F(CityMap, ItOpensAtTheScreensScaleAndZoomsWithinItsRange) {
    struct Case {
        int width, height;
        double opening, closest, farthest;
    };
    // Twice the screen height halves every scale in metres a pixel, so both screens show the same
    // stretch of ground: 1080 × 2.6 = 2160 × 1.3 = 2808 m from top to bottom.
    for (const Case& c : {Case{1920, 1080, 2.6, 0.5, 9.0}, Case{3840, 2160, 1.3, 0.25, 4.5}}) {
        game::CityMap& map = start(c.width, c.height);
        int opened = 0;
        map.opened.connect([&] { ++opened; });
        EXPECT_TRUE(map.bounds().is_empty()) << "nothing read before the first opening";
        map.open({-5000, 900}, {.title = "Plan", .hints = {"Glisser : déplacer", "Retour : fermer"}});
        EXPECT_TRUE(map.is_open());
        EXPECT_NEAR(map.m_per_px(), c.opening, 1e-12);
        EXPECT_EQ(map.cursor(), glm::dvec2(c.width, c.height) * 0.5);
        EXPECT_EQ(map.hint_line(), "Glisser : déplacer   ·   Retour : fermer");
        // The map covers 2048 texels at 256 a tile from the origin; the centre is held on it.
        EXPECT_NEAR(map.bounds().max.x, 2048 / 256.0 * 415.37398215778546, 1e-6);
        // The bounds run from 0 to 8 tiles × 415.37 m, about 3323 m. The asked x of −5000 is
        // therefore held at 0, while 900 lies within and is kept.
        EXPECT_EQ(map.center_world(), glm::dvec2(0, 900));
        for (int i = 0; i < 30; ++i) map.zoom(game::CityMap::ZOOM_IN, map.screen() * 0.5);
        EXPECT_NEAR(map.m_per_px(), c.closest, 1e-12);
        for (int i = 0; i < 30; ++i) map.zoom(game::CityMap::ZOOM_OUT, map.screen() * 0.5);
        EXPECT_NEAR(map.m_per_px(), c.farthest, 1e-12);
        // Opening the open map resets its view without a second "opened".
        map.move_cursor({50, 0});
        map.open(MIDDLE);
        // Before this second opening the scale stood at its farthest and the cursor 50 px off the
        // middle, so each reset has something to undo.
        EXPECT_NEAR(map.m_per_px(), c.opening, 1e-12);
        EXPECT_EQ(map.cursor(), glm::dvec2(c.width, c.height) * 0.5);
        EXPECT_EQ(map.center_world(), MIDDLE);
        EXPECT_EQ(opened, 1);
        // The handler holds a reference to this pass's counter, so the tree is dropped while the
        // counter still exists and the next start() begins afresh.
        tree_.reset();
    }
}

// The cursor moves freely up to 88 % of the width, 1689.6 px. From 960 it stands at 1680 after 45
// pushes of 16 px, and the 46th, to 1696, would cross the margin and pans the map instead. Once
// the centre reaches the east bound, the pushes move the cursor again, up to the screen's edge.
TEST_F(CityMap, PushingTheCursorRightPansEastUntilTheBoundsThenMovesItToTheEdge) {
    game::CityMap& map = start();
    map.open(MIDDLE);
    const double east = map.bounds().max.x;
    const double margin = 0.88 * 1920;
    double last_x = map.center_world().x;
    bool panned_at_margin = false;
    // The limit of 400 only stops an endless loop. A push is worth 16 × 2.6 = 41.6 m, so even the
    // map's whole 3323 m takes about 80, besides the 46 up to the margin and the 15 from there to
    // the edge.
    for (int i = 0; i < 400 && map.cursor().x < 1920; ++i) {
        map.move_cursor({16, 0});
        // The push that reaches the bound is left out: the pan may use up only part of it, and the
        // rest may carry the cursor past the margin.
        if (map.center_world().x > last_x && map.center_world().x < east) {
            EXPECT_NEAR(map.cursor().x, margin, 1e-6) << "the cursor waits at the margin while the map pans";
            panned_at_margin = true;
        }
        last_x = map.center_world().x;
    }
    // Without this flag the test would pass even if the map never panned, since the check in the
    // loop would not run.
    EXPECT_TRUE(panned_at_margin);
    EXPECT_DOUBLE_EQ(map.center_world().x, east);
    EXPECT_DOUBLE_EQ(map.cursor().x, 1920);
    EXPECT_DOUBLE_EQ(map.center_world().y, MIDDLE.y) << "no pan across";
    // Back left, the cursor first crosses the free area again before the map moves.
    map.move_cursor({-16, 0});
    EXPECT_DOUBLE_EQ(map.cursor().x, 1904);
    EXPECT_DOUBLE_EQ(map.center_world().x, east);
}

TEST_F(CityMap, SelectingAPlaceBringsItIntoViewRightOfTheList) {
    game::CityMap& map = start();
    map.open(MIDDLE);
    map.set_places(places(30));
    map.select_place(4);  // 1000 m west: off the view at 2.6 m/px
    const glm::dvec2 at = map.to_screen(map.places()[4].xz);
    // The list takes the left 380 px and the margins 12 % of the width on either side, so the area
    // runs from 610.4 to 1689.6 and its middle is 1150. The place began 1000 / 2.6 = 385 px left
    // of 960, at 575, outside that area.
    EXPECT_NEAR(at.x, (380 + 0.12 * 1920 + 0.88 * 1920) / 2, 1e-3);
    EXPECT_NEAR(at.y, 540, 1e-3);
    EXPECT_EQ(map.cursor(), at);
    // One already in the view stays where it is.
    const glm::dvec2 centre = map.center_world();
    map.select_place(5);
    EXPECT_EQ(map.center_world(), centre);
    EXPECT_EQ(map.selected_place(), 5);
    // The west edge of the map holds the centre: the first place shows off the area's middle.
    map.open(MIDDLE);
    map.select_place(0);
    EXPECT_EQ(map.center_world().x, 0.0);
    // With the centre held at 0, the place is drawn left of 1150; the cursor must go to where it
    // really is, not to the area's middle.
    EXPECT_EQ(map.cursor(), map.to_screen(map.places()[0].xz));
    // Out of range counts round the list; an empty list selects nothing.
    map.select_place(-1);
    EXPECT_EQ(map.selected_place(), 29);
    // Twelve rows are shown, so the last of 30 needs the window to start at 30 − 12 = 18.
    EXPECT_EQ(map.first_row(), 18);
    // Counting round a list of no entries has no answer, so the selection must become −1 whatever
    // index is asked for.
    map.set_places(Records{});
    map.select_place(3);
    EXPECT_EQ(map.selected_place(), -1);
}

TEST_F(CityMap, FramingFitsARectangleRightOfTheListAndKeepsTheCursorsPoint) {
    game::CityMap& map = start();
    map.open(MIDDLE);
    // Moves the cursor off the centre, so that keeping its point on the ground differs from
    // keeping the centre.
    map.move_cursor({100, 50});
    const glm::dvec2 cursor_at = map.cursor_world();
    const engine::geom::Rect2 rect{{1000, 1500}, {3000, 2100}};
    map.frame(rect);
    // The wider need decides: 2000 m over 1460 px is 1.37 m/px, against 0.79 for 600 m over 756
    // px. With 15 % of room around it the scale is about 1.575, and the rectangle covers some 1270
    // px, from 515 to 1785.
    EXPECT_NEAR(map.m_per_px(), std::max(2000.0 / 1460.0, 600.0 / 756.0) * 1.15, 1e-9);
    const glm::dvec2 lo = map.to_screen(rect.min), hi = map.to_screen(rect.max);
    EXPECT_GT(lo.x, 380 + 24);
    EXPECT_LT(hi.x, 1920);
    EXPECT_GT(lo.y, 0);
    EXPECT_LT(hi.y, 1080);
    EXPECT_NEAR((lo.x + hi.x) / 2, 960 + 190, 1e-6) << "centred in the area right of the list";
    EXPECT_LT(glm::length(map.cursor_world() - cursor_at), 1e-9);
    // A tiny rectangle stops at the closest zoom.
    map.frame({{2000, 2000}, {2001, 2001}});
    // One metre over 756 px with its room would ask for about 0.0015 m/px, far below the limit of
    // 0.5.
    EXPECT_DOUBLE_EQ(map.m_per_px(), 0.5);
}

TEST_F(CityMap, RecordsAreKeptWholeAndThoseWithoutAPointAreLeftOutWithAWarning) {
    game::CityMap& map = start();
    map.open(MIDDLE);
    std::vector<engine::io::Json> list = places(3);
    // Three ways to have no usable point: no "xz" at all, a bare number instead of an object, and
    // an "xz" whose second value is text. This one goes between good records, to show that the
    // rest close ranks in order.
    list.insert(list.begin() + 1, engine::io::Json{{"label", "sans point"}});
    list.push_back(engine::io::Json(5));
    list.push_back(engine::io::Json{{"xz", {1, "a"}}});
    list[0]["m"] = 1000;
    map.set_places(list);
    ASSERT_EQ(map.places().size(), 3u);
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.starts_with("CityMap : entrée ignorée ("); }),
              3);
    EXPECT_EQ(map.places()[0].record.at("id"), "lieu_0");
    EXPECT_EQ(map.places()[0].distance, "1,0 km");
    EXPECT_EQ(map.places()[1].row_text, "↺ Lieu 1");
    EXPECT_EQ(map.places()[2].distance, "300 m");
    map.set_markers(Records{Json{{"xz", {10, 10}}}, Json{{"xz", {20, 10}}, {"kind", "car"}}});
    // A marker that names no kind counts as a destination.
    EXPECT_EQ(map.markers()[0].kind, "destination");
    EXPECT_EQ(map.markers()[1].kind, "car");
}

TEST_F(CityMap, ClosingEmptiesItsRecordsButThePointsOfInterestAndGivesThePointerBack) {
    game::CityMap& map = start();
    engine::input::Input::set_mouse_mode(MouseMode::captured);
    int closed = 0;
    map.closed.connect([&] { ++closed; });
    map.open(MIDDLE, {.title = "Taxi", .hints = {}});
    EXPECT_EQ(engine::input::Input::mouse_mode(), MouseMode::visible);
    map.set_places(places(4));
    map.set_pois(Records{Json{{"xz", {MIDDLE.x, MIDDLE.y}}, {"type", "hopital"}, {"label", "CHU"}}});
    const std::vector<glm::dvec2> route{{0, 0}, {10, 10}};
    map.set_route(route);
    map.set_markers(Records{Json{{"xz", {10, 10}}}});
    const std::vector<std::string> info{"Course", "1,2 km"};
    map.set_info(info, "Commander · 9 €");
    // The route, markers, info, confirm text and selection are all set beforehand, so the checks
    // after closing cannot pass on values that were empty from the start.
    map.select_place(1);
    // Something hid the pointer while the map is open: shown again at the next frame.
    engine::input::Input::set_mouse_mode(MouseMode::hidden);
    frame();
    EXPECT_EQ(engine::input::Input::mouse_mode(), MouseMode::visible);
    map.close();
    map.close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(map.is_visible());
    // The mode from before the opening comes back, captured, and not the hidden one set in
    // between.
    EXPECT_EQ(engine::input::Input::mouse_mode(), MouseMode::captured);
    EXPECT_TRUE(map.places().empty());
    EXPECT_TRUE(map.route().empty());
    EXPECT_TRUE(map.markers().empty());
    EXPECT_TRUE(map.info().empty());
    EXPECT_FALSE(map.can_confirm());
    EXPECT_EQ(map.selected_place(), -1);
    EXPECT_EQ(map.pois().size(), 1u);
    EXPECT_EQ(map.title(), "Taxi");
}

TEST_F(CityMap, WhilePausedItIsHiddenAndDeafAndClosingLeavesThePointerAsItIs) {
    game::CityMap& map = start();
    engine::input::Input::set_mouse_mode(MouseMode::captured);
    int chosen = 0;
    map.point_chosen.connect([&](glm::dvec2, const engine::io::Json&) { ++chosen; });
    map.open(MIDDLE);
    frame();
    EXPECT_TRUE(map.is_visible());
    tree_->set_pause(true);
    // The frame after set_pause() is needed: the map's visibility is checked once a frame has run.
    frame();
    EXPECT_FALSE(map.is_visible());
    EXPECT_FALSE(send(key(engine::input::SCANCODE_ENTER)));
    EXPECT_FALSE(send(key(engine::input::SCANCODE_RIGHT)));
    EXPECT_EQ(chosen, 0);
    // The right arrow sent during the pause has not moved the cursor from the middle.
    EXPECT_EQ(map.cursor(), glm::dvec2(960, 540));
    tree_->set_pause(false);
    frame();
    EXPECT_TRUE(map.is_visible()) << "shown again, as it was";
    EXPECT_TRUE(send(key(engine::input::SCANCODE_ENTER)));
    EXPECT_EQ(chosen, 1);
    // The pause menu owns the pointer: closing under it leaves it be.
    tree_->set_pause(true);
    map.close();
    // Closing unpaused would restore the captured mode, as in the test before; under a pause the
    // mode stays visible.
    EXPECT_EQ(engine::input::Input::mouse_mode(), MouseMode::visible);
}

TEST_F(CityMap, ItRedrawsOnEveryChangeAndEvery200MsWhileOpen) {
    game::CityMap& map = start();
    frame();
    map.set_route(std::vector<glm::dvec2>{{0, 0}, {1, 1}});
    EXPECT_EQ(map.refreshes(), 0) << "nothing while closed";
    map.open(MIDDLE);
    const long opened = map.refreshes();
    EXPECT_GE(opened, 1);
    // Three frames of 50 ms make 150 ms, short of the period; the fourth reaches 200 ms and brings
    // one redraw.
    for (int i = 0; i < 3; ++i) frame(0.05);
    EXPECT_EQ(map.refreshes(), opened);
    frame(0.05);
    EXPECT_EQ(map.refreshes(), opened + 1);
    map.move_cursor({0, 10});
    EXPECT_EQ(map.refreshes(), opened + 2);
    // What the shader is sent: the centre's texel and the size of a pixel in texels.
    const double texels_per_m = 256 / 415.37398215778546;
    // The cursor's 10 px down stayed within the margins, so the centre is still MIDDLE. One metre
    // is about 0.616 texels, which makes a pixel of 2.6 m about 1.602 texels.
    EXPECT_NEAR(map.snapshot().center_texel.x, MIDDLE.x * texels_per_m, 1e-2);
    EXPECT_NEAR(map.snapshot().texels_per_pixel, 2.6 * texels_per_m, 1e-5);
    EXPECT_EQ(map.snapshot().view_size, glm::vec2(1920, 1080));
    map.close();
    // Half a second, more than two periods, without a redraw once closed.
    for (int i = 0; i < 10; ++i) frame(0.05);
    EXPECT_EQ(map.refreshes(), opened + 2);
}

TEST_F(CityMap, APointOfInterestIsHoveredWithinReachAndDrawnOnlyCloseEnough) {
    game::CityMap& map = start();
    map.open(MIDDLE);
    // 40 px left of the cursor at 2.6 m/px.
    const glm::dvec2 poi = MIDDLE - glm::dvec2(104, 0);
    map.set_pois(Records{Json{{"xz", {poi.x, poi.y}}, {"type", "ecole"}, {"label", "École Aristide Briand"}}});
    map.move_cursor({-20, 0});
    EXPECT_EQ(map.hovered(), -1) << "20 px away";
    map.move_cursor({-3, 0});
    EXPECT_EQ(map.hovered(), -1) << "17 px away: beyond its reach";
    map.move_cursor({-2, 0});
    EXPECT_EQ(map.hovered(), 0);
    // The disc under the point of interest: drawn at 5 m a pixel, not at 6.
    const auto discs_at = [&](glm::vec2 p) {
        const engine::render::CanvasDrawList list = draw();
        return std::count_if(list.vertices.begin(), list.vertices.end(),
                             [&](const auto& v) { return glm::length(glm::vec2(v.x, v.y) - p) < 6.5f; });
    };
    map.move_cursor({300, 300});  // the cursor and the hover label out of the way
    // The factor is the wanted scale over the present one, so the zoom lands on exactly 5 m/px.
    // Anchoring it at the point of interest keeps that point on the same pixel for the count.
    map.zoom(5.0 / map.m_per_px(), map.to_screen(poi));
    EXPECT_GT(discs_at(glm::vec2(map.to_screen(poi))), 8);
    map.zoom(6.0 / map.m_per_px(), map.to_screen(poi));
    EXPECT_EQ(discs_at(glm::vec2(map.to_screen(poi))), 0);
}

TEST_F(CityMap, APickupIsAWhiteDiscAndADestinationAFlagWithItsLabelOnAPanel) {
    game::CityMap& map = start();
    map.open(MIDDLE);
    const glm::dvec2 pickup = MIDDLE + glm::dvec2(-500, 300), flag = MIDDLE + glm::dvec2(600, -200);
    map.set_markers(Records{Json{{"xz", {pickup.x, pickup.y}}, {"kind", "pickup"}},
                            Json{{"xz", {flag.x, flag.y}}, {"label", "Gare"}}});
    const engine::render::CanvasDrawList list = draw();
    // Counts the vertices of exactly this packed colour in a rectangle, edges included. The two
    // markers lie over 400 px apart, so the windows around one never take in the other.
    const auto count = [&](const engine::ui::Color& colour, glm::vec2 lo, glm::vec2 hi) {
        return std::count_if(list.vertices.begin(), list.vertices.end(), [&](const auto& v) {
            return v.rgba == colour.rgba() && v.x >= lo.x && v.y >= lo.y && v.x <= hi.x && v.y <= hi.y;
        });
    };
    const glm::vec2 a(map.to_screen(pickup)), b(map.to_screen(flag));
    EXPECT_GT(count({1, 1, 1, 1}, a - 7.0f, a + 7.0f), 8) << "the white disc";
    EXPECT_EQ(count(CityMapView::ROUTE_COLOR, a - 40.0f, a + 40.0f), 0);
    // Three vertices are the least a triangle needs, and the four below are the corners of a
    // panel.
    EXPECT_GE(count(CityMapView::ROUTE_COLOR, b + glm::vec2(-1, -31), b + glm::vec2(20, -16)), 3) << "the pennant";
    EXPECT_GE(count(CityMapView::PANEL, b + glm::vec2(-60, 8), b + glm::vec2(60, 40)), 4) << "the label's panel";
    EXPECT_EQ(count(CityMapView::PANEL, a + glm::vec2(-60, 8), a + glm::vec2(60, 40)), 0) << "no label, no panel";
}

TEST_F(CityMap, DistancesReadInMetresThenKilometresWithAComma) {
    struct Case {
        double m;
        const char* text;
    };
    // Metres are cut, not rounded, so 42.7 reads 42; from 1000 on, one decimal of a kilometre is
    // shown, and a negative distance reads as zero.
    for (const Case& c : {Case{0, "0 m"}, Case{42.7, "42 m"}, Case{999, "999 m"}, Case{1000, "1,0 km"},
                          Case{12345, "12,3 km"}, Case{-5, "0 m"}}) {
        EXPECT_EQ(CityMapView::format_distance(c.m), c.text) << c.m;
    }
}

}  // namespace
}  // namespace game
