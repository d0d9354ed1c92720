#pragma once
// Landmarks: the node "Landmarks" under the city node "Nantes", beside the map. Once the world
// stands ("monde posé") it places every row of the landmark table: one static body per row,
// named after its id and joined to "building_colliders", holding the model (turned, scaled,
// seen up to a reach that grows with its size, its "_lod0"/"_lod1" meshes switching at the
// row's distance), its collision shapes, shadow-only copies that end at 220 m, the row's
// materials and its ground draping, and its floodlights and night glows, which follow the
// street-light level (none with "--sans-projecteurs"), and its lit signs ("Enseigne"). While the loading screen is up it places rows for up to
// 25 ms of a frame, afterwards one row a frame, then records "monuments placés".
//
// The body's frame is the landmark's: origin at the landmark origin on its base height, x east,
// y up, z south, turned by the row's rotation and scaled by its scale. Physics bodies take no
// scale, so the collision shapes are made at the landmark's size.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/jobs/task_handle.h"
#include "engine/render/material_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/contracts/landmarks_progress.h"
#include "src/systems/illuminated_sign.h"
#include "src/decor/landmark_floodlight.h"
#include "src/systems/landmark_registry.h"

namespace engine {
class Material;
class Mesh;
class MeshInstance3D;
class StaticBody3D;
namespace assets {
class ModelScene;
struct ModelData;
}  // namespace assets
}  // namespace engine

namespace game {

struct LandmarksSettings {
    // Whether the placement slice of a frame that began at `frame_start_usec` is over (the
    // loading screen's rule: 25 ms while it is up, at once afterwards). Unset: after every row.
    std::function<bool(int64_t frame_start_usec)> yield_after;
    // The behaviour node of a row's "script" that lives in a higher layer of the game (the
    // shopping centre's interior); null for a script it does not make. Unset: none.
    std::function<std::unique_ptr<engine::Node3D>(std::string_view script)> behaviour;
};

// One mesh node's far version to make: its mesh, its override, the baked file when there is one,
// and, once made, the flattened surface.
struct FarJob {
    engine::ObjectRef<engine::MeshInstance3D> node;
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> override_material;
    std::string baked;  // data path of a baked far mesh, "" when none
    engine::render::SurfaceArrays far;
};

// A box collision shape in the landmark frame, before the row's scale.
struct LandmarkBox {
    glm::vec3 center{0.0F};
    glm::vec3 size{0.0F};
};

class Landmarks : public engine::Node3D, public LandmarksProgress {
public:
    static constexpr double VISIBILITY_RANGE = 3000.0;  // m, the upper bound of a computed reach
    static constexpr double VISIBILITY_MIN = 600.0;     // m, the lower bound
    static constexpr double VISIBILITY_PER_M = 25.0;    // m of reach per m of the longest side
    static constexpr double SHADOW_RANGE = 220.0;       // m, farthest a landmark casts shadows
    static constexpr double LOD_DISTANCE = 300.0;       // m, the default switch from "_lod0" to "_lod1"
    static constexpr double LOD_MARGIN = 10.0;          // m
    static constexpr std::string_view COLLISION_SUFFIX = "_collision";
    static constexpr std::string_view NEAR_SUFFIX = "_lod0";
    static constexpr std::string_view FAR_SUFFIX = "_lod1";
    static constexpr std::string_view SHADOW_SUFFIX = "_ombre";
    static constexpr const char* GROUP = "building_colliders";
    static constexpr const char* MILESTONE = "monuments placés";
    static constexpr const char* WORLD_STANDS = "monde posé";
    static constexpr const char* PROFILE_LABEL = "landmarks";
    static constexpr double FAR_BEGIN = 350.0;  // m where far versions begin, before the content's factor
    static constexpr std::string_view FAR_NAME_SUFFIX = "_lointain";
    static constexpr const char* FAR_LABEL = "monuments/version lointaine";
    static constexpr const char* FAR_PLACE_LABEL = "monuments/version lointaine (pose)";

    explicit Landmarks(LandmarksSettings settings = {});
    // With its own table (tests).
    Landmarks(LandmarksSettings settings, std::vector<LandmarkRow> rows);

    // --- progress
    [[nodiscard]] bool all_placed() const override { return all_placed_; }
    [[nodiscard]] int handled() const override { return handled_; }
    [[nodiscard]] int landmark_count() const override { return static_cast<int>(landmarks_data_.size()); }

    // --- placement
    // Places one row; a skipped row leaves only a warning. Writes the plan's origin into the row.
    void place_landmark(LandmarkRow& row);
    // Places every row at once, without yielding.
    void place_all_landmarks();
    // The body of a placed landmark, or null.
    [[nodiscard]] engine::StaticBody3D* get_landmark(std::string_view id) const;
    [[nodiscard]] const std::vector<LandmarkRow>& landmarks_data() const { return landmarks_data_; }
    // The floodlight and glow passes of every placed landmark.
    [[nodiscard]] const std::vector<FloodPair>& flood_materials() const { return flood_materials_; }
    // World x/z of a longitude and latitude.
    [[nodiscard]] static glm::dvec2 gps_to_world(double lon, double lat);

