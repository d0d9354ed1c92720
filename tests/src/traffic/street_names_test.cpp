#include "src/traffic/street_names.h"

#include "tests/support/data_folder_fixture.h"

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
    EXPECT_TRUE(logged.empty());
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
