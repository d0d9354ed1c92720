// The tree model file and its leaf atlas: the near leaves carry their kind's atlas cell and a
// repeating place in it (second coordinates), each impostor card covers its own species' cell
// (so that a card's offset from the broadleaf card is the distance between their cells), the
// atlas holds a crown per species, leaves per kind and nothing elsewhere, and both files come out
// byte for byte the same on a second writing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <unistd.h>

#include "engine/assets/model_reader.h"
#include "engine/io/image.h"
#include "tools/citygen/tree_models.h"

namespace citygen {
namespace {

namespace fs = std::filesystem;
constexpr float CELL = 1.0f / static_cast<float>(ATLAS_GRID);
constexpr int BROADLEAF = 7;  // position of "feuillu"

const engine::assets::ModelMesh* node_mesh(const engine::assets::ModelData& model, const std::string& name) {
    const int n = model.find_node(name);
    if (n < 0) return nullptr;
    const int mesh = model.nodes[static_cast<std::size_t>(n)].mesh;
    return mesh < 0 ? nullptr : &model.meshes[static_cast<std::size_t>(mesh)];
}

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Share of a cell's pixels that are opaque, and of those whose red says leaf.
struct CellCover {
    double opaque = 0.0;
    double leafy = 0.0;
};

CellCover cover(const engine::io::Image& img, int cell, int row_from = 0, int row_to = -1) {
    const int size = img.width / ATLAS_GRID;
    if (row_to < 0) row_to = size;
    const int x0 = (cell % ATLAS_GRID) * size, y0 = (cell / ATLAS_GRID) * size;
    int opaque = 0, leafy = 0;
    for (int y = row_from; y < row_to; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &img.bytes[(static_cast<std::size_t>(y0 + y) * img.width + (x0 + x)) * 4];
            if (p[3] < 128) continue;
            ++opaque;
            leafy += p[0] > 128 ? 1 : 0;
        }
    }
    const double all = static_cast<double>(size) * (row_to - row_from);
    return {opaque / all, opaque > 0 ? static_cast<double>(leafy) / opaque : 0.0};
}

class TreeModelFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("tree_models_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        written = write_tree_models(dir);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static inline fs::path dir;
    static inline bool written = false;
};

TEST_F(TreeModelFile, LeavesAndCardsCarryTheirAtlasCells) {
    ASSERT_TRUE(written);
    const auto read = engine::assets::ModelReader::read_in(dir, TREE_MODEL);
    ASSERT_TRUE(read);
    glm::vec2 broadleaf_min(0.0f);
    std::vector<glm::vec2> card_min;
    for (std::size_t i = 0; i < TREE_SPECIES.size(); ++i) {
        const TreeShape& s = TREE_SPECIES[i];
        SCOPED_TRACE(std::string(s.name));
        const auto* near = node_mesh(*read.model, std::string(s.name) + "_lod0");
        ASSERT_NE(near, nullptr);
        int leaf_surfaces = 0;
        for (const auto& surface : near->surfaces) {
            const auto& a = surface.arrays;
            if (a.colors.empty() || a.colors.front().r <= 0.5f) continue;
            ++leaf_surfaces;
            // The first coordinates: the corner of the species' leaf kind, the same on every vertex.
            ASSERT_EQ(a.uvs.size(), a.positions.size());
            const glm::vec2 corner = atlas_cell(LEAF_CELL + s.tex);
            for (const glm::vec2& uv : a.uvs) {
                ASSERT_NEAR(uv.x, corner.x, 1e-5f);
                ASSERT_NEAR(uv.y, corner.y, 1e-5f);
            }
            // The second: places that repeat over the crown, several cells across it.
            ASSERT_EQ(a.uv2s.size(), a.positions.size());
            float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            for (const glm::vec2& p : a.uv2s) {
                lo = std::min(lo, p.y);
                hi = std::max(hi, p.y);
            }
            EXPECT_GT(hi - lo, 3.0f);
        }
        EXPECT_EQ(leaf_surfaces, 1);
        const auto* card = node_mesh(*read.model, std::string(s.name) + "_lod2");
        ASSERT_NE(card, nullptr);
        const auto& a = card->surfaces.front().arrays;
        ASSERT_EQ(a.uvs.size(), a.positions.size());
        glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (const glm::vec2& uv : a.uvs) {
            lo = glm::min(lo, uv);
            hi = glm::max(hi, uv);
        }
        // Inside its own cell, covering nearly all of it.
        const glm::vec2 cell = atlas_cell(static_cast<int>(i));
        EXPECT_GE(lo.x, cell.x);
        EXPECT_GE(lo.y, cell.y);
        EXPECT_LE(hi.x, cell.x + CELL);
        EXPECT_LE(hi.y, cell.y + CELL);
        EXPECT_GT(hi.x - lo.x, 0.95f * CELL);
        EXPECT_GT(hi.y - lo.y, 0.95f * CELL);
        // The card's top (y = 10 m) samples the cell's top rows, as the game reads the image.
        for (std::size_t v = 0; v < a.positions.size(); ++v) {
            if (a.positions[v].y > 9.0f) {
                EXPECT_LT(a.uvs[v].y, cell.y + 0.1f * CELL);
            }
        }
        card_min.push_back(lo);
        if (static_cast<int>(i) == BROADLEAF) broadleaf_min = lo;
    }
    // A card's offset from the broadleaf card is the step between their cells: the plane's cell
    // is three columns left and a row up of the broadleaf's, the lime's one column right of the plane's.
    ASSERT_EQ(card_min.size(), TREE_SPECIES.size());
    EXPECT_NEAR(card_min[0].x - broadleaf_min.x, -3.0f * CELL, 1e-4f);
    EXPECT_NEAR(card_min[0].y - broadleaf_min.y, -CELL, 1e-4f);
    EXPECT_NEAR(card_min[1].x - card_min[0].x, CELL, 1e-4f);
    EXPECT_NEAR(card_min[1].y - card_min[0].y, 0.0f, 1e-4f);
}

TEST_F(TreeModelFile, TheAtlasHoldsACrownPerSpeciesAndLeavesPerKind) {
    ASSERT_TRUE(written);
    const std::optional<engine::io::Image> img = engine::io::read_png(dir / LEAF_ATLAS, "test", 4);
    ASSERT_TRUE(img && img->is_valid());
    ASSERT_EQ(img->width, ATLAS_SIZE);
    ASSERT_EQ(img->height, ATLAS_SIZE);
    const int size = ATLAS_SIZE / ATLAS_GRID;
    for (std::size_t i = 0; i < TREE_SPECIES.size(); ++i) {
        SCOPED_TRACE(std::string(TREE_SPECIES[i].name));
        const CellCover crown = cover(*img, static_cast<int>(i));
        EXPECT_GT(crown.opaque, 0.3);
        EXPECT_LT(crown.opaque, 0.9);
        EXPECT_GT(crown.leafy, 0.8);
        // The bottom rows are the trunk alone: a little, and bark.
        const CellCover foot = cover(*img, static_cast<int>(i), size - 4, size);
        EXPECT_GT(foot.opaque, 0.0);
        EXPECT_LT(foot.opaque, 0.2);
        EXPECT_EQ(foot.leafy, 0.0);
    }
    // The conifer's crown narrows toward its top.
    const int conifer = 6;
    EXPECT_LT(cover(*img, conifer, size / 8, size / 4).opaque, 0.5 * cover(*img, conifer, size / 2, size * 5 / 8).opaque);
    for (int k = 0; k < LEAF_KINDS; ++k) {
        SCOPED_TRACE(k);
        const CellCover leaves = cover(*img, LEAF_CELL + k);
        EXPECT_GT(leaves.opaque, 0.75);
        EXPECT_EQ(leaves.leafy, 1.0);
    }
    for (const int unused : {10, 11, 15}) EXPECT_EQ(cover(*img, unused).opaque, 0.0) << unused;
}

TEST_F(TreeModelFile, ASecondWritingGivesTheSameFiles) {
    ASSERT_TRUE(written);
    const fs::path again = dir / "again";
    ASSERT_TRUE(write_tree_models(again));
    EXPECT_EQ(bytes_of(dir / TREE_MODEL), bytes_of(again / TREE_MODEL));
    EXPECT_EQ(bytes_of(dir / LEAF_ATLAS), bytes_of(again / LEAF_ATLAS));
}

}  // namespace
}  // namespace citygen
