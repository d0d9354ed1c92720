/*
 * Builds a ladder out of axis-aligned boxes at three levels of detail, exports them as one scene
 * and reads the file back. The measures of LadderShape go through ladder_boxes, which fills plain
 * vertex arrays, and ladder_scene wraps each set in a mesh and a node of its own. Success needs
 * both the export and the reading back.
 */
#include "tools/citygen/model_mesh.h"
#include "tools/citygen/ladder_model.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <assimp/scene.h>
#include <glm/glm.hpp>

#include "engine/assets/model_reader.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"

namespace citygen {
namespace {

constexpr const char* LOG = "CityGen";

// Positions and normals run in parallel. Corners are not shared between faces, so each face keeps
// its flat normal: a box takes 24 vertices and 36 indices.
struct Boxes {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<unsigned> indices;

    // An axis-aligned box from `lo` to `hi`, faces outward.
    void add(glm::vec3 lo, glm::vec3 hi) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                glm::vec3 n(0.0f);
                n[axis] = side ? 1.0f : -1.0f;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const auto base = static_cast<unsigned>(positions.size());
                for (int k = 0; k < 4; ++k) {
                    glm::vec3 p;
                    p[axis] = side ? hi[axis] : lo[axis];
                    // k walks round the face: (lo, lo), (hi, lo), (hi, hi), (lo, hi) in (u, v).
                    // The two index lists below count on this order, and on lo being below hi on
                    // each axis, for faces to point outward.
                    p[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
                    p[v] = (k >= 2) ? hi[v] : lo[v];
                    positions.push_back(p);
                    normals.push_back(n);
                }
                // (u, v) is right-handed about +axis: counter-clockwise seen from outside on the + side.
                if (side) {
                    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                } else {
                    indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
                }
            }
        }
    }
};

// Rails down the wall, rungs every rung_step (every other one at `rung_every` 2), and the
// hand rails bent back over the quay. `bar` is the rails' square section.
Boxes ladder_boxes(const LadderShape& s, float bar, int rung_every, bool hand_rails) {
    Boxes b;
    const auto hw = static_cast<float>(s.half_width), z = static_cast<float>(s.off_wall);
    const auto top = static_cast<float>(s.cross_height), bottom = static_cast<float>(-s.length_below);
    const auto back = static_cast<float>(-s.cross_back);
    const float h = bar * 0.5f;
    for (const float x : {-hw, hw}) {
        b.add({x - h, bottom, z - h}, {x + h, hand_rails ? top : 0.0f, z + h});
        if (hand_rails) {
            // The pieces meet without overlapping: at bar 0.04 this beam fills y 0.96 to 1.0 and
            // ends at the rail's near face, and the post below it stops at 0.96.
            b.add({x - h, top - bar, back}, {x + h, top, z - h});  // over the quay
            b.add({x - h, 0.0f, back}, {x + h, top - bar, back + bar});  // down to the quay top
        }
    }
    // Thinner than the rails, so the rungs' ends, which reach the rails' centre lines, stay hidden
    // inside them.
    const float r = bar * 0.4f;
    for (int i = 0;; i += rung_every) {
        // Needs a positive rung_step, or y never passes bottom. With the default shape i = 23
        // gives -7.05 and i = 24 gives -7.35, below -7.2, so the finest level has 24 rungs, the
        // next 12 and the last 6.
        const auto y = static_cast<float>(-s.rung_step * (i + 0.5));
        if (y < bottom) break;
        b.add({-hw, y - r, z - r}, {hw, y + r, z + r});
    }
    return b;
}

aiMesh* to_mesh(const Boxes& b, const std::string& name) { return triangle_mesh(name, b.positions, b.normals, b.indices); }

std::unique_ptr<aiScene> ladder_scene(const LadderShape& shape) {
    // Finest first: the index becomes the number in the LOD name. The default shape gives 30, 18
    // and 8 boxes.
    const std::vector<Boxes> levels = {ladder_boxes(shape, 0.04f, 1, true), ladder_boxes(shape, 0.05f, 2, true),
                                       ladder_boxes(shape, 0.06f, 4, false)};
    auto scene = std::make_unique<aiScene>();
    // The scene owns what is hung on it: assimp's destructors free the nodes, meshes, materials
    // and their arrays, so nothing is deleted here and each count has to match its array.
    scene->mRootNode = new aiNode("RootNode");
    scene->mNumMeshes = static_cast<unsigned>(levels.size());
    scene->mMeshes = new aiMesh*[levels.size()];
    scene->mRootNode->mNumChildren = static_cast<unsigned>(levels.size());
    scene->mRootNode->mChildren = new aiNode*[levels.size()];
    for (unsigned i = 0; i < levels.size(); ++i) {
        const std::string name = "LOD" + std::to_string(i);
        scene->mMeshes[i] = to_mesh(levels[i], name);
        auto* node = new aiNode(name);
        node->mParent = scene->mRootNode;
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{i};
        scene->mRootNode->mChildren[i] = node;
    }
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
    const aiString material_name("Echelle");
    scene->mMaterials[0]->AddProperty(&material_name, AI_MATKEY_NAME);
    const aiColor4D steel(0.32f, 0.33f, 0.34f, 1.0f);
    scene->mMaterials[0]->AddProperty(&steel, 1, AI_MATKEY_COLOR_DIFFUSE);
    return scene;
}

// Read back as the game reads it: the three levels, each with its mesh.
bool reads_back(const std::filesystem::path& dir) {
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, LADDER_MODEL);
    if (!r) {
        engine::log::warning(LOG, std::string(LADDER_MODEL) + " relu incorrect : " + r.error);
        return false;
    }
    // One mesh per level; a level added in ladder_scene raises this number too.
    if (r.model->meshes.size() < 3) {
        engine::log::warning(LOG, std::string(LADDER_MODEL) + " relu incorrect : niveaux de détail manquants");
        return false;
    }
    return true;
}

}  // namespace

bool write_ladder_model(const std::filesystem::path& data_dir) {
    const std::unique_ptr<aiScene> scene = ladder_scene(LadderShape{});
    // A failed export returns before the reading, so an older file at that path cannot pass for
    // the new one.
    if (!export_glb(*scene, data_dir, LADDER_MODEL)) return false;
    return reads_back(data_dir);
}

}  // namespace citygen
