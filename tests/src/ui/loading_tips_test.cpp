/*
 * Checks that a tip's text is cut into plain text and key glyphs, and that the tips take turns as
 * elapsed time is handed in through advance, so no test has to wait.
 */
#include <gtest/gtest.h>

#include "src/services/key_bindings.h"
#include "src/ui/loading_tips.h"

using namespace game;

namespace {

TEST(LoadingTipsTest, TokensBecomeKeysAndTheRestStaysText) {
    const std::vector<TipPart> parts = LoadingTips::parse("{jump} devant un muret · {pas_une_action} : {Maj} {} fin");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].action, "jump");
    EXPECT_EQ(parts[0].glyph, LoadingTips::tip_glyph("jump"));
    EXPECT_FALSE(parts[0].glyph.empty());
    EXPECT_EQ(parts[1].text, " devant un muret · ");
    EXPECT_EQ(parts[2].action, "pas_une_action");
    // A token that names no known action keeps its own part and shows UNASSIGNED_KEY, rather than
    // vanishing or turning back into text.
    EXPECT_EQ(parts[2].glyph, KeyBindings::UNASSIGNED_KEY);
    // Capitals and empty braces are no tokens.
    EXPECT_EQ(parts[3].text, " : {Maj} {} fin");
}

TEST(LoadingTipsTest, EveryTipNamesItsKeysAndTheyTurnEverySixSeconds) {
    const std::vector<std::string> plain = LoadingTips::tips();
    ASSERT_EQ(plain.size(), 5u);
    for (const std::string& t : plain) EXPECT_EQ(t.find('{'), std::string::npos) << t;
    EXPECT_EQ(plain[4], LoadingTips::tip_glyph("horn") + " : klaxon. Le tram passe en priorité aux carrefours.");

    LoadingTips tips;
    tips.advance(6.0);
    EXPECT_EQ(tips.index(), 0);  // turns only once past 6 s
    tips.advance(0.01);
    EXPECT_EQ(tips.index(), 1);
    // Each 6.5 s step passes the 6 s limit by itself, so from index 1 the four calls give 2, 3, 4
    // and then 0.
    for (int i = 0; i < 4; ++i) tips.advance(6.5);
    EXPECT_EQ(tips.index(), 0);  // after the fifth, the first again
    EXPECT_EQ(tips.tip_text(), plain[0]);
}

}  // namespace
