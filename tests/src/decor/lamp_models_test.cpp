/*
 * Checks the pure LampModels helpers with tables of input and expected result: the scale for a
 * height, the light positions, the kind of light and the per-instance data. No fixture is needed,
 * since the calls keep no state between cases.
 */
#include "src/decor/lamp_models.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace game {
namespace {

using L = LampModels;

// FACADE shows the lower bound: 3.0 gives 0.5, so 2.0 would give 0.333 in proportion but stops at
// 0.45. A zero or negative height gives 1.0.
TEST(LampModels, ScaleFollowsTheHeightWithinTheModelsBounds) {
    struct Case {
        int model;
        double height;
        double scale;
    };
    const Case cases[] = {
        {L::MAST_ARM, 4.0, 0.6},   // not 0.5
        {L::FACADE, 2.0, 0.45},    // a façade lamp goes lower
        {L::FACADE, 3.0, 0.5},
        {L::PIXEL, 17.0, 1.6},
        {L::INGROUND, 3.0, 1.0},
        {L::MAST_TOP, 0.0, 1.0},
        {L::MAST_TOP, -2.0, 1.0},
        {L::POST_TOP, 4.2, 1.2},
    };
    for (const Case& c : cases) EXPECT_NEAR(L::instance_scale(c.model, c.height), c.scale, 1e-12) << L::MODEL_NAMES[c.model] << " " << c.height;
}

// A count beyond what the model carries is cut, not refused: PIXEL asked for 3 gives 2, MAST_BENT
// asked for 2 gives 1.
TEST(LampModels, TwinHeadsOnlyOnTheTwinModels) {
    const auto arm = L::light_offsets(L::MAST_ARM, 2);
    ASSERT_EQ(arm.size(), 2u);
    EXPECT_DOUBLE_EQ(glm::length(arm[0] - arm[1]), 3.0);
    EXPECT_EQ(arm[0], glm::dvec3(0.0, 7.8, -1.5));
    EXPECT_EQ(L::light_offsets(L::MAST_ARM, 1).size(), 1u);
    EXPECT_EQ(L::light_offsets(L::MAST_BENT, 2).size(), 1u);
    EXPECT_EQ(L::light_offsets(L::PIXEL, 3).size(), 2u);
    EXPECT_TRUE(L::light_offsets(14, 1).empty());
    for (int m = 0; m < L::MODEL_COUNT; ++m) EXPECT_EQ(L::supports_twin(m), m == L::MAST_TOP || m == L::MAST_ARM || m == L::PIXEL);
}

// Bit 1 outranks bit 4: 5 is 4 + 1 and gives sodium, while 12 is 8 + 4 and gives warm. In a
// record, a numeric "light" outranks "sodium"; a text one is ignored.
TEST(LampModels, KindsOfLightFromFlagsAndRecords) {
    const std::pair<int, int> flags[] = {{5, L::LIGHT_SODIUM}, {12, L::LIGHT_WARM}, {8, L::LIGHT_LED}, {0, L::LIGHT_LED}, {1, L::LIGHT_SODIUM}};
    for (const auto& [bits, kind] : flags) EXPECT_EQ(L::light_from_flags(bits), kind) << bits;
    const std::pair<const char*, int> records[] = {
        {R"({"light": 2, "sodium": true})", L::LIGHT_WARM},
        {R"({"sodium": true})", L::LIGHT_SODIUM},
        {R"({"sodium": false})", L::LIGHT_LED},
        {R"({"light": "warm", "sodium": true})", L::LIGHT_SODIUM},
        {R"([1, 2])", L::LIGHT_LED},
    };
    for (const auto& [text, kind] : records) EXPECT_EQ(L::light_of(engine::io::Json::parse(text)), kind) << text;
}

TEST(LampModels, InstanceDataCarriesTheLinearPoleColourAndTheLight) {
    const glm::vec4 bronze = L::instance_custom(9, true);  // clamped to the last colour
    EXPECT_EQ(bronze, L::instance_custom(L::COLOUR_BRONZE, true));
    EXPECT_EQ(bronze.a, 1.0F);
    EXPECT_NEAR(bronze.r, 0.0252F, 1e-4F);  // sRGB 44 in linear
    EXPECT_EQ(L::instance_custom(0, false, L::LIGHT_WARM, true).a, 6.0F);
    EXPECT_EQ(L::instance_custom(0, true, L::LIGHT_LED).a, 0.0F);  // the light asked wins
    EXPECT_NEAR(L::instance_custom(L::COLOUR_ALU, false).g, 0.3763F, 1e-4F);
}

}  // namespace
}  // namespace game
