/*
 * Runs a CabFade in a small scene tree beside a bare service node, emits fade requests on that
 * node and checks both the fade's own alpha and the opacity it draws. The link is made at the end
 * of the fade's first frame and not tried again, so the service must be in the tree by then. Time
 * moves only by the step given to each iteration.
 */
#include "src/ui/cab_fade.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "src/ui/contracts/cab_fade_requests.h"

namespace game {
namespace {

// Joining the group in the constructor makes the node a member before the first frame ends.
class CabService : public engine::Node, public CabFadeRequests {
public:
    CabService() : Node("CabService") { add_to_group(GROUP); }
};

// The black's opacity on screen, 0 when nothing is drawn.
float drawn_alpha(CabFade& fade) {
    engine::ui::Canvas canvas;
    canvas.begin_frame();
    fade._draw(canvas, {320, 200});
    engine::render::CanvasDrawList list;
    canvas.build(list);
    // Opacity is the low byte of the packed colour.
    return list.vertices.empty() ? 0.0f : static_cast<float>(list.vertices.front().rgba & 0xff) / 255.0f;
}

TEST(CabFadeTest, TheCabServiceFadesTheScreenToBlackAndBack) {
    engine::SceneTree tree;
    auto* cab = tree.root()->emplace_child<CabService>();
    auto* fade = tree.root()->emplace_child<CabFade>(false);
    EXPECT_FALSE(fade->linked()) << "linked at the end of the frame";
    tree.iteration(0.1);
    EXPECT_TRUE(fade->linked());
    EXPECT_FALSE(fade->has_rect());
    EXPECT_EQ(drawn_alpha(*fade), 0.0f);

    cab->fade_requested.emit(1.0, 0.0);
    EXPECT_EQ(drawn_alpha(*fade), 1.0f) << "black at once";
    cab->fade_requested.emit(0.0, 0.4);
    // The fade lasts 0.4 s, so each 0.1 s step takes off a quarter: 1.0, 0.75, 0.5.
    tree.iteration(0.1);
    EXPECT_NEAR(fade->alpha(), 0.75, 1e-9);
    tree.iteration(0.1);
    EXPECT_NEAR(drawn_alpha(*fade), 0.5f, 1.0f / 255.0f);
    // Runs to 0.5 s, past the end, where alpha must stop at exactly 0.
    for (int i = 0; i < 3; ++i) tree.iteration(0.1);
    EXPECT_EQ(fade->alpha(), 0.0);
    EXPECT_EQ(drawn_alpha(*fade), 0.0f);
}

TEST(CabFadeTest, HeadlessOrWithoutACabNothingIsMade) {
    engine::SceneTree tree;
    auto* alone = tree.root()->emplace_child<CabFade>(false);
    tree.iteration(0.1);
    EXPECT_FALSE(alone->linked());
    auto* cab = tree.root()->emplace_child<CabService>();
    tree.iteration(0.1);
    EXPECT_FALSE(alone->linked()) << "no later retry";

    auto* headless = tree.root()->emplace_child<CabFade>(true);
    tree.iteration(0.1);
    EXPECT_TRUE(headless->linked());
    cab->fade_requested.emit(1.0, 0.0);
    // A headless fade links but makes no rectangle, even when asked for black.
    EXPECT_FALSE(headless->has_rect());
    EXPECT_EQ(drawn_alpha(*headless), 0.0f);
}

}  // namespace
}  // namespace game
