/*
 * Exercises WeatherSequence, a seeded random walk over named weather states. The static functions
 * give the weighted choices that may follow a state at a given day, hour and length of wet spell,
 * and pick one from a draw between 0 and 1. An instance holds the current state, the hours
 * remaining in it and the wet spell, and advance consumes hours and moves on to new states. The
 * later tests check that a seed or a saved record reproduces the same walk, and that a bad record
 * changes nothing.
 */
#include "src/temps/weather_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

// 15 April is day 90 + 15 = 105, and the .5 is noon, matching the 12.0 passed as the hour beside
// it.
constexpr double MID_APRIL = 105.5;
constexpr double MID_JANUARY = 15.25;  // 06:00
constexpr double MID_JULY = 196.25;    // 06:00

struct Weighted {
    std::string state;
    double weight;
};

// Only the first count entries of items are valid. The names are copied into strings, so the list
// stays usable after the temporary choices passed in are gone.
std::vector<Weighted> listed(const WeatherChoices& choices) {
    std::vector<Weighted> out;
    for (int i = 0; i < choices.count; ++i) out.push_back({std::string(choices.items[i].state), choices.items[i].weight});
    return out;
}

TEST(WeatherSequenceWeights, MidAprilHoldsTheBaseWeights) {
    const std::vector<Weighted> from_clear = listed(WeatherSequence::weights("clear", MID_APRIL, 12.0));
    ASSERT_EQ(from_clear.size(), 3U);  // no mist at noon
    EXPECT_EQ(from_clear[0].state, "veiled");
    // The three weights add up to 5.0 + 1.0 + 0.125 = 6.125, the total the pick test below relies
    // on.
    EXPECT_NEAR(from_clear[0].weight, 5.0, 0.01);
    EXPECT_EQ(from_clear[1].state, "overcast");
    EXPECT_NEAR(from_clear[1].weight, 1.0, 0.01);
    EXPECT_EQ(from_clear[2].state, "shower");
    EXPECT_NEAR(from_clear[2].weight, 0.125, 0.002);
    // Drizzle from overcast: about 0.63 of its base weight on a mid-April noon.
    const std::vector<Weighted> from_overcast = listed(WeatherSequence::weights("overcast", MID_APRIL, 12.0));
    ASSERT_GE(from_overcast.size(), 3U);
    EXPECT_EQ(from_overcast[2].state, "drizzle");
    // Dividing by the base weight of 1.8 leaves the seasonal factor alone; the weight itself is
    // about 1.13.
    EXPECT_NEAR(from_overcast[2].weight / 1.8, 0.63, 0.01);
    // A name that is not a state reads the row of "clear".
    EXPECT_EQ(listed(WeatherSequence::weights("neige", MID_APRIL, 12.0)).size(), 3U);
}

TEST(WeatherSequenceWeights, MorningMistAndAfternoonShowersFollowTheTemperature) {
    const std::vector<Weighted> january = listed(WeatherSequence::weights("clear", MID_JANUARY, 6.0));
    // At 06:00 in January the row gains a fourth entry, mist, placed before the shower. At the
    // same hour in July it is absent altogether, not listed with a small weight.
    ASSERT_EQ(january.size(), 4U);
    EXPECT_EQ(january[2].state, "mist");
    EXPECT_NEAR(january[2].weight, 3.0, 0.01);
    for (const Weighted& w : listed(WeatherSequence::weights("clear", MID_JULY, 6.0))) EXPECT_NE(w.state, "mist");
    // 196.625 is 15 July at 15:00, since 15 / 24 = 0.625.
    const std::vector<Weighted> july = listed(WeatherSequence::weights("veiled", 196.625, 15.0));
    ASSERT_EQ(july.back().state, "shower");
    EXPECT_NEAR(july.back().weight, 1.83, 0.02);
}

TEST(WeatherSequenceWeights, ALongWetSpellLeavesOnlyDryStates) {
    // The last argument is the length of the wet spell in hours. At 8.75 the wet states are
    // dropped from the row, while at 8.7 all four entries are still there, so the limit takes
    // effect between the two.
    const std::vector<Weighted> rain = listed(WeatherSequence::weights("rain", MID_APRIL, 12.0, 8.75));
    ASSERT_EQ(rain.size(), 2U);
    EXPECT_EQ(rain[0].state, "overcast");
    EXPECT_EQ(rain[1].state, "veiled");
    EXPECT_EQ(listed(WeatherSequence::weights("rain", MID_APRIL, 12.0, 8.7)).size(), 4U);
    // From "drizzle" past the limit only "overcast" and "veiled" remain too.
    EXPECT_EQ(listed(WeatherSequence::weights("drizzle", MID_APRIL, 12.0, 9.0)).size(), 2U);
}

