/*
 * Checks how the game's name is taken from a title file, with a default name when the file is
 * absent or unusable. read_name is given a path and tested case by case, while display_name keeps
 * its first answer until reset, so the fixture resets it around each test.
 */
#include "src/socle/game_info.h"

#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

class GameInfoTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        GameInfo::reset();
    }
    void TearDown() override {
        GameInfo::reset();
        DataFolderTest::TearDown();
    }
};

TEST_F(GameInfoTest, NameOfTheTitleFile) {
    struct Case {
        const char* text;  // nullptr: no file
        std::string name;
        bool warns;
    };
    // Blanks around a name are trimmed, and a name left empty by that counts as unreadable. A
    // wrong type in another key does no harm.
    const std::vector<Case> cases = {
        {nullptr, "Brumaline", false},
        {R"({"nom": "Nantes la nuit"})", "Nantes la nuit", false},
        {R"({"nom": " \tNantes la nuit \n", "sous_titre": 3})", "Nantes la nuit", false},
        {R"({"nom": "   "})", "Brumaline", true},
        {R"({"nom": 5})", "Brumaline", true},
        {R"({"titre": "Autre"})", "Brumaline", true},
        {R"(["nom"])", "Brumaline", true},
        {R"({"nom": "Nan)", "Brumaline", true},
        {"", "Brumaline", true},
    };
    const std::filesystem::path path = data / "titre.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // Clears the previous case's file, so that the nullptr case really finds none.
        std::filesystem::remove(path);
        if (c.text) write("titre.json", c.text);
        logged.clear();
        EXPECT_EQ(GameInfo::read_name(path), c.name);
        const std::vector<std::string> warning = {"GameInfo : nom illisible dans " + path.string() +
                                                  ", « Brumaline » utilisé"};
        // Comparing the whole log also catches a second warning.
        EXPECT_EQ(logged, c.warns ? warning : std::vector<std::string>{});
    }
}

TEST_F(GameInfoTest, DisplayNameIsReadOnceUntilReset) {
    EXPECT_EQ(GameInfo::display_name(), "Brumaline");
    EXPECT_TRUE(logged.empty());
    write("titre.json", R"({"nom": "Brumaline : Loire"})");
    // The default name is already held by now, so the new file is seen only after this.
    GameInfo::reset();
    EXPECT_EQ(GameInfo::display_name(), "Brumaline : Loire");
    write("titre.json", R"({"nom": "Autre"})");
    EXPECT_EQ(GameInfo::display_name(), "Brumaline : Loire");
    GameInfo::reset();
    EXPECT_EQ(GameInfo::display_name(), "Autre");
}

}  // namespace
}  // namespace game
