// Reading model files: what a file gives (names, transforms, materials, textures), and what
// is refused or broken gives nothing but the reason, with no warning of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_reader.h"
#include "engine/assets/model_scene.h"
#include "engine/io/image.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "tests/support/data_folder_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::assets::ModelReader;

// One triangle with vertex colours and texture coordinates, in "<name>.bin".
std::string triangle_buffer() {
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float colors[12] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    const float uvs[6] = {0, 0, 1, 0, 0, 1};
    // 36 + 48 + 24 = 108 bytes, the byteLength gltf() gives for the buffer. The three arrays
    // follow each other without padding, at offsets 0, 36 and 84, as its bufferViews say.
    std::string bytes(sizeof positions + sizeof colors + sizeof uvs, '\0');
    std::memcpy(bytes.data(), positions, sizeof positions);
    std::memcpy(bytes.data() + sizeof positions, colors, sizeof colors);
    std::memcpy(bytes.data() + sizeof positions + sizeof colors, uvs, sizeof uvs);
    return bytes;
}

// A glTF scene: node "Phare:Avant" at (1, 2, 3) shows the triangle with the material
// "feu_arriere" (textured by `texture`), under a node "Voiture".
std::string gltf(const std::string& buffer_uri, const std::string& texture) {
    // Both URIs are pasted in as they are, so they must hold no quote or backslash that would
    // break the JSON. Node 0 is the only root of the scene and node 1 hangs below it; the single
    // material, texture and image are all index 0.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
  "nodes":[{"name":"Voiture","children":[1]},{"name":"Phare:Avant","mesh":0,"translation":[1,2,3]}],
  "meshes":[{"name":"phare","primitives":[{"attributes":{"POSITION":0,"COLOR_0":1,"TEXCOORD_0":2},"material":0}]}],
  "materials":[{"name":"feu_arriere","pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,1,1],
    "metallicFactor":0.3,"roughnessFactor":0.6,"baseColorTexture":{"index":0}}}],
  "textures":[{"source":0}],"images":[{"uri":")" + texture + R"("}],
  "buffers":[{"uri":")" + buffer_uri + R"(","byteLength":108}],
  "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":48},
    {"buffer":0,"byteOffset":84,"byteLength":24}],
  "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
    {"bufferView":1,"componentType":5126,"count":3,"type":"VEC4"},
    {"bufferView":2,"componentType":5126,"count":3,"type":"VEC2"}]})";
}

std::string png_2x2() {
    engine::io::Image image{2, 2, 4, std::vector<std::uint8_t>(16, 200)};
    return *engine::io::encode_png(image);
}

class ModelReaderTest : public game::DataFolderTest {
protected:
    void SetUp() override {
        // The base class goes first, because the name of the outside folder is built from `data`.
        DataFolderTest::SetUp();
        // A data folder x gets the neighbour x_outside, so ../x_outside leads to it from the data
        // folder. The tests build their escaping paths from this.
        outside = data.parent_path() / (data.filename().string() + "_outside");
        fs::create_directories(outside);
    }
    void TearDown() override {
        fs::remove_all(outside);
        DataFolderTest::TearDown();
    }
    fs::path outside;  // a folder beside the data folder
};

