/*
 * Checks the water view in two ways: its static rules are called with plain numbers, and a real
 * view node is put in a scene tree. The static part goes from the test for being under the surface
 * to the placement of the water line, the visibility of the beds, the fog and the shore rectangle.
 * The node tests then switch the underwater state by hand and read the result from a clock that
 * records its fog. No frame is run, so what they check must happen when the node is added or
 * inside the call itself.
 */
#include "src/systems/water_view.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/os/user_args.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/water_map.h"
#include "src/systems/water_surface.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

// Stands for the level where there is no water body; a comparison with NaN is false, so it can
// count as neither above nor below the camera.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(WaterViewLine, StraddlingUnderAndAboveTheSurface) {
    struct Case {
        const char* what;
        double height;  // m, the camera; the level is 3 m
        bool under;
        bool shown;
        double murk;
    };
    // Being under starts somewhere between 0.01 and 0.03 m below the level, not at the level
    // itself. The murk follows that flag rather than the height: 0.88 while not under, even at
    // 2.99 m, and 0.35 once under.
    for (const Case& c : std::vector<Case>{{"0.01 m below", 2.99, false, true, 0.88},
                                           {"0.03 m below", 2.97, true, true, 0.35},
                                           {"5 m below", -2.0, true, true, 0.35},
                                           {"0.1 m above", 3.1, false, true, 0.88},
                                           {"1 m above", 4.0, false, false, 0.0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WaterView::is_under(c.height, 3.0), c.under);
        WaterLineInput in;
        in.has_body = true;
        in.underwater = c.under;
        in.camera_height = c.height;
        in.level = 3.0;
        const WaterLinePlacement p = WaterView::place_line(in);
        EXPECT_EQ(p.shown, c.shown);
        // A hidden line has no promised placement, so the murk of the last row is never compared.
        if (!c.shown) continue;
        EXPECT_DOUBLE_EQ(p.murk, c.murk);
        EXPECT_DOUBLE_EQ(p.level, 3.0);
        EXPECT_DOUBLE_EQ(p.distance, 0.075);
        // Half the height seen at 0.075 m with a 75° vertical field of view, about 0.0576 m. The
        // quad is 2.4 times that, about 0.138 m, so it overshoots the full view height by a fifth;
        // the width is that times the 1.78 aspect.
        const double h = std::tan(37.5 * M_PI / 180.0) * 0.075;
        EXPECT_NEAR(p.size.x, 2.4 * h * 1.78, 1e-12);
        EXPECT_NEAR(p.size.y, 2.4 * h, 1e-12);
    }
    WaterLineInput none;
    none.camera_height = 3.0;
    none.level = NaN;
    EXPECT_FALSE(WaterView::place_line(none).shown);
    none.warming = true;  // the warm-up draws it far below the camera
    const WaterLinePlacement warm = WaterView::place_line(none);
    EXPECT_TRUE(warm.shown);
    // With no level to use, the height comes from the camera: 3 - 100 = -97.
    EXPECT_DOUBLE_EQ(warm.level, -97.0);
    EXPECT_FALSE(WaterView::is_under(-50.0, NaN));
}

TEST(WaterViewBeds, HiddenHighAboveOrWithoutWater) {
    struct Case {
        const char* what;
        bool under;
        double height, level;
        bool warming, legacy, visible;
    };
    // The limit is strict: exactly 2 m above already hides the beds. The under flag, warming and
    // the previous look each override the height, as the 9 m, 30 m and 80 m rows show.
    for (const Case& c : std::vector<Case>{{"1 m above", false, 4.0, 3.0, false, false, true},
                                           {"2 m above", false, 5.0, 3.0, false, false, false},
                                           {"no body", false, 3.5, NaN, false, false, false},
                                           {"no body while warming", false, 30.0, NaN, true, false, true},
                                           {"under water", true, 9.0, 3.0, false, false, true},
                                           {"previous look", false, 80.0, 3.0, false, true, true}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WaterView::bed_visible(c.under, c.height, c.level, c.warming, c.legacy), c.visible);
    }
}

