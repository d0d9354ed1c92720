// The demo cars read back as the game reads them: the driven models with the nodes the car
// reads ("Body", "Door", "Wheel", the wheel markers, "DriverWindow") and the lamp surfaces the
// lights look for; every other level one surface of the material "carrosserie" whose vertices
// name their part for the car body shader, with its lamps, and the near ones their glass, tyres
// and hubs, coloured apart from the paint (the middle level's glass and tyres are its trim);
// the near bodies between 600 and 3,000 triangles, the far one under 150; the reversing lamps on
// the tail lamps' inner edges; the files the same
// on every run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <map>
#include <vector>
#include <string>
#include <unistd.h>

#include "engine/assets/model_reader.h"
#include "tools/citygen/car_models.h"

namespace citygen {
namespace {

namespace fs = std::filesystem;
using engine::assets::ModelData;

class CarModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("citygen_cars_" + std::to_string(::getpid()));
        written = write_car_models(dir);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static ModelData read(const std::string& relative) {
        const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, std::string(CAR_MODEL_DIR) + "/" + relative);
        EXPECT_TRUE(r) << relative << ": " << r.error;
        return r ? *r.model : ModelData{};
    }
    static inline fs::path dir;
    static inline bool written = false;
};

// Triangles by material name, and the mean vertex colour of each.
struct Census {
    std::map<std::string, size_t> triangles;
    std::map<std::string, glm::vec4> colour;
    size_t total = 0;
};

Census census(const ModelData& m, std::string_view node = {}) {
    Census c;
    for (const engine::assets::ModelNode& n : m.nodes) {
        if (n.mesh < 0 || (!node.empty() && n.name != node)) continue;
        for (const engine::assets::ModelSurface& s : m.meshes[static_cast<size_t>(n.mesh)].surfaces) {
            const std::string name = s.material >= 0 ? m.materials[static_cast<size_t>(s.material)].name : "";
            c.triangles[name] += s.arrays.indices.size() / 3;
            c.total += s.arrays.indices.size() / 3;
            glm::vec4 sum(0.0f);
            for (const glm::vec4& col : s.arrays.colors) sum += col;
            if (!s.arrays.colors.empty()) c.colour[name] = sum / static_cast<float>(s.arrays.colors.size());
        }
    }
    return c;
}

// The triangles and mean vertex colour of each part a body level's vertices name, the level
// being one surface of the body material; `surfaces` counts the surfaces of the file.
struct PartCensus {
    std::map<int, size_t> triangles;
    std::map<int, glm::vec4> colour;
    size_t total = 0;
    size_t surfaces = 0;
    bool one_part_a_triangle = true;  // no triangle straddles two parts
};

PartCensus part_census(const ModelData& m) {
    PartCensus c;
    std::map<int, glm::vec4> sums;
    std::map<int, size_t> vertices;
    for (const engine::assets::ModelMesh& mesh : m.meshes) {
        for (const engine::assets::ModelSurface& s : mesh.surfaces) {
            ++c.surfaces;
            const std::string name = s.material >= 0 ? m.materials[static_cast<size_t>(s.material)].name : "";
            EXPECT_EQ(name, CAR_BODY_MATERIAL);
            EXPECT_EQ(s.arrays.uvs.size(), s.arrays.positions.size());
            EXPECT_EQ(s.arrays.colors.size(), s.arrays.positions.size());
            if (s.arrays.uvs.size() != s.arrays.positions.size() || s.arrays.colors.size() != s.arrays.positions.size()) continue;
            const auto part_of = [&](unsigned v) { return static_cast<int>(std::lround(s.arrays.uvs[v].x)); };
            for (size_t i = 0; i + 2 < s.arrays.indices.size(); i += 3) {
                const int part = part_of(s.arrays.indices[i]);
                if (part != part_of(s.arrays.indices[i + 1]) || part != part_of(s.arrays.indices[i + 2])) c.one_part_a_triangle = false;
                ++c.triangles[part];
                ++c.total;
            }
            for (unsigned v = 0; v < s.arrays.positions.size(); ++v) {
                sums[part_of(v)] += s.arrays.colors[v];
                ++vertices[part_of(v)];
            }
        }
    }
    for (const auto& [part, sum] : sums) c.colour[part] = sum / static_cast<float>(vertices[part]);
    return c;
}