TEST_F(ModelReaderTest, AGltfSceneGivesItsNodesMaterialsAndTexture) {
    write("models/tri.bin", triangle_buffer());
    write("models/tex.png", png_2x2());
    write("models/car.gltf", gltf("tri.bin", "tex.png"));
    const auto r = ModelReader::read("models/car.gltf");
    ASSERT_TRUE(r) << r.error;
    const engine::assets::ModelData& d = *r.model;
    EXPECT_EQ(d.name, "car");
    const int lamp = d.find_node("Phare_Avant");
    ASSERT_GE(lamp, 0) << "a ':' in a node name would break node paths";
    EXPECT_EQ(d.nodes[static_cast<size_t>(lamp)].parent, d.find_node("Voiture"));
    ASSERT_GE(d.nodes[static_cast<size_t>(lamp)].mesh, 0);
    // The data links by index: node to mesh, surface to material, material to texture. The asserts
    // above stop the test before a negative index is turned into a huge size_t.
    const auto& surface = d.meshes[static_cast<size_t>(d.nodes[static_cast<size_t>(lamp)].mesh)].surfaces.at(0);
    EXPECT_EQ(surface.arrays.triangle_count(), 1u);
    ASSERT_EQ(surface.arrays.colors.size(), 3u);
    EXPECT_EQ(surface.arrays.colors[1], glm::vec4(0, 1, 0, 1));
    ASSERT_EQ(surface.arrays.uvs.size(), 3u);
    const auto& m = d.materials.at(static_cast<size_t>(surface.material));
    EXPECT_EQ(m.name, "feu_arriere");
    EXPECT_NEAR(m.base_color.g, 0.25f, 1e-6f);
    EXPECT_NEAR(m.metallic, 0.3f, 1e-6f);
    EXPECT_NEAR(m.roughness, 0.6f, 1e-6f);
    EXPECT_TRUE(m.vertex_colors);
    ASSERT_GE(m.base_color_texture, 0);
    EXPECT_EQ(d.textures.at(static_cast<size_t>(m.base_color_texture)).width, 2);
    EXPECT_TRUE(d.skeleton.bones.empty());

    engine::assets::ModelScene scene(r.model);
    const auto model = scene.instantiate();
    // The search must be recursive, since the lamp is a grandchild of the model's root. A missing
    // node and one of another type both give null, so the assert below covers both.
    auto* shown = dynamic_cast<engine::MeshInstance3D*>(model->find_child("Phare_Avant", true));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parent()->name(), "Voiture");
    EXPECT_EQ(shown->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(shown->mesh()->triangle_count(), 1u);
    EXPECT_TRUE(logged.empty());
}

// A texture named outside the data folder is not read: the model comes without it.
TEST_F(ModelReaderTest, ATextureOutsideTheDataFolderIsLeftOut) {
    // A real image is put at the forbidden place, so that it is left out because of where it lies
    // and not because it is absent or unreadable.
    std::ofstream(outside / "secret.png", std::ios::binary) << png_2x2();
    write("models/tri.bin", triangle_buffer());
    // The URI is relative to the model's folder: the first .. leaves models, the second leaves the
    // data folder.
    const std::string escape = "../../" + outside.filename().string() + "/secret.png";
    write("models/car.gltf", gltf("tri.bin", escape));
    const auto r = ModelReader::read("models/car.gltf");
    ASSERT_TRUE(r) << r.error;
    // Losing a texture does not fail the read. The material stays, with -1 as its texture index,
    // which means none.
    EXPECT_TRUE(r.model->textures.empty());
    EXPECT_EQ(r.model->materials.at(0).base_color_texture, -1);
    EXPECT_TRUE(logged.empty());
}

