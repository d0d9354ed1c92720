/*
 * Pins the mirror's daily water cycle as a pure function of hour and month, with no scene or
 * renderer. A table sets hours against the expected state, and further tests cover the length of a
 * show, the forced states and the phase names. The calls share no state, so their order does not
 * matter. The times are decimal hours: 5.125 is 5:07:30, the middle of a drain that runs from 5:00
 * to 5:15.
 */
#include "src/decor/miroir_eau_cycle.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using Phase = MiroirEauCycle::Phase;

// One row of the table. Progress runs from 0 to 1 inside the current phase and stays 0 in WATER.
// Film and wet are separate: at 5:45 the film is gone while the slab is still half wet.
struct CycleCase {
    const char* what;
    double hour;
    int month;
    Phase phase;
    double progress, film, wet, mist, jets;
    bool lights;
};

TEST(MiroirEauCycle, StateFollowsTheDailyCycleAndTheShows) {
    const CycleCase cases[] = {
        {"half drained", 5.125, 7, Phase::DRAINING, 0.5, 0.5, 1.0, 0, 0, false},
        {"drying slab", 5.75, 7, Phase::DRY, 0.5 / 3.5, 0.0, 0.5, 0, 0, false},
        {"dry from 6:15", 7.0, 7, Phase::DRY, 1.75 / 3.5, 0.0, 0.0, 0, 0, false},
        {"half filled", 8.875, 7, Phase::FILLING, 0.5, 0.5, 1.0, 0, 0, false},
        {"mist of the 9:00 show", 9.05, 7, Phase::MIST, 0.75, 1.0, 1.0, 1, 0, false},
        {"jets of the 9:00 show", 9.0 + 7.0 / 60.0, 7, Phase::JETS, 0.5, 1.0, 1.0, 0, 1, false},
        {"after the show", 9.2, 7, Phase::WATER, 0.0, 1.0, 1.0, 0, 0, false},
        {"no show in December", 9.05, 12, Phase::WATER, 0.0, 1.0, 1.0, 0, 0, false},
        {"no evening lights in December", 22.0, 12, Phase::WATER, 0.0, 1.0, 1.0, 0, 0, false},
        {"evening lights in July", 22.5, 7, Phase::WATER, 0.0, 1.0, 1.0, 0, 0, true},
        {"lights off at 23:30", 23.5, 7, Phase::WATER, 0.0, 1.0, 1.0, 0, 0, false},
        {"draining every day of the year", 5.125, 1, Phase::DRAINING, 0.5, 0.5, 1.0, 0, 0, false},
        {"hour 29 is 5:00", 29.0, 7, Phase::DRAINING, 0.0, 1.0, 1.0, 0, 0, false},
        {"hour -1 is 23:00", -1.0, 7, Phase::MIST, 0.0, 1.0, 1.0, 1, 0, true},
        {"no show before 9:00 in season", 4.05, 7, Phase::WATER, 0.0, 1.0, 1.0, 0, 0, false},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const MiroirEauCycle::State s = MiroirEauCycle::state_at(c.hour, c.month);
        EXPECT_EQ(s.phase, c.phase);
        // Progress, film and wet come out of divisions and need a tolerance; mist and jets are
        // plain 0 or 1 here and compare exactly.
        EXPECT_NEAR(s.progress, c.progress, 1e-9);
        EXPECT_NEAR(s.film, c.film, 1e-9);
        EXPECT_NEAR(s.wet, c.wet, 1e-9);
        EXPECT_EQ(s.mist, c.mist);
        EXPECT_EQ(s.jets, c.jets);
        EXPECT_EQ(s.lights, c.lights);
    }
}

TEST(MiroirEauCycle, LongerShowsStretchBothMistAndJets) {
    // A 12-minute show (time speed 60): mist until 4:48 past the hour, jets until 12:00.
    const double show = MiroirEauCycle::show_minutes(60.0, 12.0);
    EXPECT_DOUBLE_EQ(show, 12.0);
    EXPECT_EQ(MiroirEauCycle::state_at(10.0 + 4.7 / 60.0, 7, show).phase, Phase::MIST);
    EXPECT_EQ(MiroirEauCycle::state_at(10.0 + 4.9 / 60.0, 7, show).phase, Phase::JETS);
    EXPECT_EQ(MiroirEauCycle::state_at(10.0 + 11.9 / 60.0, 7, show).phase, Phase::JETS);
    // The end is exclusive: at the twelfth minute itself the water is already back.
    EXPECT_EQ(MiroirEauCycle::state_at(10.0 + 12.0 / 60.0, 7, show).phase, Phase::WATER);
    // The slowest clocks keep 10 minutes, the fastest at most 50.
    EXPECT_DOUBLE_EQ(MiroirEauCycle::show_minutes(0.5, 12.0), 10.0);
    EXPECT_DOUBLE_EQ(MiroirEauCycle::show_minutes(1000.0, 12.0), 50.0);
}

TEST(MiroirEauCycle, ForcedPhasesOverrideTheScheduleButNotItsLights) {
    // January at 3:00 has no show, so this mist can come from the forced name alone.
    const MiroirEauCycle::State brume = MiroirEauCycle::forced_state("brume", 3.0, 1);
    EXPECT_EQ(brume.phase, Phase::MIST);
    EXPECT_EQ(brume.mist, 1.0);
    EXPECT_EQ(brume.jets, 0.0);

    // July at 22:00 is an hour with lights, and they stay on although the slab is forced dry.
    const MiroirEauCycle::State sec = MiroirEauCycle::forced_state("sec", 22.0, 7);
    EXPECT_EQ(sec.phase, Phase::DRY);
    EXPECT_EQ(sec.film, 0.0);
    EXPECT_EQ(sec.wet, 0.0);
    EXPECT_TRUE(sec.lights);

    const MiroirEauCycle::State mouille = MiroirEauCycle::forced_state("mouille", 12.0, 7);
    EXPECT_EQ(mouille.wet, 0.6);
    EXPECT_EQ(MiroirEauCycle::forced_state("vidange", 12.0, 7).progress, 0.5);

    // The forced "eau" ends a show that the schedule runs at that hour.
    EXPECT_EQ(MiroirEauCycle::state_at(9.05, 7).mist, 1.0);
    EXPECT_EQ(MiroirEauCycle::forced_state("eau", 9.05, 7).mist, 0.0);

    // An unknown name keeps the schedule's state.
    const MiroirEauCycle::State other = MiroirEauCycle::forced_state("tempete", 5.125, 7);
    EXPECT_EQ(other.phase, Phase::DRAINING);
    EXPECT_DOUBLE_EQ(other.film, 0.5);
}

TEST(MiroirEauCycle, PhaseNamesFollowThePhases) {
    EXPECT_EQ(MiroirEauCycle::phase_name(Phase::WATER), "eau");
    EXPECT_EQ(MiroirEauCycle::phase_name(Phase::FILLING), "remplissage");
    EXPECT_EQ(MiroirEauCycle::phase_name(Phase::JETS), "jets");
}

}  // namespace
}  // namespace game
