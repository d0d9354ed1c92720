/*
 * Writes gzip-compressed tag files into the scratch data folder and checks what the static tables
 * answer for world points and rectangles. The file is read on the first question after a forget,
 * so a test writes it before asking anything. Building attributes are looked up by point, shops by
 * rectangle, and damaged content shows only as log lines and empty answers.
 */
#include "src/systems/building_tags.h"

#include "tests/src/systems/building_data_fixture.h"

namespace game {
namespace {

class BuildingTagsTest : public BuildingDataTest {
protected:
    void write_tags(const std::string& buildings, const std::string& shops) {
        write_gz(std::string(BuildingTags::FILE), R"({"buildings": [)" + buildings + R"(], "shops": [)" + shops + "]}");
    }
    // The tags are ready-made JSON members placed after the outline; with an empty text the entry
    // holds its outline alone.
    [[nodiscard]] std::string building(const std::vector<glm::dvec2>& outline, const std::string& tags) const {
        return R"({"p": [)" + flat(outline) + "]" + (tags.empty() ? "" : ", " + tags) + "}";
    }
    // A shop is a list of code, longitude and latitude, not an object.
    [[nodiscard]] std::string shop(int code, double x, double z) const {
        return engine::format("[%d, %s]", code, flat({{x, z}}).c_str());
    }
};

TEST_F(BuildingTagsTest, EqualAttributesShareOneMapWhateverTheirKeyOrder) {
    write_tags(building(rect(0, 0, 10, 10), R"("m": "brick", "y": 1900, "rs": "gabled")") + ", " +
                   building(rect(20, 0, 30, 10), R"("rs": "gabled", "y": 1900, "m": "brick")") + ", " +
                   building(rect(40, 0, 50, 10), R"("m": "brick", "y": 1901, "rs": "gabled")") + ", " +
                   building(rect(5, 5, 15, 15), R"("m": "stone")") + ", " +
                   building(rect(60, 0, 70, 10), R"("m": "glass", "custom": {"b": 1, "a": [2]})"),
               "");
    const engine::io::Json& first = BuildingTags::lookup({5, 5});
    // Addresses are compared, not contents: both buildings must refer to the same stored object.
    EXPECT_EQ(&first, &BuildingTags::lookup({25, 5}));
    EXPECT_NE(&first, &BuildingTags::lookup({45, 5}));
    EXPECT_EQ(first.value("m", ""), "brick");
    EXPECT_FALSE(first.contains("p"));
    // Five buildings but four sets: brick of 1900 is shared, then brick of 1901, stone and glass.
    // Sharing works only because the outline is left out of the attributes, as it differs between
    // the two equal buildings.
    EXPECT_EQ(BuildingTags::attribute_set_count(), 4U);
    // In two outlines: the lower-numbered building.
    EXPECT_EQ(BuildingTags::lookup({7, 7}).value("m", ""), "brick");
    // This point is past the brick outline, which ends at 10, and so falls to the stone building
    // alone.
    EXPECT_EQ(BuildingTags::lookup({12, 12}).value("m", ""), "stone");
    // Keys of no meaning here travel unchanged.
    EXPECT_EQ(BuildingTags::lookup({65, 5})["custom"]["a"][0], 2);
    EXPECT_TRUE(BuildingTags::lookup({100, 100}).empty());
}

TEST_F(BuildingTagsTest, OutlinesAreReadInPairsOfTheFlatList) {
    // Five numbers: two points and a stray value, ignored.
    write_tags(R"({"p": [)" + flat(rect(0, 0, 10, 10)) + R"(, 3.5], "m": "wood"})", "");
    // The four corners use eight numbers and 3.5 is the ninth, without a partner, so the rectangle
    // still holds (5, 5).
    EXPECT_EQ(BuildingTags::lookup({5, 5}).value("m", ""), "wood");
    EXPECT_EQ(BuildingTags::building_count(), 1U);
}

TEST_F(BuildingTagsTest, ShopsBelongToTheRectangleHalfOpen) {
    write_tags("", shop(BuildingTags::SHOP_RETAIL, 10, 5) + ", " + shop(BuildingTags::SHOP_FOOD, 20, 5) + ", " +
                       shop(BuildingTags::SHOP_OFFICE, 60, 5) + ", " + shop(BuildingTags::SHOP_VACANT, 15, 60) + ", " +
                       shop(BuildingTags::SHOP_NONE, 15, 5) + R"(, [9, 0, 0], "x", [1, "a", 2])");
    struct Case {
        const char* name;
        engine::geom::Rect2 area;
        std::vector<int> kinds;  // in visiting order
    };
    // Retail stands exactly on x = 10 and food exactly on x = 20, so the first two rectangles meet
    // on a shop and only one of them may take it. Vacant at z = 60 is left out of the third for
    // the same reason. In the fourth, office comes last although the file lists it before vacant,
    // because x = 60 falls in a later column.
    const std::vector<Case> cases = {
        {"minimum x in, maximum x out", {{10, 0}, {20, 10}}, {BuildingTags::SHOP_RETAIL, BuildingTags::SHOP_NONE}},
        {"the neighbour takes the shared side", {{20, 0}, {30, 10}}, {BuildingTags::SHOP_FOOD}},
        {"maximum z out", {{0, 0}, {30, 60}}, {BuildingTags::SHOP_RETAIL, BuildingTags::SHOP_FOOD, BuildingTags::SHOP_NONE}},
        // Cell (0, 0) in file order, then (0, 1), then the next column.
        {"by cell column first", {{0, 0}, {100, 100}},
         {BuildingTags::SHOP_RETAIL, BuildingTags::SHOP_FOOD, BuildingTags::SHOP_NONE, BuildingTags::SHOP_VACANT, BuildingTags::SHOP_OFFICE}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> kinds;
        for (const BuildingTags::Shop& s : BuildingTags::shops_in(c.area)) kinds.push_back(s.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
    // The code out of range and the malformed entries are skipped, and said once.
    EXPECT_EQ(count_logged("BuildingTags : " + (data / BuildingTags::FILE).string() + " illisible (3 entrées ignorées)"), 1);
}

TEST_F(BuildingTagsTest, AMissingFileWarnsOnceAndLeavesNoTags) {
    EXPECT_TRUE(BuildingTags::lookup({0, 0}).empty());
    EXPECT_TRUE(BuildingTags::shops_in({{-1000, -1000}, {1000, 1000}}).empty());
    EXPECT_EQ(count_logged("BuildingTags: " + (data / BuildingTags::FILE).string() + " introuvable"), 1);
    EXPECT_EQ(count_logged("BuildingTags"), 1);
    // The object is never closed, so the text as a whole fails to parse, unlike single bad
    // entries, which are skipped and counted.
    write(std::string(BuildingTags::FILE), engine::io::gzip_compress(R"({"buildings": 3)"));
    // The absence of the file has been remembered since the first lookup; without this the new
    // file would not be read.
    forget();
    EXPECT_TRUE(BuildingTags::lookup({0, 0}).empty());
    EXPECT_EQ(count_logged("BuildingTags : " + (data / BuildingTags::FILE).string() + " illisible"), 1);
}

}  // namespace
}  // namespace game
