// The surveyed skateparks' own models, written from a small table of one park and read back as
// the game reads them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/assets/model_reader.h"
#include "tests/tools/citygen/model_parts.h"
#include "tools/citygen/skate_models.h"

namespace citygen {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory named after the process, so test processes running side by
// side do not overwrite each other's models. It is emptied before use too, in case an earlier run
// with the same process number left files behind.
class SurveyedSkateparks : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("surveyed_skateparks_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path table(const std::string& text) const {
        const fs::path p = dir_ / "skateparks.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. A second call replaces the first table.
        std::ofstream(p) << text;
        return p;
    }
    // The highest and lowest points the model's detailed level draws over a park rect.
    std::pair<float, float> heights_over(const engine::assets::ModelData& model, const std::string& node, float u0, float v0,
                                         float u1, float v1) const {
        // These starting values come back unchanged, lo above hi, when the node, its mesh or a
        // vertex in the rect is missing, and the comparisons then fail.
        float lo = 1e9F;
        float hi = -1e9F;
        const int n = model.find_node(node);
        const int mesh = n >= 0 ? model.nodes[static_cast<std::size_t>(n)].mesh : -1;
        if (mesh < 0) return {lo, hi};
        for (const auto& s : model.meshes[static_cast<std::size_t>(mesh)].surfaces) {
            for (const glm::vec3& p : s.arrays.positions) {
                // Only vertices count, so a rect must contain some corner of the shape it probes.
                // The 1 mm margin lets a rect of no depth, such as v from 1 to 1, still catch the
                // vertices on that edge.
                if (p.x < u0 - 1e-3F || p.x > u1 + 1e-3F || p.z < v0 - 1e-3F || p.z > v1 + 1e-3F) continue;
                lo = std::min(lo, p.y);
                hi = std::max(hi, p.y);
            }
        }
        return {lo, hi};
    }

    fs::path dir_;
};

// Park 42 holds one module of each kind tested, plus an unknown "loop" that must not stop the
// others from being written. Park 43 is there for its model name, which points out of the model
// directory.
constexpr const char* PARK = R"({"42": {"axis_bearing": 10, "modules": [
  {"type": "prism", "name": "bloc", "poly": [[1, 1], [4, 1], [4, 2], [2.5, 1.5], [1, 2]], "h": 0.44},
  {"type": "wedge", "rect": [6, 1, 8, 3], "rise": "v+", "h0": 0.2, "h1": 1.0},
  {"type": "stairs", "rect": [10, 1, 13, 3], "h": 0.9, "steps": 4, "fall": "u+"},
  {"type": "pit", "name": "bowl", "rect": [1, 5, 9, 11], "depth": 1.6, "slope": 2.5},
  {"type": "rail", "from": [10, 6, 0.35], "to": [15, 6, 0.35]},
  {"type": "loop", "name": "inconnu"}
]}, "43": {"axis_bearing": 0, "model": "../dehors", "modules": [{"type": "prism", "poly": [[0, 0], [1, 0], [1, 1]], "h": 1}]}})";

TEST_F(SurveyedSkateparks, EachModuleStandsWhereAndAsHighAsTheTableSays) {
    ASSERT_TRUE(write_surveyed_skateparks(dir_, table(PARK)));
    const auto model = engine::assets::ModelReader::read_in(dir_, std::string(PITCH_MODEL_DIR) + "/skate_42.glb").model;
    ASSERT_TRUE(model);
    for (const char* level : {"skate_42_lod0", "skate_42_lod1", "skate_42_collision"}) EXPECT_GE(model->find_node(level), 0) << level;
    const std::string lod0 = "skate_42_lod0";
    struct Case {
        const char* what;
        float u0, v0, u1, v1;
        float lo, hi;
    };
    // Heights follow from the table. The stairs' 0.9 m over 4 steps makes risers of 0.225 m, so
    // the first tread is at 0.9 - 0.225 = 0.675 and the last at 0.225. The bowl's slope of 2.5 m
    // runs inward from each side, leaving a floor from 1 + 2.5 = 3.5 to 9 - 2.5 = 6.5 in u, and
    // from 7.5 to 8.5 in v.
    const Case cases[] = {
        {"the prism's top, its notch included", 1, 1, 4, 2, 0.0F, 0.44F},
        {"the wedge's low edge (v0)", 6, 1, 8, 1, 0.0F, 0.2F},
        {"the wedge's high edge (v1)", 6, 3, 8, 3, 0.0F, 1.0F},
        {"the first tread, highest as the flight falls toward +u", 10, 1, 10.7F, 3, 0.0F, 0.675F},
        {"the last tread", 12.3F, 1, 13, 3, 0.0F, 0.225F},
        {"the bowl's floor, inside its sloped sides", 3.5F, 7.5F, 6.5F, 8.5F, -1.6F, -1.6F},
        {"the bowl's rim", 1, 5, 9, 5, 0.0F, 0.0F},
        {"the rail on its posts", 10, 5.9F, 15, 6.1F, 0.0F, 0.35F},
    };
    for (const Case& c : cases) {
        const auto [lo, hi] = heights_over(*model, lod0, c.u0, c.v0, c.u1, c.v1);
        EXPECT_NEAR(lo, c.lo, 1e-3F) << c.what;
        EXPECT_NEAR(hi, c.hi, 1e-3F) << c.what;
    }
    // Nothing outside the modules' footprints.
    const Bounds all = section_parts(*model, model->find_node(lod0))["*"];
    // The limits are the modules' own extremes: the prism and bowl start at u = 1, the rail ends
    // at u = 15, and the bowl ends at v = 11.
    EXPECT_GE(all.lo.x, 1.0F - 1e-3F);
    EXPECT_LE(all.hi.x, 15.0F + 1e-3F);
    EXPECT_GE(all.lo.z, 1.0F - 1e-3F);
    EXPECT_LE(all.hi.z, 11.0F + 1e-3F);
}

TEST_F(SurveyedSkateparks, AModelNameThatIsNoPlainNameWritesNothingAndABadTableNothingAtAll) {
    // A refused model name does not make the whole call fail.
    ASSERT_TRUE(write_surveyed_skateparks(dir_, table(PARK)));
    EXPECT_FALSE(fs::exists(dir_ / PITCH_MODEL_DIR / "../dehors.glb"));
    EXPECT_FALSE(fs::exists(dir_ / "assets/models/dehors.glb"));
    // Clears what park 42 wrote, so that an assets directory found at the end could only come from
    // the two calls below.
    fs::remove_all(dir_ / "assets");
    // An unclosed array, then a file that does not exist: both count as nothing to write, not as a
    // failure.
    EXPECT_TRUE(write_surveyed_skateparks(dir_, table("[1, 2")));
    EXPECT_TRUE(write_surveyed_skateparks(dir_, dir_ / "absent.json"));
    EXPECT_FALSE(fs::exists(dir_ / "assets"));
}

}  // namespace
}  // namespace citygen
