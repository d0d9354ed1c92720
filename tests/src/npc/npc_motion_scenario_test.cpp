// The motion scenario's verdict: how the watches are pooled, and how the thresholds are read and
// judged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "src/npc/scenarios/npc_motion_scenario.h"
#include "tests/support/log_lines.h"

namespace game {
namespace {

using Watch = NpcCrowdWatch::Watch;

using test_support::LogLines;

// The prefix keeps these directories apart by name from those another test might request with the
// same short name.
std::filesystem::path temp_dir(std::string_view name) { return test_support::scratch_dir("motion_verdict_" + std::string(name)); }

// Value-initialisation sets the other measures to 0.0, so a positive threshold on any of them
// passes. Slot 0 is the one judged under the key "glissement".
NpcMotionScenario::Measures measures_of(double glissement) {
    NpcMotionScenario::Measures m{};
    m[0] = glissement;
    return m;
}

TEST(NpcMotionVerdict, OnlyThePresentThresholdsAreJudgedAndAMeasureAtItsThresholdPasses) {
    struct Case {
        const char* seuils;
        double glissement;
        std::vector<bool> passes;
    };
    // The text 0.12 parses to the same double as the literal, so the first case is an exact tie.
    // 0.1201 would also print as 0.12 in a two-decimal label, yet it fails: the comparison uses
    // the unrounded value.
    const std::vector<Case> cases = {
        {R"({"glissement": 0.12})", 0.12, {true}},  // equal passes
        {R"({"glissement": 0.12})", 0.1201, {false}},
        {R"({"glissement": 0.12, "inconnu": 0})", 0.05, {true}},            // other keys ignored
        {R"({"blocage_max": 8, "glissement": 0.12})", 0.05, {true, true}},  // in the table's order
        {R"({})", 0.5, {}},
    };
    for (const Case& c : cases) {
        const auto judged = NpcMotionScenario::judge(engine::io::Json::parse(c.seuils), measures_of(c.glissement));
        // A wrong count ends the test here, before the loop can index past the end of c.passes.
        ASSERT_EQ(judged.size(), c.passes.size()) << c.seuils;
        for (size_t i = 0; i < judged.size(); ++i) EXPECT_EQ(judged[i].pass, c.passes[i]) << c.seuils << " " << judged[i].label;
    }
    // "blocage_max" is written first and also sorts first alphabetically, yet "glissement" comes
    // out first: neither the JSON's order nor the alphabet decides. Its 0.00 is the zero left by
    // measures_of.
    const auto two = NpcMotionScenario::judge(engine::io::Json::parse(R"({"blocage_max": 8, "glissement": 0.12})"), measures_of(0.05));
    EXPECT_EQ(two[0].label, "glissement : 0.05 (seuil 0.12)");
    EXPECT_EQ(two[1].label, "blocage_max : 0.00 (seuil 8.00)");
}

TEST(NpcMotionVerdict, AThresholdThatIsNotANumberIsNamedAndNotJudged) {
    // Must exist before judge runs, since the warnings counted below are emitted during that call.
    LogLines log;
    // A string is refused even when its text reads as a number, and so is null. The valid third
    // key is still judged, so one bad entry does not discard the rest.
    const auto judged = NpcMotionScenario::judge(engine::io::Json::parse(R"({"glissement": "0.12", "demi_tours": null, "reculons_s": 4})"),
                                                 measures_of(0.5));
    ASSERT_EQ(judged.size(), 1U);
    EXPECT_EQ(judged[0].label, "reculons_s : 0.00 (seuil 4.00)");
    EXPECT_EQ(log.count("NpcMotionScenario : seuil « glissement »"), 1);
    EXPECT_EQ(log.count("NpcMotionScenario : seuil « demi_tours »"), 1);
}

// The two watches last 30 s each, so pooling gives one minute, and a count and a rate per minute
// have the same value. The walker's forward ratio is -0.12 / 1.0 = -0.12.
TEST(NpcMotionVerdict, ABackwardsFootSlideIsJudgedOnItsSizeAndCrossingProbesCount) {
    Watch site;
    site.time = 30.0;
    NpcMotionProbe& walker = site.probes[1];
    walker.slide = 0.12;
    walker.slide_forward = -0.12;
    walker.slide_base = 1.0;
    walker.distance = 40.0;
    // Key 1 is in both maps and still yields two probes: passants is 2 and the distance 40 + 15 =
    // 55. This probe has no slide_base, so it leaves the slide ratios unchanged.
    site.crossing_probes[1].distance = 15.0;  // the same pedestrian crossing: a second probe
    // Three hits on the same pair count as one pair, not three.
    site.pair_hits[{1, 2}] = 3;
    site.obstacle_hits[{1, 99}] = "tram";
    Watch run;
    run.time = 30.0;
    run.appear_sharp = 2;
    run.on_lane[4] = "NPC_4 talk";
    const std::vector<const Watch*> watches = {&site, &run};
    const NpcMotionScenario::Pooled p = NpcMotionScenario::pool(watches);
    EXPECT_EQ(p.t.passants, 2);
    EXPECT_DOUBLE_EQ(p.t.distance, 55.0);
    EXPECT_DOUBLE_EQ(p.measures[1], 0.12);  // |−12 %|
    EXPECT_DOUBLE_EQ(p.measures[7], 1.0);   // one distinct pair in one minute
    EXPECT_DOUBLE_EQ(p.measures[8], 1.0);
    EXPECT_DOUBLE_EQ(p.measures[9], 2.0);
    EXPECT_DOUBLE_EQ(p.measures[11], 1.0);
    // The sign matters here: -0.12 compared as it stands would pass under 0.10, while its size,
    // 0.12, fails.
    const auto judged = NpcMotionScenario::judge(engine::io::Json::parse(R"({"glissement_avant": 0.10})"), p.measures);
    ASSERT_EQ(judged.size(), 1U);
    EXPECT_FALSE(judged[0].pass);
    // The printed line keeps the sign that the measure drops, so a reader can still tell which way
    // the feet slid.
    EXPECT_NE(NpcMotionScenario::total_line(p).find("glissement 12.0 % (vers l'avant -12.0 %)"), std::string::npos);

    // Nothing watched: no probe, no metre, and minutes never zero.
    const NpcMotionScenario::Pooled none = NpcMotionScenario::pool({});
    EXPECT_EQ(none.t.passants, 0);
    // The floor keeps a division by the minutes finite when no time was watched.
    EXPECT_DOUBLE_EQ(none.minutes, 0.01);
}

TEST(NpcMotionVerdict, ThresholdsThatCannotBeReadSayWhyAndTheDemoDataHoldsAllTwelve) {
    const std::filesystem::path dir = temp_dir("seuils");
    const auto write = [&](const char* name, const char* text) {
        // The temporary stream is destroyed at the end of this statement, which closes the file,
        // so the text is written out before read_thresholds opens it.
        std::ofstream(dir / name) << text;
        return dir / name;
    };
    struct Case {
        std::filesystem::path file;
        const char* why;
    };
    // absent.json is deliberately not written. For the truncated file just the separator is looked
    // for, so the test does not depend on the wording around it.
    const std::vector<Case> bad = {
        {dir / "absent.json", "absent ou illisible"},
        {write("casse.json", "{\"seuils\": {"), " : "},
        {write("liste.json", "[1, 2]"), "n'est pas un objet"},
        {write("sans.json", R"({"demarches": {}})"), "sans objet \"seuils\""},
        {write("texte.json", R"({"seuils": "0.12"})"), "sans objet \"seuils\""},
    };
    for (const Case& c : bad) {
        const NpcMotionScenario::Thresholds t = NpcMotionScenario::read_thresholds(c.file);
        EXPECT_NE(t.problem.find(c.why), std::string::npos) << c.file << ": " << t.problem;
        // A failed read still hands back an empty object, which judge accepts and for which it
        // returns no verdicts.
        EXPECT_TRUE(t.seuils.is_object() && t.seuils.empty()) << c.file;
    }
    const NpcMotionScenario::Thresholds demo =
        NpcMotionScenario::read_thresholds(std::filesystem::path(BRUMALINE_DATA_DIR) / NpcMotionScenario::DATA_PATH);
    EXPECT_TRUE(demo.problem.empty()) << demo.problem;
    for (std::string_view key : NpcMotionScenario::MEASURES) {
        // Stops at a missing key, before the const object is indexed with it. The number check
        // that follows matters because judge skips a non-numeric threshold with just a log line.
        ASSERT_TRUE(demo.seuils.contains(std::string(key))) << key;
        EXPECT_TRUE(demo.seuils[std::string(key)].is_number()) << key;
    }
}

}  // namespace
}  // namespace game
