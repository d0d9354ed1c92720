#pragma once
// ModelScene: a model file made ready to instantiate, like a packed scene. Made from the
// read data on any thread (its clips are converted then); `instantiate` runs on the main
// thread and gives a fresh node tree each time:
//   <model name> (Node3D)
//    ├─ the file's nodes: Node3D, or MeshInstance3D where they show a mesh (not those whose
//    │   content all went to the skeleton: the armature, the nodes of skinned meshes)
//    ├─ "Skeleton3D" (when the file has bones): its skinned meshes, and a BoneAttachment3D
//    │   named after the bone for nodes that hang from a bone
//    └─ "AnimationPlayer" (when the file has clips): the clips in the library "", in the
//        file's order, tracks "Skeleton3D:bone" or node paths from the model's root
// The meshes, materials and textures are made on the renderer at the first instantiation
// and shared by every instance; they are freed with the last instance showing them.

#include <memory>
#include <vector>

#include "engine/anim/animation_library.h"
#include "engine/assets/model_data.h"
#include "engine/scene3d/node3d.h"

namespace engine::assets {

struct ModelResources;

class ModelScene {
public:
    explicit ModelScene(std::shared_ptr<const ModelData> data);
    ~ModelScene();
    ModelScene(const ModelScene&) = delete;
    ModelScene& operator=(const ModelScene&) = delete;

    [[nodiscard]] const ModelData& data() const { return *data_; }
    // The file's clips, shared by every instance's animation player (null without clips).
    [[nodiscard]] const std::shared_ptr<anim::AnimationLibrary>& library() const { return library_; }

    // Meshes made after this keep their surfaces' arrays, for whoever reads their vertices
    // later (call before the first instantiation).
    void set_keep_arrays(bool on) { keep_arrays_ = on; }

    // A new node tree. Main thread.
    [[nodiscard]] std::unique_ptr<Node3D> instantiate();

private:
    std::shared_ptr<const ModelData> data_;
    // Nodes of the file left empty once their bones and skinned meshes went to the skeleton,
    // with nothing below them and no clip moving them: not instantiated.
    std::vector<bool> left_out_;
    std::shared_ptr<anim::AnimationLibrary> library_;
    std::shared_ptr<ModelResources> resources_;  // made at the first instantiation
    bool keep_arrays_ = false;
};

// A clip of the file as an animation (loop mode none, linear keys).
[[nodiscard]] std::shared_ptr<anim::Animation> make_animation(const ModelClip& clip);

}  // namespace engine::assets