std::vector<int> parts_of(const PartCensus& c) {
    std::vector<int> parts;
    for (const auto& [part, n] : c.triangles) parts.push_back(part);
    return parts;
}

// The part numbers the car body shader reads.
enum : int { PAINT = 0, HEAD_LAMP = 1, TAIL_LAMP = 2, GLASS = 3, TYRE = 4, TRIM = 5, HUB = 6, REVERSE_LAMP = 7 };

TEST_F(CarModels, TheDrivenCarsHaveTheirNodesLampsAndGlass) {
    ASSERT_TRUE(written);
    for (const char* kind : {"citadine", "berline", "utilitaire", "police"}) {
        SCOPED_TRACE(kind);
        const ModelData m = read(std::string(kind) + "/" + kind + "_drive.glb");
        for (const char* node : {"Body", "Door", "Wheel", "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", "DriverWindow"}) {
            EXPECT_GE(m.find_node(node), 0) << node;
        }
        const Census body = census(m, "Body");
        for (const char* material : {"paint", "light", "tail", "glass"}) EXPECT_GT(body.triangles.count(material), 0U) << material;
        EXPECT_EQ(body.triangles.count("tyre"), 0U);  // its wheels are the "Wheel" node's, four times
        const size_t near = body.total + 4 * census(m, "Wheel").total;
        EXPECT_GE(near, 600U);
        EXPECT_LE(near, 3000U);
    }
}

TEST_F(CarModels, ParkedLevelsKeepTheirBudgetsAndColourTheirParts) {
    ASSERT_TRUE(written);
    for (const char* kind : {"citadine", "compacte", "mini", "suv", "berline", "ludospace"}) {
        SCOPED_TRACE(kind);
        const PartCensus near = part_census(read(std::string("parked/") + kind + ".glb"));
        const PartCensus mid = part_census(read(std::string("parked/") + kind + "_lod1.glb"));
        // One draw call a level.
        EXPECT_EQ(near.surfaces, 1U);
        EXPECT_EQ(mid.surfaces, 1U);
        EXPECT_TRUE(near.one_part_a_triangle);
        EXPECT_TRUE(mid.one_part_a_triangle);
        EXPECT_GE(near.total, 600U);
        EXPECT_LE(near.total, 3000U);
        EXPECT_LT(mid.total, near.total);
        ASSERT_EQ(parts_of(near), (std::vector<int>{PAINT, HEAD_LAMP, TAIL_LAMP, GLASS, TYRE, TRIM, HUB, REVERSE_LAMP}));
        // Only the paint takes the body colour, and its vertex colours are white: the bumpers
        // are trim of their own, the glass, trim and tyres dark, the hubs light, the rear lamps red.
        EXPECT_GT(near.colour.at(PAINT).g, 0.99f);
        EXPECT_LT(near.colour.at(TRIM).g, 0.3f);
        EXPECT_LT(near.colour.at(GLASS).g, 0.3f);
        EXPECT_LT(near.colour.at(TYRE).g, 0.3f);
        EXPECT_GT(near.colour.at(HUB).g, 0.4f);
        EXPECT_GT(near.colour.at(TAIL_LAMP).r, 3.0f * near.colour.at(TAIL_LAMP).g);
        EXPECT_GT(near.colour.at(HEAD_LAMP).b, 0.8f);
        // The middle level draws its glass and tyres as trim, keeping its lamps apart.
        EXPECT_EQ(parts_of(mid), (std::vector<int>{PAINT, HEAD_LAMP, TAIL_LAMP, TRIM, REVERSE_LAMP}));
    }
    // The far level: paint and the lamps that glow on the traffic at night.
    const PartCensus far = part_census(read("parked/parked_far.glb"));
    EXPECT_EQ(far.surfaces, 1U);
    EXPECT_LT(far.total, 150U);
    EXPECT_EQ(parts_of(far), (std::vector<int>{PAINT, HEAD_LAMP, TAIL_LAMP, REVERSE_LAMP}));
}

