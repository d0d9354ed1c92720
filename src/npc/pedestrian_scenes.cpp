/*
 * Finds pedestrian model files in a data folder, registers a scene factory for each, and places
 * finished pedestrians in the tree. Registering only records paths; a model is read when its
 * factory first runs, then shared by later bodies. The path list and the model cache sit behind
 * one mutex, as factories may run on another thread.
 */
#include "src/npc/pedestrian_scenes.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

#include "engine/assets/model_loader.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "engine/scene/scene_registry.h"
#include "src/npc/npc_base.h"

namespace game {

namespace {

using SceneRef = std::shared_ptr<engine::assets::ModelScene>;

// Both containers are touched only with the lock held.
struct Files {
    std::mutex lock;
    std::map<std::string, SceneRef, std::less<>> read;   // by file; null when unreadable
    std::vector<std::string> paths;
};

Files& files() {
    static Files f;
    return f;
}

// The model file, read once (scene factories may run on a loader thread).
SceneRef model_file(const std::string& file) {
    Files& f = files();
    // Held during the load too, so two threads asking for the same file cannot both read it; the
    // second waits and finds the result.
    std::lock_guard guard(f.lock);
    if (const auto it = f.read.find(file); it != f.read.end()) return it->second;
    std::string error;
    SceneRef scene = engine::assets::ModelLoader::load_now(file, &error);
    if (!scene) engine::log::warning("NPC", "scène " + file + " illisible (" + error + ")");
    // A failed load is kept as null, so the warning is not repeated for that file until clear().
    f.read.emplace(file, scene);
    return scene;
}

// From "npc/pnj_a" comes the file "npc/pnj_a.glb" and the node name "pnj_a".
std::unique_ptr<engine::Node> make_body(const std::string& path) {
    const std::string file = path + ".glb";
    auto npc = std::make_unique<NPCBase>(NpcSceneSettings{}, path.substr(path.find_last_of('/') + 1));
    npc->set_scene_file(file);
    npc->set_model_source(model_file(file));
    return npc;
}

// A path already listed is ignored, so registering twice, or finding the default scene in the
// folder as well, adds one factory. The lock is released before the registry is called.
void add(const std::string& path) {
    Files& f = files();
    {
        std::lock_guard guard(f.lock);
        for (const std::string& p : f.paths) {
            if (p == path) return;
        }
        f.paths.push_back(path);
    }
    engine::SceneRegistry::add(path, [path] { return make_body(path); });
}

}  // namespace

void PedestrianScenes::register_scenes() {
    if (const auto dir = engine::os::Folders::data_path(FOLDER)) {
        if (const auto entries = engine::io::list_dir(*dir)) {
            for (const engine::io::DirEntry& e : *entries) {
                const std::string& name = e.name;
                if (e.is_dir || !name.starts_with("pnj_") || !name.ends_with(".glb")) continue;
                // Cuts the four characters of ".glb", since make_body adds them again.
                add(std::string(FOLDER) + "/" + name.substr(0, name.size() - 4));
            }
        }
    }
    add(std::string(DEFAULT_SCENE));
}

// Forgets the models, failed ones included, but keeps the paths: registered factories go on
// working and read their file anew.
void PedestrianScenes::clear() {
    Files& f = files();
    std::lock_guard guard(f.lock);
    f.read.clear();
}

std::vector<std::string> PedestrianScenes::scenes() {
    Files& f = files();
    std::lock_guard guard(f.lock);
    // Returns a copy, so the caller can walk it without the lock.
    return f.paths;
}

NPCBase* PedestrianScenes::spawn_facing(engine::SceneTree& tree, glm::vec3 at, glm::vec3 look_at, std::string_view scene,
                                        uint64_t seed) {
    std::unique_ptr<engine::Node> node = engine::SceneRegistry::instantiate(scene);
    auto* npc = dynamic_cast<NPCBase*>(node.get());
    // Covers an unknown scene as well as a node of another type, which the unique_ptr then frees.
    if (!npc) return nullptr;
    // Seeded before joining the tree, so draws made from then on follow the seed.
    npc->rng.seed(seed);
    const glm::vec3 d = look_at - at;
    // The half turn is there because a body looks along negative z: for a target straight along
    // +z, atan2 gives 0 and the yaw becomes π.
    npc->set_transform({engine::Transform3D::yaw_basis(std::atan2(d.x, d.z) + std::numbers::pi_v<float>), at});
    engine::Node* parent = tree.current_scene() ? tree.current_scene() : tree.root();
    parent->add_child(std::move(node));
    // The transform set earlier is relative to the parent; this one puts the body at the asked
    // place even if the parent is moved or turned.
    npc->set_global_transform({engine::Transform3D::yaw_basis(std::atan2(d.x, d.z) + std::numbers::pi_v<float>), at});
    return npc;
}

}  // namespace game
