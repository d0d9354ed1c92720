/*
 * Checks how the poster options are read, how a poster record becomes a viewpoint and how an image
 * is scaled down. The calls go straight to functions of AfficheRendu on literal data, so no window
 * or file is needed.
 */
#include <gtest/gtest.h>

#include "src/essais/affiche_rendu.h"

using namespace game;
using Json = engine::io::Json;

namespace {

// No option gives nullopt, while a bare option gives an empty list. The first match wins: c is
// dropped, as is the empty item between a and b.
TEST(AfficheRenduTest, PosterOptions) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::vector<std::string>> ids;
    } cases[] = {
        {{"--capture"}, std::nullopt},
        {{"--capture", "--affiche"}, std::vector<std::string>{}},
        {{"--affiche="}, std::vector<std::string>{}},  // an empty list is every poster
        {{"--affiche=a,,b", "--affiche=c"}, std::vector<std::string>{"a", "b"}},
        {{"--affichage"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AfficheRendu::parse_args(engine::os::UserArgs(c.args)), c.ids);
}

TEST(AfficheRenduTest, ThePosterIsShotFromItsViewpointWithItsOwnOverrides) {
    const auto vp = AfficheRendu::viewpoint_of(Json::parse(
        R"({"id": "b", "rendu": {"point_de_vue": "bouffay", "taille": [800, 450], "hour": 21.0, "fov": 70.0}})"));
    ASSERT_TRUE(vp);
    EXPECT_EQ((*vp)["id"], "bouffay");
    EXPECT_EQ((*vp)["hour"], 21.0);
    EXPECT_EQ((*vp)["fov"], 70.0);
    EXPECT_FALSE(vp->contains("taille"));
    EXPECT_FALSE(AfficheRendu::viewpoint_of(Json::parse(R"({"rendu": {"point_de_vue": "nulle_part"}})")));
    EXPECT_FALSE(AfficheRendu::viewpoint_of(Json::parse(R"({"rendu": "bouffay"})")));
}

TEST(AfficheRenduTest, ScalingAveragesEachArea) {
    // 4 × 2, one channel: left half 0 and 200, right half 100 and 60.
    const engine::io::Image img{4, 2, 1, {0, 200, 100, 60, 0, 200, 100, 60}};
    // Each target pixel averages a 2 × 2 block: (0 + 200 + 0 + 200) / 4 = 100 and (100 + 60 + 100
    // + 60) / 4 = 80.
    const engine::io::Image half = AfficheRendu::scaled(img, 2, 1);
    EXPECT_EQ(half.width, 2);
    EXPECT_EQ(half.height, 1);
    EXPECT_EQ(half.bytes, (std::vector<uint8_t>{100, 80}));
    EXPECT_EQ(AfficheRendu::scaled(img, 4, 2).bytes, img.bytes);
}

}  // namespace
