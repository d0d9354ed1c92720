#include "src/ui/city_map_math.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace game {
namespace {

constexpr glm::dvec2 HD{1920, 1080};

TEST(CityMapMath, ScreenAndWorldPointsRoundTripAndAZoomKeepsItsAnchor) {
    const glm::dvec2 centre(-350, 1200);
    // North up: a point 26 m east and 13 m north lies 10 px right of and 5 px above the centre.
    EXPECT_EQ(CityMapMath::world_to_screen(centre + glm::dvec2(26, -13), centre, 2.6, HD), glm::dvec2(970, 535));
    struct Case {
        glm::dvec2 anchor;
        double from, to;
    };
    for (const Case& c : {Case{{960, 540}, 2.6, 2.08}, Case{{100, 900}, 2.6, 3.25}, Case{{1919, 0}, 9.0, 0.5}}) {
        const glm::dvec2 held = CityMapMath::screen_to_world(c.anchor, centre, c.from, HD);
        EXPECT_LT(glm::length(CityMapMath::world_to_screen(held, centre, c.from, HD) - c.anchor), 1e-9);
        const glm::dvec2 moved = CityMapMath::zoom_about(centre, c.from, c.to, c.anchor, HD);
        EXPECT_LT(glm::length(CityMapMath::screen_to_world(c.anchor, moved, c.to, HD) - held), 1e-9)
            << c.anchor.x << " " << c.to;
    }
    // About the screen's centre the centre stays.
    EXPECT_LT(glm::length(CityMapMath::zoom_about(centre, 2.6, 1.0, HD * 0.5, HD) - centre), 1e-12);
}

TEST(CityMapMath, TheCentreIsHeldInARectangleWithAnArea) {
    const engine::geom::Rect2 box{{-100, -50}, {300, 250}};
    EXPECT_EQ(CityMapMath::clamp_center({0, 0}, box), glm::dvec2(0, 0));
    EXPECT_EQ(CityMapMath::clamp_center({900, -400}, box), glm::dvec2(300, -50));
    EXPECT_EQ(CityMapMath::clamp_center({-900, 400}, box), glm::dvec2(-100, 250));
    // Empty, a line and a point leave it where it is.
    for (const engine::geom::Rect2& flat : {engine::geom::Rect2{}, engine::geom::Rect2{{0, 0}, {500, 0}},
                                            engine::geom::Rect2{{7, 7}, {7, 7}}}) {
        EXPECT_EQ(CityMapMath::clamp_center({900, -400}, flat), glm::dvec2(900, -400));
    }
}

TEST(CityMapMath, TheScaleFollowsTheSmallerSide) {
    EXPECT_DOUBLE_EQ(CityMapMath::ui_scale(HD), 1.0);
    EXPECT_DOUBLE_EQ(CityMapMath::ui_scale({3840, 2160}), 2.0);
    EXPECT_DOUBLE_EQ(CityMapMath::ui_scale({1080, 2400}), 1.0);  // a phone held upright
    EXPECT_DOUBLE_EQ(CityMapMath::ui_scale({1280, 720}), 720.0 / 1080.0);
}

TEST(CityMapMath, TheListScrollsTheLeastThatShowsTheSelectedRow) {
    struct Case {
        int selected, count, first, want;
    };
    for (const Case& c : {
             Case{28, 30, 0, 17},   // the second to last: rows 17 to 28
             Case{29, 30, 0, 18},   // the last: the list's end
             Case{5, 30, 3, 3},     // already shown: no scrolling
             Case{20, 30, 3, 9},    // below the window: it ends on the row
             Case{2, 30, 10, 2},    // above the window: it starts on the row
             Case{-1, 30, 25, 18},  // no selection: within the list
             Case{-1, 30, -4, 0},
             Case{11, 12, 7, 0},    // all rows fit
             Case{3, 0, 5, 0},
         }) {
        EXPECT_EQ(CityMapMath::list_window(c.selected, c.count, c.first), c.want)
            << c.selected << " of " << c.count << " from " << c.first;
    }
    EXPECT_EQ(CityMapMath::list_window(9, 30, 0, 5), 5) << "a window of 5 rows";
}

}  // namespace
}  // namespace game
