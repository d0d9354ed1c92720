#pragma once
// Artworks: the sculptures, statues and busts of the streets and squares, a node of the main
// scene. Each record of "furniture/artworks.json" is placed once, at the first check (twice a
// second) that finds the camera within 260 m of it: a static body "artwork_<id>" standing on the
// walkable surface, turned by a golden-angle heading from its id, with its form's shared mesh
// scaled to its height (drawn to 220 m), one shared material per colour and an upright cylinder
// for collision. A record inside a landmark footprint is never placed. Nothing is placed before
// the world reference is set and the terrain loaded, so no artwork stands at height 0.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Material;
class Mesh;
class StaticBody3D;
}  // namespace engine

namespace game {

struct ArtworkRecord {
    glm::dvec2 gps{0.0};  // longitude, latitude
    int form = 0;         // 0 sculpture, 1 statue, 2 bust
    double height = 0.0;  // m
    std::string colour;   // "#rrggbb"
    int64_t id = 0;
};

class Artworks : public engine::Node3D {
public:
    static constexpr const char* NAME = "Artworks";
    static constexpr const char* DATA_PATH = "furniture/artworks.json";  // in the data folder
    static constexpr const char* MODELS = "assets/models/furniture/artworks.glb";
    static constexpr std::array<const char*, 3> FORMS = {"sculpture", "statue", "bust"};
    static constexpr double VISIBILITY = 220.0;   // m
    static constexpr double PLACE_RANGE = 260.0;  // m
    static constexpr double CHECK_EVERY = 0.5;    // s
    static constexpr std::array<double, 3> RADIUS = {0.2, 0.2, 0.13};  // share of the height
    static constexpr int CYLINDER_SIDES = 12;

    Artworks();
    ~Artworks() override;
    Artworks(const Artworks&) = delete;
    Artworks& operator=(const Artworks&) = delete;

    // The records of the file; with a missing or unreadable file, a warning and none. Records of
    // the wrong shape and forms other than 0, 1 and 2 are left out.
    [[nodiscard]] static std::vector<ArtworkRecord> load_records(std::string_view path = DATA_PATH);
    // fposmod(id × 0.618034, 1) × 2π.
    [[nodiscard]] static double heading_of(int64_t id);
    // The upright cylinder of a form and height, its base at 0 (a convex hull of two rings).
    [[nodiscard]] static engine::physics::Shape cylinder(int form, double height);

    // Replaces the records (tests).
    void set_records(std::vector<ArtworkRecord> records);
    [[nodiscard]] const std::vector<ArtworkRecord>& records() const { return records_; }
    // Marks the record handled; its body, or null when it lies in a landmark footprint.
    engine::StaticBody3D* place(const ArtworkRecord& record);
    // A new body for the record standing at `ground`, not yet in the tree.
    [[nodiscard]] std::unique_ptr<engine::StaticBody3D> make_node(const ArtworkRecord& record, double ground);
    // One check from a camera at `camera` (world): places every record not yet handled within range.
    void check(glm::vec3 camera);
    [[nodiscard]] bool handled(int64_t id) const { return placed_.contains(id); }
    // The material of a colour code, made once and shared by every artwork of that colour.
    [[nodiscard]] std::shared_ptr<engine::Material> material_of(const std::string& colour);

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void take_meshes();

    std::vector<ArtworkRecord> records_;
    std::unordered_set<int64_t> placed_;
    std::array<std::shared_ptr<engine::Mesh>, 3> meshes_{};
    bool meshes_taken_ = false;
    std::map<std::string, std::shared_ptr<engine::Material>> materials_;
    double timer_ = 0.0;
};

}  // namespace game
