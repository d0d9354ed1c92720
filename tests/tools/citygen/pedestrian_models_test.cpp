// The demo pedestrians read back as the game reads them: every scene rigged with the
// "mixamorig_" bones, facing +z with its levels of detail; the clip library whose walking and
// running feet stay planted on the ground while they slide back at one speed, measured the way
// the stride measure of the gait follower does; the accessories, the dog and the café table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/assets/model_reader.h"
#include "engine/io/json_file.h"
#include "tools/citygen/humanoid_mesh.h"
#include "tools/citygen/pedestrian_models.h"
#include "tools/citygen/pedestrian_props.h"

namespace citygen {
namespace {

namespace fs = std::filesystem;
using engine::assets::ModelClip;
using engine::assets::ModelData;
using engine::assets::ModelTrack;
using engine::assets::ModelTrackKind;

class PedestrianModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("citygen_pedestrians_" + std::to_string(::getpid()));
        written = write_pedestrian_models(dir);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static ModelData read(const std::string& relative) {
        const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, relative);
        EXPECT_TRUE(r) << relative << ": " << r.error;
        return r ? *r.model : ModelData{};
    }
    static inline fs::path dir;
    static inline bool written = false;
};

// A track's value at t, linear between keys (spherical for turns).
template <class T, class Mix>
T value_at(const std::vector<double>& times, const std::vector<T>& values, double at, Mix mix) {
    if (times.size() == 1 || at <= times.front()) return values.front();
    for (size_t k = 1; k < times.size(); ++k) {
        if (times[k] >= at) return mix(values[k - 1], values[k], static_cast<float>((at - times[k - 1]) / (times[k] - times[k - 1])));
    }
    return values.back();
}
glm::vec3 vector_at(const ModelTrack& t, double at) {
    return value_at(t.times, t.vectors, at, [](glm::vec3 a, glm::vec3 b, float f) { return glm::mix(a, b, f); });
}
glm::quat rotation_at(const ModelTrack& t, double at) {
    return value_at(t.times, t.rotations, at, [](glm::quat a, glm::quat b, float f) { return glm::slerp(a, b, f); });
}

// Every bone's place in skeleton space at time t of a clip (rest where a bone has no track).
std::vector<glm::mat4> pose_at(const ModelData& m, const ModelClip& clip, double t) {
    std::vector<glm::mat4> world(m.skeleton.bones.size());
    for (size_t b = 0; b < m.skeleton.bones.size(); ++b) {
        const engine::assets::ModelBone& bone = m.skeleton.bones[b];
        glm::vec3 position = bone.rest.position;
        glm::quat rotation = bone.rest.rotation;
        for (const ModelTrack& track : clip.tracks) {
            if (!track.path.ends_with(":" + bone.name)) continue;
            if (track.kind == ModelTrackKind::position) position = vector_at(track, t);
            if (track.kind == ModelTrackKind::rotation) rotation = rotation_at(track, t);
        }
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
        world[b] = bone.parent >= 0 ? world[static_cast<size_t>(bone.parent)] * local : local;
    }
    return world;
}

