#pragma once
// PedestrianScenes: the pedestrian scenes "scenes/npcs/pnj_<silhouette>", one per model file
// "scenes/npcs/pnj_<silhouette>.glb" of the data folder: a body (NPCBase) whose visible person
// "Model" is that file's figure, made when the body enters the scene. A scene whose file is
// missing gives a body without a model (no view, skeleton or clips).

#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneTree;
}

namespace game {

class NPCBase;

class PedestrianScenes {
public:
    static constexpr std::string_view FOLDER = "scenes/npcs";
    // The scene cars and scenarios place when they need a passer-by.
    static constexpr std::string_view DEFAULT_SCENE = "scenes/npcs/pnj_cadre";

    // Registers one scene per model file of the data folder, and DEFAULT_SCENE in any case.
    static void register_scenes();
    // Forgets the model files read (tests); the scenes stay registered.
    static void clear();
    // The scene paths registered.
    [[nodiscard]] static std::vector<std::string> scenes();
    // A new pedestrian of `scene` under the current scene (the root without one), standing at
    // `at`, facing `look_at`, its generator seeded with `seed`; nullptr for an unknown scene.
    static NPCBase* spawn_facing(engine::SceneTree& tree, glm::vec3 at, glm::vec3 look_at,
                                 std::string_view scene = DEFAULT_SCENE, uint64_t seed = 0);
};

}  // namespace game
