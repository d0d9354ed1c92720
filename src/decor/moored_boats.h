#pragma once
// MooredBoats: the barges and houseboats moored along the quays, a node of the main scene.
// - Hulls: one instanced mesh per model, variant and level of detail; a boat turns near below
//   NEAR_M from the camera and back to far at NEAR_OUT_M, decided four times a second.
// - One static body "Bateau_<id>" per boat in the group "moored_boats": the boat's boxes and a
//   walkable gangway box.
// - One merged mesh "Accostage_<n>" of quay dressing per dock group: gangways, letterboxes,
//   bollards and mooring lines.
// Built once, on the first frame with a world reference and the terrain loaded (the quay
// heights come from it). The boats rock in the "bateau" shader; the dressing uses it held still.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/io/json_file.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Mesh;
class StaticBody3D;
}

namespace game {

class InstancedMeshSet;

struct BoatGangway {
    glm::vec3 from{0.0F};  // the deck end, world
    glm::vec3 to{0.0F};    // the quay end on the ground, world
};

// One metre piece of a laid gangway: its frame maps the model's +z metre onto the piece.
struct GangwayPieces {
    int count = 0;
    std::vector<engine::Transform3D> pieces;
};

class MooredBoats : public engine::Node3D {
public:
    static constexpr const char* NAME = "MooredBoats";
    static constexpr const char* CLASS = "MooredBoats";
    static constexpr const char* GROUP = "moored_boats";
    static constexpr const char* SHADER = "assets/shaders/bateau";
    static constexpr double NEAR_M = 100.0;
    static constexpr double NEAR_OUT_M = 115.0;
    static constexpr double DOCK_M = 220.0;
    static constexpr double TICK_S = 0.25;
    static constexpr float GANGWAY_WIDTH = 0.84F;
    static constexpr float GANGWAY_THICKNESS = 0.06F;
    static constexpr float GANGWAY_ABOVE_DECK = 0.1F;
    static constexpr float GANGWAY_INBOARD = 0.3F;
    static constexpr double GANGWAY_SLOPE = 0.45;
    static constexpr double GANGWAY_EXTRA_M = 3.0;
    static constexpr double GANGWAY_STEP_M = 0.5;
    static constexpr float ROPE_ABOVE_BOLLARD = 0.34F;
    static constexpr float CLEAT_ABOVE_DECK = 0.3F;

    MooredBoats();
    ~MooredBoats() override;
    MooredBoats(const MooredBoats&) = delete;
    MooredBoats& operator=(const MooredBoats&) = delete;

    void build();
    void update_detail(glm::vec3 camera);
    [[nodiscard]] int near_count() const;
    [[nodiscard]] bool built() const { return built_; }
    [[nodiscard]] size_t set_count() const { return sets_.size(); }

    // Whether a boat at horizontal distance d is near, having been near or not.
    [[nodiscard]] static bool stays_near(bool was_near, double d);
    // The two ends of a boat's gangway; none without "passerelle".
    [[nodiscard]] static std::optional<BoatGangway> gangway(const engine::io::Json& boat);
    // The gangway from the deck edge e toward the quay point q (world x/z), its deck end at y0,
    // the quay end moved out in 0.5 m steps (3 m at most) until the rise fits the slope.
    [[nodiscard]] static BoatGangway gangway_between(glm::dvec2 e, glm::dvec2 q, double y0,
                                                     const std::function<double(glm::dvec2)>& ground);
    // The gangway laid in round(length) pieces (one at least), each stretched to length / count.
    [[nodiscard]] static GangwayPieces gangway_pieces(const BoatGangway& g);
    // z = normalise(v) × stretch, x = normalise(up × z), y = z × x.
    [[nodiscard]] static glm::mat3 frame_of(glm::vec3 v, float stretch = 1.0F);
    // Node name to mesh, from every mesh node of the models scene; empty (with the warning)
    // when it is missing.
    [[nodiscard]] static std::map<std::string, std::shared_ptr<engine::Mesh>> load_meshes(const std::string& path);
    // (hull colour, cabin colour, "graine", 0), each colour r × 65536 + g × 256 + b.
    [[nodiscard]] static glm::vec4 custom_of(const engine::io::Json& boat);

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    struct Set {
        std::vector<size_t> boats;
        std::vector<glm::mat4> transforms;
        std::vector<glm::vec4> custom;
        InstancedMeshSet* lod[2] = {nullptr, nullptr};
        // Scratch for filling, sized once.
        std::vector<glm::mat4> xforms[2];
        std::vector<glm::vec4> datas[2];
    };

    void make_materials();
    void add_body(const engine::io::Json& boat);
    void add_dock(int group, const std::vector<size_t>& boats, const std::map<std::string, std::shared_ptr<engine::Mesh>>& meshes);
    void fill(Set& set);

    std::map<std::string, Set> sets_;
    std::vector<glm::vec3> centres_;
    std::vector<char> near_;
    bool built_ = false;
    double tick_ = 0.0;
    engine::render::ShaderId shader_;
    engine::render::MaterialId boat_material_;
    engine::render::MaterialId dock_material_;
    std::vector<std::shared_ptr<engine::Mesh>> dock_meshes_;
};

}  // namespace game
