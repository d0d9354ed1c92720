#pragma once
// NpcProps: the accessories a pedestrian wears, holds, pushes or walks. Worn ones ("sac_a_dos" …
// "capuche") hang from a bone, sized to the rig; a shopping bag, an umbrella or a phone is
// carried to its hand by the arm pose; a pram, a trolley or a bike stands before the walker with
// both hands on its grips; the dog walks beside, on a leash from the left hand to its collar.
// Each accessory is the mesh of that name in the accessories model, drawn with the shared
// accessories material and its own "tint"; small ones vanish beyond 30 m without shadows,
// pushed ones and the dog are drawn to 90 m with shadows. Main thread.
//
// Space: the pedestrian's skeleton space (metres, figure on y = 0, facing +z, left toward +x).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "src/npc/npc_arm_pose.h"

namespace engine {
class Mesh;
class Node3D;
class Skeleton3D;
}  // namespace engine

namespace game {

class NpcProps {
public:
    static constexpr const char* ACCESSORIES = "assets/models/characters/pnj/pnj_accessoires.glb";
    static constexpr const char* MATERIAL = "assets/models/characters/pnj/pnj_accessoires_material.glb";
    static constexpr const char* DOG_MODEL = "assets/models/characters/pnj/pnj_chien.glb";
    static constexpr std::string_view PREFIX = "mixamorig_";
    static constexpr std::string_view DOG = "chien";
    static constexpr std::string_view LEASH = "laisse";
    static constexpr std::string_view BIKE = "velo";
    static constexpr std::string_view COLLAR = "collier";
    static constexpr std::string_view MARK = "pnj_accessoire";  // on the dog's meshes

    struct OnBone {
        std::string_view name;
        std::string_view bone;  // without the prefix
        std::string_view fit;   // "torso", "neck" or "head"
    };
    static constexpr std::array<OnBone, 7> ON_BONE = {{{"sac_a_dos", "Spine2", "torso"},
                                                       {"sac_bandouliere", "Spine2", "torso"},
                                                       {"echarpe", "Neck", "neck"},
                                                       {"bonnet", "Head", "head"},
                                                       {"casque", "Head", "head"},
                                                       {"casquette", "Head", "head"},
                                                       {"capuche", "Head", "head"}}};
    static constexpr std::array<std::pair<std::string_view, NpcArmPose::Side>, 3> IN_HAND = {
        {{"cabas", NpcArmPose::Side::Left}, {"parapluie", NpcArmPose::Side::Right}, {"telephone", NpcArmPose::Side::Right}}};
    static constexpr std::array<std::string_view, 2> PUSHED = {"poussette", "caddie"};
    static constexpr std::array<std::string_view, 3> HEADWEAR = {"bonnet", "casquette", "capuche"};

    static constexpr float SMALL_RANGE = 30.0f;   // m
    static constexpr float BIG_RANGE = 90.0f;     // m
    static constexpr float RANGE_MARGIN = 2.0f;   // m at the end of an accessory's range
    static constexpr glm::vec3 HANDLE{0.21f, 1.0f, 0.36f};         // left grip of a pushed object
    static constexpr glm::vec3 BIKE_LEFT{-0.03f, 0.98f, 0.4f};     // the bike's grips, its frame
    static constexpr glm::vec3 BIKE_RIGHT{-0.24f, 0.98f, 0.4f};
    static constexpr glm::vec3 WRIST{0.0f, 0.05f, 0.0f};           // hand bone above a grip
    static constexpr glm::vec3 HELD_OFFSET{0.0f, -0.03f, 0.0f};    // a hand prop below its hand
    static constexpr glm::vec3 DOG_OFFSET{0.65f, 0.0f, 0.9f};      // in the model's frame
    static constexpr glm::vec3 COLLAR_AT{0.0f, 0.47f, 0.25f};      // on a dog without skeleton
    static constexpr float REF_HEAD = 0.2f;       // m, reference head height
    static constexpr float REF_SHOULDERS = 0.34f; // m, reference shoulder width
    static constexpr float PUSH_DEFAULT = 0.36f;  // m without the right arm's bones

    struct BikeFit {
        float scale = 1.0f;
        float z = 0.4f;  // m, forward distance of the handlebar
    };
    struct Fit {
        float head = 1.0f;
        float torso = 1.0f;
        float neck = 1.0f;
    };

    // The accessories of `props` (name to colour) it could place, as (name, node) in that order.
    // `arm` is the pedestrian's arm pose (none: nothing is held or pushed by the hands), `model`
    // its visible person.
    static std::vector<std::pair<std::string, engine::Node3D*>> attach(engine::Skeleton3D& skeleton, NpcArmPose* arm,
                                                                        engine::Node3D& model,
                                                                        const std::vector<std::pair<std::string, glm::vec4>>& props);

    // The accessory mesh of that name, or none; every name of the accessories model.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> mesh(std::string_view name);
    [[nodiscard]] static std::vector<std::string> names();
    // The box (min, max) of that accessory's mesh in its own frame, or none.
    [[nodiscard]] static std::optional<std::pair<glm::vec3, glm::vec3>> bounds(std::string_view name);

    [[nodiscard]] static BikeFit bike_fit(const engine::Skeleton3D& skeleton);
    [[nodiscard]] static float push_distance(const engine::Skeleton3D& skeleton);
    [[nodiscard]] static Fit fit(const engine::Skeleton3D& skeleton);

    [[nodiscard]] static bool in_hand(std::string_view name);
    // A pram, a trolley or a bike.
    [[nodiscard]] static bool is_pushed(std::string_view name);

    static void clear();
};

}  // namespace game
