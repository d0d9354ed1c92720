#include "src/traffic/street_names.h"

#include "tests/support/data_folder_fixture.h"
#include "tests/support/reproducers.h"

namespace game {
namespace {

class StreetNamesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        StreetNames::clear();
    }
    void TearDown() override {
        StreetNames::clear();
        DataFolderTest::TearDown();
    }
};

TEST_F(StreetNamesTest, RowsNameTheirWaysOnce) {
    write(StreetNames::FILE, R"({"names": ["Rue de la Marne", "Quai de la Fosse"],
        "roads": [[10, 0, 0, 0, 0, 0], [11, 0, 0, 0, 0, 1, 9], [123, 0, 0, 0, 0, -1], [124, 0, 0, 0, 0, 2],
                  [12, 0, 0, 0, 0, 0], [12, 0, 0, 0, 0, 1], [13, 0, 0]]})");
    EXPECT_EQ(StreetNames::name_of_way(10), "Rue de la Marne");
    EXPECT_EQ(StreetNames::name_of_way(11), "Quai de la Fosse");
    EXPECT_EQ(StreetNames::name_of_way(123), "");  // no name
    EXPECT_EQ(StreetNames::name_of_way(124), "");  // index past the names
    EXPECT_EQ(StreetNames::name_of_way(12), "Quai de la Fosse");  // the later row wins
    EXPECT_EQ(StreetNames::name_of_way(13), "");
    EXPECT_EQ(StreetNames::name_of_way(99), "");
    // Read once: a file changed afterwards is not seen.
    std::filesystem::remove(data / StreetNames::FILE);
    EXPECT_EQ(StreetNames::name_of_way(10), "Rue de la Marne");
    // Only the short row was worth a word: a way without a name is no fault.
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0], "StreetNames : ligne 6 ignorée (ligne trop courte) dans roads/streets.json");
}

TEST_F(StreetNamesTest, RowsWithNumbersOutOfTheirTypeAreSkippedByName) {
    // A name index of -1e20 and a way id of 1e30 were cast to 64-bit integers as they stood.
    write(StreetNames::FILE, R"({"names": ["Rue de la Marne", "Quai de la Fosse"],
        "roads": [[1e30, 0, 0, 0, 0, 0], [5, 0, 0, 0, 0, -1e20], [6, 0, 0, 0, 0, 1e20], ["x", 0, 0, 0, 0, 0],
                  [7, 0, 0, 0, 0, "a"], [8.0, 0, 0, 0, 0, 1.0], [-9, 0, 0, 0, 0, 0]]})");
    EXPECT_EQ(StreetNames::name_of_way(5), "");
    EXPECT_EQ(StreetNames::name_of_way(6), "");
    EXPECT_EQ(StreetNames::name_of_way(7), "");
    EXPECT_EQ(StreetNames::name_of_way(8), "Quai de la Fosse");  // whole numbers written as reals
    EXPECT_EQ(StreetNames::name_of_way(-9), "Rue de la Marne");
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "StreetNames : ligne 0 ignorée (identifiant de voie non entier) dans roads/streets.json",
                          "StreetNames : ligne 3 ignorée (identifiant de voie non entier) dans roads/streets.json",
                          "StreetNames : ligne 4 ignorée (indice de nom non numérique) dans roads/streets.json"}));
}

// Reproducers: a value nested 20 000 deep then a key overflowed the stack; a name index of -1e20
// and a way id of 1e30 were cast to 64-bit integers.
TEST_F(StreetNamesTest, ReproducerFilesLoadWithAWarning) {
    write(StreetNames::FILE, test_support::reproducer("src/traffic/reproducers/streets_casts.json"));
    EXPECT_EQ(StreetNames::name_of_way(10), "Rue de la Marne");
    EXPECT_EQ(StreetNames::name_of_way(11), "");
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "StreetNames : ligne 1 ignorée (identifiant de voie non entier) dans roads/streets.json"}));
}

TEST_F(StreetNamesTest, ADeepFileIsRefusedWithItsReason) {
    write(StreetNames::FILE, test_support::unpacked_reproducer("src/traffic/reproducers/streets_deep_key.json.gz"));
    EXPECT_EQ(StreetNames::name_of_way(10), "");
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_NE(logged[0].find("streets.json illisible (imbrication trop profonde)"), std::string::npos) << logged[0];
}

TEST_F(StreetNamesTest, AMissingFileIsSilentAndAnUnreadableOneWarnsOnce) {
    EXPECT_EQ(StreetNames::name_of_way(10), "");
    EXPECT_TRUE(logged.empty());
    StreetNames::clear();
    write(StreetNames::FILE, R"(["Rue de la Marne"])");
    EXPECT_EQ(StreetNames::name_of_way(10), "");
    EXPECT_EQ(StreetNames::name_of_way(11), "");
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_NE(logged[0].find("StreetNames : "), std::string::npos);
    EXPECT_NE(logged[0].find("streets.json illisible"), std::string::npos);
}

}  // namespace
}  // namespace game