TEST(WeatherSequenceWeights, PickWalksTheRowInOrder) {
    // The draw is scaled by the total weight and compared with the running sum. A draw of 0.0
    // takes the first entry, and 1.0, which lands on the total itself, must still give the last
    // one.
    EXPECT_EQ(WeatherSequence::choose_next("clear", MID_APRIL, 12.0, 0.0, 0.0), "veiled");
    EXPECT_EQ(WeatherSequence::choose_next("clear", MID_APRIL, 12.0, 0.0, 1.0), "shower");
    // 5.0 of 6.125 lead to "veiled"; just past it, "overcast".
    EXPECT_EQ(WeatherSequence::choose_next("clear", MID_APRIL, 12.0, 0.0, 0.83), "overcast");
}

TEST(WeatherSequenceStates, DurationsTargetsAndForcedStates) {
    WeatherSequence seq;
    EXPECT_EQ(seq.state(), "clear");
    EXPECT_DOUBLE_EQ(seq.remaining(), 4.0);
    EXPECT_FALSE(seq.seeded());
    seq.reseed(3);
    // At 10:40 the stay is exactly half an hour. From 09:30, in the loop below, it is 1.0 to 1.5
    // h, so the mist ends by 11:00. Only 0.33 h is left until then at 10:40, which fits a
    // half-hour minimum taking over.
    seq.set_state("mist", 0.0, 15.0, 10.0 + 40.0 / 60.0);
    EXPECT_DOUBLE_EQ(seq.remaining(), 0.5);
    // Each call draws a new duration, so the bounds are checked over repeated draws.
    for (int i = 0; i < 20; ++i) {
        seq.set_state("mist", 0.0, 15.0, 9.5);
        EXPECT_GE(seq.remaining(), 1.0);
        EXPECT_LE(seq.remaining(), 1.5);
    }
    // An unknown name falls back to "clear" and gets a stay of that state, here at least 2 h.
    seq.set_state("tempete");
    EXPECT_EQ(seq.state(), "clear");
    EXPECT_GE(seq.remaining(), 2.0);
    seq.set_state("shower", 2.0);
    EXPECT_DOUBLE_EQ(seq.remaining(), 2.0);  // drawn 0.25 to 1 h, held the forced least

    const WeatherTarget shower = WeatherSequence::target_of("shower");
    EXPECT_DOUBLE_EQ(shower.rain, WeatherSequence::RAIN_MAX);
    EXPECT_DOUBLE_EQ(WeatherSequence::target_of("mist").mist, 1.0);
    // Unknown names are accepted here too: no cover, and not wet below.
    EXPECT_DOUBLE_EQ(WeatherSequence::target_of("rien").cover, 0.0);
    EXPECT_TRUE(WeatherSequence::is_wet("drizzle"));
    EXPECT_FALSE(WeatherSequence::is_wet("mist"));
    EXPECT_FALSE(WeatherSequence::is_wet("rien"));
}

TEST(WeatherSequenceRun, OneSeedGivesOneWeather) {
    WeatherSequence a;
    WeatherSequence b;
    a.start(7, 60.0, 8.0);
    b.start(7, 60.0, 8.0);
    // The opening state is not one of the short-lived ones.
    EXPECT_NE(a.state(), "mist");
    EXPECT_NE(a.state(), "shower");
    double t = 60.0;
    for (int hour = 0; hour < 24 * 30; ++hour) {
        t += 1.0 / 24.0;
        // The day and the clock hour move on together, one hour a step, and the hour wraps at 24
        // as the day passes midnight.
        const double h = std::fmod(8.0 + hour + 1.0, 24.0);
        a.advance(1.0, t, h);
        b.advance(1.0, t, h);
        ASSERT_EQ(a.state(), b.state()) << hour;
        ASSERT_DOUBLE_EQ(a.remaining(), b.remaining()) << hour;
        // The limit only restricts the choice of the next state. A wet state already under way may
        // run on, so the spell can exceed the limit by part of a stay.
        ASSERT_LE(a.wet_spell(), WeatherSequence::MAX_WET_SPELL_HOURS + 1.25);
    }
    WeatherSequence c;
    c.start(8, 60.0, 8.0);
    bool differs = false;
    for (int hour = 0; hour < 24 * 30 && !differs; ++hour) {
        c.advance(1.0, 61.0, 12.0);
        a.advance(1.0, 61.0, 12.0);
        differs = a.state() != c.state() || a.remaining() != c.remaining();
    }
    EXPECT_TRUE(differs);
}

