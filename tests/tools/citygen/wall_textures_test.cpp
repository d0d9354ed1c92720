// The façade material's wall textures: grain about mid grey that tiles without a seam and draws
// the same pattern at every size, and a normal map of unit normals facing out of the wall.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tools/citygen/wall_textures.h"

namespace citygen {
namespace {

int at(const engine::io::Image& image, int x, int y, int channel = 0) {
    return image.bytes[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) *
                           static_cast<size_t>(image.channels) +
                       static_cast<size_t>(channel)];
}

TEST(WallTextures, GrainAboutMidGreyTilingWithoutASeamAtEverySize) {
    const engine::io::Image small = wall_detail(512);
    const engine::io::Image large = wall_detail(1024);
    ASSERT_TRUE(small.is_valid());
    ASSERT_TRUE(large.is_valid());
    EXPECT_EQ(small.width, 512);
    EXPECT_EQ(small.channels, 1);
    double sum = 0.0, squares = 0.0;
    for (const std::uint8_t v : small.bytes) {
        sum += v;
        squares += double(v) * v;
    }
    const double n = double(small.bytes.size());
    const double mean = sum / n;
    EXPECT_NEAR(mean, 128.0, 20.0);
    EXPECT_GT(std::sqrt(squares / n - mean * mean), 10.0);  // not one flat grey

    // Across the wrap the steps are those between neighbours inside.
    double seam = 0.0, inside = 0.0;
    for (int y = 0; y < 512; ++y) {
        seam += std::abs(at(small, 511, y) - at(small, 0, y)) + std::abs(at(small, y, 511) - at(small, y, 0));
        inside += std::abs(at(small, 255, y) - at(small, 256, y)) + std::abs(at(small, y, 255) - at(small, y, 256));
    }
    EXPECT_LT(seam, inside * 1.5 + 512.0);

    // The large texture, halved, is the small one.
    double apart = 0.0;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int halved = (at(large, 2 * x, 2 * y) + at(large, 2 * x + 1, 2 * y) + at(large, 2 * x, 2 * y + 1) +
                                at(large, 2 * x + 1, 2 * y + 1) + 2) / 4;
            apart += std::abs(halved - at(small, x, y));
        }
    }
    EXPECT_LT(apart / (512.0 * 512.0), 6.0);
}

TEST(WallTextures, NormalsFaceOutOfTheWallAndFollowTheGrain) {
    const engine::io::Image normals = wall_normal(512);
    ASSERT_TRUE(normals.is_valid());
    EXPECT_EQ(normals.channels, 3);
    int tilted = 0;
    for (int y = 0; y < 512; y += 7) {
        for (int x = 0; x < 512; x += 7) {
            const double nx = at(normals, x, y, 0) / 127.5 - 1.0;
            const double ny = at(normals, x, y, 1) / 127.5 - 1.0;
            const double nz = at(normals, x, y, 2) / 127.5 - 1.0;
            EXPECT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0, 0.02);
            EXPECT_GT(nz, 0.3);
            if (std::abs(nx) > 0.05 || std::abs(ny) > 0.05) ++tilted;
        }
    }
    EXPECT_GT(tilted, 100);
}

}  // namespace
}  // namespace citygen
