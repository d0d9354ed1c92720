/*
 * Checks the collection of durations, milestones and per-frame work under text labels, and the
 * report made from them. The records are shared by all threads and outlive a test, so the fixture
 * clears them before and after each one. Durations recorded off the main thread go under a label
 * with its own prefix, which keeps them out of the main thread's sums.
 */
#include "src/socle/startup_profile.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "engine/jobs/main_thread.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

// Characters, not bytes: the labels are French.
size_t chars(std::string_view s) {
    // Counts the bytes that start a UTF-8 character by leaving out those of the form 10xxxxxx. "é"
    // is C3 A9: C3 masks to C0 and counts, A9 masks to 80 and does not, so the result is 1.
    size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class StartupProfileTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // Makes the test's own thread the main one, on which the labels without a prefix depend.
        engine::jobs::init_main_thread();
        StartupProfile::reset();
        StartupProfile::set_collect_frames(false);
    }
    void TearDown() override {
        StartupProfile::reset();
        StartupProfile::set_collect_frames(false);
        DataFolderTest::TearDown();
    }
};

TEST_F(StartupProfileTest, DurationsAddUpPerLabelAndPerThreadKind) {
    // Durations go in as microseconds and come out as milliseconds: 1500 + 4000 = 5500 gives a
    // total of 5.5 and a maximum of 4.0.
    StartupProfile::add("tram/lignes", 1500);
    StartupProfile::add("tram/lignes", 4000);
    StartupProfile::add("vide", 0);
    // The 700 must not reach the main thread's label, whose two calls are checked next.
    std::thread([] { StartupProfile::add("tram/lignes", 700); }).join();
    EXPECT_EQ(StartupProfile::calls("tram/lignes"), 2);
    EXPECT_DOUBLE_EQ(StartupProfile::total_ms("tram/lignes"), 5.5);
    EXPECT_DOUBLE_EQ(StartupProfile::max_ms("tram/lignes"), 4.0);
    EXPECT_EQ(StartupProfile::calls("fil de calcul/tram/lignes"), 1);
    EXPECT_DOUBLE_EQ(StartupProfile::max_ms("fil de calcul/tram/lignes"), 0.7);
    // A duration of zero still counts as a call, which tells it from a label never seen.
    EXPECT_EQ(StartupProfile::calls("vide"), 1);
    EXPECT_EQ(StartupProfile::max_ms("vide"), 0.0);
    EXPECT_EQ(StartupProfile::calls("jamais vu"), 0);
    EXPECT_EQ(StartupProfile::total_ms("jamais vu"), 0.0);

    const int64_t start = StartupProfile::begin();
    StartupProfile::end("mesure", start);
    EXPECT_EQ(StartupProfile::calls("mesure"), 1);
    EXPECT_GE(StartupProfile::total_ms("mesure"), 0.0);
}

TEST_F(StartupProfileTest, ConcurrentWorkersLoseNoRecord) {
    constexpr int THREADS = 8;
    constexpr int CALLS = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < CALLS; ++i) {
                StartupProfile::add("SurfaceHeight/index", 2);
                // Four threads use each of these labels, so the two counts together must again
                // make 8 * 2000 = 16000.
                StartupProfile::add(t % 2 ? "impair" : "pair", 1);
            }
        });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(StartupProfile::calls("fil de calcul/SurfaceHeight/index"), THREADS * CALLS);
    // 16000 calls of 2 microseconds each make 32 ms.
    EXPECT_DOUBLE_EQ(StartupProfile::total_ms("fil de calcul/SurfaceHeight/index"), THREADS * CALLS * 0.002);
    EXPECT_EQ(StartupProfile::calls("fil de calcul/pair") + StartupProfile::calls("fil de calcul/impair"),
              THREADS * CALLS);
}

TEST_F(StartupProfileTest, AMilestoneKeepsItsFirstTimeWhoeverMarksIt) {
    // -1 stands for a milestone not reached, as 0 is a possible time.
    EXPECT_EQ(StartupProfile::mark_ms("monde posé"), -1);
    StartupProfile::mark("monde posé");
    const int64_t first = StartupProfile::mark_ms("monde posé");
    EXPECT_GE(first, 0);
    // Times are whole milliseconds, so without a pause a second mark that replaced the first could
    // go unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    StartupProfile::mark("monde posé");
    EXPECT_EQ(StartupProfile::mark_ms("monde posé"), first);

    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t) {
        workers.emplace_back([t] {
            StartupProfile::mark("tram prêt");
            StartupProfile::mark("fil " + std::to_string(t));
        });
    }
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < 6; ++t) EXPECT_GE(StartupProfile::mark_ms("fil " + std::to_string(t)), first);
    const std::string report = StartupProfile::report();
    // The first and last occurrence coincide only if the six threads left a single line. They also
    // coincide when the label is absent, which the next check rules out.
    EXPECT_EQ(report.find("jalon tram prêt"), report.rfind("jalon tram prêt"));
    EXPECT_NE(report.find("jalon tram prêt"), std::string::npos);
}