TEST_F(CarModels, TheDrivenKindsLevelsAreBodiesToo) {
    ASSERT_TRUE(written);
    for (const char* kind : {"citadine", "berline", "utilitaire", "police"}) {
        SCOPED_TRACE(kind);
        for (const std::string& file : {std::string(kind) + ".glb", std::string(kind) + "_lod1.glb"}) {
            SCOPED_TRACE(file);
            const PartCensus level = part_census(read(std::string(kind) + "/" + file));
            EXPECT_EQ(level.surfaces, 1U);
            EXPECT_GT(level.triangles.count(HEAD_LAMP), 0U);
            EXPECT_GT(level.triangles.count(TAIL_LAMP), 0U);
        }
    }
}

// The body levels' reversing lamps: on the rear face, each the inner 0.11 m of its side's tail
// lamp and light, whatever the level; the driven body keeps them inside its tail lamps.
TEST_F(CarModels, ReversingLampsStandOnTheTailLampsInnerEdges) {
    ASSERT_TRUE(written);
    std::vector<std::string> files = {"parked/parked_far.glb"};
    for (const char* kind : {"citadine", "compacte", "mini", "suv", "berline", "ludospace"}) {
        files.push_back(std::string("parked/") + kind + ".glb");
        files.push_back(std::string("parked/") + kind + "_lod1.glb");
    }
    for (const char* kind : {"citadine", "berline", "utilitaire", "police"}) files.push_back(std::string(kind) + "/" + kind + ".glb");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const ModelData m = read(file);
        // By side (x > 0, x < 0): the least and greatest |x| of each lamp part, and their rearmost z.
        std::map<std::pair<int, int>, std::pair<float, float>> span;
        float rear = 1e9f, reverse_z = -1e9f;
        glm::vec4 tone(0.0f);
        for (const engine::assets::ModelMesh& mesh : m.meshes) {
            for (const engine::assets::ModelSurface& s : mesh.surfaces) {
                for (size_t v = 0; v < s.arrays.positions.size() && v < s.arrays.uvs.size(); ++v) {
                    const glm::vec3 p = s.arrays.positions[v];
                    const int part = static_cast<int>(std::lround(s.arrays.uvs[v].x));
                    rear = std::min(rear, p.z);
                    if (part != TAIL_LAMP && part != REVERSE_LAMP) continue;
                    auto& [lo, hi] = span.try_emplace({part, p.x > 0.0f ? 1 : -1}, 1e9f, -1e9f).first->second;
                    lo = std::min(lo, std::abs(p.x));
                    hi = std::max(hi, std::abs(p.x));
                    if (part == REVERSE_LAMP) {
                        reverse_z = std::max(reverse_z, p.z);
                        tone = s.arrays.colors.size() > v ? s.arrays.colors[v] : tone;
                    }
                }
            }
        }
        for (const int side : {1, -1}) {
            SCOPED_TRACE(side);
            ASSERT_TRUE(span.contains({REVERSE_LAMP, side}) && span.contains({TAIL_LAMP, side}));
            const auto [rlo, rhi] = span.at({REVERSE_LAMP, side});
            const auto [tlo, thi] = span.at({TAIL_LAMP, side});
            EXPECT_NEAR(rhi - rlo, 0.11f, 1e-3f);
            EXPECT_NEAR(rhi, tlo, 1e-3f);  // the red part goes on outward from it
            EXPECT_GT(thi, tlo + 0.1f);
        }
        EXPECT_LT(reverse_z, rear + 0.05f);  // on the rear face
        EXPECT_GT(std::min({tone.r, tone.g, tone.b}), 0.7f);  // a clear lens, not a red one
    }
    for (const char* kind : {"citadine", "police"}) {
        const Census body = census(read(std::string(kind) + "/" + kind + "_drive.glb"), "Body");
        for (const auto& [material, n] : body.triangles) {
            const std::vector<std::string> known = {"paint", "light", "tail", "glass", "trim"};  // no surface of their own for them
            EXPECT_NE(std::find(known.begin(), known.end(), material), known.end()) << kind << " " << material;
        }
    }
}

TEST_F(CarModels, TheFilesAreTheSameOnEveryRun) {
    ASSERT_TRUE(written);
    const fs::path again = dir.string() + "_encore";
    ASSERT_TRUE(write_car_models(again));
    size_t compared = 0;
    const auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        EXPECT_EQ(bytes(e.path()), bytes(again / fs::relative(e.path(), dir))) << e.path();
        ++compared;
    }
    EXPECT_GT(compared, 20U);
    std::error_code ec;
    fs::remove_all(again, ec);
}

}  // namespace
}  // namespace citygen
