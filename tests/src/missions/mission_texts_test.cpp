/*
 * Checks how a mission text is resolved from a literal, a "#key" of the text table or an object
 * with one entry per audience, and how placeholders are filled. The fixture's library supplies the
 * table; one test builds its own reader on a path with no file.
 */
#include "src/missions/bibliotheque/mission_texts.h"

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "src/missions/moteur/mission_wording.h"

namespace game::missions {
namespace {

using MissionTextsTest = testing::LibraryFixture;

TEST_F(MissionTextsTest, TextsByToneFallBackAsWritten) {
    struct Case {
        Json value;
        const char* tone;
        std::string text;
        bool has;
    };
    // The last column is stricter than the text. An adult or general audience may take the child's
    // entry and it counts as present, but a child given the adult's entry, or an unknown audience,
    // gets a text while has_text stays false. An entry that exists but is empty still counts.
    const Case cases[] = {
        {{{"adulte", "A"}, {"enfant", "E"}}, "tout_public", "E", true},
        {{{"adulte", "A"}, {"enfant", "E"}}, "adulte", "A", true},
        {{{"adulte", "A"}}, "enfant", "A", false},
        {{{"adulte", ""}, {"enfant", "E"}}, "adulte", "", true},
        {{{"tout_public", "T"}}, "inconnu", "T", false},
        {{{"enfant", "#mission.titre"}}, "adulte", "Titre de la table", true},
        {{{"autre", "X"}}, "adulte", "X", false},
        {"#mission.titre", "enfant", "Titre de la table", true},
        {"#moteur.nombre", "enfant", "12", true},
        {"#absente", "enfant", "", false},
        {"#", "enfant", "", false},
        {5, "enfant", "", false},
        {Json::array({"A"}), "enfant", "", false},
        {Json::object(), "enfant", "", false},
    };
    const MissionTexts& texts = library->texts();
    for (const Case& c : cases) {
        EXPECT_EQ(texts.text(c.value, c.tone), c.text) << c.value.dump() << " " << c.tone;
        EXPECT_EQ(texts.has_text(c.value, c.tone), c.has) << c.value.dump() << " " << c.tone;
    }
}

TEST_F(MissionTextsTest, EngineEntriesAreFilledInOrderWithoutPrintf) {
    const MissionTexts& texts = library->texts();
    MissionWording::clear();
    test_support::LogLines log;
    EXPECT_EQ(texts.engine_text("euros_centimes", Json::array({2, 5})), "2,05 €");
    // Numbers are cut, not rounded, for an integer placeholder: 12.9 euros shows 12.
    EXPECT_EQ(texts.engine_text("euros_centimes", Json::array({12.9, 50})), "12,50 €");
    EXPECT_EQ(texts.engine_text("pourcent"), "100 %");
    // An inserted value is not scanned again, so its own %d and %s come out as they are, and
    // unsupported placeholders such as %n stay in the text.
    EXPECT_EQ(texts.fill("%s : %n %x", Json::array({"%d%s"}), "essai"), "%d%s : %n %x");
    EXPECT_EQ(texts.fill("%d h %02d, %d%%", Json::array({"7", "5", 99.9}), "heure"), "7 h 05, 99%");
    // The smallest 64-bit integer has no positive counterpart, so padding code that negates the
    // value would overflow here.
    EXPECT_EQ(texts.fill("%02d", Json::array({INT64_MIN}), "plus_petit"), "-9223372036854775808");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(texts.engine_text("deux", Json::array({"un"})), "un et %s");
    // The same call is repeated on purpose: the placeholder without a value stays visible both
    // times, but the log checked below holds a single line.
    EXPECT_EQ(texts.engine_text("deux", Json::array({"un"})), "un et %s");
    EXPECT_EQ(texts.engine_text("deux", Json::array({"un", "deux", "trois"})), "un et deux");
    EXPECT_EQ(log.lines, std::vector<std::string>{"MissionLibrary : texte « moteur.deux » : 2 valeurs attendues, 1 données"});
}

TEST_F(MissionTextsTest, AMissingTableLeavesEveryKeyEmpty) {
    MissionTexts none(root / "absente.json");
    EXPECT_EQ(none.text("#mission.titre", "adulte"), "");
    EXPECT_FALSE(none.has_text("#mission.titre", "adulte"));
    EXPECT_EQ(none.text("Littéral", "adulte"), "Littéral");
    // The table is read once: written afterwards, it is not seen.
    EXPECT_EQ(library->text("#mission.titre", "enfant"), "Titre de la table");
    // The key was read just before this write, so the table is certainly loaded by now.
    write_file(paths.texts, R"({"mission.titre": "Autre"})");
    EXPECT_EQ(library->text("#mission.titre", "enfant"), "Titre de la table");
}

}  // namespace
}  // namespace game::missions
