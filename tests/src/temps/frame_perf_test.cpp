/*
 * Checks the per-phase frame statistics. Most tests hand finished frames to file() under a phase
 * name, with the tick cap as last argument, and read them back through summary() or the text of
 * report(). The last ones put the node in a scene tree, where it files the frames itself.
 * StartupProfile is shared by the whole process, so those tests reset it at both ends.
 */
#include "src/temps/frame_perf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "src/socle/startup_profile.h"
#include "src/systems/tile_chunks.h"
#include "tests/support/allocation_counter.h"

namespace game {
namespace {

constexpr double FRAME = 1.0 / 60.0;

// The frame only points to the work and the segments, so the caller's objects must live until
// file() has returned. Null means that the frame has none.
FramePerf::Frame frame_of(double ms, int steps = 1, const FramePerf::Work* work = nullptr,
                          const FrameSegments* segments = nullptr) {
    FramePerf::Frame f;
    f.ms = ms;
    f.steps = steps;
    f.work = work;
    f.segments = segments;
    return f;
}

// The lines of a report that begin with `prefix`.
std::vector<std::string> lines_with(const std::string& report, std::string_view prefix) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= report.size()) {
        // The last line may lack a newline: find() then gives npos, the rest is taken whole and
        // the loop ends. For "a\nb" the starts are 0 and 2.
        const size_t end = report.find('\n', start);
        const std::string line = report.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.starts_with(prefix)) out.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

TEST(FramePerf, PercentilesFollowTheIndexRule) {
    FramePerf perf;
    for (int i = 0; i < 100; ++i) perf.file("p", frame_of(16.0), 8);
    perf.file("p", frame_of(50.0), 8);
    const auto s = perf.summary("p");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->frames, 101);
    EXPECT_NEAR(s->seconds, 1.65, 1e-9);
    EXPECT_DOUBLE_EQ(s->worst, 50.0);
    // p99 is the element at int(0.99 × 101) = 99 of the sorted values: still 16.
    EXPECT_DOUBLE_EQ(s->p99, 16.0);
    EXPECT_DOUBLE_EQ(s->p95, 16.0);
    EXPECT_DOUBLE_EQ(s->p50, 16.0);
    EXPECT_EQ(s->over_limit, 1);
    EXPECT_EQ(s->over_target, 1);
    // Exactly at the limits is not over them.
    perf.file("q", frame_of(FramePerf::LIMIT_MS), 8);
    perf.file("q", frame_of(FramePerf::TARGET_MS), 8);
    EXPECT_EQ(perf.summary("q")->over_limit, 0);
    // The one frame over the target is the one of LIMIT_MS, since the frame of exactly TARGET_MS
    // does not count.
    EXPECT_EQ(perf.summary("q")->over_target, 1);
    EXPECT_EQ(perf.phases(), (std::vector<std::string>{"p", "q"}));
}

TEST(FramePerf, GameTimeIsLostOnlyWhenTheTickCapIsReached) {
    FramePerf perf;
    // Cap of 2 ticks: a 50 ms frame that ran 2 loses 50 − 33.3 ms; 60 of them lose 1 s in 3 s.
    for (int i = 0; i < 60; ++i) perf.file("cap", frame_of(50.0, 2), 2);
    // The loss is given per minute of measured time: 1 s lost in 3 s becomes 20 s a minute.
    EXPECT_NE(perf.report("cap").find("temps de jeu perdu 20.00 s/min"), std::string::npos) << perf.report("cap");
    // One tick under the cap loses nothing.
    for (int i = 0; i < 60; ++i) perf.file("sous", frame_of(50.0, 1), 2);
    EXPECT_NE(perf.report("sous").find("temps de jeu perdu 0.00 s/min"), std::string::npos);
}

