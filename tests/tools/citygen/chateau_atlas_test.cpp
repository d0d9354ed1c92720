// The château's material: its atlas bands (tuffeau paler than granite, granite paler than slate,
// each tiling along the walls) and the description the landmark reads; the château model's
// surfaces sample their own material's band, along the walls and down their height.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/assets/model_reader.h"
#include "engine/io/json_file.h"
#include "tools/citygen/chateau_atlas.h"
#include "tools/citygen/landmark_models.h"

namespace citygen {
namespace {

double band_mean(const engine::io::Image& img, int band) {
    const int rows = img.height / 3;
    double sum = 0.0;
    for (int y = band * rows; y < (band + 1) * rows; ++y) {
        for (int x = 0; x < img.width; ++x) {
            for (int c = 0; c < 3; ++c) sum += img.bytes[(static_cast<std::size_t>(y) * img.width + x) * 3 + c];
        }
    }
    return sum / (rows * img.width * 3.0);
}

TEST(ChateauAtlas, BandsAreTheirStonesAndTileAlongTheWalls) {
    const engine::io::Image img = chateau_atlas();
    ASSERT_TRUE(img.is_valid());
    EXPECT_GT(band_mean(img, 0), band_mean(img, 1) + 20.0);
    EXPECT_GT(band_mean(img, 1), band_mean(img, 2) + 40.0);
    // The left and right columns meet: a wall repeating along u shows no seam.
    int differ = 0;
    for (int y = 0; y < img.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * img.width * 3;
        const int step = std::abs(int(img.bytes[row]) - int(img.bytes[row + (img.width - 1) * 3]));
        if (step > 60) ++differ;
    }
    EXPECT_LT(differ, img.height / 8);
}

TEST(ChateauAtlas, TheChateauSamplesEachMaterialsBand) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("chateau_atlas_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(write_landmark_models(dir));
    const std::string base = CHATEAU_MATERIAL;
    ASSERT_TRUE(std::filesystem::exists(dir / (base + ".png")));
    const std::optional<engine::io::Json> material = engine::io::read_json(dir / (base + ".json"), "test");
    ASSERT_TRUE(material);
    EXPECT_EQ((*material)["albedo_texture"], "chateau_atlas.png");
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, std::string(LANDMARK_MODEL_DIR) + "/chateau_ducs/chateau.glb");
    ASSERT_TRUE(r);
    int checked = 0;
    for (const engine::assets::ModelMesh& mesh : r.model->meshes) {
        for (const engine::assets::ModelSurface& s : mesh.surfaces) {
            ASSERT_GE(s.material, 0);
            const std::string& name = r.model->materials[static_cast<std::size_t>(s.material)].name;
            const int band = chateau_band(name);
            SCOPED_TRACE(mesh.name + " " + name);
            ASSERT_EQ(s.arrays.uvs.size(), s.arrays.positions.size());
            float lo_u = 1e9F, hi_u = -1e9F;
            for (std::size_t i = 0; i < s.arrays.uvs.size(); ++i) {
                const glm::vec2 uv = s.arrays.uvs[i];
                EXPECT_GT(uv.y, band / 3.0F);
                EXPECT_LT(uv.y, (band + 1) / 3.0F);
                lo_u = std::min(lo_u, uv.x);
                hi_u = std::max(hi_u, uv.x);
                // Lower on the wall is lower in the band.
                const glm::vec3 p = s.arrays.positions[i];
                EXPECT_NEAR(uv.y, chateau_atlas_uv(band, p).y, 1e-4);
            }
            EXPECT_GT(hi_u - lo_u, 0.5F);  // the stones run along the walls
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace citygen
