// The ground materials' textures: eight distinct paving layers that tile without a seam, the
// small size the large one halved, normals facing up; leaf tiles with leaves on a clear ground;
// a wear map about mid grey, darker along its tyre bands.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tools/citygen/ground_textures.h"

namespace citygen {
namespace {

int at(const engine::io::Image& image, int x, int y, int channel = 0) {
    return image.bytes[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) *
                           static_cast<size_t>(image.channels) +
                       static_cast<size_t>(channel)];
}

struct Mean {
    double r = 0.0, g = 0.0, b = 0.0;
};

Mean layer_mean(const engine::io::Image& image, int layer) {
    const int size = image.width;
    Mean m;
    for (int y = layer * size; y < (layer + 1) * size; ++y) {
        for (int x = 0; x < size; ++x) {
            m.r += at(image, x, y, 0);
            m.g += at(image, x, y, 1);
            m.b += at(image, x, y, 2);
        }
    }
    const double n = double(size) * size;
    return {m.r / n, m.g / n, m.b / n};
}

TEST(GroundTextures, EightDistinctLayersTilingWithoutASeamTheSmallSizeTheLargeHalved) {
    const engine::io::Image large = ground_detail(1024);
    const engine::io::Image small = ground_detail(512);
    ASSERT_TRUE(large.is_valid());
    ASSERT_TRUE(small.is_valid());
    EXPECT_EQ(large.width, 1024);
    EXPECT_EQ(large.height, 1024 * GROUND_LAYER_COUNT);
    EXPECT_EQ(large.channels, 3);
    // Asphalt darker than the fine asphalt, both darker than the slabs; the lawn green, the
    // stabilised sand warmer than grey.
    const Mean asphalt = layer_mean(small, 0), fine = layer_mean(small, 1), slabs = layer_mean(small, 4);
    const Mean sand = layer_mean(small, 6), lawn = layer_mean(small, 7);
    EXPECT_LT(asphalt.g + 10.0, fine.g);
    EXPECT_LT(fine.g + 10.0, slabs.g);
    EXPECT_GT(lawn.g, lawn.r + 20.0);
    EXPECT_GT(sand.r, sand.b + 20.0);
    for (int layer = 0; layer < GROUND_LAYER_COUNT; ++layer) {
        SCOPED_TRACE(layer);
        // Across the wrap the steps are those between neighbours inside (the layer's own
        // wrap, not the next layer's first row).
        double seam = 0.0, inside = 0.0;
        const int top = layer * 512;
        for (int i = 0; i < 512; ++i) {
            for (int c = 0; c < 3; ++c) {
                seam += std::abs(at(small, 511, top + i, c) - at(small, 0, top + i, c)) +
                        std::abs(at(small, i, top + 511, c) - at(small, i, top, c));
                inside += std::abs(at(small, 255, top + i, c) - at(small, 256, top + i, c)) +
                          std::abs(at(small, i, top + 255, c) - at(small, i, top + 256, c));
            }
        }
        EXPECT_LT(seam, inside * 1.6 + 1536.0);
        double apart = 0.0;
        for (int y = 0; y < 512; y += 3) {
            for (int x = 0; x < 512; x += 3) {
                const int Y = 2 * (top + y) - top;  // the same texel of the layer at twice the size
                const int halved = (at(large, 2 * x, Y + top) + at(large, 2 * x + 1, Y + top) + at(large, 2 * x, Y + top + 1) +
                                    at(large, 2 * x + 1, Y + top + 1) + 2) / 4;
                apart += std::abs(halved - at(small, x, top + y));
            }
        }
        EXPECT_LT(apart / (171.0 * 171.0), 4.0);
    }
}

TEST(GroundTextures, NormalsAreUnitAndFaceUpWithSomeRelief) {
    const engine::io::Image normals = ground_normal(512);
    ASSERT_TRUE(normals.is_valid());
    EXPECT_EQ(normals.height, 512 * GROUND_LAYER_COUNT);
    for (int layer = 0; layer < GROUND_LAYER_COUNT; ++layer) {
        SCOPED_TRACE(layer);
        double tilted = 0.0;
        for (int y = layer * 512; y < (layer + 1) * 512; y += 7) {
            for (int x = 0; x < 512; x += 7) {
                const double nx = at(normals, x, y, 0) / 127.5 - 1.0, ny = at(normals, x, y, 1) / 127.5 - 1.0;
                const double nz = at(normals, x, y, 2) / 127.5 - 1.0;
                ASSERT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0, 0.03);
                ASSERT_GT(nz, 0.0);
                tilted += std::sqrt(nx * nx + ny * ny);
            }
        }
        EXPECT_GT(tilted, 10.0);  // not one flat plane
    }
}

TEST(GroundTextures, LeafTilesHoldLeavesOnAClearGroundAndTheWearMapItsTyreBands) {
    const engine::io::Image leaves = leaf_tiles();
    ASSERT_TRUE(leaves.is_valid());
    EXPECT_EQ(leaves.channels, 4);
    std::size_t opaque = 0, clear = 0;
    for (std::size_t i = 3; i < leaves.bytes.size(); i += 4) {
        opaque += leaves.bytes[i] > 200 ? 1 : 0;
        clear += leaves.bytes[i] == 0 ? 1 : 0;
    }
    const std::size_t n = leaves.bytes.size() / 4;
    EXPECT_GT(opaque * 10, n);  // leaves over a tenth of the tile at least
    EXPECT_GT(clear * 4, n);    // and a quarter of it bare

    const engine::io::Image wear = wear_map();
    ASSERT_TRUE(wear.is_valid());
    EXPECT_EQ(wear.channels, 1);
    const auto column_mean = [&wear](int x) {
        double sum = 0.0;
        for (int y = 0; y < wear.height; ++y) sum += at(wear, x, y);
        return sum / wear.height;
    };
    const double band = column_mean(static_cast<int>(0.28 * wear.width)), between = column_mean(wear.width / 2);
    EXPECT_NEAR(between, 128.0, 25.0);
    EXPECT_LT(band + 15.0, between);
}

}  // namespace
}  // namespace citygen