const ModelClip* clip_named(const ModelData& m, const std::string& name) {
    for (const ModelClip& c : m.clips) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// The stride measure: the lower foot, while within 1.5 cm of the lowest foot height, slides
// back; its speeds over 40 steps of the cycle.
std::vector<double> planted_speeds(const ModelData& m, const ModelClip& clip) {
    const int left = m.find_bone("mixamorig_LeftFoot"), right = m.find_bone("mixamorig_RightFoot");
    std::vector<std::array<glm::vec3, 2>> feet;
    for (int i = 0; i <= 40; ++i) {
        const std::vector<glm::mat4> pose = pose_at(m, clip, std::fmod(clip.length * i / 40.0, clip.length));
        feet.push_back({glm::vec3(pose[static_cast<size_t>(left)][3]), glm::vec3(pose[static_cast<size_t>(right)][3])});
    }
    float low = 1e9f;
    for (const auto& f : feet) low = std::min({low, f[0].y, f[1].y});
    std::vector<glm::vec2> steps;
    glm::vec2 sum(0.0f);
    for (int i = 0; i < 40; ++i) {
        const int foot = feet[static_cast<size_t>(i)][1].y < feet[static_cast<size_t>(i)][0].y ? 1 : 0;
        const glm::vec3 a = feet[static_cast<size_t>(i)][static_cast<size_t>(foot)];
        const glm::vec3 b = feet[static_cast<size_t>(i) + 1][static_cast<size_t>(foot)];
        if (a.y > low + 0.015f || b.y > low + 0.015f) continue;
        steps.emplace_back(b.x - a.x, b.z - a.z);
        sum += steps.back();
    }
    std::vector<double> speeds;
    if (glm::dot(sum, sum) < 1e-10f) return speeds;
    const glm::vec2 axis = glm::normalize(sum);
    for (const glm::vec2& s : steps) {
        const double v = glm::dot(s, axis) / (clip.length / 40.0);
        if (v > 0.05) speeds.push_back(v);
    }
    std::sort(speeds.begin(), speeds.end());
    return speeds;
}

TEST_F(PedestrianModels, EverySceneIsRiggedFacingPlusZWithThreeLevels) {
    ASSERT_TRUE(written);
    float adult_top = 0.0f;
    for (const std::string_view silhouette : PEDESTRIAN_SILHOUETTES) {
        SCOPED_TRACE(std::string(silhouette));
        const ModelData m = read(std::string(PEDESTRIAN_SCENE_DIR) + "/pnj_" + std::string(silhouette) + ".glb");
        ASSERT_GE(m.find_node("Model"), 0);
        ASSERT_GE(m.find_bone("mixamorig_Hips"), 0);
        for (const engine::assets::ModelBone& b : m.skeleton.bones) EXPECT_TRUE(b.name.starts_with("mixamorig_")) << b.name;
        std::map<std::string, size_t> vertices;
        float bottom = 1e9f;
        for (const engine::assets::ModelMesh& mesh : m.meshes) {
            EXPECT_GE(mesh.skin, 0) << mesh.name;
            for (const engine::assets::ModelSurface& s : mesh.surfaces) {
                vertices[mesh.name] += s.arrays.positions.size();
                for (const glm::vec3& p : s.arrays.positions) bottom = std::min(bottom, p.y);
            }
        }
        EXPECT_GT(vertices["LOD0"], vertices["LOD1"]);
        EXPECT_GT(vertices["LOD1"], vertices["LOD2"]);
        EXPECT_GT(vertices["LOD2"], 0U);
        EXPECT_NEAR(bottom, 0.0f, 0.035f) << "the figure stands on y = 0 (its toe boxes sink 3 cm)";
        // Facing +z, its left toward +x: the left foot on +x, the toes ahead of the ankle.
        const std::vector<glm::mat4> rest = pose_at(m, ModelClip{}, 0.0);
        const auto at = [&](const char* bone) { return glm::vec3(rest[static_cast<size_t>(m.find_bone(bone))][3]); };
        EXPECT_GT(at("mixamorig_LeftFoot").x, 0.0f);
        EXPECT_GT(at("mixamorig_LeftToeBase").z, at("mixamorig_LeftFoot").z);
        const float top = at("mixamorig_HeadTop_End").y;
        if (silhouette == "etudiante") adult_top = top;
        if (silhouette == "enfant") {
            EXPECT_NEAR(top, adult_top * CHILD_SCALE, 0.01f);
        }
    }
}

// The body part a vertex of a pedestrian level names (its first texture coordinate's u); -1
// when it names none.
int part_of(const engine::assets::ModelSurface& s, size_t v) {
    if (v >= s.arrays.uvs.size()) return -1;
    const float u = s.arrays.uvs[v].x;
    const int part = static_cast<int>(std::lround(u));
    return std::abs(u - static_cast<float>(part)) < 1e-4f && part >= 0 && part < static_cast<int>(BODY_PARTS) ? part : -1;
}

// The colour a silhouette's vertices give a part at a level (the first found); -1 when none.
glm::vec4 part_colour(const ModelData& m, const char* level, BodyPart part) {
    for (const engine::assets::ModelMesh& mesh : m.meshes) {
        if (mesh.name != level) continue;
        for (const engine::assets::ModelSurface& s : mesh.surfaces) {
            for (size_t v = 0; v < s.arrays.colors.size(); ++v) {
                if (part_of(s, v) == static_cast<int>(part)) return s.arrays.colors[v];
            }
        }
    }
    return glm::vec4(-1.0f);
}

// Every level is one surface of the body material, each vertex naming its part and carrying
// the silhouette's colour of it, one colour a part; the near and middle levels hold all five
// parts and the far one at least the skin and clothes; the near level is a rounded body of
// 1,500 to 4,000 triangles; the scenes dress as their names say (a coat's hem, a skirt).
TEST_F(PedestrianModels, EveryLevelIsOneSurfaceWhoseVerticesNameTheirPart) {
    ASSERT_TRUE(written);
    struct Case {
        const char* silhouette;
        float top_low;      // m: the lowest point of the top part is under it
        float bottom_wide;  // m: the bottom part is at least that wide at its hem, 0.56 m from the ground
    };
    for (const Case& c : {Case{"cadre", 1.1f, 0.0f}, Case{"trench", 0.55f, 0.0f}, Case{"manteau_camel", 0.5f, 0.0f},
                          Case{"jeune_femme", 1.1f, 0.36f}, Case{"doudoune", 1.0f, 0.0f}, Case{"enfant", 0.8f, 0.0f}}) {
        SCOPED_TRACE(c.silhouette);
        const ModelData m = read(std::string(PEDESTRIAN_SCENE_DIR) + "/pnj_" + c.silhouette + ".glb");
        std::map<std::string, size_t> triangles;
        for (const engine::assets::ModelMesh& mesh : m.meshes) {
            SCOPED_TRACE(mesh.name);
            ASSERT_EQ(mesh.surfaces.size(), 1U);
            const engine::assets::ModelSurface& s = mesh.surfaces.front();
            ASSERT_GE(s.material, 0);
            const engine::assets::ModelMaterial& material = m.materials[static_cast<size_t>(s.material)];
            EXPECT_EQ(material.name, PEDESTRIAN_BODY_MATERIAL);
            ASSERT_EQ(s.arrays.colors.size(), s.arrays.positions.size());
            ASSERT_EQ(s.arrays.uvs.size(), s.arrays.positions.size());
            triangles[mesh.name] += s.arrays.indices.size() / 3;
            std::array<std::vector<glm::vec4>, BODY_PARTS> colours;
            std::array<float, BODY_PARTS> low{9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
            float wide_lo = 9.0f, wide_hi = -9.0f;
            for (size_t v = 0; v < s.arrays.positions.size(); ++v) {
                const int part = part_of(s, v);
                ASSERT_GE(part, 0) << "vertex " << v << " u " << s.arrays.uvs[v].x;
                auto& seen = colours[static_cast<size_t>(part)];
                if (std::find(seen.begin(), seen.end(), s.arrays.colors[v]) == seen.end()) seen.push_back(s.arrays.colors[v]);
                const glm::vec3 p = s.arrays.positions[v];
                low[static_cast<size_t>(part)] = std::min(low[static_cast<size_t>(part)], p.y);
                if (part == static_cast<int>(BodyPart::bottom) && std::abs(p.y - 0.57f) < 0.03f) {
                    wide_lo = std::min(wide_lo, p.x);
                    wide_hi = std::max(wide_hi, p.x);
                }
            }
            // A triangle lies in one part: the shader's part never blends across it.
            for (size_t t = 0; t + 2 < s.arrays.indices.size(); t += 3) {
                const int a = part_of(s, s.arrays.indices[t]);
                ASSERT_EQ(part_of(s, s.arrays.indices[t + 1]), a);
                ASSERT_EQ(part_of(s, s.arrays.indices[t + 2]), a);
            }
            for (const BodyPart part : {BodyPart::skin, BodyPart::hair, BodyPart::top, BodyPart::bottom, BodyPart::shoes}) {
                const auto& seen = colours[static_cast<size_t>(part)];
                EXPECT_LE(seen.size(), 1U) << "part " << static_cast<int>(part);
                const bool needed = mesh.name != "LOD2" || part == BodyPart::skin || part == BodyPart::top || part == BodyPart::bottom;
                if (needed) {
                    EXPECT_EQ(seen.size(), 1U) << "part " << static_cast<int>(part);
                }
            }
            if (mesh.name == "LOD0") {
                EXPECT_LT(low[static_cast<size_t>(BodyPart::top)], c.top_low);
                if (c.bottom_wide > 0.0f) {
                    EXPECT_GE(wide_hi - wide_lo, c.bottom_wide);
                }
            }
        }
        EXPECT_GE(triangles["LOD0"], 1500U);
        EXPECT_LE(triangles["LOD0"], 4000U);
        EXPECT_LT(triangles["LOD1"], triangles["LOD0"]);
        EXPECT_LT(triangles["LOD2"], 200U);
        // The far level wears the near one's colours.
        EXPECT_EQ(part_colour(m, "LOD2", BodyPart::top), part_colour(m, "LOD0", BodyPart::top));
    }
    // The silhouettes differ in their clothes' colours where no look tints them.
    const auto top_colour = [&](const char* silhouette) {
        return part_colour(read(std::string(PEDESTRIAN_SCENE_DIR) + "/pnj_" + silhouette + ".glb"), "LOD0", BodyPart::top);
    };
    EXPECT_NE(top_colour("trench"), top_colour("manteau_camel"));
}

// Each part's vertices follow the bones under them, in every level: the sleeves the arms,
// the shoes the feet, the face the head, each on its own side.
TEST_F(PedestrianModels, EveryPartFollowsTheBonesUnderIt) {
    ASSERT_TRUE(written);
    const ModelData m = read(std::string(PEDESTRIAN_SCENE_DIR) + "/pnj_etudiante.glb");
    struct Rule {
        BodyPart part;
        bool (*applies)(glm::vec3);
        std::array<const char*, 2> bones;  // parts of the followed bone's name, either
        bool sided;                        // the bone is the side's the vertex lies on (left at +x)
    };
    const Rule rules[] = {
        {BodyPart::top, [](glm::vec3 p) { return std::abs(p.x) > 0.3f; }, {"Arm", "Arm"}, true},
        {BodyPart::skin, [](glm::vec3 p) { return std::abs(p.x) > 0.72f; }, {"Hand", "Hand"}, true},
        {BodyPart::skin, [](glm::vec3 p) { return p.y > 1.62f; }, {"Head", "Head"}, false},
        {BodyPart::shoes, [](glm::vec3) { return true; }, {"Foot", "ToeBase"}, true},
        {BodyPart::bottom, [](glm::vec3 p) { return p.y < 0.45f; }, {"Leg", "Leg"}, true},
    };
    for (const engine::assets::ModelMesh& mesh : m.meshes) {
        ASSERT_GE(mesh.skin, 0);
        const engine::assets::ModelSkin& skin = m.skins[static_cast<size_t>(mesh.skin)];
        for (const engine::assets::ModelSurface& s : mesh.surfaces) {
            ASSERT_EQ(s.arrays.bones.size(), s.arrays.positions.size());
            for (const Rule& rule : rules) {
                const int part = static_cast<int>(rule.part);
                int wrong = 0, seen = 0;
                for (size_t v = 0; v < s.arrays.positions.size(); ++v) {
                    if (part_of(s, v) != part || !rule.applies(s.arrays.positions[v])) continue;
                    const glm::vec4 w = s.arrays.weights[v];
                    const int k = w.x >= w.y && w.x >= w.z && w.x >= w.w ? 0 : w.y >= w.z && w.y >= w.w ? 1 : w.z >= w.w ? 2 : 3;
                    const std::string& joint = skin.joints[s.arrays.bones[v][k]];
                    ++seen;
                    const bool named = joint.find(rule.bones[0]) != std::string::npos || joint.find(rule.bones[1]) != std::string::npos;
                    const bool sided = !rule.sided || joint.find(s.arrays.positions[v].x > 0.0f ? "Left" : "Right") != std::string::npos;
                    if (!named || !sided) ++wrong;
                }
                if (mesh.name == "LOD0") {
                    EXPECT_GT(seen, 0) << "part " << part;
                }
                EXPECT_EQ(wrong, 0) << mesh.name << " part " << part << " " << rule.bones[0];
            }
        }
    }
}

// Written twice, every file is the same to the byte.
TEST_F(PedestrianModels, TheFilesAreTheSameOnEveryRun) {
    ASSERT_TRUE(written);
    const fs::path again = dir.string() + "_encore";
    ASSERT_TRUE(write_pedestrian_models(again));
    size_t compared = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const fs::path other = again / fs::relative(e.path(), dir);
        const auto bytes = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_EQ(bytes(e.path()), bytes(other)) << e.path();
        ++compared;
    }
    EXPECT_GT(compared, PEDESTRIAN_SILHOUETTES.size());
    std::error_code ec;
    fs::remove_all(again, ec);
}

TEST_F(PedestrianModels, TheClipLibraryPlantsItsFeetAndTellsItsHipsHeight) {
    ASSERT_TRUE(written);
    const ModelData m = read(PEDESTRIAN_CLIPS);
    const auto meta = engine::io::read_json(dir / PEDESTRIAN_CLIPS_META, "Test");
    ASSERT_TRUE(meta && meta->contains("clips"));
    const float hips_y = m.skeleton.bones[static_cast<size_t>(m.find_bone("mixamorig_Hips"))].rest.position.y;
    for (const char* name : {"idle_m", "walking_m", "fleeing_m", "dead_m"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(clip_named(m, name));
        EXPECT_NEAR((*meta)["clips"][name]["source_hips_y"].get<double>(), hips_y, 0.001);
    }
    // Walking and running: the planted foot slides back under the hips at one speed, the
    // running one faster; standing still, nothing slides.
    double walking = 0.0;
    for (const auto& [name, least, most] : {std::tuple{"walking_m", 0.8, 1.6}, std::tuple{"fleeing_m", 1.6, 4.0}}) {
        SCOPED_TRACE(name);
        const std::vector<double> speeds = planted_speeds(m, *clip_named(m, name));
        ASSERT_GE(speeds.size(), 4U);
        const double median = speeds[speeds.size() / 2];
        EXPECT_GT(median, least);
        EXPECT_LT(median, most);
        // A planted foot slides at one speed: most steps within 10 % of the median (the first
        // and last steps of a stance may hold a landing or a lift-off).
        const auto steady = std::count_if(speeds.begin(), speeds.end(), [&](double v) { return std::abs(v / median - 1.0) < 0.1; });
        EXPECT_GE(static_cast<double>(steady), 0.75 * static_cast<double>(speeds.size())) << testing::PrintToString(speeds);
        if (std::string(name) == "walking_m") {
            walking = median;
        } else {
            EXPECT_GT(median, walking);
        }
    }
    EXPECT_LT(planted_speeds(m, *clip_named(m, "idle_m")).size(), 4U);
}

// The vertices of a node's mesh, in the node's frame.
std::vector<glm::vec3> vertices_of(const ModelData& m, std::string_view node) {
    std::vector<glm::vec3> out;
    const int n = m.find_node(node);
    if (n < 0 || m.nodes[static_cast<size_t>(n)].mesh < 0) return out;
    for (const engine::assets::ModelSurface& s : m.meshes[static_cast<size_t>(m.nodes[static_cast<size_t>(n)].mesh)].surfaces) {
        out.insert(out.end(), s.arrays.positions.begin(), s.arrays.positions.end());
    }
    return out;
}

float nearest(const std::vector<glm::vec3>& points, glm::vec3 to) {
    float best = 1e9f;
    for (const glm::vec3& p : points) best = std::min(best, glm::length(p - to));
    return best;
}

// Where the arms reach for them, the pushed accessories have their bar or handlebar, and they
// stand on their wheels; the umbrella opens wide over the hand that holds its thin shaft; the
// bag in the hand hangs under it; nothing strays far from where it is worn.
TEST_F(PedestrianModels, AccessoriesStandWhereTheyAreHeld) {
    ASSERT_TRUE(written);
    const ModelData m = read(std::string(PEDESTRIAN_ASSET_DIR) + "/pnj_accessoires.glb");
    const glm::vec3 mirror(-1.0f, 1.0f, 1.0f);
    struct Pushed {
        const char* name;
        std::vector<glm::vec3> grips;
    };
    for (const Pushed& c : {Pushed{"poussette", {PUSH_GRIP - glm::vec3(0.02f, 0, 0), (PUSH_GRIP - glm::vec3(0.02f, 0, 0)) * mirror}},
                            Pushed{"caddie", {PUSH_GRIP - glm::vec3(0.02f, 0, 0), (PUSH_GRIP - glm::vec3(0.02f, 0, 0)) * mirror}},
                            Pushed{"velo", {BIKE_GRIP_LEFT, BIKE_GRIP_RIGHT}}}) {
        SCOPED_TRACE(c.name);
        const std::vector<glm::vec3> v = vertices_of(m, c.name);
        ASSERT_FALSE(v.empty());
        float floor = 1e9f;
        for (const glm::vec3& p : v) floor = std::min(floor, p.y);
        EXPECT_NEAR(floor, 0.0f, 0.01f);
        for (const glm::vec3& grip : c.grips) EXPECT_LT(nearest(v, grip), 0.03f) << grip.x << " " << grip.y << " " << grip.z;
    }
    float canopy = 0.0f, shaft = 0.0f;
    for (const glm::vec3& p : vertices_of(m, "parapluie")) {
        const float off = std::hypot(p.x, p.z);
        if (p.y > 0.7f) canopy = std::max(canopy, off);
        if (p.y > 0.1f && p.y < 0.6f) shaft = std::max(shaft, off);
    }
    EXPECT_GT(canopy, 0.45f);
    EXPECT_LT(shaft, 0.02f);
    for (const glm::vec3& p : vertices_of(m, "cabas")) EXPECT_LT(p.y, 0.01f);
    for (const std::string_view name : PEDESTRIAN_ACCESSORIES) {
        const std::vector<glm::vec3> v = vertices_of(m, name);
        EXPECT_GT(v.size(), 8U) << name;
        const bool pushed = name == "poussette" || name == "caddie" || name == "velo" || name == "laisse";
        if (pushed) continue;
        for (const glm::vec3& p : v) EXPECT_LT(glm::length(p), 1.1f) << name;
    }
}

TEST_F(PedestrianModels, AccessoriesDogAndCafeTableHaveTheirNamedParts) {
    ASSERT_TRUE(written);
    const ModelData accessories = read(std::string(PEDESTRIAN_ASSET_DIR) + "/pnj_accessoires.glb");
    for (const std::string_view name : PEDESTRIAN_ACCESSORIES) EXPECT_GE(accessories.find_node(name), 0) << name;
    const ModelData dog = read(std::string(PEDESTRIAN_ASSET_DIR) + "/pnj_chien.glb");
    EXPECT_GE(dog.find_bone("head"), 0);
    // The dog stands on its paws, its head ahead (+z) of its tail.
    glm::vec3 lo(1e9f), hi(-1e9f), head_end(0.0f, 0.0f, -1e9f);
    for (const engine::assets::ModelMesh& mesh : dog.meshes) {
        for (const engine::assets::ModelSurface& s : mesh.surfaces) {
            for (const glm::vec3& p : s.arrays.positions) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
                if (p.z > head_end.z) head_end = p;
            }
        }
    }
    EXPECT_NEAR(lo.y, 0.0f, 0.01f);
    EXPECT_LT(hi.y, 0.8f);
    EXPECT_GT(head_end.y, 0.4f);  // the muzzle, not a paw or the tail
    for (const char* clip : {"walk", "idle"}) {
        const ModelClip* c = clip_named(dog, clip);
        ASSERT_TRUE(c) << clip;
        EXPECT_GT(c->length, 0.0);
    }
    const ModelData table = read(TERRACE_MODEL);
    EXPECT_GE(table.find_node("terrasse_lod0"), 0);
    EXPECT_GE(table.find_node("terrasse_lod1"), 0);
    for (const char* material : {"pnj_material", "pnj_accessoires_material"}) {
        const ModelData m = read(std::string(PEDESTRIAN_ASSET_DIR) + "/" + material + ".glb");
        // The quad's surface wears the material of that name.
        ASSERT_FALSE(m.meshes.empty());
        ASSERT_FALSE(m.meshes[0].surfaces.empty());
        const int used = m.meshes[0].surfaces[0].material;
        ASSERT_GE(used, 0);
        EXPECT_EQ(m.materials[static_cast<size_t>(used)].name, material);
    }
}

}  // namespace
}  // namespace citygen
