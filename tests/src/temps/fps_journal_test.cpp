/*
 * Checks the frame rate journal and the count of draw calls. The journal is fed either by hand
 * through frame() or by a scene tree that it sits in, and line() then turns its sums and the given
 * settings into one sentence. The draw call tests build the parts by hand for the wording, then
 * take them from a render server after draw(), which has to come before of_frame().
 */
#include "src/temps/fps_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "src/services/graphics_quality.h"
#include "src/temps/draw_call_breakdown.h"
#include "tests/render/test_scene.h"

namespace game {
namespace {

FpsJournal::Settings moyen() {
    FpsJournal::Settings s;
    s.preset = "moyen";
    s.render_text = "3D à 100 %";
    s.antialiasing = "FXAA";
    s.renderer = "forward_plus";
    return s;
}

TEST(FpsJournal, ThirtySecondsWithOneHitch) {
    FpsJournal journal;
    uint64_t ticks = 0;
    bool over = false;
    // 1799 frames make 29.98 s, just short of the thirty seconds at which frame() returns true.
    // The tick count rises each time, so each frame brings a physics sample of 2 ms.
    for (int i = 0; i < 1799 && !over; ++i) over = journal.frame(1.0 / 60.0, ++ticks, 2.0);
    EXPECT_FALSE(over);
    // One frame without a tick gives no physics sample.
    EXPECT_TRUE(journal.frame(0.080, ticks, 99.0));
    // 1800 frames in 29.983 + 0.080 = 30.063 s give 59.9 a second. The physics mean stays 2.0
    // because the 99 ms came with an unchanged tick count.
    EXPECT_EQ(journal.line(moyen()),
              "Fluidité (30 s) : 59.9 i/s, pire image 80 ms, 1 images lentes (> 50 ms), physique 2.0 ms par pas, "
              "qualité moyen, 3D à 100 %, anticrénelage FXAA, forward_plus, temps de jeu perdu 0.0 s (0 %)");
    FpsJournal::Settings performance = moyen();
    performance.performance = true;
    EXPECT_NE(journal.line(performance).find("qualité moyen + mode performance, 3D"), std::string::npos);
    journal.reset();
    EXPECT_EQ(journal.frames(), 0);
    EXPECT_EQ(journal.worst_ms(), 0.0);
}

// On "bas" a frame may run 3 ticks (50 ms of game time): the tree then cuts its delta to 50 ms.
// The journal in the tree still sees the wall-clock frames and the time the world lost.
TEST(FpsJournal, SlowFramesInATreeShowTheirRealRate) {
    engine::SceneTree tree(engine::SceneTreeSettings{60, 3});
    auto* journal = tree.root()->emplace_child<FpsJournal>();
    tree.set_time_scale(0.5);  // the game's own slow motion is not time lost
    // 200 frames of 70 ms make 14 s, so the run stays inside one thirty-second period and the sums
    // below cover all of it.
    for (int i = 0; i < 200; ++i) tree.iteration(0.070);
    EXPECT_NEAR(journal->frames() / journal->elapsed(), 1.0 / 0.070, 0.01);
    EXPECT_NEAR(journal->worst_ms(), 70.0, 1e-6);
    EXPECT_EQ(journal->slow_frames(), 200);
    // 20 ms of each 70 ms frame were dropped (the first frame's left-over tick time aside).
    EXPECT_NEAR(journal->dropped(), 200 * 0.020, 0.02);
    const std::string line = journal->line(moyen());
    EXPECT_NE(line.find("14.3 i/s, pire image 70 ms, 200 images lentes"), std::string::npos) << line;
    // 200 times 20 ms is 4.0 s, and 4.0 of 14.0 s is 28.6 %, shown as 29. Had the halved time
    // scale been counted as loss, the figure would be larger.
    EXPECT_NE(line.find("temps de jeu perdu 4.0 s (29 %)"), std::string::npos) << line;
}

TEST(FpsJournal, AFrameOfExactlyFiftyMillisecondsIsNotSlow) {
    FpsJournal journal;
    journal.frame(0.050, 0, 0.0);
    EXPECT_EQ(journal.slow_frames(), 0);
    // The limit is strict, so the count moves from 0 to 1 only with this frame, a tenth of a
    // millisecond longer.
    journal.frame(0.0501, 0, 0.0);
    EXPECT_EQ(journal.slow_frames(), 1);
}

TEST(FpsJournal, RenderScaleTextByPreset) {
    const auto text_of = [](std::string_view preset, bool integrated, bool automatic) {
        const RenderScale r = GraphicsQuality::render_scale(preset, false, 1.0, "", integrated, "forward_plus", false);
        return FpsJournal::render_scale_text(r.scale, r.upscaler, automatic);
    };
    EXPECT_EQ(text_of("ultra", false, false), "3D à 100 % (FSR 2)");
    EXPECT_EQ(text_of("moyen", false, false), "3D à 100 %");
    EXPECT_EQ(text_of("bas", true, false), "3D à 85 % (bilinéaire)");
    EXPECT_EQ(text_of("moyen", false, true), "3D à 100 %, résolution auto");
    EXPECT_EQ(FpsJournal::render_scale_text(QualityView{}), "3D ?");
}

TEST(FpsJournal, AntialiasingNames) {
    // "ultra" draws without antialiasing of its own: its mode is "", named "aucun".
    EXPECT_EQ(FpsJournal::antialiasing_name(GraphicsQuality::aa_mode("ultra", "", false)), "aucun");
    EXPECT_EQ(FpsJournal::antialiasing_name("pas_un_mode"), "?");
    const std::string_view fxaa = GraphicsQuality::aa_mode("bas", "", true);
    // An empty mode would give "aucun", the case already checked above, and the comparison below
    // would no longer test a real mode.
    ASSERT_FALSE(fxaa.empty());
    EXPECT_EQ(FpsJournal::antialiasing_name(fxaa), GraphicsQuality::aa_name(fxaa));
}

TEST(DrawCallBreakdown, TheInterfaceCeilingIsFortyDrawCalls) {
    using Parts = DrawCallBreakdown::Parts;
    // The ceiling is judged on "principale/2D" alone: 120 draws in the view pass without remark.
    // The engine's total moves into the brackets wherever it is listed, and counts as 0 when it is
    // absent.
    EXPECT_EQ(DrawCallBreakdown::text(Parts{{"principale/vue", 120}, {"principale/2D", 41}, {"total moteur", 300}}),
              "principale/vue 120, principale/2D 41/40 DÉPASSÉ (total moteur 300)");
    EXPECT_EQ(DrawCallBreakdown::text(Parts{{"principale/2D", 40}, {"total moteur", 40}}),
              "principale/2D 40/40 ok (total moteur 40)");
    EXPECT_EQ(DrawCallBreakdown::text(Parts{{"principale/vue", 3}}), "principale/vue 3 (total moteur 0)");
}

TEST(DrawCallBreakdown, OfTheLastFrameByViewAndPass) {
    using namespace engine::render;
    RenderServerSettings settings;
    settings.backend = BackendChoice::null;
    RenderServer server(settings);
    const MeshId box = server.mesh_create();
    server.mesh_add_surface(box, engine::render::testing::box_arrays(glm::vec3(0.5f)));
    const CameraId camera = server.camera_create();
    server.camera_set_transform(camera, engine::render::testing::looking_at({0, 0, 0}, {0, 0, -1}));
    const InstanceId instance = server.instance_create();
    server.instance_set_mesh(instance, box);
    server.instance_set_transform(instance, engine::render::testing::at({0, 0, -10}));
    const ViewportId mirror = server.viewport_create(32, 32);
    server.viewport_set_camera(mirror, camera);
    // Shares the camera that sees the box, so it would add a draw if it were active. Switched off,
    // it must leave no item in the text although it is among the named views.
    const ViewportId still = server.viewport_create(32, 32);
    server.viewport_set_camera(still, camera);
    server.viewport_set_active(still, false);
    // 41 interface draws over the main view, which looks elsewhere.
    CanvasDrawList list;
    list.vertices.resize(3);
    list.indices = {0, 1, 2};
    // The commands all draw the same three indices. Each still counts as a draw call, so 41 of
    // them pass the ceiling by one.
    list.commands.assign(41, CanvasCommand{0, 3, nullptr, {}});
    server.set_canvas(&list);
    server.draw();
    const std::vector<DrawCallBreakdown::View> views{{"Retro/Miroir", mirror}, {"Retro/Fixe", still}};
    const DrawCallBreakdown::Parts parts = DrawCallBreakdown::of_frame(server, views);
    EXPECT_EQ(DrawCallBreakdown::text(parts), "principale/2D 41/40 DÉPASSÉ, Retro/Miroir/vue 1 (total moteur 42)");

    // No interface at all: no "principale/2D" item.
    server.set_canvas(nullptr);
    server.draw();
    // The mirror still draws its box, but no view is named in this call. Its draw therefore shows
    // in the total alone, and the text before the brackets is empty.
    EXPECT_EQ(DrawCallBreakdown::text(DrawCallBreakdown::of_frame(server)), " (total moteur 1)");
}

}  // namespace
}  // namespace game
