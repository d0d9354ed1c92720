// The demo city's sky-visibility map: roofs and open ground see the whole sky, the foot of a
// tall wall far less of it, and a courtyard less than the street beside the block.

#include "tools/citygen/sky_visibility_export.h"

#include <gtest/gtest.h>

#include "tools/citygen/map_format.h"

namespace citygen {
namespace {

Building block(double x0, double z0, double x1, double z1, float height) {
    Building b;
    b.info.height = height;
    b.rings.push_back({{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}});
    return b;
}

TEST(SkyVisibilityExport, BuildingsHideTheSkyFromTheGroundAroundThem) {
    CityModel city;
    city.zone = {100, 200, 100, 200};
    const double ox = 100 * TILE_SIZE_M;
    const double oz = 200 * TILE_SIZE_M;
    const double cell = TILE_SIZE_M / SKY_CELLS_PER_TILE;
    // A 30 m block of 80 m around a 24 m courtyard, in the west half of the tile.
    Building b = block(ox + 40, oz + 160, ox + 120, oz + 240, 30.0F);
    b.rings.push_back({{ox + 68, oz + 188}, {ox + 92, oz + 188}, {ox + 92, oz + 212}, {ox + 68, oz + 212}});
    city.buildings.push_back(b);
    const engine::io::Image image = sky_visibility_image(city, 2);
    ASSERT_EQ(image.width, SKY_CELLS_PER_TILE);
    ASSERT_EQ(image.height, SKY_CELLS_PER_TILE);
    ASSERT_EQ(image.channels, 1);
    const auto at = [&](double x, double z) {
        const int i = static_cast<int>((x - ox) / cell);
        const int j = static_cast<int>((z - oz) / cell);
        return static_cast<int>(image.bytes[static_cast<size_t>(j * image.width + i)]);
    };
    const int roof = at(ox + 50, oz + 170);
    const int courtyard = at(ox + 80, oz + 200);
    const int foot = at(ox + 126, oz + 200);
    const int street = at(ox + 160, oz + 200);
    const int open = at(ox + 380, oz + 30);
    EXPECT_EQ(roof, 255);
    EXPECT_EQ(open, 255);
    EXPECT_LT(foot, 200);
    EXPECT_LT(courtyard, foot);
    EXPECT_LT(foot, street);
    EXPECT_LT(street, open);
    // The same map whatever the thread count.
    EXPECT_EQ(sky_visibility_image(city, 1).bytes, image.bytes);
}

}  // namespace
}  // namespace citygen