    // --- what placement computes, also for other readers
    // real_height / model_height; 1 for a model 0.001 m tall or less.
    [[nodiscard]] static double scale_for_height(double model_height, double real_height);
    // The merged box of every mesh of the model, each through its place in the model.
    [[nodiscard]] static engine::render::Aabb model_aabb(const engine::assets::ModelData& model);
    // m: clamp(25 × the longest side, 600, 3000) × the content's range scale.
    [[nodiscard]] static double visibility_range(glm::vec3 size);
    // A box as wide as the smaller of the model's x and z sizes, a third of its height, standing
    // on the model box's bottom.
    [[nodiscard]] static LandmarkBox base_collision(const engine::render::Aabb& box);
    // "way/123" and the like: the row's "osm", else the plan's "way", "relation", "node" or first
    // of "ways"; "" when none.
    [[nodiscard]] static std::string osm_id(const LandmarkRow& row);
    [[nodiscard]] static std::string osm_id_of_plan(const engine::io::Json& plan);
    // "material_tweaks": every surface whose material's name is a key of `tweaks` draws with a
    // copy of the material it draws with (one copy per source material) with the listed
    // properties set; a property it does not know or a value of the wrong kind is skipped with a
    // warning. The number of surfaces changed.
    static int tweak_materials(engine::Node& model, const engine::io::Json& tweaks);
    // The material a row names as its "material_override": the file <path>.json in the game's
    // files (a standard material: its "albedo_texture", a PNG beside it, and properties as for
    // the tweaks), made once per path; null when there is no such file.
    [[nodiscard]] std::shared_ptr<engine::Material> material_resource(const std::string& path);
    // Sets one property of a standard material by its name ("backlight_enabled", "backlight",
    // "albedo_color", "emission", "emission_energy", "roughness", "metallic"); false for an
    // unknown name or a value of the wrong kind.
    static bool set_material_property(engine::render::StandardMaterial& m, std::string_view property,
                                      const engine::io::Json& value);

    // --- far versions
    // One job per mesh node of at least two surfaces (not a shadow copy nor a collision mesh);
    // none when the model has its own "_lod0"/"_lod1" levels.
    [[nodiscard]] static std::vector<FarJob> far_jobs(engine::Node3D& model, std::string_view model_path);
    // "<folder>/<model base>_<mesh name>_lointain.glb" beside the model.
    [[nodiscard]] static std::string far_mesh_path(std::string_view model_path, std::string_view mesh_name);
    // The flattened surface of a job: the baked file's first mesh, else the mesh flattened.
    [[nodiscard]] static engine::render::SurfaceArrays far_mesh_of(const FarJob& job);
    // Makes and adds every far version of a model now.
    static void add_far_version(engine::Node3D& model, std::string_view model_path);
    // m, where far versions begin on this run's content profile.
    [[nodiscard]] static double far_begin();
    // Models waiting for their far versions, and whether a far task runs.
    [[nodiscard]] size_t far_queue_size() const { return far_queue_.size(); }
    [[nodiscard]] bool far_task_running() const { return far_task_ != nullptr; }

protected:
    void _ready() override;
    // Follows the street-light level with the flood passes, and works through the far versions.
    void _process(double delta) override;
    void _exit_tree() override;

private:
    engine::Task<void> start_sequence();
    void request_loads();
    [[nodiscard]] bool load_pending(const std::string& model) const;
    [[nodiscard]] std::shared_ptr<engine::assets::ModelScene> take_scene(const std::string& model);
    void finish();
    void update_lights();
    void advance_far_versions();
    void collect_far_task();

    LandmarksSettings settings_;
    std::vector<LandmarkRow> landmarks_data_;
    std::map<std::string, engine::StaticBody3D*, std::less<>> placed_landmarks_;
    struct Load {
        bool pending = true;
        std::shared_ptr<engine::assets::ModelScene> scene;
    };
    std::map<std::string, std::shared_ptr<Load>, std::less<>> loads_;
    std::shared_ptr<engine::Material> stone_;
    std::map<std::string, std::shared_ptr<engine::Material>> resources_;  // material files by path
    std::vector<FloodPair> flood_materials_;
    std::vector<IlluminatedSign*> signs_;  // under the bodies, which live as long as the node
    double flood_level_ = -1.0;  // the level last applied; -1: apply at the next frame
    bool floodlights_ = true;    // false with "--sans-projecteurs"
    struct FarQueued {
        engine::ObjectRef<engine::Node3D> model;
        std::string path;
    };
    std::deque<FarQueued> far_queue_;
    struct FarTask {
        std::vector<FarJob> jobs;
        engine::jobs::TaskHandle handle;
    };
    std::unique_ptr<FarTask> far_task_;
    int handled_ = 0;
    bool all_placed_ = false;
};

}  // namespace game
