#pragma once
// ContactShadows: the soft dark patch on the ground right under what stands on it near the
// camera: parked cars, tree feet, street lamps, street furniture and pedestrians. One instanced
// node "ContactShadows" (a child of the parked-car layer) draws a flat 1 × 1 m square per shape,
// scaled to it, with the "contact_shadow" shader; each instance's custom value holds the shape
// (0 a round disc, above 0 the share of its half size that is a flat dark core) and the
// darkness. Where ambient occlusion already darkens contacts the node shows only under a diffuse
// sky. The static shapes are rebuilt after 4 m of camera travel or a change; the pedestrians'
// discs are rewritten every frame. The node also keeps the leaf litter around the camera, every
// frame, shown or not. Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace game {

// A parked car to shade: its world transform (origin on the ground under its centre, x across,
// y up, z along) and its model, an index into the sizes given with it.
struct ContactCar {
    glm::mat4 xform{1.0F};
    int model = 0;
};

// One drawn shape: the square's world transform and its custom value (x shape, y darkness).
struct ContactShape {
    glm::mat4 xform{1.0F};
    glm::vec4 custom{0.0F};
};

// What the last rebuild found.
struct ContactCounts {
    int cars = 0;
    int trees = 0;
    int lamps = 0;
    int furniture = 0;
    int npcs = 0;
};

class ContactShadows : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "ContactShadows";
    static constexpr int RENDER_PRIORITY = -1;
    static constexpr float MOVE_STEP = 4.0F;        // m of camera travel between rebuilds
    static constexpr float LIFT = 0.03F;            // m above the ground
    static constexpr float CAR_MARGIN_ACROSS = 0.35F;
    static constexpr float CAR_MARGIN_ALONG = 0.45F;
    static constexpr float CAR_SHAPE = 0.55F;
    static constexpr float CAR_DARK = 0.62F;
    static constexpr glm::vec3 DEFAULT_CAR{1.8F, 1.5F, 4.2F};  // width, height, length of an unknown model
    static constexpr float TREE_RADIUS = 1.1F;
    static constexpr float TREE_DARK = 0.38F;
    static constexpr float LAMP_RADIUS = 0.4F;
    static constexpr float LAMP_DARK = 0.3F;
    static constexpr float FURNITURE_MARGIN = 0.25F;
    static constexpr float FURNITURE_MAX = 1.4F;
    static constexpr float FURNITURE_DARK = 0.36F;
    static constexpr float FURNITURE_CORE_MAX = 0.3F;
    static constexpr float NPC_RADIUS = 0.38F;
    static constexpr float NPC_DARK = 0.34F;
    static constexpr int NPC_SLOTS = 96;
    static constexpr int SPARE_SLOTS = 32;
    static constexpr int ORIGINS_PER_FRAME = 4;
    static constexpr double OVERCAST_BOOST = 1.35;
    static constexpr float COVER_MARGIN = 10.0F;    // m above and below the drawn bounds
    static constexpr float COVER_WIDEN = 5.0F;      // m around the range
    static constexpr double EMPTY_RETRY = 1.0;      // s between rebuilds while no furniture is found
    static constexpr const char* FURNITURE_SUFFIX = "_lod0";
    // The group every pedestrian of the street population joins.
    static constexpr const char* PEDESTRIAN_GROUP = "npc";
    static constexpr const char* OFF_FLAG = "--sans-ombres-contact";
    static constexpr const char* DEBUG_FLAG = "--debug-feuilles";

    // Reach around the camera by graphics preset (60 m for an unknown one).
    [[nodiscard]] static float range_for(std::string_view preset);
    // Shown when on and either no ambient occlusion or a diffuse light above 0.5.
    [[nodiscard]] static bool wanted(bool on, bool ssao, double diffuse);
    // The shader's boost: 1 under a clear sky to OVERCAST_BOOST under a fully diffuse one.
    [[nodiscard]] static double boost_for(double diffuse);
    // The drawn bounds: pos ± reach over x and z; the shapes' origins' heights (the camera's
    // when none) widened by COVER_MARGIN.
    [[nodiscard]] static engine::render::Aabb cover(glm::vec3 pos, std::span<const ContactShape> shapes, float reach);
    // How far above the walkable height (or a thing's own foot) a shape lies: LIFT above the
    // highest street surface drawn there. The map draws its carriageways a road lift above the
    // ground they lie on and the sidewalks a kerb higher still, and the walkable height does
    // not count either, so a shape only LIFT above it lies under the drawn street and shows
    // nowhere.
    [[nodiscard]] static float above_ground();
    // The walkable height under p where its ground is loaded, else p's own height; plus
    // above_ground().
    [[nodiscard]] static float ground_y(glm::vec3 p);
    // The shape under a car of that box size (width, height, length), and a disc.
    [[nodiscard]] static ContactShape car_shape(const glm::mat4& xform, glm::vec3 size);
    [[nodiscard]] static ContactShape disc(glm::vec3 at, float radius, float shape, float dark);
    // A furniture model's disc radius from its mesh's bounds (none: a 0.5 m cube), and the core
    // share of a radius.
    [[nodiscard]] static float furniture_radius(const std::optional<engine::render::Aabb>& mesh_box);
    [[nodiscard]] static float core_share(float radius);
    // The 1 × 1 m square on the ground plane, centred, its texture coordinates across it.
    [[nodiscard]] static engine::render::SurfaceArrays flat_square();

    ContactShadows();
    ~ContactShadows() override;

    // The parked cars to shade and the box size of each model; a rebuild follows.
    void set_cars(std::span<const ContactCar> cars, std::span<const glm::vec3> sizes);
    // Whether ambient occlusion is on; a rebuild follows.
    void set_ssao(bool on);
    void set_enabled(bool on);
    [[nodiscard]] bool enabled() const { return enabled_; }

    [[nodiscard]] float range() const { return range_m_; }
    [[nodiscard]] double boost() const { return boost_; }
    [[nodiscard]] const ContactCounts& counts() const { return counts_; }
    [[nodiscard]] int rebuilds() const { return rebuilds_; }
    // The shapes drawn: the static ones first, then the pedestrians' discs.
    [[nodiscard]] std::span<const ContactShape> shapes() const { return {shapes_.data(), drawn_}; }
    [[nodiscard]] size_t static_count() const { return static_count_; }
    [[nodiscard]] engine::render::MultimeshId multimesh() const { return multimesh_; }
    [[nodiscard]] engine::render::InstanceId instance() const { return instance_; }

    // One rebuild of the static shapes around pos now.
    void rebuild(glm::vec3 pos);