TEST(FramePerf, TheWorstFramesKeepEightAndATieDoesNotEnter) {
    FramePerf perf;
    for (int i = 0; i < 8; ++i) perf.file("p", frame_of(20.0 + i), 8);
    perf.file("p", frame_of(20.0), 8);  // as long as the shortest: stays out
    std::vector<std::string> worst = lines_with(perf.report("p"), "  image ");
    ASSERT_EQ(worst.size(), 8u);
    EXPECT_TRUE(worst.front().starts_with("  image 27.0 ms"));
    EXPECT_TRUE(worst.back().starts_with("  image 20.0 ms"));
    perf.file("p", frame_of(21.5), 8);  // longer: the 20 ms frame goes
    worst = lines_with(perf.report("p"), "  image ");
    ASSERT_EQ(worst.size(), 8u);
    EXPECT_TRUE(worst.back().starts_with("  image 21.0 ms"));
    // The list is sorted with the longest first: 27 to 22, then 21.5, then 21.
    EXPECT_TRUE(worst[6].starts_with("  image 21.5 ms"));
}

TEST(FramePerf, OnlyLabelsThatTookTwoMillisecondsInOneFrameAreReported) {
    FramePerf perf;
    // Work is in microseconds. The menu adds up to far more than the other labels over 101 frames,
    // but its 1.9 ms in one frame stays under the 2 ms needed for a line.
    const FramePerf::Work busy{{"menu", 1900}};
    const FramePerf::Work slow{{"menu", 1900}, {"tuiles", 2500}, {"arbres", 3000}};
    for (int i = 0; i < 100; ++i) perf.file("p", frame_of(16.0, 1, &busy), 8);
    perf.file("p", frame_of(18.0, 1, &slow), 8);
    const std::string report = perf.report("p");
    const std::vector<std::string> steps = lines_with(report, "  étape ");
    ASSERT_EQ(steps.size(), 2u) << report;
    EXPECT_TRUE(steps[0].starts_with("  étape arbres ")) << steps[0];  // largest in one frame first
    EXPECT_NE(steps[1].find("total      2.5 ms, max dans une image    2.5 ms"), std::string::npos) << steps[1];
    // The worst frame names its largest work.
    EXPECT_NE(report.find("  image 18.0 ms (rendu CPU 0.0, GPU 0.0, 1 pas de physique, physique 0.0 ms) : arbres 3.0, tuiles 2.5, menu 1.9"),
              std::string::npos)
        << report;
}

TEST(FramePerf, LongFramesAreSummedWithTheirTimeline) {
    FramePerf perf;
    FrameSegments seg;
    seg.measured = true;
    // In the order of the report: physics, process, deferred, render and rest. They add up to the
    // 40 ms of the long frame.
    seg.segments = {4.0, 20.0, 2.0, 10.0, 4.0};
    perf.file("p", frame_of(40.0, 2, nullptr, &seg), 8);
    perf.file("p", frame_of(16.0, 1, nullptr, &seg), 8);  // not long: not in the sums
    const std::string report = perf.report("p");
    EXPECT_NE(report.find("  images > 33 ms (1) en moyenne : physique 4.0, traitement 20.0, différé 2.0, rendu 10.0, "
                          "reste 4.0, étiqueté 0.0 ms ; 2.0 pas de physique"),
              std::string::npos)
        << report;
    // Both frames are among the eight worst, so each prints its own timeline, while the averages
    // above count the long one alone.
    EXPECT_EQ(lines_with(report, "    boucle : physique 4.0").size(), 2u);
    EXPECT_EQ(lines_with(report, "    physique : scripts 0.0, moteur 0.0 ms (moyenne)").size(), 1u);
}

TEST(FramePerf, AnEmptyPhaseAndClear) {
    FramePerf perf;
    EXPECT_EQ(perf.report("vide"), "FRAMES vide : aucune image");
    EXPECT_FALSE(perf.summary("vide").has_value());
    perf.file("p", frame_of(16.0), 8);
    EXPECT_TRUE(perf.report("p").starts_with("FRAMES p : 1 images en 0.0 s (62 i/s), pire 16.0 ms"));
    perf.clear("p");
    EXPECT_FALSE(perf.summary("p").has_value());
    EXPECT_TRUE(perf.phases().empty());
}