TEST(WeatherSequenceRun, ALongAdvanceKeepsItsDebt) {
    WeatherSequence seq;
    seq.start(1, 105.0, 12.0);
    // To absorb 1000 h, 64 stays would have to average more than 15.6 h. The hours left over stay
    // as a negative remaining time and are not dropped.
    seq.advance(1000.0, 105.0, 12.0);  // far more than 64 states' worth
    EXPECT_LT(seq.remaining(), 0.0);
    // Each call adds almost no time but works off more of the debt, until a state has time left.
    // The count of 100 keeps a failure from looping for ever.
    for (int i = 0; i < 100 && seq.remaining() <= 0.0; ++i) seq.advance(1e-9, 105.0, 12.0);
    EXPECT_GT(seq.remaining(), 0.0);
    // Zero or negative hours must not use up the current state.
    seq.advance(0.0, 105.0, 12.0);
    seq.advance(-3.0, 105.0, 12.0);
    EXPECT_GT(seq.remaining(), 0.0);
}

TEST(WeatherSequenceRecord, RoundTripsAndReplaysTheSameWeather) {
    WeatherSequence a;
    // The seed does not fit in 32 bits, so a narrower type on the way to the record or back would
    // show.
    a.start(123456789012LL, 200.0, 14.0);
    a.advance(30.0, 201.0, 20.0);
    const engine::io::Json record = a.to_dict();
    // Seed and generator state are saved as text. A JSON number read as a double is exact only up
    // to 2^53, and a single changed digit would give another sequence.
    ASSERT_TRUE(record["seed"].is_string());
    EXPECT_EQ(record["seed"], "123456789012");
    ASSERT_TRUE(record["rng_state"].is_string());
    WeatherSequence b;
    ASSERT_TRUE(b.from_dict(record));
    EXPECT_EQ(b.seed_value(), 123456789012LL);
    EXPECT_TRUE(b.seeded());
    EXPECT_EQ(b.state(), a.state());
    for (int i = 0; i < 200; ++i) {
        // Equal states right after loading would not be enough. The generator state must be
        // restored as well, or the two would part at the next draw.
        a.advance(0.5, 202.0, 10.0);
        b.advance(0.5, 202.0, 10.0);
        ASSERT_EQ(a.state(), b.state());
        ASSERT_DOUBLE_EQ(a.remaining(), b.remaining());
    }
}

TEST(WeatherSequenceRecord, AMistypedRecordIsRefusedWhole) {
    const engine::io::Json good = {{"seed", "5"}, {"rng_state", "42"}, {"state", "rain"}, {"remaining", 1.5},
                                   {"wet_spell", 2.0}};
    struct Case {
        std::string key;
        engine::io::Json value;  // null: the key is removed
    };
    // Each row spoils one key of a valid record: wrong type, trailing letters, empty text, a
    // fraction, a minus sign, more digits than 64 bits can hold, an unknown state, or a key left
    // out.
    for (const Case& c : std::vector<Case>{{"seed", 5},
                                           {"seed", "5a"},
                                           {"seed", ""},
                                           {"rng_state", "4.2"},
                                           {"rng_state", "-1"},
                                           {"rng_state", "99999999999999999999999"},
                                           {"rng_state", nullptr},
                                           {"state", "neige"},
                                           {"state", 3},
                                           {"remaining", "1.5"},
                                           {"remaining", nullptr},
                                           {"wet_spell", "2"}}) {
        engine::io::Json bad = good;
        if (c.value.is_null()) {
            bad.erase(c.key);
        } else {
            bad[c.key] = c.value;
        }
        WeatherSequence seq;
        // A known state is set first, so the checks below show that a refused record has not been
        // applied in part. They also show that set_state alone does not count as seeding.
        seq.set_state("overcast", 3.0);
        EXPECT_FALSE(seq.from_dict(bad)) << c.key << " = " << c.value.dump();
        EXPECT_EQ(seq.state(), "overcast");
        EXPECT_FALSE(seq.seeded());
    }
    WeatherSequence seq;
    EXPECT_FALSE(seq.from_dict(engine::io::Json::array()));
    engine::io::Json long_stay = good;
    // An integer is accepted where a fraction is usual, and a stay of 100 h is cut to 48. A
    // missing wet spell reads as 0, unlike the missing keys refused above, and a seed may be
    // negative although the generator state may not.
    long_stay["remaining"] = 100;
    long_stay.erase("wet_spell");
    long_stay["seed"] = "-12";
    ASSERT_TRUE(seq.from_dict(long_stay));
    EXPECT_DOUBLE_EQ(seq.remaining(), 48.0);
    EXPECT_DOUBLE_EQ(seq.wet_spell(), 0.0);
    EXPECT_EQ(seq.seed_value(), -12);
}

}  // namespace
}  // namespace game