TEST_F(ModelReaderTest, RefusedMissingAndBrokenFilesGiveNothingButTheReason) {
    std::ofstream(outside / "car.glb", std::ios::binary) << "glTF";
    // The bytes are the same valid triangle, so it is their place that makes the read of
    // buffer_outside.gltf fail.
    std::ofstream(outside / "secret.bin", std::ios::binary) << triangle_buffer();
    write("models/tri.bin", triangle_buffer());
    write("models/broken.glb", "glTF\x02\0\0\0 not really a binary glTF file");
    write("models/truncated.gltf", gltf("tri.bin", "tex.png").substr(0, 200));
    // A well-formed OBJ triangle: it is turned down for its format, not for its content.
    write("models/cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Unlike a texture, a buffer out of bounds refuses the whole model, as the geometry comes from
    // it.
    write("models/buffer_outside.gltf", gltf("../../" + outside.filename().string() + "/secret.bin", "tex.png"));
    // The path itself stays inside the data folder; it is the target that lies outside. The models
    // folder must exist before the link can be made, so the writes come first.
    fs::create_symlink(outside / "car.glb", data / "models" / "linked.glb");
    const std::string cases[] = {
        "models/none.glb",                                       // missing
        "",                                                      // empty
        "../" + outside.filename().string() + "/car.glb",        // climbs out
        (outside / "car.glb").string(),                          // absolute
        "models/linked.glb",                                     // a link leading out
        "models/broken.glb",                                     // not a model
        "models/truncated.gltf",                                 // cut short
        "models/cube.obj",                                       // not a format the game reads
        "models/buffer_outside.gltf",                            // its data lies outside
    };
    for (const std::string& path : cases) {
        const auto r = ModelReader::read(path);
        EXPECT_FALSE(r) << path;
        EXPECT_FALSE(r.error.empty()) << path;
    }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(logged.empty()) << logged.front();
}

// The worker reads, the main thread receives: a scene, or null and the reason.
TEST_F(ModelReaderTest, LoadingOnAWorkerHandsTheSceneToTheMainThread) {
    write("models/tri.bin", triangle_buffer());
    // tex.png is not written in this test. The model loads all the same, and the last check shows
    // that the absent texture logs nothing.
    write("models/car.gltf", gltf("tri.bin", "tex.png"));
    std::shared_ptr<engine::assets::ModelScene> got;
    std::string missing_error;
    int calls = 0;
    (void)engine::assets::ModelLoader::load("models/car.gltf", [&](std::shared_ptr<engine::assets::ModelScene> s, const std::string&) {
        got = std::move(s);
        ++calls;
    });
    (void)engine::assets::ModelLoader::load("models/none.gltf", [&](std::shared_ptr<engine::assets::ModelScene> s, const std::string& e) {
        EXPECT_EQ(s, nullptr);
        missing_error = e;
        ++calls;
    });
    // Once the pool is idle both reads are over, so a count of zero proves that the results wait
    // in the queue. Without this wait, zero could just mean that the worker was not done.
    engine::jobs::WorkerPool::shared().wait_idle();
    EXPECT_EQ(calls, 0) << "called before the main thread ran its queue";
    // Both callbacks run here, on this thread, which is why calls needs no lock.
    engine::jobs::run_main_thread_queue();
    EXPECT_EQ(calls, 2);
    ASSERT_NE(got, nullptr);
    EXPECT_GE(got->data().find_node("Phare_Avant"), 0);
    EXPECT_FALSE(missing_error.empty());
    EXPECT_TRUE(logged.empty());
}

// Nodes whose content went to the skeleton are left out once empty, and so are the nodes that
// held only those; one with a node kept below it, or moved by a clip, stays, and so does an
// empty node the file gave as a marker.
TEST(ModelSceneTest, NodesEmptiedByTheSkeletonAreLeftOutUnlessSomethingNeedsThem) {
    const auto node = [](const char* name, int parent, bool to_skeleton) {
        engine::assets::ModelNode n;
        n.name = name;
        n.parent = parent;
        n.to_skeleton = to_skeleton;
        return n;
    };
    struct Case {
        const char* animated;  // node path a clip moves, or null
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {nullptr, {"Rig", "Rig/Repere", "Marqueur", "Skeleton3D"}},
        {"Scene/Armature", {"Scene", "Scene/Armature", "Rig", "Rig/Repere", "Marqueur", "Skeleton3D", "AnimationPlayer"}},
    };
    for (const Case& c : cases) {
        auto d = std::make_shared<engine::assets::ModelData>();
        // Parents are indices into this list: 0 Scene, 1 Armature, 2 Corps, 3 Rig. Without a clip
        // Corps goes, then Armature, which held only Corps, then Scene, though it is not marked
        // itself. Rig is marked but keeps Repere below it, and Marqueur was never marked.
        d->nodes = {node("Scene", -1, false), node("Armature", 0, true), node("Corps", 1, true),
                    node("Rig", -1, true),    node("Repere", 3, false),  node("Marqueur", -1, false)};
        d->skeleton.bones.push_back({"Hips", -1, {}});
        if (c.animated) {
            // One key is enough: it is the path that makes Armature needed, and Scene stays with
            // it as its parent.
            engine::assets::ModelTrack track;
            track.path = c.animated;
            track.times = {0.0};
            track.vectors = {glm::vec3(0.0f)};
            d->clips.push_back({"bouge", 1.0, {track}});
        }
        engine::assets::ModelScene scene(d);
        const std::unique_ptr<engine::Node3D> model = scene.instantiate();
        std::vector<std::string> found;
        for (const auto& child : model->get_children()) {
            found.push_back(child->name());
            for (const auto& below : child->get_children()) found.push_back(child->name() + "/" + below->name());
        }
        EXPECT_EQ(found, c.kept) << (c.animated ? c.animated : "sans clip");
    }
}

}  // namespace
