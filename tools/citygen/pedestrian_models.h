#pragma once
// Writes the demo pedestrians into a data folder, in glTF binary through assimp's exporter:
// - one scene per silhouette, "scenes/npcs/pnj_<silhouette>.glb": a node "Model" holding the
//   skeleton (the "mixamorig_" bones, metres, the figure on y = 0 facing +z, its left toward +x)
//   and the body skinned to it at three levels of detail, meshes "LOD0", "LOD1" and "LOD2",
//   each one surface of the material `PEDESTRIAN_BODY_MATERIAL`, its vertex colours the
//   silhouette's clothes and its first texture coordinate's u the `BodyPart` of each vertex;
// - the shared clip library, "assets/models/characters/pnj/pnj_animations.glb": the same
//   skeleton with the clips "idle_m", "walking_m", "fleeing_m" and "dead_m" (on the walking
//   and fleeing clips each foot stands flat on the ground for its stance and slides back under
//   the hips at one speed), and beside it "pnj_animations.json", each clip's metadata
//   ("source_hips_y", the rig's hips rest height);
// - the pedestrian materials "pnj_material.glb" and "pnj_accessoires_material.glb" (one quad
//   each, carrying the material of that name), the accessories "pnj_accessoires.glb" (one mesh
//   node per accessory, named after it), the dog "pnj_chien.glb" (its bone "head", clips "walk"
//   and "idle");
// - the café table "assets/models/furniture/terrasse.glb" (nodes "terrasse_lod0" and
//   "terrasse_lod1": a table and its two chairs 0.55 m either side along z).
// Every file is read back as the game reads it before it counts as written.

#include <array>
#include <filesystem>
#include <string_view>

namespace citygen {

inline constexpr const char* PEDESTRIAN_SCENE_DIR = "scenes/npcs";
inline constexpr const char* PEDESTRIAN_ASSET_DIR = "assets/models/characters/pnj";
inline constexpr const char* PEDESTRIAN_CLIPS = "assets/models/characters/pnj/pnj_animations.glb";
inline constexpr const char* PEDESTRIAN_CLIPS_META = "assets/models/characters/pnj/pnj_animations.json";
inline constexpr const char* TERRACE_MODEL = "assets/models/furniture/terrasse.glb";

// The silhouettes: the spawner's six and the child, then the street demonstration's own.
inline constexpr std::array<std::string_view, 18> PEDESTRIAN_SILHOUETTES = {
    "etudiante", "cadre",   "retraitee",     "retraite",    "lyceen",     "mere",         "enfant",
    "parka",     "pere",    "retraitee_bordeaux", "jeune_femme", "etudiant", "trench",     "manteau_camel",
    "homme_grand", "femme_forte", "lyceenne", "doudoune"};

// The material of the pedestrians' bodies, every level.
inline constexpr const char* PEDESTRIAN_BODY_MATERIAL = "pnj_corps";

// The accessories of the accessories model, by node name.
inline constexpr std::array<std::string_view, 14> PEDESTRIAN_ACCESSORIES = {
    "sac_a_dos", "sac_bandouliere", "echarpe", "bonnet",  "casque",  "casquette", "capuche",
    "cabas",     "parapluie",       "telephone", "poussette", "caddie", "velo",     "laisse"};

// The child's size on the adult rig.
inline constexpr float CHILD_SCALE = 0.7f;

[[nodiscard]] bool write_pedestrian_models(const std::filesystem::path& data_dir);

}  // namespace citygen