TEST(WaterViewFog, DepthAndTintByKindAndNight) {
    WaterBody loire;
    loire.kind = "river";
    loire.level = WaterMap::LOIRE_LEVEL;
    WaterBody erdre = loire;
    erdre.level = 4.5;
    WaterBody canal = loire;
    canal.kind = "canal";
    EXPECT_EQ(WaterView::kind_of(&loire), WaterKind::LOIRE);
    // The kind "river" is not enough: a river at 4.5 m, away from LOIRE_LEVEL, falls in the other
    // group.
    EXPECT_EQ(WaterView::kind_of(&erdre), WaterKind::AUTRE);
    EXPECT_EQ(WaterView::kind_of(&canal), WaterKind::AUTRE);
    EXPECT_EQ(WaterView::kind_of(nullptr), WaterKind::AUTRE);

    const engine::render::FogSettings day = WaterView::underwater_fog(WaterKind::LOIRE, 0.0);
    EXPECT_TRUE(day.enabled);
    EXPECT_EQ(day.begin, 0.0f);
    EXPECT_EQ(day.end, 5.0f);
    EXPECT_FLOAT_EQ(day.curve, 0.6f);
    EXPECT_EQ(day.light_color, glm::vec3(0.24f, 0.2f, 0.12f));
    EXPECT_EQ(WaterView::underwater_fog(WaterKind::AUTRE, 0.0).end, 9.0f);
    const glm::vec3 night = WaterView::underwater_fog(WaterKind::AUTRE, 1.0).light_color;
    EXPECT_NEAR(night.g, 0.15f * 0.12f, 1e-6);
    EXPECT_EQ(WaterView::underwater_fog(WaterKind::AUTRE, 4.0).light_color, night);  // clamped
    // The tint fades linearly with night by 1 - 0.88 × night: 0.12 at full night, 0.56 halfway.
    EXPECT_NEAR(WaterView::underwater_fog(WaterKind::LOIRE, 0.5).light_color.r, 0.24f * 0.56f, 1e-6);
}

TEST(WaterViewShore, RectFromMetadataAndReference) {
    const glm::dvec2 ref(32000.25, 23000.5);
    const double t = engine::map::TILE_SIZE;
    // The origin is in metres, while the reference is in tiles and must be scaled by the tile size
    // before subtracting. The last two components are inverse extents: 200 cells of 2 m give
    // 1/400, 100 cells give 1/200.
    const engine::io::Json meta = {{"origin_m", {ref.x * t + 100.0, ref.y * t - 50.0}}, {"size", {200, 100}}, {"cell_m", 2.0}};
    const glm::vec4 r = WaterView::shore_rect(&meta, ref);
    EXPECT_NEAR(r.x, 100.0f, 0.01f);
    EXPECT_NEAR(r.y, -50.0f, 0.01f);
    EXPECT_FLOAT_EQ(r.z, 1.0f / 400.0f);
    EXPECT_FLOAT_EQ(r.w, 1.0f / 200.0f);
    EXPECT_EQ(WaterView::shore_rect(nullptr, ref), glm::vec4(0.0f));
}

// A day and night cycle that only records the fog it is given.
class FogClock : public test_support::StillClock {
public:
    FogClock() : StillClock("clear") {}
    // Null takes the fog away. The settings are copied, so the test can read them after the
    // caller's object is gone.
    bool set_underwater_fog(const engine::render::FogSettings* fog) override {
        ++calls;
        fog_ = fog ? std::optional(*fog) : std::nullopt;
        return true;
    }
    int calls = 0;
    std::optional<engine::render::FogSettings> fog_;
};

class WaterViewNodeTest : public DataFolderTest {};

TEST_F(WaterViewNodeTest, UnderwaterFogGoesInAndComesBack) {
    engine::SceneTree tree;
    auto* clock = tree.root()->emplace_child<FogClock>();
    auto* view = tree.root()->emplace_child<WaterView>();
    EXPECT_EQ(WaterView::instance(tree), view);
    EXPECT_NE(view->find_child("LigneEau"), nullptr);
    WaterBody loire;
    loire.kind = "river";
    loire.level = WaterMap::LOIRE_LEVEL;
    view->set_underwater(true, &loire);
    EXPECT_TRUE(view->underwater());
    ASSERT_TRUE(clock->fog_.has_value());
    EXPECT_EQ(clock->fog_->end, 5.0f);
    view->set_underwater(false, nullptr);
    EXPECT_FALSE(clock->fog_.has_value());
    // One call per change: one to set the fog, one to remove it.
    EXPECT_EQ(clock->calls, 2);
}

TEST_F(WaterViewNodeTest, PreviousLookLeavesTheViewIdle) {
    // Must come before the view is created, since its lack of children is checked without running
    // a frame.
    use_args({"--eau-avant"});
    engine::SceneTree tree;
    auto* view = tree.root()->emplace_child<WaterView>();
    EXPECT_EQ(WaterView::instance(tree), view);
    EXPECT_EQ(view->child_count(), 0u);  // no water line
    EXPECT_FALSE(view->water_line_visible());
    EXPECT_TRUE(WaterSurface::legacy());  // the shared material carries the previous look
    WaterSurface::clear();
}

}  // namespace
}  // namespace game