TEST(FramePerf, RequestedByTheFlagOrAStreamingScenario) {
    using engine::os::UserArgs;
    // The scenario name must match a whole item of the comma-separated list: "streamingX" and
    // "stream" do not count. Repeated flags are read as well, not just the first.
    const struct {
        std::vector<std::string> args;
        bool requested;
    } cases[] = {
        {{"--frame-perf"}, true},
        {{"--scenario=tram_ride,streaming"}, true},
        {{"--scenario=tram_ride", "--scenario=streaming"}, true},
        {{"--scenario=streamingX"}, false},
        {{"--scenario=stream"}, false},
        {{"--scenario=tram_ride"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FramePerf::requested(UserArgs(c.args)), c.requested) << (c.args.empty() ? "" : c.args.back());
    }
}

TEST(FramePerf, InATreeFramesAreFiledUnderThePhaseOfTheirStart) {
    StartupProfile::reset();
    engine::SceneTree tree;
    auto* perf = tree.root()->emplace_child<FramePerf>();
    ASSERT_NE(perf->timeline(), nullptr);
    EXPECT_EQ(perf->timeline()->name(), "FrameTimeline");
    EXPECT_TRUE(StartupProfile::collect_frames());
    for (int i = 0; i < 5; ++i) tree.iteration(FRAME);
    // Before "jouable" the automatic phase is the start.
    EXPECT_EQ(perf->startup_phase(), "démarrage");
    // A frame is filed when the next one begins, so after five iterations the fifth is still open.
    EXPECT_EQ(perf->summary("démarrage")->frames, 4);
    perf->phase = "mesure";
    for (int i = 0; i < 3; ++i) tree.iteration(FRAME);
    // The fifth frame began before the phase was changed and is filed under the old name. Of the
    // three that follow, the last is still open, which leaves two.
    EXPECT_EQ(perf->summary("démarrage")->frames, 5);
    EXPECT_EQ(perf->summary("mesure")->frames, 2);
    StartupProfile::mark("jouable");
    // No map: the tile chunks decide.
    EXPECT_EQ(perf->startup_phase(), TileChunks::is_idle() ? "libre" : "arrière-plan");
    // The node leaves the tree during the next iteration, and its going switches the frame
    // collection off again.
    perf->queue_free();
    tree.iteration(FRAME);
    EXPECT_FALSE(StartupProfile::collect_frames());
    StartupProfile::reset();
}

// A node that asks for both process and physics calls but does nothing in them, so that the
// timeline has branches to follow and no allocation comes from the nodes themselves.
class Worker : public engine::Node {
public:
    using engine::Node::Node;
    void _ready() override {
        set_process(true);
        set_physics_process(true);
    }
};

TEST(FramePerf, WarmFramesAllocateNothing) {
    StartupProfile::reset();
    engine::SceneTree tree;
    engine::Node* main = tree.root()->emplace_child<Worker>("Main");
    for (int i = 0; i < 20; ++i) main->emplace_child<Worker>("SystemeDeLongNom" + std::to_string(i))->emplace_child<Worker>("Enfant");
    tree.root()->emplace_child<Worker>("GestionnaireDesReglages");
    auto* perf = tree.root()->emplace_child<FramePerf>();
    // Longer than the space a std::string keeps inside itself, so a copy of the phase name in a
    // frame would allocate and show in the count.
    perf->phase = "mesure prolongée de la fluidité";
    // A second of frames, with a scan of the branches in it.
    for (int i = 0; i < 60; ++i) tree.iteration(FRAME);
    // Taken after the warm-up, because the first frames may still allocate the buffers that later
    // ones reuse.
    const long before = test_support::thread_allocation_count();
    // Two scans of the branches and frames with two ticks.
    for (int i = 0; i < 2 * FrameTimeline::SCAN_EVERY; ++i) tree.iteration(i % 3 == 0 ? 2 * FRAME : FRAME);
    EXPECT_EQ(test_support::thread_allocation_count(), before);
    // One less than the number of iterations, as the last frame is still open.
    EXPECT_EQ(perf->summary("mesure prolongée de la fluidité")->frames, 60 + 2 * FrameTimeline::SCAN_EVERY - 1);
    StartupProfile::reset();
}

}  // namespace
}  // namespace game