TEST_F(StartupProfileTest, ReportAlignsAccentedLabelsByCharacters) {
    EXPECT_EQ(StartupProfile::report(),
              "STARTUP PROFILE\n  étape                                        appels   total ms   max ms");
    EXPECT_EQ(lines_of(StartupProfile::report("carte complète")).front(), "STARTUP PROFILE (carte complète)");

    StartupProfile::add("chargement/lecture de la scène principale", 12345);
    StartupProfile::add("a", 100);
    StartupProfile::add("chargement/lecture de la scène principale", 55);
    StartupProfile::mark("écran de chargement");
    StartupProfile::mark("jouable");
    const std::vector<std::string> lines = lines_of(StartupProfile::report());
    // Two heading lines, two labels with durations and two milestones.
    ASSERT_EQ(lines.size(), 6u);
    // The total is 12345 + 55 = 12400 microseconds, shown as 12.4, and the longest call of 12.345
    // ms is shown as 12.3.
    EXPECT_EQ(lines[2], "  chargement/lecture de la scène principale         2       12.4     12.3");
    EXPECT_EQ(lines[3], "  a                                                 1        0.1      0.1");
    // The accented label has more bytes than characters, so padding by bytes would make its line
    // too short here.
    for (size_t i = 2; i < 4; ++i) EXPECT_EQ(chars(lines[i]), chars(lines[1])) << lines[i];
    for (size_t i = 4; i < 6; ++i) EXPECT_EQ(chars(lines[i]), 66u) << lines[i];
    // The time itself differs from run to run, so only the text around it is compared.
    EXPECT_TRUE(lines[4].starts_with("  jalon écran de chargement    "));
    EXPECT_TRUE(lines[4].ends_with(" s"));
    EXPECT_TRUE(lines[5].starts_with("  jalon jouable "));

    StartupProfile::reset();
    EXPECT_EQ(lines_of(StartupProfile::report()).size(), 2u);
    EXPECT_EQ(StartupProfile::mark_ms("jouable"), -1);
}

TEST_F(StartupProfileTest, ThePrintedReportNeedsItsFlagAndComesOnce) {
    std::vector<bool> to_stdout;
    // Takes the place of the fixture's sink to see the stdout flag too, and still fills logged for
    // the checks below.
    engine::log::set_sink([&](engine::log::Level, bool out, std::string_view line) {
        to_stdout.push_back(out);
        logged.emplace_back(line);
    });
    StartupProfile::add("étape", 10);
    StartupProfile::print_report_once();
    StartupProfile::print_report("carte complète");
    EXPECT_TRUE(logged.empty());
    // Without the flag only the printing is held back: the records are still collected and can be
    // read.
    EXPECT_FALSE(StartupProfile::report().empty());

    use_args({"--profile-startup"});
    // Empties the records and lets the single report be printed again, as the end of this test
    // also shows.
    StartupProfile::reset();
    StartupProfile::print_report_once();
    StartupProfile::print_report_once();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(to_stdout[0]);
    EXPECT_EQ(logged[0], StartupProfile::report());
    // A report with a title is not bound by the once-only rule.
    StartupProfile::print_report("carte complète");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_TRUE(logged[1].starts_with("STARTUP PROFILE (carte complète)\n"));
    StartupProfile::reset();
    StartupProfile::print_report_once();
    EXPECT_EQ(logged.size(), 3u);
}

TEST_F(StartupProfileTest, FrameWorkCountsTheMainThreadOnlyWhileCollecting) {
    StartupProfile::add("avant", 5);
    EXPECT_TRUE(StartupProfile::frame_work().empty());
    StartupProfile::set_collect_frames(true);
    StartupProfile::add("TileChunks/finition", 300);
    StartupProfile::add("TileChunks/finition", 200);
    // Recorded on the main thread, yet left out of the frame's work because of its label's prefix.
    // It still counts in the overall records.
    StartupProfile::add("fil de calcul/anneau lointain", 900);  // a worker's time handed over
    std::thread([] { StartupProfile::add("à côté", 50); }).join();
    // 300 + 200, kept in microseconds here.
    const StartupProfile::FrameWork want = {{"TileChunks/finition", 500}};
    EXPECT_EQ(StartupProfile::frame_work(), want);
    EXPECT_EQ(StartupProfile::calls("fil de calcul/anneau lointain"), 1);
    StartupProfile::clear_frame_work();
    // Clearing sets the sums to zero but keeps the labels, and at() would throw if the label were
    // gone. Only reset removes them.
    EXPECT_EQ(StartupProfile::frame_work().at("TileChunks/finition"), 0);
    StartupProfile::reset();
    EXPECT_TRUE(StartupProfile::frame_work().empty());
}

}  // namespace
}  // namespace game