protected:
    void _ready() override;
    void _process(double delta) override;
    void _visibility_changed() override;

private:
    struct FurnitureGroup {
        engine::ObjectRef<engine::Node3D> node;
        std::vector<glm::vec3> origins;  // world
        float radius = 0.0F;
        float core = 0.0F;
    };

    void add_furniture(glm::vec3 pos);
    void update_pedestrians(glm::vec3 pos);
    void upload(size_t from, size_t to);
    [[nodiscard]] float lamp_ground(uint32_t record, glm::dvec2 xz);

    engine::render::MeshId mesh_;
    engine::render::MultimeshId multimesh_;
    engine::render::ShaderId shader_;
    engine::render::MaterialId material_;
    engine::render::InstanceId instance_;
    float range_m_ = 60.0F;
    bool enabled_ = true;
    float strength_ = 1.0F;
    bool ssao_ = false;
    bool shown_ = false;
    double boost_ = 1.0;
    std::vector<ContactCar> cars_;
    std::vector<glm::vec3> sizes_;
    std::optional<glm::vec3> built_at_;
    bool rebuild_wanted_ = true;
    int64_t feet_revision_ = -1;
    double built_time_ = 0.0;
    double clock_ = 0.0;
    ContactCounts counts_;
    int rebuilds_ = 0;
    std::vector<ContactShape> shapes_;
    size_t static_count_ = 0;
    size_t drawn_ = 0;
    uint32_t capacity_ = 0;
    std::unordered_map<uint32_t, float> lamp_heights_;            // by lamp record, kept once loaded
    std::unordered_map<std::string, float> furniture_radii_;      // by model
    std::unordered_map<uint64_t, FurnitureGroup> furniture_;      // by group node id
    engine::ObjectRef<engine::Node> map_;
};

}  // namespace game
