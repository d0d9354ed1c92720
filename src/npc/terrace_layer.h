#pragma once
// TerraceLayer: the café terraces, the node "Terrasses" under the pedestrian spawner. A table with
// its two chairs stands at every place of data/npc/terrasses.json; the tables within RADIUS of the
// camera are drawn by two instanced meshes (the detailed one near, with shadows; the simple one
// farther, without), each table and chair is a fixed obstacle of the crowd, and customers sit at
// the chairs: more at lunch and in the evening, fewer in the rain, the same chairs first whatever
// the hour. The layer works once a second; it places the tables again after MOVE of camera travel
// or when the loaded map tiles change. Main thread only.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Camera3D;
class Mesh;
}  // namespace engine

namespace game {

class NPCBase;
class NPCSpawner;
class TerraceInstances;

// One table of the terrace file, in the world.
struct TerraceTable {
    glm::dvec2 p{0.0};              // m, world x and z
    glm::mat3 basis{1.0f};          // turn about the vertical; local +z along the heading
    int id = 0;                     // index in the file, element by element, table by table
    std::array<double, 2> draw{};   // per side, the chair's fixed draw in [0, 1)
};

class TerraceLayer : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "Terrasses";
    static constexpr const char* CLASS = "TerraceLayer";
    static constexpr std::string_view DATA_PATH = "npc/terrasses.json";   // in the data folder
    static constexpr std::string_view MODEL = "assets/models/furniture/terrasse.glb";
    static constexpr std::string_view NO_TERRACES = "--sans-terrasses";
    static constexpr double RADIUS = 140.0;          // m: tables farther from the camera are not placed
    static constexpr double NEAR = 25.0;             // m: end of the detailed mesh
    static constexpr double MOVE = 10.0;             // m of camera travel before a new placement
    static constexpr double UPDATE = 1.0;            // s between two updates
    static constexpr double SEAT_RADIUS = 130.0;     // m: farther chairs get no customer
    static constexpr double SEATED_SHARE = 0.2;      // of the spawner's pedestrian cap
    static constexpr int SPAWN_PER_STEP = 2;         // customers seated per update at most
    static constexpr int EXTRA_SEATED = 2;           // customers kept beyond the cap before seating stops
    static constexpr float CHAIR_Z = 0.55f;          // m from the table's centre to a seat
    static constexpr float CHAIR_OBSTACLE = 0.60f;   // m from the centre to a chair's obstacle
    static constexpr float TABLE_RADIUS = 0.4f;      // m
    static constexpr float CHAIR_RADIUS = 0.3f;      // m
    static constexpr int AVOID_OWNER = -91;
    static constexpr double RAIN_FACTOR = 0.15;
    static constexpr double SEEN_LIFT = 1.0;   // m above a table or a customer judged in view
    static constexpr double UNSEEN_PRIORITY = 1000.0;
    static constexpr double FADE_BEYOND = 8.0;   // m: customers seated in view farther fade in
    static constexpr double FADE = 1.2;          // s

    TerraceLayer();
    ~TerraceLayer() override;

    // --- class level The tables of the terrace file, read once per world reference position. A
    // missing or unreadable file gives none, with one warning; a table that is not three numbers is
    // left out with a warning.
    [[nodiscard]] static const std::vector<TerraceTable>& tables();
    // The share of chairs taken at that hour of the day, cut to RAIN_FACTOR of it in the rain.
    [[nodiscard]] static double occupancy(double hour, bool rain);
    // The seat on `side` (0 on the heading side, 1 opposite), its +z away from the table.
    [[nodiscard]] static engine::Transform3D chair_transform(const glm::mat3& table_basis, glm::vec3 origin, int side);
    // The basis of a table facing `heading_deg`, clockwise from north.
    [[nodiscard]] static glm::mat3 table_basis(double heading_deg);
    // The key "id:side" of a chair and its fixed draw in [0, 1).
    [[nodiscard]] static std::string chair_key(int table_id, int side);
    [[nodiscard]] static double chair_draw(int table_id, int side);
    // Creates the layer under `spawner` (before it enters the scene); with "--sans-terrasses" the
    // layer is switched off at the end of the frame.
    static TerraceLayer* attach(NPCSpawner& spawner);
    // Forgets the tables and the model (tests, a new data folder).
    static void clear();

    // --- commands Shows or hides the terraces; off, the obstacles go, the customers are freed at the
    // end of the frame and the next update on places everything again.
    void set_enabled(bool on);
    // One frame: the countdown, then, once a second, the placement and the customers.
    void update(double delta);

    // --- queries
    [[nodiscard]] bool enabled() const { return enabled_; }
    [[nodiscard]] int seated_count() const { return static_cast<int>(seats_.size()); }
    // The seated customers that still exist.
    [[nodiscard]] std::vector<NPCBase*> seated() const;
    [[nodiscard]] int table_count() const { return static_cast<int>(placed_.size()); }
    // The customer at a chair, or none.
    [[nodiscard]] NPCBase* customer_at(int table_id, int side) const;
    [[nodiscard]] const TerraceInstances* near_mesh() const { return near_; }
    [[nodiscard]] const TerraceInstances* far_mesh() const { return far_; }

    engine::ObjectRef<NPCSpawner> spawner;   // set by the spawner before the layer enters the scene

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override { update(delta); }

private:
    struct Placed {
        TerraceTable table;
        glm::vec3 origin{0.0f};   // x, walkable height, z
        double d = 0.0;           // m from the camera at the placement
    };
    struct Seat {
        int table_id = 0;
        int side = 0;
        engine::ObjectRef<NPCBase> npc;
    };
    struct Candidate {
        double priority = 0.0;
        int placed = 0;   // index in placed_
        int side = 0;
    };

    void place(glm::vec3 c);
    void draw_tables(glm::vec3 c);
    void update_customers(glm::vec3 c, const engine::Camera3D* camera);
    void choose_wanted(double occ, int cap, const engine::Camera3D* camera);
    void drop_unwanted(double occ, glm::vec3 c, const engine::Camera3D* camera);
    void seat_wanted(int cap, const engine::Camera3D* camera);
    [[nodiscard]] bool is_wanted(int table_id, int side) const;
    void free_customers();
    // Frees a customer at the end of the frame, handing it back to the spawner first.
    void release(NPCBase& npc) const;

    bool enabled_ = true;
    double countdown_ = 0.0;
    bool placed_once_ = false;
    glm::vec3 last_center_{0.0f};
    int owners_seen_ = -1;
    std::vector<Placed> placed_;
    std::vector<Seat> seats_;
    std::vector<Candidate> candidates_;   // every candidate, then the first `wanted_` are wanted
    int wanted_ = 0;
    std::vector<glm::vec2> obstacle_points_;
    std::vector<float> obstacle_radii_;
    std::vector<glm::mat4> near_xforms_, far_xforms_;
    TerraceInstances* near_ = nullptr;   // children, made on entering the scene
    TerraceInstances* far_ = nullptr;
};

}  // namespace game
